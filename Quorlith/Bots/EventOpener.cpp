/*
 * Chooses the page for an event in two steps: destination decides from the bot id, and open builds
 * the matching widget for the given parent. The shape of the id matters only when the model does
 * not list it.
 */
#include "Quorlith/Bots/EventOpener.h"

#include "Quorlith/Bots/AgentDetailView.h"
#include "Quorlith/Bots/NoticeDetailView.h"
#include "Quorlith/Platform/ExternalLink.h"
#include "Quorlith/Stores/AccountSession.h"
#include "Quorlith/Stores/AppModel.h"

#include <QRegularExpression>

namespace EventOpener {

bool looksLikeBotID(const QString& text) {
    if (text.startsWith(QStringLiteral("hire-"))) return true;
    // Compiled once and kept. \A and \z tie the pattern to the whole text, so even a trailing line
    // break fails.
    static const QRegularExpression uuid(
        QStringLiteral("\\A[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}\\z"));
    return uuid.match(text).hasMatch();
}

Destination destination(const AgentEvent& event, const AppModel& model) {
    if (model.agent(event.agentId) || looksLikeBotID(event.agentId)) return Destination::botDetail;
    return Destination::notice;
}

QWidget* open(AccountSession& account, UiKit& kit, Router& router, const AgentEvent& event, QWidget* parent) {
    AppModel& model = account.model();
    if (destination(event, model) == Destination::botDetail)
        return new AgentDetailView(account, kit, router, event.agentId, AgentDetailView::Pane::logs, parent);
    // A notice belongs to no bot, so the name is asked for without an id.
    return new NoticeDetailView(event, model.botName(std::nullopt), [](QUrl link) { openExternalLink(link); }, parent);
}

}  // namespace EventOpener
