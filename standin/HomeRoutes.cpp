// Home's own reads: the setup snapshot of a new workspace, the bots' pages (the library and the page
// reader) and the receivables behind the money figures; the demo's Home switches (admin key); and what
// the coffee roaster's home page adds to its day: more of today's events, five insights.

#include "Http.h"
#include "Router.h"
#include "Workspace.h"

#include <httplib.h>

namespace {

const QString harbor = QStringLiteral("biz_harbor");

// The time is worked out once, when the event is made, so an event stored at start-up grows older
// while the program runs. The class is "work.done" even for work still going on; the outcome,
// "running" or "done", tells the two apart.
QJsonObject event(const QString& id, int minutesAgo, const QString& agentId, const QString& summary, const QString& outcome) {
    return {{QStringLiteral("id"), id},           {QStringLiteral("at"), Http::isoMinutesAgo(minutesAgo)},
            {QStringLiteral("agentId"), agentId}, {QStringLiteral("actionClass"), QStringLiteral("work.done")},
            {QStringLiteral("summary"), summary}, {QStringLiteral("outcome"), outcome}};
}

QJsonObject insight(const char* id, const char* agent, const char* mood, const char* title, const char* why) {
    return {{QStringLiteral("id"), QString::fromUtf8(id)},
            {QStringLiteral("agentId"), QString::fromUtf8(agent)},
            {QStringLiteral("mood"), QString::fromUtf8(mood)},
            {QStringLiteral("title"), QString::fromUtf8(title)},
            {QStringLiteral("why"), QString::fromUtf8(why)}};
}

// The day grows past the first screenful: work still running, more done, three more insights.
void growHarbor(Workspace& ws) {
    // Minutes ago stay small, so the demo's day holds them whenever it starts (but just after midnight).
    ws.events.append(event(QStringLiteral("ev-h6"), 3, QStringLiteral("research"), QStringLiteral("Checking this week's café orders"),
                           QStringLiteral("running")));
    ws.events.append(event(QStringLiteral("ev-h7"), 12, QStringLiteral("ops"), QStringLiteral("Filed the roast log for today"),
                           QStringLiteral("done")));
    ws.events.append(event(QStringLiteral("ev-h8"), 18, QStringLiteral("finance"), QStringLiteral("Reconciled yesterday's card payouts"),
                           QStringLiteral("done")));
    // toArray() hands back a copy, so the additions reach the brief only through the insert at the
    // end. A brief without insights gives an empty array here, and the three new ones then stand
    // alone.
    QJsonArray insights = ws.brief.value(QStringLiteral("insights")).toArray();
    insights.append(insight("in-3", "writer", "win", "Friday's newsletter opens are up 12%",
                            "The spring subject line did better than any this year."));
    insights.append(insight("in-4", "finance", "note", "Card fees rose in March",
                            "The processor moved two card types to a higher rate."));
    insights.append(insight("in-5", "ops", "win", "Roasts ran on time all week", "No batch waited more than ten minutes."));
    ws.brief.insert(QStringLiteral("insights"), insights);
}

// Unlike growHarbor, this replaces the events instead of adding to them, so whatever the workspace
// held before is dropped and two remain. Its brief is left as it was.
void growAnnex(Workspace& ws) {
    ws.events = QJsonArray{event(QStringLiteral("ev-a1"), 25, QStringLiteral("writer"), QStringLiteral("Sent two client updates"),
                                 QStringLiteral("done")),
                           event(QStringLiteral("ev-a2"), 50, QStringLiteral("ops"), QStringLiteral("Planned the week"),
                                 QStringLiteral("done"))};
}

QJsonObject job(const char* id, const char* title, const char* gets, const char* agent, const char* state) {
    return {{QStringLiteral("id"), QString::fromUtf8(id)},       {QStringLiteral("title"), QString::fromUtf8(title)},
            {QStringLiteral("gets"), QString::fromUtf8(gets)},   {QStringLiteral("agent"), QString::fromUtf8(agent)},
            {QStringLiteral("state"), QString::fromUtf8(state)}};
}

// A quick start two hours old: one job running, a page made, two ready to start, and the questions.
// The running job is the main bot's, named as the workspace knows it now: Home lists it under
// "Running now", whose rows bear the main bot's face, and the card names the bot at work.
QJsonObject setupOf(const Workspace& ws) {
    // An empty object, not an error: the route still answers 200, with {}, for the other
    // workspaces.
    if (ws.businessId != harbor) return {};
    // The agent goes in empty because job() takes a plain C string, while the name is looked up as
    // a QString on each call. The insert below then replaces the empty value under the same key.
    QJsonObject running = job("qs-1", "Read the last month of shop orders", "a list of the best sellers", "", "running");
    running.insert(QStringLiteral("agent"), ws.agentName(QStringLiteral("ops")));
    running.insert(QStringLiteral("progress"), 0.42);
    running.insert(QStringLiteral("step"), QStringLiteral("Reading March's orders..."));
    // These values are written by hand, so those that repeat a fact must change together: 40
    // percent is the "Four of ten" beside it, and the page id must match one in pagesOf, or the
    // page route answers 404 for it.
    return {
        {QStringLiteral("playbook"), QJsonObject{{QStringLiteral("percent"), 40}, {QStringLiteral("words"), QStringLiteral("Four of ten done.")}}},
        {QStringLiteral("finish"), QStringLiteral("Finish your business questions")},
        {QStringLiteral("quickStart"),
         QJsonObject{{QStringLiteral("business"), ws.name},
                     {QStringLiteral("website"), QStringLiteral("https://harborandpine.test")},
                     {QStringLiteral("read"), QStringLiteral("Small-batch coffee roaster")},
                     {QStringLiteral("startedAt"), Http::isoMinutesAgo(120)},
                     {QStringLiteral("pages"),
                      QJsonArray{QJsonObject{{QStringLiteral("id"), QStringLiteral("reports/first-look")},
                                             {QStringLiteral("title"), QStringLiteral("A first look at Harbor & Pine")},
                                             {QStringLiteral("summary"), QStringLiteral("What sells, who buys and what to do first.")}}}},
                     {QStringLiteral("tasks"),
                      QJsonArray{running,
                                 job("qs-2", "Draft a welcome email for new wholesale buyers", "an email ready to send", "Quill", "ready"),
                                 job("qs-3", "Compare green coffee prices", "a cheaper supplier for two lots", "Scout", "ready")}}}},
    };
}

QJsonObject page(const char* id, const char* title, const char* summary, const char* kind, const QByteArray& by, int minutesAgo) {
    return {{QStringLiteral("id"), QString::fromUtf8(id)},     {QStringLiteral("title"), QString::fromUtf8(title)},
            {QStringLiteral("summary"), QString::fromUtf8(summary)}, {QStringLiteral("kind"), QString::fromUtf8(kind)},
            {QStringLiteral("by"), QString::fromUtf8(by)},     {QStringLiteral("updatedAt"), Http::isoMinutesAgo(minutesAgo)},
            {QStringLiteral("shared"), false}};
}

// Each page is credited to the bot that wrote it by the name the workspace knows it by now.
QJsonArray pagesOf(const Workspace& ws) {
    // Looks the name up on each call, so a renamed bot shows under its new name the next time the
    // pages are read. The lambda holds a reference to ws and must not outlive this function.
    const auto by = [&ws](const char* agentId) { return ws.agentName(QString::fromUtf8(agentId)).toUtf8(); };
    if (ws.businessId != harbor) return {page("annex-week", "The studio's week", "Reviews, proofs and deadlines.", "plan", by("ops"), 300)};
    // The quick start in setupOf began 120 minutes ago and lists the first page, so that page's
    // 110 minutes must stay below 120, or it would be older than the run that made it. The ids
    // must be unique, since the page route takes the first match.
    return {page("reports/first-look", "A first look at Harbor & Pine", "What sells, who buys and what to do first.", "report", by("research"), 110),
            page("weekly-sales", "Weekly sales", "Sales by product and channel, with last week beside it.", "report", by("finance"), 35),
            page("roast-plan", "Next week's roast plan", "", "plan", by("ops"), 240),
            page("cash-dashboard", "Cash at a glance", "Money in, money out and what is owed.", "dashboard", by("finance"), 600),
            page("call-notes", "Notes from the Ember Café call", "Wants a second blend by May.", "notes", by("writer"), 1440)};
}

// Every page has the same text but for its title and id. For "weekly-sales" it begins with "#
// Weekly sales" and ends with the id in backquotes, which shows which id the route matched.
QString pageBody(const QString& id, const QString& title) {
    return QStringLiteral("# ") + title +
           QStringLiteral("\n\nWhat the bots found this week, in short.\n\n"
                          "| Product | Sold | Change |\n|---|---:|---:|\n| House blend | 212 bags | +8% |\n"
                          "| Huila single origin | 96 bags | +15% |\n| Decaf | 31 bags | -4% |\n\n"
                          "## What to do next\n\n- Roast one more batch of the house blend on Thursday.\n"
                          "- Ask Ember Café about a second blend.\n\nPage id: `") +
           id + QStringLiteral("`\n");
}

// An empty string means the invoice has no such value, and its key is then left out instead of
// sent as "". The pointers are read with *, so pass "" and not null.
QJsonObject line(const char* id, const char* number, const char* client, qint64 cents, const char* due, bool overdue, bool draft) {
    QJsonObject json{{QStringLiteral("id"), QString::fromUtf8(id)},
                     {QStringLiteral("amountCents"), cents},
                     {QStringLiteral("overdue"), overdue},
                     {QStringLiteral("draft"), draft}};
    if (*number) json.insert(QStringLiteral("number"), QString::fromUtf8(number));
    if (*client) json.insert(QStringLiteral("client"), QString::fromUtf8(client));
    if (*due) json.insert(QStringLiteral("dueDate"), QString::fromUtf8(due));
    return json;
}

QJsonObject receivablesOf(const Workspace& ws) {
    // Tested before the business id, so the switch works in each workspace, also in one whose
    // invoices would otherwise read "not_connected".
    if (ws.receivablesUnreadable)  // "state" is missing: the whole answer fails to decode
        return {{QStringLiteral("invoices"), QJsonObject{{QStringLiteral("rows"), QJsonObject{}}}}};
    // "not_connected" keeps a workspace with no books apart from one that has them and is owed
    // nothing.
    if (ws.businessId != harbor)
        return {{QStringLiteral("invoices"), QJsonObject{{QStringLiteral("state"), QStringLiteral("not_connected")}}},
                {QStringLiteral("recurring"), QJsonObject{{QStringLiteral("state"), QStringLiteral("not_connected")}}}};
    // The totals are typed in, not summed, so a changed line needs its total changed too. Owed is
    // 124000 + 98000 + 164000 = 386000 cents; the overdue 124000 is the first line and already
    // part of it. The draft's 45000 stands apart and is not counted as owed. inv-3 has no client,
    // and inv-4 has no number, client or due date, so those keys are missing from them.
    return {{QStringLiteral("invoices"),
             QJsonObject{{QStringLiteral("state"), QStringLiteral("read")},
                         {QStringLiteral("rows"),
                          QJsonObject{{QStringLiteral("owedCents"), 386000},
                                      {QStringLiteral("overdueCents"), 124000},
                                      {QStringLiteral("draftCents"), 45000},
                                      {QStringLiteral("paid30Cents"), 1249950},
                                      {QStringLiteral("lines"),
                                       QJsonArray{line("inv-1", "INV-0412", "Ember Café", 124000, "March 3", true, false),
                                                  line("inv-2", "INV-0418", "Northside Deli", 98000, "April 2", false, false),
                                                  line("inv-3", "INV-0420", "", 164000, "April 9", false, false),
                                                  line("inv-4", "", "", 45000, "", false, true)}}}}}},
            {QStringLiteral("recurring"), QJsonObject{{QStringLiteral("state"), QStringLiteral("read")}, {QStringLiteral("cents"), 129900}}}};
}

}  // namespace

