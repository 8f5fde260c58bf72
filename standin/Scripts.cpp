/*
 * Picks a canned answer for a chat message by its keywords and returns it as a list of timed
 * beats: pauses, text, tool steps, cards, jobs and an ending. scriptFor lower-cases the words and
 * hands the context to the first builder whose pattern fits, so the order of its tests decides.
 * The action names and data paths that dateCard and choiceCard write into a card are the ones
 * cardValueWords, cardAnswerLine and cardAnswerScript go by once it is answered, so they have to
 * change together. The functions keep no state between calls and do not wait themselves: the
 * delays are only numbers in the beats.
 */
#include "Scripts.h"

#include "Workspace.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>

namespace {

Beat pause(int ms) { return {Beat::Kind::Pause, ms, {}, {}}; }
Beat text(const QString& words, int ms = 0) { return {Beat::Kind::Text, ms, words, {}}; }
Beat step(const QString& line, const QJsonObject& tool, int ms = 0) { return {Beat::Kind::Step, ms, line, tool}; }
Beat finish(int ms = 250) { return {Beat::Kind::Finish, ms, {}, {}}; }

// The match is case-sensitive and the patterns are in lower case, so the text must be lowered
// first, as scriptFor does.
bool mentions(const QString& lower, const char* pattern) {
    return QRegularExpression(QLatin1String(pattern)).match(lower).hasMatch();
}

// Takes the choice from the seed's hash, so the same seed gets the same words again within a run:
// with three choices, a hash of 7 gives 7 % 3 = 1, the second. The list must not be empty, or the
// remainder would divide by zero.
QString variant(const QString& seed, const QStringList& choices) {
    return choices.at(int(qHash(seed) % uint(choices.size())));
}

QList<Beat> greeting(const ScriptContext& c) {
    // The space belongs to the name, so "Ana" gives "Hi Ana!" and an empty name gives "Hi!" with
    // no gap before the mark.
    const QString name = c.firstName.isEmpty() ? QString() : QLatin1Char(' ') + c.firstName;
    // A bot with a job introduces itself by it, with the first letter lowered to sit inside the
    // sentence: "Answers order emails" becomes "My job here: answers order emails." The emptiness
    // test also guards at(0). All values go into one arg call, so a "%2" inside a name is not
    // filled in as a placeholder.
    if (!c.botJob.isEmpty())
        return {pause(600),
                text(QStringLiteral("Hi%1! I'm %2. My job here: %3. What should I pick up next?")
                         .arg(name, c.botName, c.botJob.at(0).toLower() + c.botJob.mid(1))),
                finish()};
    return {pause(700),
            text(QStringLiteral("Hi%1! I'm %2. Two things need you today: **Ledger** has a supplier payment waiting for "
                                "your OK, and **Quill** wants you to pick a subject line for Friday's newsletter.\n\n"
                                "Everything else is moving: Scout is checking green coffee prices and Relay is "
                                "catching up on order emails.")
                     .arg(name, c.botName)),
            finish()};
}

// The fallback for messages no pattern fits. The answers promise work, but the script holds only
// text, so no job or card follows from it.
QList<Beat> general(const ScriptContext& c) {
    const QString answer = variant(
        c.seed,
        {QStringLiteral("On it. Here's how I'd handle that:\n\n1. **Scout** gathers what we know: past orders, notes "
                        "and anything in the shared folder.\n2. I draft a short plan and check it against this week's "
                        "priorities.\n3. You get one message to approve before anything goes out.\n\nI'll post the "
                        "plan here within the hour."),
         QStringLiteral("Good question. From what's in the workspace: last week's café sales were up 6% and online "
                        "orders held steady, so there's room to try it without touching the roasting schedule.\n\n"
                        "Want me to turn it into a task for the team?"),
         QStringLiteral("Noted, and added to today's list. I'll check back once Ledger closes the books this "
                        "afternoon, and I'll only ping you if something needs a decision.")});
    return {pause(600), text(answer), finish()};
}

QList<Beat> withSteps(const ScriptContext& c) {
    // These figures follow from the answer's own sums below: (7.40 - 7.15) * 240 = 60 and (5.60 -
    // 5.45) * 240 = 36 make $96 a month, and twelve months make $1,152, shown as $1,150. A change
    // to a price in the table has to be carried through the formula, the sentence about the saving
    // and both values here.
    const QJsonObject blocks{
        {QStringLiteral("blocks"),
         QJsonArray{QJsonObject{
             {QStringLiteral("type"), QStringLiteral("stats")},
             {QStringLiteral("title"), QStringLiteral("If we switch the two cheaper lots")},
             {QStringLiteral("items"),
              QJsonArray{QJsonObject{{QStringLiteral("label"), QStringLiteral("Per month")},
                                     {QStringLiteral("value"), QStringLiteral("$96")},
                                     {QStringLiteral("mood"), QStringLiteral("win")}},
                         QJsonObject{{QStringLiteral("label"), QStringLiteral("Per year")},
                                     {QStringLiteral("value"), QStringLiteral("$1,150")},
                                     {QStringLiteral("change"), QStringLiteral("-4%")},
                                     {QStringLiteral("mood"), QStringLiteral("win")}}}}}}}};
    // The three tool steps come before the text, each followed by a pause. The text then mixes a
    // heading, a table, both kinds of list, a link, inline code and a fenced block in one Markdown
    // answer, and the stats block comes after it as a beat of its own.
    return {
        step(QStringLiteral("Searching importer price lists"),
             toolStep(c.origin, QStringLiteral("web"), QStringLiteral("Web search"), QStringLiteral("Searching")), 500),
        pause(1100),
        step(QStringLiteral("Reading last quarter's purchase sheet"),
             toolStep(c.origin, QStringLiteral("sheets"), QStringLiteral("Spreadsheet"), QStringLiteral("Reading"))),
        pause(1200),
        step(QStringLiteral("Comparing prices per kilo"),
             toolStep(c.origin, QStringLiteral("calc"), QStringLiteral("Calculator"), QStringLiteral("Comparing"))),
        pause(900),
        text(QStringLiteral(
            "## Green coffee prices\n\n"
            "Here's where green coffee prices stand:\n\n"
            "| Origin | Northwind | Blue Ridge | Last quarter |\n|---|---|---|---|\n"
            "| Huila, Colombia | $7.40/kg | $7.15/kg | $7.05/kg |\n"
            "| Sidamo, Ethiopia | $8.10/kg | $8.35/kg | $7.90/kg |\n"
            "| Cerrado, Brazil | $5.60/kg | $5.45/kg | $5.50/kg |\n\n"
            "Blue Ridge is cheaper on Huila and Cerrado; Northwind still wins on Sidamo. Moving the two cheaper lots "
            "would save about **$96 a month** at our current volume.\n\n"
            "What I'd do next:\n\n"
            "1. Ask Blue Ridge to hold the Huila price for *three months*.\n"
            "2. Keep Sidamo with Northwind.\n"
            "- Price lists: [Blue Ridge importers](https://blueridge.example.com/prices)\n"
            "- Purchase sheet: `purchases-q3.xlsx`\n\n"
            "```\nsaving = (7.40 - 7.15) * 240 + (5.60 - 5.45) * 240\n```")),
        {Beat::Kind::Blocks, 200, {}, blocks},
        finish(),
    };
}

// Breaks off part-way: some payout figures are already said when the Fail beat comes, and it takes
// the place of Finish. Its words open with a blank line, which sets them apart from the text
// before them.
QList<Beat> failing(const ScriptContext& c) {
    const QJsonObject shop = toolStep(c.origin, QStringLiteral("shop"), QStringLiteral("Shop"), QStringLiteral("Opening"));
    return {
        step(QStringLiteral("Opening the shop's payout report"), shop, 400),
        pause(800),
        text(QStringLiteral("Pulling this week's payouts from the shop. So far Monday came in at $1,284 and Tuesday "
                            "at $1,102.")),
        pause(1500),
        step(QStringLiteral("Trying the payout report again"), shop),
        pause(1800),
        {Beat::Kind::Fail, 300,
         QStringLiteral("\n\nThe shop's payout report stopped answering after three tries, so I stopped here. "
                        "Nothing was changed. Ask me again in a few minutes."),
         {}},
    };
}

// The first text stops in mid-sentence, then Reset and Again come before the second try. The
// second text therefore gives the whole answer from its beginning instead of carrying on from
// "came to". Its amounts add up: $11,930 and $6,490 make $18,420.
QList<Beat> retrying(const ScriptContext& c) {
    const QJsonObject bank = toolStep(c.origin, QStringLiteral("bank"), QStringLiteral("Bank feed"), QStringLiteral("Reading"));
    return {
        step(QStringLiteral("Reading last month's bank feed"), bank, 400),
        pause(700),
        text(QStringLiteral("Last month's card sales came to")),
        pause(1300),
        step(QStringLiteral("The bank feed timed out. Trying again"), bank),
        {Beat::Kind::Reset, 200, {}, {}},
        {Beat::Kind::Again, 100, {}, {}},
        pause(1200),
        step(QStringLiteral("Reading last month's bank feed, second try"), bank),
        pause(700),
        text(QStringLiteral("The second try worked. Last month's card sales came to **$18,420**, up 4% on the month "
                            "before: $11,930 in the café and $6,490 in the online shop. The busiest day was Saturday "
                            "the 14th at $1,106.")),
        finish(),
    };
}

QList<Beat> booking(const ScriptContext& c) {
    // The card runs out three days from now. The time is taken in UTC so that the ISO text ends in
    // "Z" and means the same moment in any time zone.
    const QString expires = QDateTime::currentDateTimeUtc().addDays(3).toString(Qt::ISODate);
    // The surface id is built from the seed, so two messages need different seeds to get cards
    // with different ids. Finish comes right after the card: the answer does not wait for a time
    // to be picked, and the reply to that is a script of its own, from cardAnswerScript.
    return {
        pause(600),
        text(QStringLiteral("I can set that up. Pick a time that suits you and I'll send the invite to Northwind's "
                            "account manager.")),
        {Beat::Kind::Card, 300, {},
         dateCard(QStringLiteral("card-") + c.seed, QStringLiteral("When should the call be?"),
                  QStringLiteral("Book it"), c.catalogId, expires)},
        finish(),
    };
}

// A week in review: the answer carries a chart, a timeline, a call to action and a plan to fill in.
QList<Beat> weekReport(const ScriptContext&) {
    // This is three days before now, whatever the weekday. The timeline adds 0, 1 and 2 days to
    // it, so its entries fall three, two and one days ago and none lies in the future.
    const QDateTime monday = QDateTime::currentDateTimeUtc().addDays(-3);
    // Labels pass through QLatin1String here and in the two helpers below, so they have to stay
    // plain ASCII: an accented letter in UTF-8 source would come out as two characters. Text
    // beyond ASCII belongs in a QStringLiteral.
    const auto point = [](const char* label, double value) {
        return QJsonObject{{QStringLiteral("label"), QLatin1String(label)}, {QStringLiteral("value"), value}};
    };
    const auto moment = [&monday](int days, const char* title, const char* detail, const char* mood) {
        return QJsonObject{{QStringLiteral("at"), monday.addDays(days).toString(Qt::ISODate)},
                           {QStringLiteral("title"), QLatin1String(title)},
                           {QStringLiteral("detail"), QLatin1String(detail)},
                           {QStringLiteral("mood"), QLatin1String(mood)}};
    };
    // The key names the field that carries the button's target: "prompt", "approvalId" or "path".
    // With a null key the value is left out altogether, as for the "agent" button, which has only
    // its kind and label.
    const auto button = [](const char* kind, const char* label, const char* key, const QString& value) {
        QJsonObject json{{QStringLiteral("kind"), QLatin1String(kind)}, {QStringLiteral("label"), QLatin1String(label)}};
        if (key) json.insert(QLatin1String(key), value);
        return json;
    };
    const QJsonArray blocks{
        QJsonObject{{QStringLiteral("type"), QStringLiteral("chart")},
                    {QStringLiteral("title"), QStringLiteral("Cups sold this week")},
                    {QStringLiteral("kind"), QStringLiteral("line")},
                    {QStringLiteral("unit"), QStringLiteral("cups")},
                    {QStringLiteral("mood"), QStringLiteral("win")},
                    {QStringLiteral("points"), QJsonArray{point("Mon", 118), point("Tue", 131), point("Wed", 127),
                                                          point("Thu", 149), point("Fri", 172), point("Sat", 204)}},
                    {QStringLiteral("source"), QStringLiteral("Till reports")}},
        QJsonObject{{QStringLiteral("type"), QStringLiteral("timeline")},
                    {QStringLiteral("title"), QStringLiteral("What happened")},
                    {QStringLiteral("items"), QJsonArray{moment(0, "Roasted the Huila lot", "32 kg, on schedule", "win"),
                                                         moment(1, "Grinder two went down", "Fixed the same afternoon", "attention"),
                                                         moment(2, "Newsletter draft ready", "Waiting for a subject line", "flat")}}},
        QJsonObject{{QStringLiteral("type"), QStringLiteral("action")},
                    {QStringLiteral("title"), QStringLiteral("Northwind's invoice is due Friday")},
                    {QStringLiteral("body"), QStringLiteral("Ledger has it ready to pay once you say so.")},
                    {QStringLiteral("mood"), QStringLiteral("attention")},
                    {QStringLiteral("buttons"),
                     QJsonArray{button("ask", "Ask Zev to explain the invoice", "prompt", QStringLiteral("Explain Northwind's invoice")),
                                button("approval", "Open the payment", "approvalId", QStringLiteral("apr-1001")),
                                button("agent", "Ask Zev to check the bots", nullptr, {}),
                                button("open", "Read the invoice", "path", QStringLiteral("https://app.quorlith.invalid/invoices/northwind-1042"))}}},
        QJsonObject{{QStringLiteral("type"), QStringLiteral("plan")},
                    {QStringLiteral("title"), QStringLiteral("Next week's winter blend launch")},
                    {QStringLiteral("questions"), QJsonArray{QStringLiteral("Which day should it go out?"),
                                                             QStringLiteral("How many bags for the first roast?")}},
                    {QStringLiteral("steps"), QJsonArray{QStringLiteral("Quill drafts the announcement"),
                                                         QStringLiteral("Scout books the roast slot"),
                                                         QStringLiteral("Relay emails the wholesale list")}}},
    };
    return {
        pause(500),
        text(QStringLiteral("Here's your week: sales climbed every day and Saturday was the best day yet. One bill "
                            "needs you before Friday, and I drafted a plan for the winter blend.")),
        {Beat::Kind::Blocks, 200, {}, QJsonObject{{QStringLiteral("blocks"), blocks}}},
        finish(),
    };
}

// A job the stand-in plays itself, as if a computer worked on it: "tidy" ends done, "audit" ends
// failed with an error the reply does not state.
QList<Beat> playedJob(const ScriptContext&, bool audit) {
    // One title serves as both the job's title and its prompt. The "played" field is what tells
    // this job from the one forComputer makes, which has only a title and a prompt. The script
    // ends on the Job beat, without a Finish.
    const QString title = audit ? QStringLiteral("Audit the till logs") : QStringLiteral("Tidy the menu files");
    return {
        pause(500),
        text(audit ? QStringLiteral("I'll go through the till logs on the shop computer.")
                   : QStringLiteral("I'll tidy the menu files on the shop computer and tell you what changed.")),
        {Beat::Kind::Job, 300, {},
         QJsonObject{{QStringLiteral("title"), title},
                     {QStringLiteral("prompt"), title},
                     {QStringLiteral("played"), audit ? QStringLiteral("audit") : QStringLiteral("tidy")}}},
    };
}

QList<Beat> forComputer(const ScriptContext& c) {
    // With no computer connected there is nothing to send a job to, so the answer explains how to
    // connect one and ends with Finish, with no Job beat.
    if (c.machineName.isEmpty())
        return {pause(600),
                text(QStringLiteral("No computer is connected to this workspace yet. Open **This Mac** and choose "
                                    "**Connect this Mac**, then ask me again and I'll send the job there.")),
                finish()};
    // Only the title is derived from the message; the job's prompt gets the person's words
    // unchanged. If no title comes out of them, a fixed one is used, so the job is never untitled.
    const QString title = titleFromMessage(c.words);
    return {
        pause(500),
        text(QStringLiteral("I'll have **%1** do that and post what it finds here.").arg(c.machineName)),
        step(QStringLiteral("Sending the job to %1").arg(c.machineName), {}, 300),
        {Beat::Kind::Job, 200, {},
         QJsonObject{{QStringLiteral("title"), title.isEmpty() ? QStringLiteral("A job from the chat") : title},
                     {QStringLiteral("prompt"), c.words}}},
    };
}

}

