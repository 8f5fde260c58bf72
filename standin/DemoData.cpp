/*
 * Fills a Store with two demo workspaces: their bots, chats, approvals, events and daily figures.
 * Control enters at seedDemo, which seeds the larger workspace, hands it to two further seeding
 * steps, seeds the smaller one, and may then strip the first back to a new sign-up. The small
 * builders return JSON records, while say writes a message straight into the workspace and hands
 * back a reference for the extras. Times are worked out from the clock at seeding, so the data
 * looks recent on any day. Ids and amounts are plain strings repeated in several places, so a
 * change to one has to be carried to the others.
 */
#include "DemoData.h"

#include "Http.h"
#include "Options.h"
#include "Scripts.h"
#include "Workspace.h"

#include <QDateTime>

namespace {

// The cast comes before the multiplication so the product is worked out in 64 bits. A plain int
// would overflow above 35,791 minutes, which is a little under 25 days. The longest span asked for
// here is three days: 4,320 minutes, or 259,200,000 ms.
QString ahead(int minutes) { return Http::isoAt(Http::nowMs() + qint64(minutes) * 60 * 1000); }

// The number arguments sit side by side with types that convert silently, so swapping two of them
// still compiles. The ops call in seedHarbor ends in 35, 60, 18.4, 14, 60: last run 35 minutes
// ago, a budget of 60 dollars with 18.40 spent, and 14 of 60 actions used.
QJsonObject bot(const QString& id, const QString& name, const QString& role, const QString& job, const QString& status,
                const QString& lastRunSummary, int lastRunMinutesAgo, double budget, double spent, int actionsToday,
                int maxActions) {
    // Several fields come from one argument, so they cannot disagree: role also fills lane, and
    // actionsToday feeds claimedToday, the guard count and the guard text. verifiedToday is one
    // less than the actions but never below zero, so 14 actions give 13 and 0 actions give 0
    // instead of -1.
    return {{QStringLiteral("id"), id},
            {QStringLiteral("name"), name},
            {QStringLiteral("role"), role},
            {QStringLiteral("job"), job},
            {QStringLiteral("lane"), role},
            {QStringLiteral("status"), status},
            {QStringLiteral("lastRunAt"), Http::isoMinutesAgo(lastRunMinutesAgo)},
            {QStringLiteral("lastRunSummary"), lastRunSummary},
            {QStringLiteral("claimedToday"), actionsToday},
            {QStringLiteral("verifiedToday"), std::max(0, actionsToday - 1)},
            {QStringLiteral("verifiedRecorded"), true},
            {QStringLiteral("budgetMonthlyUsd"), budget},
            {QStringLiteral("spentMonthUsd"), spent},
            {QStringLiteral("spendKnown"), true},
            {QStringLiteral("schedule"), QStringLiteral("Weekdays, 7:00 to 19:00")},
            // The main bot is the workspace's own; the others were made by the person, so the
            // sidebar lists them.
            {QStringLiteral("kind"), id == QLatin1String("ops") ? QStringLiteral("team") : QStringLiteral("user")},
            {QStringLiteral("guard"), QJsonObject{{QStringLiteral("actionsToday"), actionsToday},
                                                  {QStringLiteral("maxActionsPerDay"), maxActions},
                                                  {QStringLiteral("text"), QStringLiteral("%1 of %2 actions today").arg(actionsToday).arg(maxActions)}}}};
}

// Builds the appearance stored per bot id in overrides. The one shape argument is written under
// both shape and head, so the two keys hold the same value for the bots seeded here.
QJsonObject look(const QString& name, const QString& color, const QString& shape) {
    QJsonObject json{{QStringLiteral("color"), color}, {QStringLiteral("shape"), shape}, {QStringLiteral("head"), shape}};
    // An empty name leaves the key out altogether instead of storing an empty string, so a reader
    // can tell "no new name" from "renamed". Callers pass {} for bots that keep the name given to
    // bot.
    if (!name.isEmpty()) json.insert(QStringLiteral("name"), name);
    return json;
}

// minutesAgo counts back from now, so a larger number means an older event. Cost is in dollars and
// duration in milliseconds: 0.21 and 48000 describe 21 cents and 48 seconds.
QJsonObject event(const QString& id, int minutesAgo, const QString& agentId, const QString& actionClass,
                  const QString& summary, const QString& outcome, double cost, double durationMs) {
    return {{QStringLiteral("id"), id},       {QStringLiteral("at"), Http::isoMinutesAgo(minutesAgo)},
            {QStringLiteral("agentId"), agentId}, {QStringLiteral("actionClass"), actionClass},
            {QStringLiteral("summary"), summary}, {QStringLiteral("outcome"), outcome},
            {QStringLiteral("estimatedCostUsd"), cost}, {QStringLiteral("durationMs"), durationMs}};
}

// Adds one message to a thread and returns a reference to the stored one, so that callers can
// attach tools, cards or a state afterwards. An empty who means the person wrote it; otherwise who
// is the id of the bot that answered. Callers finish with the reference before calling say again,
// so they don't depend on whether a later add moves the stored messages. Keep to that order when
// adding to a conversation.
Message& say(Workspace& workspace, const QString& thread, const QString& who, const QString& body, int minutesAgo) {
    Message message;
    message.id = workspace.newId(QStringLiteral("msg-"));
    message.threadId = thread;
    message.at = Http::isoMinutesAgo(minutesAgo);
    message.body = body;
    if (who.isEmpty()) {
        message.role = QStringLiteral("user");
        message.kind = QStringLiteral("question");
        message.title = QStringLiteral("Question");
    } else {
        // A bot's message keeps the role, kind and title that a new Message starts with. Callers
        // that need another kind, such as the approval messages in seedHarbor, set it through the
        // returned reference.
        message.employeeId = who;
        message.ranOn = houseRanOn();
        message.hasContext = true;
    }
    return workspace.add(std::move(message));
}

// Builds the spending approval shown in the main chat. Its id is typed again on the message and on
// both buttons in seedHarbor, and the amount again on the approve button, so those change
// together. It is created 95 minutes ago, the same age as its message and as event ev-3, and
// expires 2 * 24 * 60 = 2,880 minutes from now.
QJsonObject paymentApproval() {
    return {
        {QStringLiteral("id"), QStringLiteral("apr-1001")},
        {QStringLiteral("agentId"), QStringLiteral("finance")},
        {QStringLiteral("actionClass"), QStringLiteral("payment.send")},
        {QStringLiteral("title"), QStringLiteral("Pay Northwind Importers $1,240.00")},
        {QStringLiteral("detail"), QStringLiteral("Invoice NW-2231 for 60 kg of Huila and Sidamo green coffee is due "
                                                  "Friday. Ledger matched it to the purchase order and the delivery note.")},
        {QStringLiteral("tier"), QStringLiteral("high")},
        {QStringLiteral("dangerous"), false},
        {QStringLiteral("createdAt"), Http::isoMinutesAgo(95)},
        {QStringLiteral("expiresAt"), ahead(2 * 24 * 60)},
        {QStringLiteral("status"), QStringLiteral("pending")},
        {QStringLiteral("approvalType"), QStringLiteral("spend")},
        {QStringLiteral("payloadHash"), QStringLiteral("sha256:4f2a9c0d7e5b8a1163c2d4e9f0a7b6c5d8e1f2a3b4c5d6e7f8091a2b3c4d5e6f")},
        {QStringLiteral("sendsOnApprove"), true},
        {QStringLiteral("card"),
         QJsonObject{
             {QStringLiteral("source"), QStringLiteral("Ledger, from the shared invoices inbox")},
             {QStringLiteral("finding"), QStringLiteral("The invoice matches purchase order PO-118 and the delivery "
                                                        "note signed on Tuesday.")},
             {QStringLiteral("evidence"),
              QJsonArray{QJsonObject{{QStringLiteral("label"), QStringLiteral("Invoice")}, {QStringLiteral("value"), QStringLiteral("NW-2231, $1,240.00")}},
                         QJsonObject{{QStringLiteral("label"), QStringLiteral("Purchase order")}, {QStringLiteral("value"), QStringLiteral("PO-118, $1,240.00")}},
                         QJsonObject{{QStringLiteral("label"), QStringLiteral("Delivered")}, {QStringLiteral("value"), QStringLiteral("Tuesday, 60 kg")}}}},
             {QStringLiteral("preview"), QJsonObject{{QStringLiteral("kind"), QStringLiteral("payment")},
                                                     {QStringLiteral("title"), QStringLiteral("Bank transfer")},
                                                     {QStringLiteral("body"), QStringLiteral("$1,240.00 to Northwind Importers Ltd, "
                                                                                             "reference NW-2231")}}},
             {QStringLiteral("impact"), QStringLiteral("Leaves $8,912 in the operating account.")},
         }},
        {QStringLiteral("design"),
         QJsonObject{{QStringLiteral("willDo"), QStringLiteral("Send $1,240.00 to Northwind Importers")},
                     {QStringLiteral("found"), QStringLiteral("Invoice NW-2231 is due Friday and matches the order")},
                     {QStringLiteral("risk"), QJsonObject{{QStringLiteral("level"), QStringLiteral("medium")},
                                                          {QStringLiteral("line"), QStringLiteral("Money leaves the account; a transfer cannot be pulled back.")},
                                                          {QStringLiteral("reversible"), false}}},
                     {QStringLiteral("tools"), QJsonArray{QStringLiteral("bank")}},
                     {QStringLiteral("requiresBiometric"), true},
                     {QStringLiteral("undoWindowS"), 30}}},
    };
}

// Builds an approval that is answered by choosing an option, not by a yes or no. It therefore
// carries a decision with a question and options, where paymentApproval carries a card and a
// design. seedHarbor turns the options into answer buttons, so an option added here gets its
// button without further work.
QJsonObject subjectLineApproval() {
    // The id is what an answer button sends back as optionId, so it has to be unique within the
    // list. The label is the text on that button.
    auto option = [](const QString& id, const QString& label, const QString& detail) {
        return QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("label"), label}, {QStringLiteral("detail"), detail}};
    };
    return {
        {QStringLiteral("id"), QStringLiteral("apr-1002")},
        {QStringLiteral("agentId"), QStringLiteral("writer")},
        {QStringLiteral("actionClass"), QStringLiteral("newsletter.subject")},
        {QStringLiteral("title"), QStringLiteral("Which subject line for Friday's newsletter?")},
        {QStringLiteral("detail"), QStringLiteral("The newsletter goes to 2,340 subscribers on Friday at 8:00.")},
        {QStringLiteral("tier"), QStringLiteral("low")},
        {QStringLiteral("dangerous"), false},
        {QStringLiteral("createdAt"), Http::isoMinutesAgo(40)},
        {QStringLiteral("expiresAt"), ahead(24 * 60)},  // an approval without an end does not wait for an answer
        {QStringLiteral("status"), QStringLiteral("pending")},
        {QStringLiteral("decision"),
         QJsonObject{{QStringLiteral("question"), QStringLiteral("Which subject line should Quill use?")},
                     {QStringLiteral("options"),
                      QJsonArray{option(QStringLiteral("spring"), QStringLiteral("Spring is in the cup"), QStringLiteral("Warm, seasonal")),
                                 option(QStringLiteral("new"), QStringLiteral("Meet our new Sidamo"), QStringLiteral("Product first")),
                                 option(QStringLiteral("offer"), QStringLiteral("10% off beans this weekend"), QStringLiteral("Offer first"))}}}},
    };
}

