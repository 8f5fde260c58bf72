// What a bot's detail screen writes: notes people leave each other about a bot, and letting a bot the
// owner made go. The thread detail itself (GET /api/world/threads/:agentId and its "seen" mark) is in
// AgentThreadRoutes. Also the demo's detail data: events of every outcome, settled approvals and notes.

#include "DemoData.h"
#include "Http.h"
#include "Router.h"
#include "Workspace.h"

#include <httplib.h>

namespace {


// Only bots the owner made can be let go: kind "user", or an id the hires route gave ("hire-…").
bool madeByOwner(const QJsonObject& agent) {
    // A missing kind or id reads as an empty string and matches neither test, so an agent without
    // either mark counts as part of the team and the let-go route answers 403 for it.
    return agent.value(QStringLiteral("kind")).toString() == QLatin1String("user") ||
           agent.value(QStringLiteral("id")).toString().startsWith(QLatin1String("hire-"));
}

// The account's name may be unset or set but empty; both cases fall back to firstName. The result
// is stored as plain text in a note, so a later change of name does not alter notes already
// written.
QString personName(const Account& account) {
    if (account.name && !account.name->isEmpty()) return *account.name;
    return account.firstName;
}

// Times are given as minutes before now, so the demo always looks recent whenever it is seeded. A
// cost of std::nullopt leaves estimatedCostUsd out altogether, which differs from a cost of 0, and
// an empty detail list leaves out its key too.
QJsonObject event(const QString& id, int minutesAgo, const QString& agentId, const QString& actionClass, const QString& summary,
                  const QString& outcome, std::optional<double> cost, const QStringList& detail = {}) {
    QJsonObject json{{QStringLiteral("id"), id},          {QStringLiteral("at"), Http::isoMinutesAgo(minutesAgo)},
                     {QStringLiteral("agentId"), agentId}, {QStringLiteral("actionClass"), actionClass},
                     {QStringLiteral("summary"), summary}, {QStringLiteral("outcome"), outcome}};
    if (cost) json.insert(QStringLiteral("estimatedCostUsd"), *cost);
    if (!detail.isEmpty()) json.insert(QStringLiteral("detail"), QJsonArray::fromStringList(detail));
    return json;
}

// Both ages count back from now, so the decision needs the smaller number. For apr-0901 they are
// 4320 and 4300 minutes, which puts the decision 20 minutes after the request. The detail simply
// repeats the title.
QJsonObject settled(const QString& id, const QString& agentId, const QString& title, const QString& status, int askedMinutesAgo,
                    std::optional<int> decidedMinutesAgo) {
    QJsonObject json{{QStringLiteral("id"), id},
                     {QStringLiteral("agentId"), agentId},
                     {QStringLiteral("actionClass"), QStringLiteral("review")},
                     {QStringLiteral("title"), title},
                     {QStringLiteral("detail"), title},
                     {QStringLiteral("tier"), QStringLiteral("low")},
                     {QStringLiteral("dangerous"), false},
                     {QStringLiteral("createdAt"), Http::isoMinutesAgo(askedMinutesAgo)},
                     {QStringLiteral("status"), status}};
    // decidedAt and decidedBy come as a pair or not at all. The expired approval passes
    // std::nullopt because nobody decided it.
    if (decidedMinutesAgo) {
        json.insert(QStringLiteral("decidedAt"), Http::isoMinutesAgo(*decidedMinutesAgo));
        json.insert(QStringLiteral("decidedBy"), QStringLiteral("Avery"));
    }
    return json;
}

// The seeded notes and the notes route both build their objects here, so the client sees one shape
// for either. Zero minutes ago stands for a note written just now.
QJsonObject note(const QString& id, const QString& by, int minutesAgo, const QString& text) {
    return {{QStringLiteral("id"), id}, {QStringLiteral("by"), by}, {QStringLiteral("at"), Http::isoMinutesAgo(minutesAgo)}, {QStringLiteral("text"), text}};
}

// Sets the month's spend on agents already in the list; an id that is not there changes nothing.
void setSpend(Workspace& ws, const QString& agentId, double spent) {
    for (qsizetype i = 0; i < ws.agents.size(); ++i) {
        // toObject() gives a separate object, so the edit reaches the workspace only through the
        // replace() below. Without that call the new amount would be lost.
        QJsonObject agent = ws.agents.at(i).toObject();
        if (agent.value(QStringLiteral("id")).toString() != agentId) continue;
        agent.insert(QStringLiteral("spentMonthUsd"), spent);
        ws.agents.replace(i, agent);
    }
}

}  // namespace