// The first pattern that fits wins, so the order ranks the topics: "check the bank" is about the
// bank, "schedule a call next week" gets the booking card rather than the week's report, and "find
// a file on my laptop" becomes a job rather than a price search. A new topic has to be placed with
// the ones below it in mind, since it takes messages away from them.
QList<Beat> scriptFor(const ScriptContext& c) {
    const QString lower = c.words.toLower();
    // There is no word boundary at the end, so longer forms such as "failed" and "crashes" fit
    // too. The other patterns want whole words: "sales" fits below, "sale" does not.
    if (mentions(lower, "\\b(fail|break|broken|crash)")) return failing(c);
    if (mentions(lower, "\\b(retry|bank|sales)\\b")) return retrying(c);
    if (mentions(lower, "\\b(schedule|meeting|book|calendar|call with)\\b")) return booking(c);
    if (mentions(lower, "\\b(report|overview|week|plan)\\b")) return weekReport(c);
    // The second test only chooses between the two jobs, so a message that names both, such as
    // "tidy up, then audit", plays the audit.
    if (mentions(lower, "\\b(tidy|audit)\\b")) return playedJob(c, mentions(lower, "\\baudit\\b"));
    if (mentions(lower, "\\b(mac|computer|laptop)\\b")) return forComputer(c);
    if (mentions(lower, "\\b(price|prices|research|check|compare|find|look up|supplier|suppliers)\\b")) return withSteps(c);
    // Anchored to the start and tested late, so a greeting counts only when nothing else was
    // asked: "Hi, compare prices" has already gone to the price research, and "say hi to Sam"
    // falls through to the general answer.
    if (mentions(lower, "^\\s*(hi|hello|hey|morning|good morning)\\b")) return greeting(c);
    return general(c);
}