// Seeds the main demo workspace. The order matters: chats and messages are added first, thread by
// thread, then the whole list is sorted by time, then numbered, and only then are the chats'
// update times read from it. A message added below the sort would miss its place and its number.
void seedHarbor(Workspace& ws, const Options& options) {
    ws.businessId = QStringLiteral("biz_harbor");
    ws.name = QStringLiteral("Harbor & Pine Coffee");
    // The first argument of each bot is its key for everything else: overrides, the chats' botKey,
    // the sender in say, and agentId in approvals, events and results. The statuses cover on,
    // paused and error. The bot in error has the same story told in its summary, in event ev-4 and
    // in the risks of the brief.
    ws.agents = QJsonArray{
        bot(QStringLiteral("ops"), QStringLiteral("Zev"), QStringLiteral("ops"), QStringLiteral("Runs the day: plans, hands out work and reports"),
            QStringLiteral("on"), QStringLiteral("Sent the morning brief"), 35, 60, 18.4, 14, 60),
        bot(QStringLiteral("finance"), QStringLiteral("Ledger"), QStringLiteral("finance"), QStringLiteral("Books, invoices and payments"),
            QStringLiteral("on"), QStringLiteral("Matched 6 invoices to orders"), 95, 40, 12.1, 9, 30),
        bot(QStringLiteral("research"), QStringLiteral("Scout"), QStringLiteral("research"), QStringLiteral("Suppliers, prices and market checks"),
            QStringLiteral("on"), QStringLiteral("Compared green coffee prices"), 180, 30, 7.8, 5, 25),
        bot(QStringLiteral("writer"), QStringLiteral("Quill"), QStringLiteral("writer"), QStringLiteral("Newsletter, product pages and social posts"),
            QStringLiteral("paused"), QStringLiteral("Drafted Friday's newsletter"), 40, 25, 4.2, 3, 20),
        bot(QStringLiteral("support"), QStringLiteral("Relay"), QStringLiteral("support"), QStringLiteral("Customer email and order questions"),
            QStringLiteral("error"), QStringLiteral("Could not sign in to the shop's mailbox"), 20, 30, 9.6, 11, 40),
    };
    // Keys are bot ids from the list above. Only ops gets a new name, which is why the person
    // greets Juno in the main chat although the bot record says Zev. A colour may be a word or a
    // hex value, as the writer's entry shows.
    ws.overrides = {{QStringLiteral("ops"), look(QStringLiteral("Juno"), QStringLiteral("violet"), QStringLiteral("droid"))},
                    {QStringLiteral("finance"), look({}, QStringLiteral("green"), QStringLiteral("squircle"))},
                    {QStringLiteral("research"), look({}, QStringLiteral("amber"), QStringLiteral("cat"))},
                    {QStringLiteral("writer"), look({}, QStringLiteral("#D45A9A"), QStringLiteral("ghost"))},
                    {QStringLiteral("support"), look({}, QStringLiteral("teal"), QStringLiteral("cloud"))}};

    // Set before the chats are built, because the first chat takes its id from here and the main
    // chat's messages are filed under it.
    ws.mainChatId = QStringLiteral("chat-main");
    // Starts a chat with title and autoTitle alike and leaves userTitle untouched. updatedAt is
    // also left open here, since it can only be filled once the messages are in and sorted.
    auto chat = [](const QString& id, const QString& kind, const QString& title, const QString& botKey) {
        Chat c;
        c.id = id;
        c.kind = kind;
        c.title = title;
        c.autoTitle = title;
        c.botKey = botKey;
        return c;
    };
    ws.chats = {chat(ws.mainChatId, QStringLiteral("main"), QStringLiteral("Main chat"), QStringLiteral("ops")),
                chat(QStringLiteral("chat-launch"), QStringLiteral("chat"), QStringLiteral("Spring blend launch"), QStringLiteral("writer")),
                chat(QStringLiteral("chat-invoices"), QStringLiteral("chat"), QStringLiteral("Supplier invoices"), QStringLiteral("finance")),
                chat(QStringLiteral("chat-wholesale"), QStringLiteral("chat"), QStringLiteral("Wholesale leads"), QStringLiteral("research"))};
    // Picks the launch chat by its position in the list above, so putting another chat before it
    // would give this title to the wrong one. The text equals the title already there; what
    // changes is that this chat also has a title recorded as the person's own.
    ws.chats[1].userTitle = QStringLiteral("Spring blend launch");

    const QString origin = options.origin;
    // Supplier invoices, two days ago.
    say(ws, QStringLiteral("chat-invoices"), {}, QStringLiteral("Which supplier invoices are still open this month?"), 2 * 24 * 60);
    // Times count back from now, so a smaller number is later. The question was asked 2,880
    // minutes ago and this answer came at 2,879, one minute after it. Keep the numbers falling
    // within a thread, or the sort below will put an answer before its question.
    Message& open = say(ws, QStringLiteral("chat-invoices"), QStringLiteral("finance"),
                        QStringLiteral("Three are open:\n\n- **Northwind Importers** NW-2231, $1,240.00, due Friday\n"
                                       "- **Mill Street Dairy** MSD-0419, $386.50, due the 28th\n"
                                       "- **Paper & Co** cups and lids, $212.00, due the 30th\n\n"
                                       "All three match their orders. I'll ask you before paying each one."),
                        2 * 24 * 60 - 1);
    open.toolsUsed = {toolStep(origin, QStringLiteral("books"), QStringLiteral("Books"), QStringLiteral("Reading"))};
    say(ws, QStringLiteral("chat-invoices"), {}, QStringLiteral("Good. Pay the dairy when it's due."), 2 * 24 * 60 - 3);
    say(ws, QStringLiteral("chat-invoices"), QStringLiteral("finance"),
        QStringLiteral("Will do. I've scheduled Mill Street Dairy for the 28th and I'll confirm here once it's sent."),
        2 * 24 * 60 - 4);

    // Wholesale leads, yesterday: a failed answer, then a retry that worked.
    say(ws, QStringLiteral("chat-wholesale"), {}, QStringLiteral("Find cafés within 20 miles that don't roast their own beans."), 26 * 60);
    Message& failed = say(ws, QStringLiteral("chat-wholesale"), QStringLiteral("research"),
                          QStringLiteral("I started on the map search but the directory stopped answering halfway "
                                         "through, so I stopped. Nothing was saved."),
                          26 * 60 - 2);
    // The text is stored like that of an ordinary answer, so this state is what marks the message
    // as failed. The retry that follows keeps the state it was created with.
    failed.state = QStringLiteral("failed");
    say(ws, QStringLiteral("chat-wholesale"), {}, QStringLiteral("Try again please."), 26 * 60 - 5);
    Message& leads = say(ws, QStringLiteral("chat-wholesale"), QStringLiteral("research"),
                         QStringLiteral("Second try worked. I found **11 cafés** that buy their beans in; four of them "
                                        "already list a single-origin guest coffee, which makes them the warmest leads. "
                                        "They're in the leads sheet with a contact for each."),
                         26 * 60 - 7);
    leads.toolsUsed = {toolStep(origin, QStringLiteral("web"), QStringLiteral("Web search"), QStringLiteral("Searching")),
                       toolStep(origin, QStringLiteral("sheets"), QStringLiteral("Spreadsheet"), QStringLiteral("Writing"))};
    // Structured content shown beside the text. Values are ready-made strings, not numbers or
    // codes, and mood is optional: the first item has one and the other two do not.
    leads.ui = QJsonArray{QJsonObject{
        {QStringLiteral("type"), QStringLiteral("list")},
        {QStringLiteral("title"), QStringLiteral("Warmest leads")},
        {QStringLiteral("items"),
         QJsonArray{QJsonObject{{QStringLiteral("title"), QStringLiteral("Tidewater Café")}, {QStringLiteral("subtitle"), QStringLiteral("4 miles, guest coffee monthly")}, {QStringLiteral("value"), QStringLiteral("Hot")}, {QStringLiteral("mood"), QStringLiteral("win")}},
                    QJsonObject{{QStringLiteral("title"), QStringLiteral("The Reading Room")}, {QStringLiteral("subtitle"), QStringLiteral("9 miles, bakery and café")}, {QStringLiteral("value"), QStringLiteral("Warm")}},
                    QJsonObject{{QStringLiteral("title"), QStringLiteral("Dockside Deli")}, {QStringLiteral("subtitle"), QStringLiteral("12 miles, two sites")}, {QStringLiteral("value"), QStringLiteral("Warm")}}}}}};

    // Spring blend launch, this morning: a card that waits for an answer.
    say(ws, QStringLiteral("chat-launch"), {}, QStringLiteral("Let's plan the launch email for the spring blend."), 180);
    Message& launch = say(ws, QStringLiteral("chat-launch"), QStringLiteral("writer"),
                          QStringLiteral("The draft is ready: a short story about the Huila farm, three tasting notes "
                                         "and a pre-order link. One thing from you: when should it go out?"),
                          178);
    // Each option is an id, a label and a short reason, in that order. The time passed last is
    // three days ahead of seeding, so the card is still open when the demo starts, whatever the
    // date.
    launch.surfaces = {choiceCard(QStringLiteral("card-launch-day"), QStringLiteral("When should the launch email go out?"),
                                  {{QStringLiteral("tue"), QStringLiteral("Tuesday 9:00"), QStringLiteral("Best open rates last quarter")},
                                   {QStringLiteral("thu"), QStringLiteral("Thursday 7:30"), QStringLiteral("Before the weekend rush")},
                                   {QStringLiteral("sat"), QStringLiteral("Saturday 10:00"), QStringLiteral("Most café visits")}},
                                  options.catalogId(), ahead(3 * 24 * 60))};

    // The main chat, today.
    say(ws, ws.mainChatId, {}, QStringLiteral("Morning Juno, what needs me today?"), 50);
    Message& brief = say(ws, ws.mainChatId, QStringLiteral("ops"),
                         QStringLiteral("Morning! Two things need you: a supplier payment and a newsletter subject line. "
                                        "Sales are on track and Relay needs its mailbox password again."),
                         49);
    brief.ui = QJsonArray{QJsonObject{
        {QStringLiteral("type"), QStringLiteral("stats")},
        {QStringLiteral("title"), QStringLiteral("Yesterday")},
        {QStringLiteral("items"),
         QJsonArray{QJsonObject{{QStringLiteral("label"), QStringLiteral("Orders")}, {QStringLiteral("value"), QStringLiteral("86")}, {QStringLiteral("change"), QStringLiteral("+9%")}, {QStringLiteral("mood"), QStringLiteral("win")}},
                    QJsonObject{{QStringLiteral("label"), QStringLiteral("Sales")}, {QStringLiteral("value"), QStringLiteral("$1,318")}, {QStringLiteral("change"), QStringLiteral("+4%")}, {QStringLiteral("mood"), QStringLiteral("win")}},
                    QJsonObject{{QStringLiteral("label"), QStringLiteral("Open tickets")}, {QStringLiteral("value"), QStringLiteral("7")}, {QStringLiteral("change"), QStringLiteral("+3")}, {QStringLiteral("mood"), QStringLiteral("attention")}}}}}};
    say(ws, ws.mainChatId, {}, QStringLiteral("Can Scout check green coffee prices from our two importers?"), 45);
    Message& prices = say(ws, ws.mainChatId, QStringLiteral("research"),
                          QStringLiteral("Blue Ridge is cheaper on Huila ($7.15/kg) and Cerrado ($5.45/kg); Northwind "
                                         "still wins on Sidamo ($8.10/kg). Switching the two cheaper lots saves about "
                                         "$96 a month."),
                          43);
    prices.toolsUsed = {toolStep(origin, QStringLiteral("web"), QStringLiteral("Web search"), QStringLiteral("Searching")),
                        toolStep(origin, QStringLiteral("sheets"), QStringLiteral("Spreadsheet"), QStringLiteral("Reading"))};

    // Both approvals are built once and then used twice, for the approvals list and for the chat
    // messages below. Title and detail are read from these objects, so list and chat show the same
    // words. Building them again would also take the clock again and could give slightly different
    // times.
    const QJsonObject payment = paymentApproval();
    const QJsonObject subject = subjectLineApproval();
    ws.approvals = {payment, subject};
    // Added after the morning's messages but dated 95 minutes ago, to match the approval's
    // createdAt. The sort moves it ahead of the greeting, which is 50 minutes old.
    Message& pay = say(ws, ws.mainChatId, QStringLiteral("finance"), payment.value(QStringLiteral("detail")).toString(), 95);
    pay.kind = QStringLiteral("decision");
    pay.title = payment.value(QStringLiteral("title")).toString();
    pay.approvalId = QStringLiteral("apr-1001");
    pay.approvalStatus = QStringLiteral("pending");
    // Two buttons for one approval. Approving asks for the face check, in line with
    // requiresBiometric in the approval itself, while putting it off does not.
    pay.cards = {QJsonObject{{QStringLiteral("action"), QStringLiteral("approve")}, {QStringLiteral("label"), QStringLiteral("Pay $1,240.00")},
                             {QStringLiteral("approvalId"), QStringLiteral("apr-1001")}, {QStringLiteral("faceId"), true}},
                 QJsonObject{{QStringLiteral("action"), QStringLiteral("skip")}, {QStringLiteral("label"), QStringLiteral("Not now")},
                             {QStringLiteral("approvalId"), QStringLiteral("apr-1001")}, {QStringLiteral("faceId"), false}}};
    Message& ask = say(ws, ws.mainChatId, QStringLiteral("writer"), subject.value(QStringLiteral("detail")).toString(), 40);
    // say gives this same kind to the person's own messages, so kind alone does not tell who wrote
    // a message. Here the sender is still the writer bot.
    ask.kind = QStringLiteral("question");
    ask.title = subject.value(QStringLiteral("title")).toString();
    ask.approvalId = QStringLiteral("apr-1002");
    ask.approvalStatus = QStringLiteral("pending");
    // Makes one button per option, three at present, with optionId spring, new and offer.
    // QJsonValue returns an empty object or array when a key is absent or of another type, so a
    // decision without options would give no buttons and no error.
    for (const auto& option : subject.value(QStringLiteral("decision")).toObject().value(QStringLiteral("options")).toArray())
        ask.cards.append(QJsonObject{{QStringLiteral("action"), QStringLiteral("answer")},
                                     {QStringLiteral("label"), option.toObject().value(QStringLiteral("label"))},
                                     {QStringLiteral("approvalId"), QStringLiteral("apr-1002")},
                                     {QStringLiteral("optionId"), option.toObject().value(QStringLiteral("id"))},
                                     {QStringLiteral("faceId"), false}});
    // A longer history, older than the demo's own, for figures at a measured size.
    const int history = options.demoSize.messages;
    // The bots that take turns answering in the generated history. The list must not be empty,
    // because its size is the divisor in the loop below.
    const QStringList askers{QStringLiteral("ops"), QStringLiteral("finance"), QStringLiteral("research"), QStringLiteral("writer")};
    // Even steps ask and odd steps answer, and i / 2 gives both halves of a pair the same order
    // number. With a history of 4, steps 0 and 1 are about order 0 with ops answering, and steps 2
    // and 3 are about order 1 with finance answering. At step 9, 9 / 2 = 4 and 4 % 4 = 0, so ops
    // is back. An odd count ends on a question without an answer, and zero adds nothing.
    for (int i = 0; i < history; ++i) {
        const bool asked = i % 2 == 0;
        // Ages start at 4,320 + history minutes and fall by one per step to 4,321, just over three
        // days. The oldest hand-written message is 2,880 minutes old, so generated ones stay
        // behind it at any length.
        say(ws, ws.mainChatId, asked ? QString() : askers.at(i / 2 % askers.size()),
            asked ? QStringLiteral("How did the order %1 go?").arg(i / 2)
                  : QStringLiteral("Order %1 went out on time; the supplier confirmed the delivery.").arg(i / 2),
            3 * 24 * 60 + (history - i));
    }
    // The history was added thread by thread; keep the list in the order of the times written.
    std::stable_sort(ws.messages.begin(), ws.messages.end(), [](const Message& a, const Message& b) { return a.at < b.at; });
    // Numbering waits for the sort, so that a higher seq means a later message. The sort has also
    // shifted messages within the list, so references taken from say above may now name other
    // messages and must not be used from here on.
    qint64 seq = 0;
    // seq and change start out equal, and the first message gets 1, because the counter is raised
    // before it is assigned.
    for (Message& message : ws.messages) message.seq = message.change = ++seq;
    for (Chat& c : ws.chats) {
        // Every match overwrites the one before, so the value left is that of the chat's last
        // message. This is right only because the list is already in time order. A chat without
        // messages keeps the updatedAt it had.
        for (const Message& message : ws.messages)
            if (message.threadId == c.id) c.updatedAt = message.updatedAt;
    }

    // The list is not in time order: ev-4, 20 minutes old, comes after ev-3, which is 95 minutes
    // old. Position therefore says nothing about age, and at is the field to go by.
    ws.events = {
        event(QStringLiteral("ev-1"), 35, QStringLiteral("ops"), QStringLiteral("report.send"), QStringLiteral("Sent the morning brief"), QStringLiteral("done"), 0.04, 5200),
        event(QStringLiteral("ev-2"), 43, QStringLiteral("research"), QStringLiteral("research.prices"), QStringLiteral("Compared green coffee prices from two importers"), QStringLiteral("done"), 0.21, 48000),
        event(QStringLiteral("ev-3"), 95, QStringLiteral("finance"), QStringLiteral("payment.prepare"), QStringLiteral("Prepared the Northwind payment for your OK"), QStringLiteral("pending"), 0.03, 3100),
        event(QStringLiteral("ev-4"), 20, QStringLiteral("support"), QStringLiteral("mail.read"), QStringLiteral("Could not sign in to the shop's mailbox"), QStringLiteral("failed"), 0.0, 900),
        event(QStringLiteral("ev-5"), 40, QStringLiteral("writer"), QStringLiteral("newsletter.draft"), QStringLiteral("Drafted Friday's newsletter"), QStringLiteral("handoff"), 0.09, 21000),
    };
    // The counts are typed in, not worked out from the workspace. needsYouCount is 2 because there
    // are two approvals, and the headline says the same in words, so another approval means
    // changing both. The cents fields repeat the amounts of the text line: 482300 is $4,823 and
    // 129900 is $1,299. The date is the UTC day, which can differ from the local one around
    // midnight.
    ws.brief = {
        {QStringLiteral("date"), QDateTime::currentDateTimeUtc().date().toString(Qt::ISODate)},
        {QStringLiteral("headline"), QStringLiteral("Two things need you; the rest is moving.")},
        {QStringLiteral("moneyLine"), QStringLiteral("$4,823 in sales this week, 6% ahead of last week.")},
        {QStringLiteral("risks"), QJsonArray{QStringLiteral("Relay cannot read the shop's mailbox until its password is renewed.")}},
        {QStringLiteral("asOf"), Http::isoMinutesAgo(35)},
        {QStringLiteral("inProgress"), 3},
        {QStringLiteral("runningNow"), 1},
        {QStringLiteral("runningIds"), QJsonArray{QStringLiteral("research")}},
        {QStringLiteral("needsYouCount"), 2},
        {QStringLiteral("parkedCount"), 1},
        {QStringLiteral("stripe"), QJsonObject{{QStringLiteral("state"), QStringLiteral("read")},
                                               {QStringLiteral("label"), QStringLiteral("Shop sales, last 7 days")},
                                               {QStringLiteral("line"), QStringLiteral("$4,823 collected, $1,299 a month in subscriptions")},
                                               {QStringLiteral("chargesCents"), 482300},
                                               {QStringLiteral("mrrCents"), 129900},
                                               {QStringLiteral("stale"), false}}},
        {QStringLiteral("insights"),
         QJsonArray{QJsonObject{{QStringLiteral("id"), QStringLiteral("in-1")},
                                {QStringLiteral("agentId"), QStringLiteral("research")},
                                {QStringLiteral("mood"), QStringLiteral("win")},
                                {QStringLiteral("title"), QStringLiteral("Switching two coffee lots saves $96 a month")},
                                {QStringLiteral("why"), QStringLiteral("Blue Ridge is cheaper on Huila and Cerrado.")},
                                {QStringLiteral("action"), QJsonObject{{QStringLiteral("label"), QStringLiteral("Ask Scout to draft the order")},
                                                                       {QStringLiteral("prompt"), QStringLiteral("Draft next month's green coffee order with the cheaper lots.")}}}},
                    QJsonObject{{QStringLiteral("id"), QStringLiteral("in-2")},
                                {QStringLiteral("agentId"), QStringLiteral("support")},
                                {QStringLiteral("mood"), QStringLiteral("loss")},
                                {QStringLiteral("title"), QStringLiteral("Seven order emails are waiting")},
                                {QStringLiteral("why"), QStringLiteral("Relay lost access to the mailbox this morning.")}}}},
    };
    // Repeats the finance bot's last run, with the same 95 minutes and nearly the same words as
    // its summary, so the two should be edited together.
    ws.results = {QJsonObject{{QStringLiteral("id"), QStringLiteral("res-1")},
                              {QStringLiteral("agentId"), QStringLiteral("finance")},
                              {QStringLiteral("title"), QStringLiteral("Matched 6 invoices to their orders")},
                              {QStringLiteral("outcome"), QStringLiteral("done")},
                              {QStringLiteral("at"), Http::isoMinutesAgo(95)}}};
}

