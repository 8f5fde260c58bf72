// The workspace's state, the bots' identities, the home page, the account's name, the chat modes and
// the quick-start probe.

#include "Http.h"
#include "Router.h"
#include "Workspace.h"

#include <httplib.h>

namespace {

// Gives the newest `last` messages of one thread, oldest first. The messages of all threads share
// one deque, so a first pass counts this thread's and a second skips the surplus.
QJsonObject threadView(const Workspace& ws, const QString& threadId, int last) {
    QJsonArray messages;
    qsizetype count = 0;
    for (const Message& message : ws.messages)
        if (message.threadId == threadId) ++count;
    qsizetype index = 0;
    for (const Message& message : ws.messages) {
        if (message.threadId != threadId) continue;
        // With 45 messages and last 30, indexes 0 to 14 are skipped and 15 to 44 kept. With 10
        // messages the bound is -20, so all are kept; this needs the signed qsizetype.
        if (index++ >= count - last) messages.append(message.toJson());
    }
    // The cursor is the workspace's counter and not the last message's seq, so it also covers
    // changes made to older messages. Whatever is added or touched afterwards gets a higher change
    // number.
    return {{QStringLiteral("stored"), true}, {QStringLiteral("threadId"), threadId},
            {QStringLiteral("messages"), messages}, {QStringLiteral("cursor"), ws.counter}};
}

// An approval without a status reads as an empty string and is left out. Both the approvals part
// and briefNow use this list, which keeps the count and the list in step.
QJsonArray pendingApprovals(const Workspace& ws) {
    QJsonArray pending;
    for (const auto& value : ws.approvals)
        if (value.toObject().value(QStringLiteral("status")).toString() == QLatin1String("pending")) pending.append(value);
    return pending;
}

// The same fixed answer for every workspace. The "default" value has to be the id of one of the
// modes listed below it.
QJsonObject modes() {
    auto mode = [](const char* id, const char* label, const char* chip, const char* sentence, const char* warning) {
        QJsonObject json{{QStringLiteral("id"), QLatin1String(id)},
                         {QStringLiteral("send"), QLatin1String(id)},
                         {QStringLiteral("label"), QLatin1String(label)},
                         {QStringLiteral("chip"), QLatin1String(chip)},
                         {QStringLiteral("sentence"), QLatin1String(sentence)},
                         {QStringLiteral("allowed"), true}};
        // Tests the first character, so passing "" leaves the warning key out; of the four modes
        // only full_ops carries one.
        if (*warning) json.insert(QStringLiteral("warning"), QLatin1String(warning));
        return json;
    };
    return {
        {QStringLiteral("on"), true},
        {QStringLiteral("header"), QStringLiteral("How freely your bots may act in this chat")},
        {QStringLiteral("default"), QStringLiteral("command")},
        {QStringLiteral("modes"),
         QJsonArray{mode("recon", "Recon", "recon mode", "Reads and plans only, then waits for your go", ""),
                    mode("clearance", "Clearance", "clearance mode", "Asks you first before anything that changes something", ""),
                    mode("command", "Command", "command mode", "Does the work and asks for sends, payments and deletes", ""),
                    mode("full_ops", "Full ops", "full ops mode", "Acts, then reports. No approvals except your pinned hard gates",
                         "Bots act without asking. Your pinned hard gates still hold.")}},
        {QStringLiteral("fullOps"), QJsonObject{{QStringLiteral("allowed"), true},
                                                {QStringLiteral("needsFaceId"), true},
                                                {QStringLiteral("lockedByPolicy"), false}}},
        {QStringLiteral("pinsLine"), QStringLiteral("Payments over $500 always ask you.")},
        {QStringLiteral("pins"), QJsonArray{QStringLiteral("payments_over_500")}},
    };
}

}

namespace {
// The brief counts what waits as the home's approvals do, so its words agree with Home's figures.
QJsonObject briefNow(const Workspace& ws) {
    // Works on a copy: the stored brief keeps its own figures, and the count is worked out anew
    // for each answer.
    QJsonObject brief = ws.brief;
    // A brief without the count is passed on untouched, so an empty one stays {} and does not gain
    // a figure.
    if (brief.isEmpty() || !brief.contains(QStringLiteral("needsYouCount"))) return brief;
    const qsizetype waiting = pendingApprovals(ws).size();
    brief.insert(QStringLiteral("needsYouCount"), int(waiting));
    // The headline is replaced only where the brief already has one. No approvals waiting gives
    // "Nothing needs you", one gives "1 thing needs you", and three give "3 things need you".
    if (brief.contains(QStringLiteral("headline")))
        brief.insert(QStringLiteral("headline"), waiting == 0   ? QStringLiteral("Nothing needs you; the rest is moving.")
                                                 : waiting == 1 ? QStringLiteral("1 thing needs you; the rest is moving.")
                                                                : QString(QString::number(waiting) + QStringLiteral(" things need you; the rest is moving.")));
    return brief;
}
}  // namespace