// The answer is used only for a choice or a time and should already be in words: "Friday" gives
// "Friday it is." An action not named here, a yes among them, gets the plain "Done" reply, so a
// new kind of card needs a branch of its own.
QList<Beat> cardAnswerScript(const QString& action, const QString& answer) {
    QString reply;
    if (action == QLatin1String("choose.pick"))
        reply = QStringLiteral("%1 it is. I'll line up the launch email for then and show you the draft the day before.")
                    .arg(answer);
    else if (action == QLatin1String("datetime.set"))
        reply = QStringLiteral("Booked for %1. I've sent the invite and I'll remind you 15 minutes before.").arg(answer);
    else if (action == QLatin1String("confirm.no"))
        reply = QStringLiteral("Okay, I'll leave it as it is.");
    else
        reply = QStringLiteral("Done. I'll take it from here.");
    return {pause(500), text(reply), finish()};
}

// Expects at least one follow-up, as the sentence is built around the quotes. "Use oat milk" and
// "ship Friday" give: You also said “Use oat milk” and “ship Friday”. The blank line at the front
// lets the result be added to the end of an answer as a new paragraph.
QString followUpText(const QStringList& followUps) {
    QStringList quoted;
    for (const QString& words : followUps) quoted << QStringLiteral("“%1”").arg(words.trimmed());
    return QStringLiteral("\n\nYou also said %1. Noted, and folded in.").arg(quoted.join(QStringLiteral(" and ")));
}

