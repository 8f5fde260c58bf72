// The workspace's deletion and its export: the state (a wait of 7 days; nothing scheduled), a
// deletion scheduled by POST with the workspace's name typed as confirmation, stopped by DELETE, and
// the export of the workspace's data as JSON. A confirmation that does not name the workspace is
// answered ok false: nothing is scheduled.

#include "Http.h"
#include "Router.h"
#include "Workspace.h"

#include <httplib.h>

#include <QJsonArray>
#include <QJsonDocument>

#include <memory>

namespace {

// An empty optional means that no deletion is scheduled. Books are keyed by the workspace's
// businessId.
struct DeletionBook {
    std::optional<QJsonObject> scheduled;
};
using DeletionBooks = QHash<QString, DeletionBook>;

// Makes the typed name forgiving: outer spaces, letter case and composed or decomposed accents do
// not matter, so " HARBOR " equals "Harbor". Spaces inside the name still count.
QString folded(const QString& text) { return text.trimmed().normalized(QString::NormalizationForm_C).toLower(); }

}  // namespace

void addAccountRoutes(Router& router, Services& services) {
    (void)services;
    // Each deletion handler holds a copy of this pointer, which keeps the one shared map alive
    // after this function returns.
    auto books = std::make_shared<DeletionBooks>();

    router.add("GET", QStringLiteral("/api/world/tenant/deletion"), Guard::User, [books](Call& call) {
        const Workspace& ws = *call.workspace;
        QJsonObject state{{QStringLiteral("name"), ws.name}, {QStringLiteral("deletable"), true}, {QStringLiteral("waitDays"), 7}};
        // The lookup creates an empty entry for a workspace seen for the first time, so the key
        // "scheduled" is simply left out of the answer.
        if (const auto& scheduled = (*books)[ws.businessId].scheduled) state.insert(QStringLiteral("scheduled"), *scheduled);
        Http::sendJson(call.res, 200, state);
    });

    router.add("POST", QStringLiteral("/api/world/tenant/deletion"), Guard::User, [books](Call& call) {
        const std::optional<QJsonObject> body = call.body();
        if (!body) return;
        const Workspace& ws = *call.workspace;
        // Both sides are folded the same way. A missing or non-text confirm reads as an empty
        // string, and a mismatch is still a 200, told apart by ok.
        if (folded(body->value(QStringLiteral("confirm")).toString()) != folded(ws.name))
            return Http::sendJson(call.res, 200, QJsonObject{{QStringLiteral("ok"), false}});
        // A repeated POST replaces the earlier record, so the seven days start again from the
        // latest request. The 7 here must agree with waitDays in the GET answer.
        const QJsonObject scheduled{{QStringLiteral("requestedAt"), Http::isoNow()},
                                    {QStringLiteral("dueAt"), Http::isoAt(Http::nowMs() + 7LL * 24 * 3600 * 1000)},
                                    {QStringLiteral("requestedBy"), QStringLiteral("you")}};
        (*books)[ws.businessId].scheduled = scheduled;
        Http::sendJson(call.res, 200, QJsonObject{{QStringLiteral("ok"), true}, {QStringLiteral("scheduled"), scheduled}});
    });

    // Clearing an empty entry changes nothing, so a DELETE with nothing scheduled also answers
    // 204.
    router.add("DELETE", QStringLiteral("/api/world/tenant/deletion"), Guard::User, [books](Call& call) {
        (*books)[call.workspace->businessId].scheduled.reset();
        call.res.status = 204;
    });

    router.add("POST", QStringLiteral("/api/world/export"), Guard::User, [](Call& call) {
        const Workspace& ws = *call.workspace;
        const QJsonObject copy{{QStringLiteral("workspace"), ws.name},
                               {QStringLiteral("exportedAt"), Http::isoNow()},
                               {QStringLiteral("agents"), ws.agents},
                               {QStringLiteral("approvals"), ws.approvals}};
        const QByteArray bytes = QJsonDocument(copy).toJson(QJsonDocument::Indented);
        // The explicit length is passed along and the response takes its own copy, so the local
        // array may go when the handler ends.
        call.res.set_content(bytes.constData(), size_t(bytes.size()), "application/json");
    });
}