// The agents must be in the workspace before this runs, since setSpend only edits existing ones.
// Events and approvals are appended with fixed ids, so a second run on the same workspace would
// add them all again, while the staff notes would just be replaced.
void seedBotDetails(Workspace& ws) {
    ws.events.append(event(QStringLiteral("ev-10"), 3 * 60, QStringLiteral("finance"), QStringLiteral("invoice.match"),
                           QStringLiteral("Matched 6 invoices to their orders"), QStringLiteral("done"), 0.12,
                           {QStringLiteral("Northwind, Mill Street Dairy and Paper & Co"), QStringLiteral("Nothing overdue")}));
    ws.events.append(event(QStringLiteral("ev-11"), 26 * 60, QStringLiteral("finance"), QStringLiteral("handoff"),
                           QStringLiteral("Handed the dairy's price question to Scout"), QStringLiteral("done"), 0.004));
    // The failed bank read carries no cost at all, while the failed search in ev-14 does, so the
    // demo shows a failure both with and without an amount.
    ws.events.append(event(QStringLiteral("ev-12"), 2 * 24 * 60, QStringLiteral("finance"), QStringLiteral("bank.sync"),
                           QStringLiteral("Could not read the bank feed"), QStringLiteral("failed"), std::nullopt,
                           {QStringLiteral("The bank asked for a new sign-in")}));
    ws.events.append(event(QStringLiteral("ev-13"), 5 * 60, QStringLiteral("research"), QStringLiteral("handoff"),
                           QStringLiteral("Passed the wholesale leads to Quill for an intro email"), QStringLiteral("done"), 0.02));
    ws.events.append(event(QStringLiteral("ev-14"), 30 * 60, QStringLiteral("research"), QStringLiteral("web.search"),
                           QStringLiteral("Looked for cafés that buy their beans in"), QStringLiteral("failed"), 0.06,
                           {QStringLiteral("The café directory stopped answering halfway")}));
    ws.events.append(event(QStringLiteral("ev-15"), 12, QStringLiteral("support"), QStringLiteral("mail.reply"),
                           QStringLiteral("Waiting to send 7 order replies"), QStringLiteral("pending"), 0.01,
                           {QStringLiteral("Needs the mailbox password first")}));
    ws.events.append(event(QStringLiteral("ev-16"), 60, QStringLiteral("writer"), QStringLiteral("page.update"),
                           QStringLiteral("Updated the Sidamo product page"), QStringLiteral("done"), 1.25));

    ws.approvals.append(settled(QStringLiteral("apr-0901"), QStringLiteral("finance"), QStringLiteral("Pay Mill Street Dairy $386.50"),
                                QStringLiteral("approved"), 3 * 24 * 60, 3 * 24 * 60 - 20));
    ws.approvals.append(settled(QStringLiteral("apr-0902"), QStringLiteral("finance"), QStringLiteral("Move $2,000 to savings"),
                                QStringLiteral("rejected"), 5 * 24 * 60, 5 * 24 * 60 - 90));
    ws.approvals.append(settled(QStringLiteral("apr-0903"), QStringLiteral("finance"), QStringLiteral("Renew the accounting plan"),
                                QStringLiteral("expired"), 8 * 24 * 60, std::nullopt));
    ws.approvals.append(settled(QStringLiteral("apr-0904"), QStringLiteral("finance"), QStringLiteral("Refund order #4471"),
                                QStringLiteral("cancelled"), 9 * 24 * 60, 9 * 24 * 60 - 5));

    // Notes are kept per agent id, oldest first: 2880 minutes ago, then 240. The notes route
    // appends at the end and so keeps that order.
    ws.staffNotes.insert(QStringLiteral("finance"),
                         QJsonArray{note(QStringLiteral("note-1"), QStringLiteral("Sam"), 2 * 24 * 60,
                                         QStringLiteral("The dairy bills on the 28th; Ledger should never pay it early.")),
                                    note(QStringLiteral("note-2"), QStringLiteral("Avery"), 4 * 60,
                                         QStringLiteral("Ask me before any payment over $1,000."))});
    ws.staffNotes.insert(QStringLiteral("support"),
                         QJsonArray{note(QStringLiteral("note-3"), QStringLiteral("Sam"), 90,
                                         QStringLiteral("Mailbox password is with Avery; Relay is stuck until then."))});

    // Spend against the budget: Relay nearly spent it, Scout well on its way.
    setSpend(ws, QStringLiteral("support"), 28.5);
    setSpend(ws, QStringLiteral("research"), 23.1);
}