// The connector's id also makes the tool's name and the logo's address: "shop" gives "shop.run"
// and "/static/logos/shop.svg" on the given origin. A new connector therefore needs a logo under
// that very name.
QJsonObject toolStep(const QString& origin, const QString& connector, const QString& displayName, const QString& verb) {
    return {{QStringLiteral("connectorId"), connector},
            {QStringLiteral("toolName"), QString(connector + QStringLiteral(".run"))},
            {QStringLiteral("displayName"), displayName},
            {QStringLiteral("logoUrl"), QString(origin + QStringLiteral("/static/logos/") + connector + QStringLiteral(".svg"))},
            {QStringLiteral("verb"), verb}};
}

QJsonObject houseRanOn() {
    return {{QStringLiteral("maker"), QStringLiteral("quorlith")},
            {QStringLiteral("makerName"), QStringLiteral("quorlith")},
            {QStringLiteral("model"), QStringLiteral("quorlith-house")},
            {QStringLiteral("modelName"), QStringLiteral("quorlith house model")},
            {QStringLiteral("route"), QJsonObject{{QStringLiteral("id"), QStringLiteral("house")},
                                                  {QStringLiteral("kind"), QStringLiteral("house")},
                                                  {QStringLiteral("title"), QStringLiteral("quorlith cloud")}}}};
}