// Seeds a small second workspace with two bots, one chat and nothing to approve. It reuses the bot
// ids ops and writer with other names and jobs, so a bot id is unique only within its workspace.
void seedAnnex(Workspace& ws) {
    ws.businessId = QStringLiteral("biz_annex");
    ws.name = QStringLiteral("Annex Studio");
    ws.agents = QJsonArray{
        bot(QStringLiteral("ops"), QStringLiteral("Zev"), QStringLiteral("ops"), QStringLiteral("Keeps the studio's week on track"),
            QStringLiteral("on"), QStringLiteral("Planned the week"), 300, 30, 3.1, 4, 40),
        bot(QStringLiteral("writer"), QStringLiteral("Pen"), QStringLiteral("writer"), QStringLiteral("Proposals and client updates"),
            QStringLiteral("on"), QStringLiteral("Sent two client updates"), 600, 20, 2.4, 2, 20),
    };
    ws.overrides = {{QStringLiteral("ops"), look(QStringLiteral("Mira"), QStringLiteral("pink"), QStringLiteral("flower"))},
                    {QStringLiteral("writer"), look({}, QStringLiteral("indigo"), QStringLiteral("star"))}};
    ws.mainChatId = QStringLiteral("chat-annex-main");
    Chat main;
    main.id = ws.mainChatId;
    main.kind = QStringLiteral("main");
    main.title = main.autoTitle = QStringLiteral("Main chat");
    main.botKey = QStringLiteral("ops");
    ws.chats = {main};
    say(ws, ws.mainChatId, {}, QStringLiteral("What's on for the studio this week?"), 300);
    say(ws, ws.mainChatId, QStringLiteral("ops"),
        QStringLiteral("Two client reviews on Wednesday and the Harbor & Pine label proofs due Friday. Pen has the "
                       "review notes ready."),
        299);
    // The last message stands for the whole chat here, because there is one chat and its two
    // messages are added oldest first, 300 and then 299 minutes ago. With a second chat or another
    // order, this would need the sort and the matching by thread that seedHarbor uses.
    ws.chats[0].updatedAt = ws.messages.back().updatedAt;
    // A much shorter brief than the first workspace has: date, headline and count only. The zero
    // agrees with the headline and with the absence of approvals.
    ws.brief = {{QStringLiteral("date"), QDateTime::currentDateTimeUtc().date().toString(Qt::ISODate)},
                {QStringLiteral("headline"), QStringLiteral("A quiet day: nothing needs you.")},
                {QStringLiteral("needsYouCount"), 0}};
}

}

