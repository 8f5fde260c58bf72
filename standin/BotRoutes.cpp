// The bots list and each bot's own page: the bots' thread summaries, making a bot, renaming and
// recolouring one, and a bot's page record with the changes saved to it. A bot's look lives in the
// workspace's identity overrides (so GET /api/world/agent-identity sees every change); its purpose in
// the bot's own record.

#include "Http.h"
#include "Router.h"
#include "Workspace.h"

#include <httplib.h>

#include <QJsonArray>

namespace {

QString ago(int minutes) { return Http::isoAt(Http::nowMs() - qint64(minutes) * 60 * 1000); }

QString roleKey(const QJsonObject& agent) {
    const QString role = agent.value(QStringLiteral("role")).toString();
    return (role.isEmpty() ? agent.value(QStringLiteral("id")).toString() : role).toLower();
}

// The bot's index in the workspace's list, or -1. The main bot's page is "main".
qsizetype agentIndex(const Workspace& ws, const QString& pageId) {
    const QString id = pageId == QLatin1String("main") ? QStringLiteral("ops") : pageId;
    for (qsizetype i = 0; i < ws.agents.size(); ++i)
        if (ws.agents.at(i).toObject().value(QStringLiteral("id")).toString() == id) return i;
    return -1;
}

// One bot's summary in the bots list: its newest event and how many approvals wait on it.
QJsonObject threadSummary(const Workspace& ws, const QString& agentId) {
    QJsonObject last;
    for (const QJsonValue& value : ws.events) {
        const QJsonObject event = value.toObject();
        if (event.value(QStringLiteral("agentId")).toString() != agentId) continue;
        if (last.isEmpty() || event.value(QStringLiteral("at")).toString() > last.value(QStringLiteral("at")).toString()) last = event;
    }
    int pending = 0;
    for (const QJsonValue& value : ws.approvals) {
        const QJsonObject approval = value.toObject();
        if (approval.value(QStringLiteral("agentId")).toString() == agentId &&
            approval.value(QStringLiteral("status")).toString() == QLatin1String("pending"))
            ++pending;
    }
    QJsonObject thread{{QStringLiteral("agentId"), agentId},
                       {QStringLiteral("pendingApprovals"), pending},
                       {QStringLiteral("unread"), !ws.threadSeenAt.contains(agentId) && !last.isEmpty()}};
    if (!last.isEmpty()) thread.insert(QStringLiteral("lastEvent"), last);
    return thread;
}

// What a bot learned, for the demo's page: a few plain sentences of its trade.
QJsonArray learnedOf(const QString& agentId) {
    if (agentId == QLatin1String("finance"))
        return {QJsonObject{{QStringLiteral("sentence"), QStringLiteral("Northwind pays on the last Friday of the month.")},
                            {QStringLiteral("noteId"), QStringLiteral("note-northwind")}, {QStringLiteral("changedAt"), ago(60 * 26)}},
                QJsonObject{{QStringLiteral("sentence"), QStringLiteral("Invoices over $1,000 go to you first.")},
                            {QStringLiteral("changedAt"), ago(60 * 24 * 6)}}};
    if (agentId == QLatin1String("research"))
        return {QJsonObject{{QStringLiteral("sentence"), QStringLiteral("Blue Ridge restocks Huila on Mondays.")},
                            {QStringLiteral("changedAt"), ago(60 * 50)}}};
    return {};
}

QJsonObject pageOf(const Workspace& ws, const QJsonObject& agent, const QString& pageId) {
    const QString id = agent.value(QStringLiteral("id")).toString();
    const QJsonObject identity = ws.overrides.value(roleKey(agent)).toObject();
    const QString name = identity.value(QStringLiteral("name")).toString();
    QJsonObject page{{QStringLiteral("id"), pageId},
                     {QStringLiteral("name"), name.isEmpty() ? agent.value(QStringLiteral("name")).toString() : name}};
    const QString purpose = agent.value(QStringLiteral("purpose")).toString(agent.value(QStringLiteral("job")).toString());
    if (!purpose.isEmpty()) page.insert(QStringLiteral("purpose"), purpose);
    QJsonObject look;
    for (const char* key : {"shape", "color", "head"})
        if (identity.contains(QLatin1String(key))) look.insert(QLatin1String(key), identity.value(QLatin1String(key)));
    if (!look.isEmpty()) page.insert(QStringLiteral("look"), look);
    const QJsonArray learned = learnedOf(id);
    page.insert(QStringLiteral("learned"), learned);
    page.insert(QStringLiteral("learnedCount"), learned.size());
    QJsonArray work;
    for (const QJsonValue& value : ws.events) {
        const QJsonObject event = value.toObject();
        if (event.value(QStringLiteral("agentId")).toString() != id || work.size() >= 5) continue;
        work.append(QJsonObject{{QStringLiteral("id"), event.value(QStringLiteral("id"))},
                                {QStringLiteral("title"), event.value(QStringLiteral("summary"))},
                                {QStringLiteral("outcome"), event.value(QStringLiteral("outcome"))},
                                {QStringLiteral("at"), event.value(QStringLiteral("at"))}});
    }
    page.insert(QStringLiteral("recentWork"), work);
    const QString schedule = agent.value(QStringLiteral("schedule")).toString();
    QJsonArray schedules;
    if (!schedule.isEmpty())
        schedules.append(QJsonObject{{QStringLiteral("id"), QString(QStringLiteral("sched-") + id)},
                                     {QStringLiteral("words"), schedule},
                                     {QStringLiteral("enabled"), true}});
    page.insert(QStringLiteral("schedules"), schedules);
    page.insert(QStringLiteral("tools"), QJsonArray{});
    page.insert(QStringLiteral("askLevel"), QJsonObject{{QStringLiteral("id"), agent.value(QStringLiteral("askLevel")).toString(QStringLiteral("often"))}});
    const QJsonObject guard = agent.value(QStringLiteral("guard")).toObject();
    if (guard.contains(QStringLiteral("maxActionsPerDay")))
        page.insert(QStringLiteral("dailyLimit"), QJsonObject{{QStringLiteral("max"), guard.value(QStringLiteral("maxActionsPerDay"))},
                                                              {QStringLiteral("today"), guard.value(QStringLiteral("actionsToday"))}});
    page.insert(QStringLiteral("runsOn"), QJsonObject{{QStringLiteral("pick"), QStringLiteral("auto")}});
    page.insert(QStringLiteral("words"), QJsonObject{{QStringLiteral("purposeEmpty"), QStringLiteral("Tell me what I am for.")},
                                                     {QStringLiteral("learnedEmpty"), QStringLiteral("Nothing yet. I learn as we work.")},
                                                     {QStringLiteral("workEmpty"), QStringLiteral("No work yet. Ask me for something.")}});
    return page;
}

// Applies one change to the bot; the bot's words about it, or nothing when the change is unknown.
std::optional<QString> applyChange(Workspace& ws, qsizetype index, const QJsonObject& change) {
    QJsonObject agent = ws.agents.at(index).toObject();
    const QString kind = change.value(QStringLiteral("kind")).toString();
    QString words;
    if (kind == QLatin1String("look")) {
        const QString key = roleKey(agent);
        QJsonObject identity = ws.overrides.value(key).toObject();
        identity.insert(QStringLiteral("shape"), change.value(QStringLiteral("shape")));
        identity.insert(QStringLiteral("color"), change.value(QStringLiteral("color")));
        identity.remove(QStringLiteral("head"));
        ws.overrides.insert(key, identity);
        words = QStringLiteral("I like my new look.");
    } else if (kind == QLatin1String("purpose")) {
        agent.insert(QStringLiteral("purpose"), change.value(QStringLiteral("purpose")));
        words = QStringLiteral("Got it. That is what I will help with.");
    } else if (kind == QLatin1String("ask_level")) {
        agent.insert(QStringLiteral("askLevel"), change.value(QStringLiteral("level")));
        words = QStringLiteral("Understood. I will ask as you said.");
    } else if (kind == QLatin1String("daily_limit")) {
        QJsonObject guard = agent.value(QStringLiteral("guard")).toObject();
        guard.insert(QStringLiteral("maxActionsPerDay"), change.value(QStringLiteral("max")));
        agent.insert(QStringLiteral("guard"), guard);
        words = QStringLiteral("I will keep to that each day.");
    } else if (!kind.isEmpty()) {
        words = QStringLiteral("Done.");
    } else {
        return std::nullopt;
    }
    ws.agents.replace(index, agent);
    return words;
}

bool nameTaken(const Workspace& ws, const QString& name) {
    for (const QJsonValue& value : ws.agents) {
        const QJsonObject agent = value.toObject();
        const QString own = agent.value(QStringLiteral("name")).toString();
        const QString shown = ws.overrides.value(roleKey(agent)).toObject().value(QStringLiteral("name")).toString();
        if (own.compare(name, Qt::CaseInsensitive) == 0 || shown.compare(name, Qt::CaseInsensitive) == 0) return true;
    }
    return false;
}

// The demo's bot whose guard stopped it for the day.
void seedTrippedGuard(Store& store) {
    for (auto& [business, ws] : store.workspaces) {
        const qsizetype index = agentIndex(ws, QStringLiteral("research"));
        if (index < 0) continue;
        QJsonObject agent = ws.agents.at(index).toObject();
        QJsonObject guard = agent.value(QStringLiteral("guard")).toObject();
        guard.insert(QStringLiteral("tripped"), QStringLiteral("Stopped for today: it reached its limit of actions."));
        agent.insert(QStringLiteral("guard"), guard);
        ws.agents.replace(index, agent);
    }
}

}