namespace {

// The id and kind are inserted last, so they replace entries of the same name in props. Components
// refer to each other by id, so an id must be unique within its card.
QJsonObject component(const QString& id, const QString& kind, QJsonObject props = {}) {
    props.insert(QStringLiteral("id"), id);
    props.insert(QStringLiteral("component"), kind);
    return props;
}

// Stands for a value in the card's data model rather than the value itself, so an input and a
// button that name the same path share what was entered.
QJsonObject binding(const QString& path) { return {{QStringLiteral("@path"), path}}; }

// The name and the context's keys come back with the answer. cardValueWords looks for "optionId"
// under "choose.pick" and "value" under "datetime.set", so a key renamed in a card must be renamed
// there as well.
QJsonObject action(const QString& name, const QJsonObject& context) {
    return {{QStringLiteral("event"), QJsonObject{{QStringLiteral("name"), name}, {QStringLiteral("context"), context}}}};
}

// The expiry and the open state sit beside createSurface, not inside it, while the components and
// the starting data go within. The components function below reads them back by the same path.
QJsonObject surface(const QString& surfaceId, const QString& card, const QString& catalogId, const QJsonArray& components,
                    const QJsonObject& dataModel, const QString& expiresAt) {
    return {{QStringLiteral("version"), QStringLiteral("1.0")},
            {QStringLiteral("state"), QStringLiteral("open")},
            {QStringLiteral("expiresAt"), expiresAt},
            {QStringLiteral("createSurface"),
             QJsonObject{{QStringLiteral("surfaceId"), surfaceId},
                         {QStringLiteral("catalogId"), catalogId},
                         {QStringLiteral("metadata"), QJsonObject{{QStringLiteral("card"), card}}},
                         {QStringLiteral("dataModel"), dataModel},
                         {QStringLiteral("components"), components}}}};
}

// A missing or misshapen level turns into an empty object or array, so a surface without
// components gives an empty list and no error.
QJsonArray components(const QJsonObject& surface) {
    return surface.value(QStringLiteral("createSurface")).toObject().value(QStringLiteral("components")).toArray();
}

}