// Sets the account, seeds both workspaces and names the one to open first. The thread and detail
// steps run after seedHarbor, so they find its bots and chats in place, and whatever they add
// comes after its sort and numbering.
void seedDemo(Store& store, const Options& options) {
    store.account = Account{QStringLiteral("user_01HPDEMOAVERYQUINN"), QStringLiteral("avery@harborandpine.test"),
                            QStringLiteral("Avery"), QStringLiteral("Quinn"), std::nullopt};
    // The subscript creates the workspace when the key is new. The reference is used again after
    // the second workspace has been created the same way, so store.workspaces has to be a
    // container that leaves its values in place on insertion, as std::map does.
    Workspace& harbor = store.workspaces[QStringLiteral("biz_harbor")];
    seedHarbor(harbor, options);
    seedBotThreads(harbor);
    seedBotDetails(harbor);
    seedAnnex(store.workspaces[QStringLiteral("biz_annex")]);
    // Read from the workspace instead of being typed again, so it has to come after seedHarbor,
    // which sets businessId.
    store.defaultBusiness = harbor.businessId;
    // Runs last, because it takes away what the seeding put in; done earlier, seedHarbor would
    // fill the bots in again. Only the bot list and the established flag are changed here. Chats,
    // messages, approvals and the brief stay as seeded, and the second workspace is not touched.
    if (options.freshWorkspace) {
        // A person who has just signed up: nothing set up yet, so the client runs its first run.
        harbor.agents = QJsonArray{};
        harbor.established = false;
    }
}