// Call this once, after the store's workspaces are filled: it changes the ones it finds, and a
// second call would add harbor's events and insights again. The handlers capture nothing and work
// on the workspace of their call.
void addHomeRoutes(Router& router, Services& services) {
    Store& store = services.store;
    {
        // The enclosing braces end the lock before the routes are added. Below, ws is a reference,
        // so the changes land in the store itself.
        std::lock_guard lock(store.mutex);
        for (auto& [business, ws] : store.workspaces) {
            if (business == harbor) growHarbor(ws);
            else growAnnex(ws);
        }
    }

    // Built anew for each request, so "startedAt" is two hours back however long the program has
    // run.
    router.add("GET", QStringLiteral("/api/world/setup"), Guard::User,
               [](Call& call) { Http::sendJson(call.res, 200, setupOf(*call.workspace)); });

    router.add("GET", QStringLiteral("/api/world/pages"), Guard::User,
               [](Call& call) { Http::sendJson(call.res, 200, QJsonObject{{QStringLiteral("pages"), pagesOf(*call.workspace)}}); });

    // One page; its id may hold "/" (sent encoded, so it stays one segment).
    router.add("GET", QStringLiteral("/api/world/pages/:id"), Guard::User, [](Call& call) {
        const QString id = call.param("id");
        // Searches the same list the library sends, so a page opens exactly when it is listed
        // there, and under the same title. The id has to match as a whole, letter case included.
        for (const QJsonValue& value : pagesOf(*call.workspace)) {
            const QJsonObject card = value.toObject();
            if (card.value(QStringLiteral("id")).toString() != id) continue;
            const QString title = card.value(QStringLiteral("title")).toString();
            return Http::sendJson(call.res, 200,
                                  QJsonObject{{QStringLiteral("page"), QJsonObject{{QStringLiteral("id"), id},
                                                                                    {QStringLiteral("title"), title},
                                                                                    {QStringLiteral("body"), pageBody(id, title)}}}});
        }
        // Reached when no card matched, such as "weekly-sales" asked for in a workspace other than
        // harbor, whose one page is "annex-week".
        Http::sendError(call.res, 404, QStringLiteral("That page is not here."));
    });

    router.add("GET", QStringLiteral("/api/world/receivables"), Guard::User,
               [](Call& call) { Http::sendJson(call.res, 200, receivablesOf(*call.workspace)); });

    // The demo's controls: {"homeFails": true} makes the home call fail, {"receivablesUnreadable": true}
    // makes the receivables undecodable, for the business of the call.
    router.add("POST", QStringLiteral("/standin/home"), Guard::Admin, [](Call& call) {
        const std::optional<QJsonObject> body = call.body();
        if (!body) return;
        Workspace& ws = *call.workspace;
        // A key that is absent leaves its switch as it stands, so the two can be set apart.
        // {"homeFails": false} turns the first off and keeps the second; a value that is not a
        // boolean reads as false.
        if (body->contains(QStringLiteral("homeFails"))) ws.homeFails = body->value(QStringLiteral("homeFails")).toBool();
        if (body->contains(QStringLiteral("receivablesUnreadable")))
            ws.receivablesUnreadable = body->value(QStringLiteral("receivablesUnreadable")).toBool();
        Http::sendJson(call.res, 200, QJsonObject{{QStringLiteral("homeFails"), ws.homeFails},
                                                  {QStringLiteral("receivablesUnreadable"), ws.receivablesUnreadable}});
    });
}