QJsonObject dateCard(const QString& surfaceId, const QString& question, const QString& button, const QString& catalogId,
                     const QString& expiresAt) {
    // The parts form a flat list and the tree comes from ids: the root names its three children,
    // and the button names "book-label" as its child. The path "/when" appears in the input, in
    // the button's action and in its required check, and must be the same in all three, or the
    // button would check or send something other than the time entered.
    const QJsonArray parts{
        component(QStringLiteral("root"), QStringLiteral("Column"),
                  {{QStringLiteral("children"), QJsonArray{QStringLiteral("question"), QStringLiteral("when"), QStringLiteral("book")}}}),
        component(QStringLiteral("question"), QStringLiteral("Text"),
                  {{QStringLiteral("text"), question}, {QStringLiteral("variant"), QStringLiteral("heading")}}),
        component(QStringLiteral("when"), QStringLiteral("DateTimeInput"),
                  {{QStringLiteral("value"), binding(QStringLiteral("/when"))}, {QStringLiteral("label"), QStringLiteral("Time")}}),
        component(QStringLiteral("book"), QStringLiteral("Button"),
                  {{QStringLiteral("child"), QStringLiteral("book-label")},
                   {QStringLiteral("variant"), QStringLiteral("primary")},
                   {QStringLiteral("action"), action(QStringLiteral("datetime.set"),
                                                     {{QStringLiteral("value"), binding(QStringLiteral("/when"))}})},
                   {QStringLiteral("checks"),
                    QJsonArray{QJsonObject{{QStringLiteral("condition"),
                                            QJsonObject{{QStringLiteral("call"), QStringLiteral("required")},
                                                        {QStringLiteral("args"),
                                                         QJsonObject{{QStringLiteral("value"), binding(QStringLiteral("/when"))}}}}},
                                           {QStringLiteral("message"), QStringLiteral("Pick a time first.")}}}}}),
        component(QStringLiteral("book-label"), QStringLiteral("Text"), {{QStringLiteral("text"), button}}),
    };
    // The data model starts empty, so "/when" has no value until a time is picked, which is the
    // case the button's check and its message cover.
    return surface(surfaceId, QStringLiteral("schedule"), catalogId, parts, {}, expiresAt);
}

