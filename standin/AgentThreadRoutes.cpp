// A bot's own thread beside the chat: its detail (last event, waiting approvals, events), the owner's
// seen mark, and the account's businesses. The thread's messages themselves are read through
// GET /api/world/ask/thread?agentId= (ChatRoutes).

#include "AgentThreads.h"
#include "DemoData.h"
#include "Http.h"
#include "Router.h"
#include "Scripts.h"
#include "Workspace.h"

#include <httplib.h>

namespace {

// The one place that builds the thread key, "finance" giving "bot-finance". Messages are stored
// and looked up under it, so both sides must keep using this function.
QString botThread(const QString& agentId) { return QStringLiteral("bot-") + agentId; }


// Unread while the thread has a message newer than the owner's last visit.
bool unread(const Workspace& ws, const QString& agentId) {
    // A thread never opened has no entry and gives an empty string, which sorts before every
    // non-empty time; any bot message with a time then counts as unread. Times are compared as
    // text, which is right only while both are written in the same ISO form. The owner's own
    // messages never make a thread unread.
    const QString seenAt = ws.threadSeenAt.value(agentId);
    const QString thread = botThread(agentId);
    for (const Message& message : ws.messages)
        if (message.threadId == thread && message.role != QLatin1String("user") && message.updatedAt > seenAt) return true;
    return false;
}

QJsonObject detail(const Workspace& ws, const QString& agentId) {
    QJsonArray events;
    for (const QJsonValue& value : ws.events)
        if (value.toObject().value(QStringLiteral("agentId")).toString() == agentId) events.append(value);
    // Approvals of every status are listed here, while the summary's pendingApprovals counts only
    // the pending ones.
    QJsonArray approvals;
    for (const QJsonValue& value : ws.approvals)
        if (value.toObject().value(QStringLiteral("agentId")).toString() == agentId) approvals.append(value);
    return {{QStringLiteral("thread"), agentThreadSummary(ws, agentId)},
            {QStringLiteral("events"), events},
            {QStringLiteral("approvals"), approvals},
            {QStringLiteral("notes"), ws.staffNotes.value(agentId)}};
}

// Takes the first letters of the first two words that begin with a letter: "Oak & Pine Bakery"
// gives "OP", because "&" is passed over and the third word comes too late. Skipping empty parts
// is what makes at(0) valid with double spaces. A name with no such word gives an empty string.
QString initials(const QString& name) {
    QString out;
    for (const QString& word : name.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        if (word.at(0).isLetter() && out.size() < 2) out += word.at(0).toUpper();
    return out;
}

// Adds a message to the bot's thread and returns the reference that ws.add gives, so the caller
// can fill in further fields on the stored message. Finish with that reference before adding
// another message, since growing the list may move its elements. For a bot's line, role, kind and
// title keep the defaults of Message.
Message& line(Workspace& ws, const QString& agentId, bool fromOwner, const QString& body, int minutesAgo) {
    Message message;
    message.id = ws.newId(QStringLiteral("msg-"));
    message.threadId = botThread(agentId);
    message.at = Http::isoMinutesAgo(minutesAgo);
    message.body = body;
    if (fromOwner) {
        message.role = QStringLiteral("user");
        message.kind = QStringLiteral("question");
        message.title = QStringLiteral("Question");
    } else {
        message.employeeId = agentId;
        message.ranOn = houseRanOn();
        message.hasContext = true;
    }
    return ws.add(std::move(message));
}

// The id is made from the name, "Studio" giving "past-Studio", so two past machines in a workspace
// need different names.
Machine pastMachine(const QString& name, const QString& platform, int minutesAgo, bool preferred) {
    Machine machine;
    machine.id = QStringLiteral("past-") + name;
    machine.name = name;
    machine.platform = platform;
    machine.lastSeenAt = Http::isoMinutesAgo(minutesAgo);
    machine.runnerVersion = QStringLiteral("1.8.2");
    machine.preferred = preferred;
    return machine;
}

}

// Ages are in minutes before the moment of seeding, so the threads look recent whenever this runs.
// Within each bot the lines are added oldest first, but the two bots overlap in time: Scout's 180
// comes after Ledger's 95.
void seedBotThreads(Workspace& ws) {
    // Ledger: a month-end question, then the Northwind payment that waits for the owner.
    line(ws, QStringLiteral("finance"), true, QStringLiteral("How do the books look for this month?"), 240);
    line(ws, QStringLiteral("finance"), false,
         QStringLiteral("Clean so far: 6 invoices matched to their orders, nothing overdue. One payment is due Friday."), 238);
    Message& pay = line(ws, QStringLiteral("finance"), false,
                        QStringLiteral("Invoice NW-2231 from Northwind Importers is due Friday. Pay $1,240.00 now?"), 95);
    // Turns the plain bot line into a decision with two cards. The message and both cards must
    // carry the same approval id, or a card would act on a different approval from the one shown.
    // The status set here belongs to the message alone; the pending count is taken from
    // ws.approvals.
    pay.kind = QStringLiteral("decision");
    pay.title = QStringLiteral("Pay Northwind Importers $1,240.00");
    pay.approvalId = QStringLiteral("apr-1001");
    pay.approvalStatus = QStringLiteral("pending");
    pay.cards = {QJsonObject{{QStringLiteral("action"), QStringLiteral("approve")}, {QStringLiteral("label"), QStringLiteral("Pay $1,240.00")},
                             {QStringLiteral("approvalId"), QStringLiteral("apr-1001")}, {QStringLiteral("faceId"), true}},
                 QJsonObject{{QStringLiteral("action"), QStringLiteral("skip")}, {QStringLiteral("label"), QStringLiteral("Not now")},
                             {QStringLiteral("approvalId"), QStringLiteral("apr-1001")}, {QStringLiteral("faceId"), false}}};

    // Scout: the green coffee price check, asked in its own thread.
    line(ws, QStringLiteral("research"), true, QStringLiteral("Keep an eye on green coffee prices for me."), 180);
    line(ws, QStringLiteral("research"), false,
         QStringLiteral("On it. I check both importers every morning and tell you when a lot moves by more than 5%."), 178);
    line(ws, QStringLiteral("research"), false,
         QStringLiteral("This morning: Blue Ridge dropped Huila to $7.15/kg, the cheapest it has been this quarter."), 44);

    // Assigns the whole list, so past machines already there are replaced.
    ws.pastMachines = {pastMachine(QStringLiteral("Studio"), QStringLiteral("darwin"), 12, true),
                       pastMachine(QStringLiteral("roastery-server"), QStringLiteral("linux"), 3 * 60, false)};
}

// Builds the short state of one thread from the workspace on each call; nothing is cached, so it
// follows changes to events, approvals and the seen mark.
QJsonObject agentThreadSummary(const Workspace& ws, const QString& agentId) {
    QJsonObject last;
    for (const QJsonValue& value : ws.events) {
        const QJsonObject event = value.toObject();
        if (event.value(QStringLiteral("agentId")).toString() != agentId) continue;
        // Finds the newest event without relying on the list's order. An empty object stands for
        // none found yet, and of two events with equal times the earlier in the list stays.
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
                       {QStringLiteral("unread"), unread(ws, agentId)}};
    // Without events the key is left out, not sent as an empty object.
    if (!last.isEmpty()) thread.insert(QStringLiteral("lastEvent"), last);
    return thread;
}

void addAgentThreadRoutes(Router& router, Services& services) {
    Store& store = services.store;

    router.add("GET", QStringLiteral("/api/world/threads/:agentId"), Guard::User, [](Call& call) {
        const Workspace& ws = *call.workspace;
        const QString agentId = call.param("agentId");
        // Checked first, so an unknown id gets a 404 and not an empty detail that looks like a
        // quiet bot.
        if (!ws.agent(agentId)) return Http::sendError(call.res, 404, QStringLiteral("That bot is not in this workspace."));
        Http::sendJson(call.res, 200, detail(ws, agentId));
    });

    router.add("POST", QStringLiteral("/api/world/threads/:agentId/seen"), Guard::User, [&store](Call& call) {
        Workspace& ws = *call.workspace;
        const QString agentId = call.param("agentId");
        if (!ws.agent(agentId)) return Http::sendError(call.res, 404, QStringLiteral("That bot is not in this workspace."));
        // Moves the mark to now, replacing the previous visit. Messages updated later make the
        // thread unread again. The unknown-id check above keeps marks from being stored for bots
        // that do not exist.
        ws.threadSeenAt.insert(agentId, Http::isoNow());
        // Comes after the mark is written, so whoever is woken finds the new state.
        store.notify();
        Http::sendJson(call.res, 200, QJsonObject{});
    });

    // Every business of the account, with the one this request works on.
    router.add("GET", QStringLiteral("/api/world/businesses"), Guard::User, [&store](Call& call) {
        QJsonArray businesses;
        for (const auto& [id, ws] : store.workspaces) {
            QJsonObject card{{QStringLiteral("id"), ws.businessId}, {QStringLiteral("name"), ws.name},
                             {QStringLiteral("initials"), initials(ws.name)}};
            // Only this business has line and color; cards of the others lack both keys, so a
            // reader must treat them as optional.
            if (ws.businessId == QLatin1String("biz_harbor")) {
                card.insert(QStringLiteral("line"), QStringLiteral("Small-batch coffee roaster"));
                card.insert(QStringLiteral("color"), QStringLiteral("orange"));
            }
            businesses.append(card);
        }
        // current comes from the workspace of this request, not from the loop, and matches the id
        // of a card.
        Http::sendJson(call.res, 200, QJsonObject{{QStringLiteral("current"), call.workspace->businessId},
                                                  {QStringLiteral("businesses"), businesses}});
    });
}
