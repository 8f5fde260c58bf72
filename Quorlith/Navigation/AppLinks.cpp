/*
 * Finds where an action leads by trying its kind first, then a web link in its path, then the path
 * itself; the first match ends the search. For an approval or agent, the tab is chosen before the
 * item to open is set.
 */
#include "Quorlith/Navigation/AppLinks.h"

#include "Quorlith/Navigation/Router.h"
#include "Quorlith/Stores/AppModel.h"

namespace {

void selectTab(Router& router, Router::TabID tab) {
    if (router.tab() != tab) router.setTab(tab);
}

}

void openAppLink(const AppLinkAction& action, Router& router, const std::function<void(const QUrl&)>& openURL,
                 const std::function<void(const QString&)>& onAsk) {
    if (action.kind == QLatin1String("ask")) {
        // The text falls back from askText to the path and then to an empty string, so the
        // callback is called even when both are missing.
        if (onAsk) onAsk(action.askText.value_or(action.path.value_or(QString())));
        return;
    }
    if (action.kind == QLatin1String("approval")) {
        selectTab(router, Router::TabID::inbox);
        router.setOpenApproval(action.approvalId);
        return;
    }
    if (action.kind == QLatin1String("agent")) {
        selectTab(router, Router::TabID::agents);
        router.setOpenAgent(action.agentId);
        return;
    }
    if (!action.path) return;
    const QString& path = *action.path;
    if (const auto link = AppModel::extractLink(path)) {
        if (openURL) openURL(*link);
        return;
    }
    if (path == QLatin1String("/approvals")) {
        selectTab(router, Router::TabID::inbox);
    } else if (path == QLatin1String("/agents")) {
        selectTab(router, Router::TabID::agents);
    } else if (path == QLatin1String("/today") || path == QLatin1String("/home") || path == QLatin1String("/")) {
        selectTab(router, Router::TabID::home);
    } else if (path == QLatin1String("/events") || path == QLatin1String("/tasks") || path == QLatin1String("/results")) {
        selectTab(router, Router::TabID::inbox);
    } else if (path.startsWith(QLatin1String("/agents/"))) {
        selectTab(router, Router::TabID::agents);
        // "/agents/" has 8 characters, so "/agents/ab" opens "ab".
        router.setOpenAgent(path.mid(8));
    } else if (path.startsWith(QLatin1String("/approvals"))) {
        selectTab(router, Router::TabID::inbox);
        // "/approvals/" alone has 11 characters and only switches the tab. "/approvals/42" has 13
        // and splits into "approvals" and "42", of which the last is opened.
        if (path.size() >= 12) {
            const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
            if (!parts.isEmpty()) router.setOpenApproval(parts.last());
        }
    }
}