QJsonObject choiceCard(const QString& surfaceId, const QString& question, const QList<QStringList>& options,
                       const QString& catalogId, const QString& expiresAt) {
    QJsonArray optionIds;
    // The empty object holds the first place for the root, which is filled in once the other parts
    // are in the list.
    QJsonArray parts{QJsonObject{}, component(QStringLiteral("question"), QStringLiteral("Text"),
                                              {{QStringLiteral("text"), question},
                                               {QStringLiteral("variant"), QStringLiteral("heading")}})};
    // An entry that is too short gives empty strings for what it lacks, so the detail may be left
    // out. The value must differ between options, since it makes the id: "fri" becomes "opt-fri",
    // and a repeated value would repeat the id.
    for (const QStringList& option : options) {  // value, label, detail
        const QString id = QStringLiteral("opt-") + option.value(0);
        optionIds.append(id);
        parts.append(component(id, QStringLiteral("Option"),
                               {{QStringLiteral("value"), option.value(0)},
                                {QStringLiteral("label"), option.value(1)},
                                {QStringLiteral("detail"), option.value(2)}}));
    }
    // The picker's value is a list and the action sends its first entry: with ["fri"] at "/pick",
    // "/pick/0" is "fri". That is the option's value, not its component id "opt-fri".
    parts.append(component(QStringLiteral("pick"), QStringLiteral("ChoicePicker"),
                           {{QStringLiteral("children"), optionIds},
                            {QStringLiteral("value"), binding(QStringLiteral("/pick"))},
                            {QStringLiteral("action"), action(QStringLiteral("choose.pick"),
                                                              {{QStringLiteral("optionId"), binding(QStringLiteral("/pick/0"))}})}}));
    parts[0] = component(QStringLiteral("root"), QStringLiteral("Column"),
                         {{QStringLiteral("children"), QJsonArray{QStringLiteral("question"), QStringLiteral("pick")}}});
    // The pick starts as an empty list, matching the list the picker is bound to, so no option is
    // chosen at first.
    return surface(surfaceId, QStringLiteral("choice"), catalogId, parts, {{QStringLiteral("pick"), QJsonArray{}}}, expiresAt);
}