// The handlers run later, on the server's threads, long after this function has returned. Those
// that capture the store do so by reference, so it has to outlive the router.
void addWorldRoutes(Router& router, Services& services) {
    Store& store = services.store;

    router.add("GET", QStringLiteral("/api/world/state"), Guard::User,
               [](Call& call) { Http::sendJson(call.res, 200, call.workspace->stateJson()); });

    // Sends the overrides as they are stored, keyed as identityKey builds them. A bot without an
    // override has no entry here; its own name comes with the agents in the state.
    router.add("GET", QStringLiteral("/api/world/agent-identity"), Guard::User, [](Call& call) {
        Http::sendJson(call.res, 200, QJsonObject{{QStringLiteral("stored"), true}, {QStringLiteral("overrides"), call.workspace->overrides}});
    });

    // The home page, part by part: "parts" names the parts wanted (all but the chat when absent).
    router.add("GET", QStringLiteral("/api/world/home"), Guard::User, [](Call& call) {
        const Workspace& ws = *call.workspace;
        // Checked before any part is built, so the switch fails the whole call and not single
        // parts.
        if (ws.homeFails) return Http::sendError(call.res, 500, QStringLiteral("The home page could not be put together."));
        QStringList parts = call.query("parts").split(QLatin1Char(','), Qt::SkipEmptyParts);
        // Tells a missing "parts" from an empty one: without it the five parts below are sent,
        // while "?parts=" splits into nothing and gives {}.
        if (!Http::hasQuery(call.req, QStringLiteral("parts")))
            parts = {QStringLiteral("state"), QStringLiteral("approvals"), QStringLiteral("brief"), QStringLiteral("events"),
                     QStringLiteral("results")};
        QJsonObject home;
        for (const QString& part : std::as_const(parts)) {
            const QString name = part.trimmed();
            // The trimmed name is also the key in the answer, so "brief, state" works. An unknown
            // name is skipped without an error, and a repeated one just replaces its own entry.
            // The chat comes only when "ask" is named, with its newest 30 messages.
            if (name == QLatin1String("state")) home.insert(name, ws.stateJson());
            else if (name == QLatin1String("approvals")) home.insert(name, pendingApprovals(ws));
            else if (name == QLatin1String("brief")) home.insert(name, briefNow(ws));
            else if (name == QLatin1String("events")) home.insert(name, ws.events);
            else if (name == QLatin1String("results")) home.insert(name, ws.results);
            else if (name == QLatin1String("ask")) home.insert(name, threadView(ws, ws.mainChatId, 30));
        }
        Http::sendJson(call.res, 200, home);
    });

    router.add("GET", QStringLiteral("/api/world/account/name"), Guard::User, [&store](Call& call) {
        const auto& name = store.account.name;
        // The key is there even when no name was chosen: it then holds null.
        Http::sendJson(call.res, 200, QJsonObject{{QStringLiteral("name"), name ? QJsonValue(*name) : QJsonValue(QJsonValue::Null)}});
    });

    router.add("PUT", QStringLiteral("/api/world/account/name"), Guard::User, [&store](Call& call) {
        const std::optional<QJsonObject> body = call.body();
        if (!body) return;
        const QJsonValue value = body->value(QStringLiteral("name"));
        // A missing name and null both pass, and both read as empty text below, which clears the
        // name. A number or an object is refused.
        if (!value.isUndefined() && !value.isNull() && !value.isString())
            return Http::sendError(call.res, 400, QStringLiteral("The name must be text."));
        // Trimmed before it is counted, so blanks around a name do not use up the limit of 30
        // graphemes: 30 pass, 31 are refused.
        const QString name = value.toString().trimmed();
        if (Http::graphemeCount(name) > 30)
            return Http::sendError(call.res, 400, QStringLiteral("A name can be at most 30 characters."));
        // Blank text is stored as no name at all, so the GET route answers null and not "". The
        // answer below reports the trimmed name, just as it was stored.
        store.account.name = name.isEmpty() ? std::nullopt : std::optional(name);
        Http::sendJson(call.res, 200, QJsonObject{{QStringLiteral("name"), name.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(name)}});
    });

    router.add("GET", QStringLiteral("/api/world/modes"), Guard::User, [](Call& call) { Http::sendJson(call.res, 200, modes()); });

    // The demo workspaces were set up long ago: no quick start waits until a first-run read made one.
    router.add("GET", QStringLiteral("/api/world/quick-start"), Guard::User, [](Call& call) {
        // Without a quick start the answer is {}, with no quickStart key at all.
        const QJsonObject& made = call.workspace->quickStart;
        Http::sendJson(call.res, 200, made.isEmpty() ? QJsonObject{} : QJsonObject{{QStringLiteral("quickStart"), made}});
    });
}
