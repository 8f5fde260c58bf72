// The sessions of the AI command-line tool on the workspace's computers: the list and renaming one.
// The demo keeps a few sessions per workspace, on its connected computers (or a demo computer).

#include "Http.h"
#include "Router.h"
#include "Workspace.h"

#include <httplib.h>

#include <QDateTime>

namespace {

// Answers two requests from an in-memory table that gets three sample sessions the first time a
// business is asked for. Both handlers reach the table through sessionsOf, which hands out a
// reference, so a rename shows up in the next list. The displayed title and the optional keys are
// settled only when a session is turned into JSON. Nothing here is written to disk, so new names
// last as long as the process.
struct Session {
    QString id;
    QString machine;
    QString autoTitle;
    // Empty while no name has been given; the automatic title is shown then.
    QString userTitle;
    QString folder;
    QString state;
    QString source;
    QString lastActivityAt;
    QString lastText;
    QString waitingTool;

    // "live" and "state" both come from the one state field. The idle sample gives live = false
    // and no "state" key, while the waiting one gives live = true, "state" and "waitingTool". Keys
    // without a value are left out, not sent as empty text.
    [[nodiscard]] QJsonObject toJson() const {
        QJsonObject json{{QStringLiteral("id"), id},
                         {QStringLiteral("machine"), machine},
                         {QStringLiteral("title"), userTitle.isEmpty() ? autoTitle : userTitle},
                         {QStringLiteral("folder"), folder},
                         {QStringLiteral("live"), state != QLatin1String("idle")},
                         {QStringLiteral("source"), source},
                         {QStringLiteral("lastActivityAt"), lastActivityAt},
                         {QStringLiteral("lastText"), lastText}};
        if (!userTitle.isEmpty()) json.insert(QStringLiteral("userTitle"), userTitle);
        if (state != QLatin1String("idle")) json.insert(QStringLiteral("state"), state);
        if (!waitingTool.isEmpty()) json.insert(QStringLiteral("waitingTool"), waitingTool);
        return json;
    }
};

// Sessions by business; only touched with the store's lock held (every guarded route holds it).
QHash<QString, QList<Session>>& sessionsByBusiness() {
    static QHash<QString, QList<Session>> sessions;
    return sessions;
}

QList<Session>& sessionsOf(const Workspace& ws) {
    QList<Session>& sessions = sessionsByBusiness()[ws.businessId];
    // An empty list is the sign that this business has no samples yet. The computer's name is
    // copied in at that moment, so computers connected later do not change the sessions.
    if (sessions.isEmpty()) {
        QString machine = QStringLiteral("Studio");
        // The first computer that is not revoked owns all three samples; "Studio" stays when there
        // is none.
        for (const Machine& m : ws.machines)
            if (!m.revoked) {
                machine = m.name;
                break;
            }
        const QDateTime now = QDateTime::currentDateTimeUtc();
        // All times count back from the same now, so the samples keep their exact spacing: at(180)
        // is three hours before it.
        auto at = [&now](int minutesAgo) { return now.addSecs(-60 * minutesAgo).toString(Qt::ISODateWithMs); };
        sessions = {
            {QStringLiteral("sess-1"), machine, QStringLiteral("Fix the invoice export"), {}, QStringLiteral("~/work/books"),
             QStringLiteral("waiting"), QStringLiteral("terminal"), at(2), QStringLiteral("I can run the export again."), QStringLiteral("Bash")},
            {QStringLiteral("sess-2"), machine, QStringLiteral("Tidy the product photos"), {}, QStringLiteral("~/shop/photos"),
             QStringLiteral("working"), QStringLiteral("kov_ops"), at(1), QStringLiteral("Resizing 40 of 120 pictures."), {}},
            {QStringLiteral("sess-3"), machine, QStringLiteral("Draft the spring newsletter"), {}, QStringLiteral("~/letters"),
             QStringLiteral("idle"), QStringLiteral("desktop"), at(180), QStringLiteral("The draft is in letters/spring.md."), {}},
        };
    }
    return sessions;
}

bool isOnline(const Machine& machine) { return machineOnline(machine); }

}

void addSessionRoutes(Router& router, Services&) {
    router.add("GET", QStringLiteral("/api/world/sessions"), Guard::User, [](Call& call) {
        const Workspace& ws = *call.workspace;
        QJsonArray machines;
        for (const Machine& machine : ws.machines) {
            if (machine.revoked) continue;
            QJsonObject json{{QStringLiteral("name"), machine.name}, {QStringLiteral("online"), isOnline(machine)}};
            if (!machine.lastSeenAt.isEmpty()) json.insert(QStringLiteral("lastSeenAt"), machine.lastSeenAt);
            if (!machine.runnerVersion.isEmpty()) json.insert(QStringLiteral("agentVersion"), machine.runnerVersion);
            machines.append(json);
        }
        QJsonArray sessions;
        for (const Session& session : sessionsOf(ws)) sessions.append(session.toJson());
        Http::sendJson(call.res, 200, QJsonObject{{QStringLiteral("machines"), machines}, {QStringLiteral("sessions"), sessions}});
    });

    router.add("PATCH", QStringLiteral("/api/world/sessions/:id"), Guard::User, [](Call& call) {
        const std::optional<QJsonObject> body = call.body();
        if (!body) return;
        const QJsonValue title = body->value(QStringLiteral("title"));
        const QJsonValue machine = body->value(QStringLiteral("machine"));
        // A null title is allowed and clears the name, but a missing title is undefined, not null,
        // and is refused like a number would be.
        if ((!title.isNull() && !title.isString()) || !machine.isString())
            return Http::sendError(call.res, 400, QStringLiteral("Send a name (or null for the automatic one) and the computer."));
        const QString name = title.toString().trimmed();
        // Counted after trimming and in visible characters, so an emoji built from several code
        // points uses up one of the 80.
        if (Http::graphemeCount(name) > 80)
            return Http::sendError(call.res, 400, QStringLiteral("A session name can be at most 80 characters."));
        for (Session& session : sessionsOf(*call.workspace)) {
            // The id alone is not enough: the computer must match too, or the request ends in the
            // 404 below.
            if (session.id != call.param("id") || session.machine != machine.toString()) continue;
            // An empty name, from null or from blanks only, brings the automatic title back.
            session.userTitle = name;
            return Http::sendJson(call.res, 200, QJsonObject{{QStringLiteral("session"), session.toJson()}});
        }
        Http::sendError(call.res, 404, QStringLiteral("That session is gone now."));
    });
}