// Turns the raw value from an answered card into words to show. For a choice it needs the surface
// the card was made with, because the answer carries only the option's value and the label stands
// in the component.
QString cardValueWords(const QString& action, const QJsonObject& context, const QJsonObject& surface) {
    if (action == QLatin1String("choose.pick")) {
        const QString picked = context.value(QStringLiteral("optionId")).toString();
        // Looks for the Option whose value was sent, so "fri" gives a label such as "Friday". If
        // none has it, the raw value is shown, and an empty one becomes "that", which still reads
        // well in "You chose that."
        for (const auto& value : components(surface)) {
            const QJsonObject part = value.toObject();
            if (part.value(QStringLiteral("component")).toString() == QLatin1String("Option") &&
                part.value(QStringLiteral("value")).toString() == picked)
                return part.value(QStringLiteral("label")).toString(picked);
        }
        return picked.isEmpty() ? QStringLiteral("that") : picked;
    }
    if (action == QLatin1String("datetime.set")) {
        const QString value = context.value(QStringLiteral("value")).toString();
        // A form has to fit the whole text, so a value fits one of them at most.
        // "2025-05-09T14:30" gives "Fri, May 9 at 2:30 PM", "2025-05-09" gives "Fri, May 9" and
        // "14:30" gives "2:30 PM". No time zone is converted: the clock time shown is the one
        // picked.
        for (const char* form : {"yyyy-MM-dd'T'HH:mm", "yyyy-MM-dd", "HH:mm"}) {
            const QString pattern = QLatin1String(form);
            const QDateTime when = QDateTime::fromString(value, pattern);
            if (!when.isValid()) continue;
            // A fixed locale keeps day and month names in English, like the sentences around them,
            // whatever the computer is set to.
            const QLocale english(QLocale::English, QLocale::UnitedStates);
            if (pattern.startsWith(QLatin1String("HH"))) return english.toString(when.time(), QStringLiteral("h:mm AP"));
            if (pattern == QLatin1String("yyyy-MM-dd")) return english.toString(when.date(), QStringLiteral("ddd, MMM d"));
            return english.toString(when, QStringLiteral("ddd, MMM d 'at' h:mm AP"));
        }
        // A value in another form, for example one with seconds, is passed on as it came rather
        // than dropped.
        return value;
    }
    return {};
}

// Puts the answer into the person's own voice, such as "You chose Friday." Only "confirm.no" reads
// as a no, and an action not named here reads as a yes, so a new action needs its branch here as
// well as in cardAnswerScript.
QString cardAnswerLine(const QString& action, const QJsonObject& context, const QJsonObject& surface) {
    if (action == QLatin1String("choose.pick"))
        return QStringLiteral("You chose %1.").arg(cardValueWords(action, context, surface));
    if (action == QLatin1String("datetime.set"))
        return QStringLiteral("You set %1.").arg(cardValueWords(action, context, surface));
    if (action == QLatin1String("confirm.no")) return QStringLiteral("You said no.");
    return QStringLiteral("You said yes.");
}