void addBotRoutes(Router& router, Services& services) {
    Store& store = services.store;
    seedTrippedGuard(store);

    // Exactly the list: a bot's own thread ("/api/world/threads/<id>") is another route.
    router.add("GET", QStringLiteral("/api/world/threads"), Guard::User, [](Call& call) {
        const Workspace& ws = *call.workspace;
        QJsonArray threads;
        for (const QJsonValue& value : ws.agents) threads.append(threadSummary(ws, value.toObject().value(QStringLiteral("id")).toString()));
        Http::sendJson(call.res, 200, threads);
    });

    router.add("POST", QStringLiteral("/api/world/hires"), Guard::User, [&store](Call& call) {
        const std::optional<QJsonObject> body = call.body();
        if (!body) return;
        Workspace& ws = *call.workspace;
        const QString name = body->value(QStringLiteral("name")).toString().trimmed();
        if (name.isEmpty()) return Http::sendError(call.res, 400, QStringLiteral("A bot needs a name."));
        if (nameTaken(ws, name))
            return Http::sendError(call.res, 409, QStringLiteral("There is already a bot named %1. Pick another name.").arg(name));
        const QString id = ws.newId(QStringLiteral("hire-"));
        const QString purpose = body->value(QStringLiteral("purpose")).toString().trimmed();
        QJsonObject agent{{QStringLiteral("id"), id},
                          {QStringLiteral("name"), name},
                          {QStringLiteral("status"), QStringLiteral("idle")},
                          {QStringLiteral("kind"), QStringLiteral("user")},
                          {QStringLiteral("job"), purpose.isEmpty() ? QStringLiteral("New on the team") : purpose}};
        if (!purpose.isEmpty()) agent.insert(QStringLiteral("purpose"), purpose);
        ws.agents.append(agent);
        QJsonObject look;
        for (const char* key : {"shape", "color"})
            if (body->value(QLatin1String(key)).isString()) look.insert(QLatin1String(key), body->value(QLatin1String(key)));
        if (!look.isEmpty()) ws.overrides.insert(id.toLower(), look);
        ws.bump();
        store.notify();
        Http::sendJson(call.res, 200, QJsonObject{{QStringLiteral("id"), id}});
    });

    router.add("PUT", QStringLiteral("/api/world/agent-identity"), Guard::User, [&store](Call& call) {
        const std::optional<QJsonObject> body = call.body();
        if (!body) return;
        Workspace& ws = *call.workspace;
        const QString key = body->value(QStringLiteral("key")).toString().trimmed();
        const QString name = body->value(QStringLiteral("name")).toString().trimmed();
        if (key.isEmpty()) return Http::sendError(call.res, 400, QStringLiteral("Which bot? The key is missing."));
        if (name.isEmpty() || name.size() > 24)
            return Http::sendError(call.res, 400, QStringLiteral("Use 1 to 24 letters, numbers or spaces."));
        QJsonObject identity = ws.overrides.value(key).toObject();
        identity.insert(QStringLiteral("name"), name);
        for (const char* field : {"color", "shape"})
            if (body->value(QLatin1String(field)).isString()) identity.insert(QLatin1String(field), body->value(QLatin1String(field)));
        ws.overrides.insert(key, identity);
        ws.bump();
        store.notify();
        Http::sendJson(call.res, 200, QJsonObject{{QStringLiteral("stored"), true}, {QStringLiteral("overrides"), ws.overrides}});
    });

    router.add("GET", QStringLiteral("/api/world/bots/:id"), Guard::User, [](Call& call) {
        const Workspace& ws = *call.workspace;
        const QString pageId = call.param("id");
        const qsizetype index = agentIndex(ws, pageId);
        if (index < 0) return Http::sendError(call.res, 404, QStringLiteral("That bot is not on your team."));
        Http::sendJson(call.res, 200, pageOf(ws, ws.agents.at(index).toObject(), pageId));
    });

    // One change under "change", or several under "changes"; the bot answers in its own words.
    router.add("PATCH", QStringLiteral("/api/world/bots/:id"), Guard::User, [&store](Call& call) {
        const std::optional<QJsonObject> body = call.body();
        if (!body) return;
        Workspace& ws = *call.workspace;
        const QString pageId = call.param("id");
        const qsizetype index = agentIndex(ws, pageId);
        if (index < 0) return Http::sendError(call.res, 404, QStringLiteral("That bot is not on your team."));
        QJsonArray changes;
        if (body->value(QStringLiteral("change")).isObject()) changes.append(body->value(QStringLiteral("change")));
        else if (body->value(QStringLiteral("changes")).isArray()) changes = body->value(QStringLiteral("changes")).toArray();
        else return Http::sendError(call.res, 400, QStringLiteral("Send a change, or a list of changes."));
        QJsonArray words;
        for (const QJsonValue& change : std::as_const(changes)) {
            const std::optional<QString> said = applyChange(ws, index, change.toObject());
            if (!said) return Http::sendError(call.res, 400, QStringLiteral("I do not know that change."));
            words.append(*said);
        }
        ws.bump();
        store.notify();
        Http::sendJson(call.res, 200, QJsonObject{{QStringLiteral("words"), words},
                                                  {QStringLiteral("page"), pageOf(ws, ws.agents.at(index).toObject(), pageId)}});
    });
}