// The handlers hold a reference to the store and run long after this function returns, so the
// store has to outlive the router. The workspace is taken afresh from each call.
void addBotThreadRoutes(Router& router, Services& services) {
    Store& store = services.store;

    router.add("POST", QStringLiteral("/api/world/threads/:agentId/notes"), Guard::User, [&store](Call& call) {
        Workspace& ws = *call.workspace;
        const QString agentId = call.param("agentId");
        // The bot is checked before the body is read, so an unknown id gets 404 whatever was sent.
        if (!ws.agent(agentId)) return Http::sendError(call.res, 404, QStringLiteral("That bot is not in this workspace."));
        const auto body = call.body();
        if (!body) return;
        // A missing or non-text value becomes an empty string, and trimming does the same to one
        // made only of spaces, so a single check refuses them all.
        const QString text = body->value(QStringLiteral("text")).toString().trimmed();
        if (text.isEmpty()) return Http::sendError(call.res, 400, QStringLiteral("Write something first."));
        const QJsonObject made = note(ws.newId(QStringLiteral("note-")), personName(store.account), 0, text);
        // value() returns a copy, or an empty array for a bot's first note, so the longer list has
        // to be inserted again to be kept.
        QJsonArray notes = ws.staffNotes.value(agentId);
        notes.append(made);
        ws.staffNotes.insert(agentId, notes);
        store.notify();
        Http::sendJson(call.res, 200, QJsonObject{{QStringLiteral("note"), made}});
    });

    router.add("POST", QStringLiteral("/api/world/hires/:id/let-go"), Guard::User, [&store](Call& call) {
        Workspace& ws = *call.workspace;
        const QString id = call.param("id");
        // Removing inside the loop is sound because the handler returns straight after it; going
        // on with the same index would skip the agent that moved into the gap.
        for (qsizetype i = 0; i < ws.agents.size(); ++i) {
            const QJsonObject agent = ws.agents.at(i).toObject();
            if (agent.value(QStringLiteral("id")).toString() != id) continue;
            if (!madeByOwner(agent))
                return Http::sendError(call.res, 403, QStringLiteral("That bot is part of the team and cannot be let go."));
            ws.agents.removeAt(i);
            // The key is worked out from the copy of the agent taken before removeAt(), as the
            // list no longer holds it. Dropping the override along with the agent keeps no entry
            // behind for a bot that is gone.
            ws.overrides.remove(Workspace::identityKey(agent));
            store.notify();
            return Http::sendJson(call.res, 200, QJsonObject{{QStringLiteral("ok"), true}});
        }
        // Reached only when no agent has the id, so letting the same bot go twice answers 200 and
        // then 404.
        Http::sendError(call.res, 404, QStringLiteral("That bot is not in this workspace."));
    });
}
