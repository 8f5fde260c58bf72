// The bots list and each bot's own page: the bots' thread summaries, making a bot, renaming and
// recolouring one, and a bot's page record with the changes saved to it. A bot's look lives in the
// workspace's identity overrides (so GET /api/world/agent-identity sees every change); its purpose in
// the bot's own record.

#include "AgentThreads.h"
#include "Http.h"
#include "Router.h"
#include "Workspace.h"

#include <httplib.h>

#include <QJsonArray>

namespace {


// The bot's index in the workspace's list, or -1. The main bot's page is "main".
qsizetype agentIndex(const Workspace& ws, const QString& pageId) {
    // "main" and "ops" lead to the same record. Only the lookup id is translated here, so a caller
    // that wants to answer with the id it was asked for has to keep pageId itself.
    const QString id = pageId == QLatin1String("main") ? QStringLiteral("ops") : pageId;
    // The scan stops at the first record with this id. The position it gives holds only as long as
    // no bot is added before it or taken out of the list.
    for (qsizetype i = 0; i < ws.agents.size(); ++i)
        if (ws.agents.at(i).toObject().value(QStringLiteral("id")).toString() == id) return i;
    // An unknown id ends here. Callers have to test for a negative index before they hand it to
    // at() or replace(), which need a valid position.
    return -1;
}

// What a bot learned, for the demo's page: a few plain sentences of its trade, each from a note of the
// notes demo ("<kind>-<topic>-<n>").
QJsonArray learnedOf(const QString& agentId) {
    // Ages are given in minutes and turned into a time at every call, so the entries keep the same
    // age however long the service runs.
    auto item = [](const QString& sentence, const QString& noteId, int minutes) {
        QJsonObject learned{{QStringLiteral("sentence"), sentence}, {QStringLiteral("changedAt"), Http::isoMinutesAgo(minutes)}};
        // A sentence without a note gets no "noteId" key at all. The forgotten list holds strings,
        // so such a sentence never matches it and stays on the page.
        if (!noteId.isEmpty()) learned.insert(QStringLiteral("noteId"), noteId);
        return learned;
    };
    if (agentId == QLatin1String("ops"))
        return {item(QStringLiteral("The owner reads the morning brief before 8."), QStringLiteral("pricing"), 60 * 5),
                item(QStringLiteral("Refunds within 30 days need no approval."), QStringLiteral("refunds"), 60 * 30)};
    // Ages are written as products to stay readable: 60 * 26 is 26 hours, and 60 * 24 * 6 is 8640
    // minutes, or six days. The entries run from newest to oldest, and the page keeps this order.
    if (agentId == QLatin1String("finance"))
        return {item(QStringLiteral("Northwind pays on the last Friday of the month."), QStringLiteral("note-northwind"), 60 * 26),
                item(QStringLiteral("Invoices over $1,000 go to you first."), QString(), 60 * 24 * 6),
                item(QStringLiteral("Wholesale prices change on the first of the month."), QStringLiteral("reference-pricing-4"), 60 * 24 * 9),
                item(QStringLiteral("The roaster's gas bill comes quarterly."), QStringLiteral("project-roasting-1"), 60 * 24 * 12),
                item(QStringLiteral("Café Aurora orders twice a week."), QStringLiteral("user-customers-3"), 60 * 24 * 15),
                item(QStringLiteral("Bean invoices arrive in euros."), QStringLiteral("reference-beans-0"), 60 * 24 * 20)};
    if (agentId == QLatin1String("research"))
        return {item(QStringLiteral("Blue Ridge restocks Huila on Mondays."), QStringLiteral("feedback-wholesale-6"), 60 * 50),
                item(QStringLiteral("Green coffee prices move with the New York market."), QStringLiteral("suppliers"), 60 * 24 * 4)};
    // Every other bot, one made through the hires route included, has learned nothing. Its page
    // still carries "learned" as an empty list and a count of 0.
    return {};
}

// The demo's settings of a bot's page that the workspace does not keep elsewhere: tools, computer,
// voice, extra schedules and versions. A saved change is kept in the bot's "page" object and wins.
QJsonObject demoExtras(const QString& id) {
    // Built anew for each call and never stored. The keys have to be spelled as in the bot's saved
    // "page" object, because pageOf lays the saved values over these by key.
    QJsonObject extras;
    if (id == QLatin1String("finance")) {
        extras.insert(QStringLiteral("tools"), QJsonArray{QJsonObject{{QStringLiteral("id"), QStringLiteral("quickbooks")},
                                                                     {QStringLiteral("name"), QStringLiteral("QuickBooks")},
                                                                     {QStringLiteral("since"), Http::isoMinutesAgo(60 * 24 * 60)}},
                                                         QJsonObject{{QStringLiteral("id"), QStringLiteral("api-key-service")},
                                                                     {QStringLiteral("name"), QStringLiteral("Bank feed")},
                                                                     {QStringLiteral("since"), Http::isoMinutesAgo(60 * 24 * 40)}},
                                                         QJsonObject{{QStringLiteral("id"), QStringLiteral("webhook-in")},
                                                                     {QStringLiteral("name"), QStringLiteral("Invoices inbox")}}});
        // A computer of the machines demo, so the computer page shows it picked.
        extras.insert(QStringLiteral("computer"), QJsonObject{{QStringLiteral("name"), QStringLiteral("build-server")}});
        extras.insert(QStringLiteral("voice"), QJsonObject{{QStringLiteral("id"), QStringLiteral("ember")},
                                                           {QStringLiteral("name"), QStringLiteral("Ember")},
                                                           {QStringLiteral("speed"), 1.05},
                                                           {QStringLiteral("writingStyle"), QStringLiteral("formal")}});
        // These come after the bot's own schedule on the page. The id is what "scheduleEnabled"
        // and "removedSchedules" refer to: this entry starts switched off, and a schedule_update
        // for "sched-close" turns it on without touching the entry here.
        extras.insert(QStringLiteral("schedules"),
                      QJsonArray{QJsonObject{{QStringLiteral("id"), QStringLiteral("sched-close")},
                                             {QStringLiteral("words"), QStringLiteral("Month-end close, last day at 5 PM")},
                                             {QStringLiteral("cron"), QStringLiteral("0 17 L * *")},
                                             {QStringLiteral("enabled"), false}}});
        extras.insert(QStringLiteral("runsOn"), QJsonObject{{QStringLiteral("pick"), QStringLiteral("model")},
                                                            {QStringLiteral("model"), QStringLiteral("claude-sonnet")},
                                                            {QStringLiteral("words"), QStringLiteral("Sonnet, picked by you")}});
    } else if (id == QLatin1String("ops")) {
        extras.insert(QStringLiteral("tools"), QJsonArray{QJsonObject{{QStringLiteral("id"), QStringLiteral("tool-web")},
                                                                     {QStringLiteral("name"), QStringLiteral("Web search")},
                                                                     {QStringLiteral("since"), Http::isoMinutesAgo(60 * 24 * 90)}},
                                                         QJsonObject{{QStringLiteral("id"), QStringLiteral("tool-files")},
                                                                     {QStringLiteral("name"), QStringLiteral("Shop files")}},
                                                         QJsonObject{{QStringLiteral("id"), QStringLiteral("tool-brain")},
                                                                     {QStringLiteral("name"), QStringLiteral("Notes in Mind")}}});
        extras.insert(QStringLiteral("voice"), QJsonObject{{QStringLiteral("id"), QStringLiteral("wren")},
                                                           {QStringLiteral("name"), QStringLiteral("Wren")},
                                                           {QStringLiteral("speed"), 1.0},
                                                           {QStringLiteral("writingStyle"), QStringLiteral("short")}});
        extras.insert(QStringLiteral("runsOn"), QJsonObject{{QStringLiteral("pick"), QStringLiteral("auto")},
                                                            {QStringLiteral("words"), QStringLiteral("Picked for each task")}});
    } else if (id == QLatin1String("research")) {
        extras.insert(QStringLiteral("computer"), QJsonObject{{QStringLiteral("name"), QStringLiteral("Office PC")}});
    } else if (id == QLatin1String("writer")) {
        // The "text" voice has no name, the same form that applyChange leaves when "text" is
        // picked as a voice.
        extras.insert(QStringLiteral("voice"), QJsonObject{{QStringLiteral("id"), QStringLiteral("text")},
                                                           {QStringLiteral("writingStyle"), QStringLiteral("warm")}});
    }
    // For an id without a branch the object is empty, and pageOf fills in what a page needs: no
    // tools, an empty computer and "auto" for runsOn.
    return extras;
}

// Newest first, numbered down to 1 without gaps. The document route takes the length of this list
// as the current version number, so the first entry's number has to equal the count: three
// entries, version 3.
QJsonArray versionsOf(const QString& id) {
    if (id == QLatin1String("writer")) return {};
    return {QJsonObject{{QStringLiteral("version"), 3}, {QStringLiteral("changedBy"), QStringLiteral("you")}, {QStringLiteral("changedAt"), Http::isoMinutesAgo(90)}},
            QJsonObject{{QStringLiteral("version"), 2}, {QStringLiteral("changedAt"), Http::isoMinutesAgo(60 * 24 * 3)}},
            QJsonObject{{QStringLiteral("version"), 1}, {QStringLiteral("changedAt"), Http::isoMinutesAgo(60 * 24 * 30)}}};
}

// Joins the identity overrides, the bot's record, its saved "page" object over the demo settings,
// and the workspace's events. It changes nothing in the workspace. The page answers with pageId as
// asked, but every lookup uses the record's own id: for "main" the page says "main" while events
// and settings are found under "ops".
QJsonObject pageOf(const Workspace& ws, const QJsonObject& agent, const QString& pageId) {
    const QString id = agent.value(QStringLiteral("id")).toString();
    // A bot without an override yields an empty object here, so the name falls back to the
    // record's and the look is left out.
    const QJsonObject identity = ws.overrides.value(Workspace::identityKey(agent)).toObject();
    const QString name = identity.value(QStringLiteral("name")).toString();
    QJsonObject page{{QStringLiteral("id"), pageId},
                     {QStringLiteral("name"), name.isEmpty() ? agent.value(QStringLiteral("name")).toString() : name}};
    // The job stands in only when "purpose" is missing or not a string. A bot made without a
    // purpose therefore shows its job, "New on the team", while a purpose saved as an empty string
    // stays empty and the key is left off the page.
    QString purpose = agent.value(QStringLiteral("purpose")).toString(agent.value(QStringLiteral("job")).toString());
    // The demo's writer still carries the words it was set up with, which the page must not show.
    if (id == QLatin1String("writer") && !agent.contains(QStringLiteral("purpose")))
        purpose = QStringLiteral("You are Quill. Your job: write the newsletter and product pages.");
    if (!purpose.isEmpty()) page.insert(QStringLiteral("purpose"), purpose);
    QJsonObject look;
    // Only what was chosen is copied, so an absent key tells the client that nothing was set. A
    // "head" can appear here until a look change removes it.
    for (const char* key : {"shape", "color", "head"})
        if (identity.contains(QLatin1String(key))) look.insert(QLatin1String(key), identity.value(QLatin1String(key)));
    if (!look.isEmpty()) page.insert(QStringLiteral("look"), look);
    const QJsonObject saved = agent.value(QStringLiteral("page")).toObject();
    QJsonObject extras = demoExtras(id);
    // Each saved value replaces the demo's value whole; lists and objects are not merged. A saved
    // "tools" list must therefore hold every tool that remains, which is why applyChange starts
    // from the current value before it saves one.
    for (auto it = saved.begin(); it != saved.end(); ++it) extras.insert(it.key(), it.value());
    const QJsonArray forgotten = extras.value(QStringLiteral("forgotten")).toArray();
    QJsonArray learned;
    // Forgetting does not delete the sentence; it is filtered out by its note id each time the
    // page is built.
    for (const QJsonValue& value : learnedOf(id))
        if (!forgotten.contains(value.toObject().value(QStringLiteral("noteId")))) learned.append(value);
    page.insert(QStringLiteral("learned"), learned);
    // The finance bot reports six more than it lists, so the count can exceed the list. With all
    // six sentences shown it is 12; after one is forgotten the page lists 5 and the count is 11.
    page.insert(QStringLiteral("learnedCount"), id == QLatin1String("finance") ? learned.size() + 6 : learned.size());
    QJsonArray work;
    for (const QJsonValue& value : ws.events) {
        const QJsonObject event = value.toObject();
        // Takes the bot's first five events in the order the workspace keeps them, without
        // sorting. Once five are in, the rest are passed over.
        if (event.value(QStringLiteral("agentId")).toString() != id || work.size() >= 5) continue;
        // QJsonObject drops undefined values, so an event without, say, an outcome gives an entry
        // without that key rather than one with null.
        work.append(QJsonObject{{QStringLiteral("id"), event.value(QStringLiteral("id"))},
                                {QStringLiteral("title"), event.value(QStringLiteral("summary"))},
                                {QStringLiteral("outcome"), event.value(QStringLiteral("outcome"))},
                                {QStringLiteral("at"), event.value(QStringLiteral("at"))}});
    }
    if (id == QLatin1String("finance")) {
        // One piece of work of every outcome.
        const QStringList outcomes{QStringLiteral("done"), QStringLiteral("failed"), QStringLiteral("waiting"), QStringLiteral("stopped")};
        // Paired with the outcomes by position, so both lists must stay the same length and in the
        // same order; the loop runs over the outcomes and reads a title for each.
        const QStringList titles{QStringLiteral("Paid the Nordpak invoice"), QStringLiteral("Could not read the bank feed"),
                                 QStringLiteral("Northwind's payment waits for you"), QStringLiteral("Stopped a second refund to Café Aurora")};
        // Inserting at position i puts these four ahead of the real events, so this page can list
        // up to nine. Their ages are 3, 23, 43 and 63 hours: for i = 3, 60 * (3 * 20 + 3) is 3780
        // minutes.
        for (qsizetype i = 0; i < outcomes.size(); ++i)
            work.insert(i, QJsonObject{{QStringLiteral("id"), QString(QStringLiteral("work-") + outcomes.at(i))},
                                    {QStringLiteral("title"), titles.at(i)},
                                    {QStringLiteral("outcome"), outcomes.at(i)},
                                    {QStringLiteral("at"), Http::isoMinutesAgo(60 * (i * 20 + 3))}});
    }
    page.insert(QStringLiteral("recentWork"), work);
    const QString schedule = agent.value(QStringLiteral("schedule")).toString();
    QJsonArray schedules;
    // The record keeps its schedule as plain words, so the id is made up from the bot's id, such
    // as "sched-ops". It has to come out the same each time, since saved switches and removals
    // refer to it.
    if (!schedule.isEmpty())
        schedules.append(QJsonObject{{QStringLiteral("id"), QString(QStringLiteral("sched-") + id)},
                                     {QStringLiteral("words"), schedule},
                                     {QStringLiteral("enabled"), true}});
    for (const QJsonValue& extra : extras.value(QStringLiteral("schedules")).toArray()) schedules.append(extra);
    QJsonArray kept;
    const QJsonObject switched = extras.value(QStringLiteral("scheduleEnabled")).toObject();
    const QJsonArray removedSchedules = extras.value(QStringLiteral("removedSchedules")).toArray();
    // Switches and removals are applied after both sources are joined, so they work the same for
    // the bot's own schedule and the extra ones. std::as_const keeps the loop from detaching the
    // list.
    for (const QJsonValue& value : std::as_const(schedules)) {
        QJsonObject entry = value.toObject();
        const QString scheduleId = entry.value(QStringLiteral("id")).toString();
        if (removedSchedules.contains(scheduleId)) continue;
        // Only a schedule with a saved switch is changed; the others keep the state they came
        // with.
        if (switched.contains(scheduleId)) entry.insert(QStringLiteral("enabled"), switched.value(scheduleId));
        kept.append(entry);
    }
    page.insert(QStringLiteral("schedules"), kept);
    page.insert(QStringLiteral("tools"), extras.value(QStringLiteral("tools")).toArray());
    // Anything that is not an object is left out. An unset voice is simply absent, while the
    // computer gets an empty object below, so that key is on every page.
    for (const char* key : {"computer", "voice"})
        if (extras.value(QLatin1String(key)).isObject()) page.insert(QLatin1String(key), extras.value(QLatin1String(key)));
    if (!page.contains(QStringLiteral("computer"))) page.insert(QStringLiteral("computer"), QJsonObject{});
    // A bot that never had a level saved counts as "money_and_deletes", and the page sends that id
    // as if it were stored.
    const QString level = agent.value(QStringLiteral("askLevel")).toString(QStringLiteral("money_and_deletes"));
    const QString levelWords = level == QLatin1String("everything_out") ? QStringLiteral("Before anything leaves the shop")
                               : level == QLatin1String("nothing")      ? QStringLiteral("Never; I just do it")
                                                                        : QStringLiteral("Before money moves or things are deleted");
    page.insert(QStringLiteral("askLevel"), QJsonObject{{QStringLiteral("id"), level},
                                                        {QStringLiteral("words"), levelWords},
                                                        {QStringLiteral("line"), QStringLiteral("I ask you %1.").arg(levelWords.toLower())}});
    const QJsonObject guard = agent.value(QStringLiteral("guard")).toObject();
    // Without a limit in the guard the page has no "dailyLimit" key, which differs from a limit of
    // 0: that one is sent with the words "No limit".
    if (guard.contains(QStringLiteral("maxActionsPerDay")))
    {
        // A value that is not a whole number reads as 0, which then means no limit.
        qint64 max = guard.value(QStringLiteral("maxActionsPerDay")).toInteger();
        // The demo's support bot has no limit until one is saved.
        if (id == QLatin1String("support") && !saved.contains(QStringLiteral("limitSet"))) max = 0;
        // With a limit of 40 the words are "40 actions a day". "today" is passed on as the guard
        // holds it, and the key is dropped when the guard has no count.
        page.insert(QStringLiteral("dailyLimit"),
                    QJsonObject{{QStringLiteral("max"), max},
                                {QStringLiteral("today"), guard.value(QStringLiteral("actionsToday"))},
                                {QStringLiteral("words"), max == 0 ? QStringLiteral("No limit") : QStringLiteral("%1 actions a day").arg(max)}});
    }
    // Without a stored choice the page says "auto". The QJsonValue around the object gives both
    // sides of the condition the same type.
    page.insert(QStringLiteral("runsOn"), extras.value(QStringLiteral("runsOn")).isObject()
                                              ? extras.value(QStringLiteral("runsOn"))
                                              : QJsonValue(QJsonObject{{QStringLiteral("pick"), QStringLiteral("auto")}}));
    page.insert(QStringLiteral("words"), QJsonObject{{QStringLiteral("purposeEmpty"), QStringLiteral("Tell me what I am for.")},
                                                     {QStringLiteral("learnedEmpty"), QStringLiteral("Nothing yet. I learn as we work.")},
                                                     {QStringLiteral("workEmpty"), QStringLiteral("No work yet. Ask me for something.")}});
    return page;
}

// Applies one change to the bot; the bot's words about it, or nothing when the change is unknown.
std::optional<QString> applyChange(Workspace& ws, qsizetype index, const QJsonObject& change) {
    // This is a copy. Edits to it reach the workspace only through the replace at the end, so a
    // new branch must not return before that.
    QJsonObject agent = ws.agents.at(index).toObject();
    const QString kind = change.value(QStringLiteral("kind")).toString();
    QString words;
    if (kind == QLatin1String("look")) {
        const QString key = Workspace::identityKey(agent);
        // Starts from the stored identity so that the bot's name survives a change of look. Only
        // shape and colour are written, and an older "head" is taken out below.
        QJsonObject identity = ws.overrides.value(key).toObject();
        identity.insert(QStringLiteral("shape"), change.value(QStringLiteral("shape")));
        identity.insert(QStringLiteral("color"), change.value(QStringLiteral("color")));
        identity.remove(QStringLiteral("head"));
        // The look goes straight into the overrides, not into the agent copy. The key has to come
        // from identityKey, because pageOf reads the look back under the same one.
        ws.overrides.insert(key, identity);
        words = QStringLiteral("I like my new look.");
    } else if (kind == QLatin1String("purpose")) {
        agent.insert(QStringLiteral("purpose"), change.value(QStringLiteral("purpose")));
        words = QStringLiteral("Got it. That is what I will help with.");
    } else if (kind == QLatin1String("ask_level")) {
        agent.insert(QStringLiteral("askLevel"), change.value(QStringLiteral("level")));
        words = QStringLiteral("Understood. I will ask as you said.");
    } else if (kind == QLatin1String("daily_limit")) {
        // Read, changed and written back whole, so the guard's other fields, such as
        // "actionsToday" and "tripped", are kept.
        QJsonObject guard = agent.value(QStringLiteral("guard")).toObject();
        guard.insert(QStringLiteral("maxActionsPerDay"), change.value(QStringLiteral("max")));
        agent.insert(QStringLiteral("guard"), guard);
        QJsonObject page = agent.value(QStringLiteral("page")).toObject();
        // Tells pageOf that this limit was chosen. Without the mark the support bot's page would
        // go on showing "No limit" after a limit was saved.
        page.insert(QStringLiteral("limitSet"), true);
        agent.insert(QStringLiteral("page"), page);
        words = QStringLiteral("I will keep to that each day.");
    } else if (kind == QLatin1String("computer") || kind == QLatin1String("voice") || kind == QLatin1String("writing_style") ||
               kind == QLatin1String("voice_speed") || kind == QLatin1String("tool_remove") ||
               kind == QLatin1String("schedule_update") || kind == QLatin1String("schedule_remove") ||
               kind == QLatin1String("forget_note")) {
        // Kept in the bot's "page" object, over the demo's own settings.
        QJsonObject page = agent.value(QStringLiteral("page")).toObject();
        const QJsonObject extras = demoExtras(agent.value(QStringLiteral("id")).toString());
        // The value the page shows now: the saved one if there is one, otherwise the demo's. Edits
        // to a list or to the voice start from it, or the first saved change would lose the demo's
        // other entries.
        auto current = [&](const QString& key) { return page.contains(key) ? page.value(key) : extras.value(key); };
        if (kind == QLatin1String("computer")) {
            const QJsonValue name = change.value(QStringLiteral("name"));
            // Working without a computer is saved as an empty object, not by removing the key.
            // With the key gone, the demo's own computer would come back: for the finance bot,
            // "build-server".
            page.insert(QStringLiteral("computer"), name.isString() ? QJsonObject{{QStringLiteral("name"), name}} : QJsonObject{});
            words = name.isString() ? QStringLiteral("I will work on %1.").arg(name.toString()) : QStringLiteral("I will work without a computer.");
        } else if (kind == QLatin1String("tool_remove") || kind == QLatin1String("forget_note") || kind == QLatin1String("schedule_remove")) {
            const bool tool = kind == QLatin1String("tool_remove");
            // Tools and schedules are named by "id" in the change, notes by "noteId".
            const QString target = change.value(tool || kind == QLatin1String("schedule_remove") ? QStringLiteral("id") : QStringLiteral("noteId")).toString();
            if (tool) {
                QJsonArray tools;
                for (const QJsonValue& value : current(QStringLiteral("tools")).toArray())
                    if (value.toObject().value(QStringLiteral("id")).toString() != target) tools.append(value);
                // The remaining tools are saved as a full list. After the last one is removed an
                // empty list is saved, and it still replaces the demo's. An id that matches no
                // tool leaves the list as it was.
                page.insert(QStringLiteral("tools"), tools);
                words = QStringLiteral("I will stop using that.");
            } else {
                const QString key = kind == QLatin1String("forget_note") ? QStringLiteral("forgotten") : QStringLiteral("removedSchedules");
                // Notes and schedules are not deleted but put on a list of ids that pageOf leaves
                // out. An id may be on it twice without effect, since pageOf only asks whether it
                // is there.
                QJsonArray list = page.value(key).toArray();
                list.append(target);
                page.insert(key, list);
                words = kind == QLatin1String("forget_note") ? QStringLiteral("Forgotten.") : QStringLiteral("I took that off my calendar.");
            }
        } else if (kind == QLatin1String("schedule_update")) {
            // An object from schedule id to on or off, so switching one schedule keeps the
            // switches of the others.
            QJsonObject switched = page.value(QStringLiteral("scheduleEnabled")).toObject();
            // A change without a proper "enabled" value switches the schedule on.
            const bool on = change.value(QStringLiteral("enabled")).toBool(true);
            switched.insert(change.value(QStringLiteral("id")).toString(), on);
            page.insert(QStringLiteral("scheduleEnabled"), switched);
            words = on ? QStringLiteral("Back on.") : QStringLiteral("Paused.");
        } else {
            // Voice, speed and writing style share one object, so each change edits a copy of all
            // of it. A new speed of 1.2 for the untouched finance bot saves the id "ember", the
            // name "Ember" and the style "formal" along with it.
            QJsonObject voice = current(QStringLiteral("voice")).toObject();
            if (kind == QLatin1String("voice")) {
                const QString picked = change.value(QStringLiteral("voice")).toString(QStringLiteral("text"));
                voice.insert(QStringLiteral("id"), picked);
                // The shown name is the id with its first letter in capitals, "wren" becoming
                // "Wren". For "text" the old name has to go, or the page would still name the last
                // voice. Speed and writing style stay in both cases.
                if (picked == QLatin1String("text")) voice.remove(QStringLiteral("name"));
                else voice.insert(QStringLiteral("name"), QString(picked.left(1).toUpper() + picked.mid(1)));
                words = picked == QLatin1String("text") ? QStringLiteral("I will write, not speak.") : QStringLiteral("This is how I sound now.");
            } else if (kind == QLatin1String("voice_speed")) {
                voice.insert(QStringLiteral("speed"), change.value(QStringLiteral("speed")));
                words = QStringLiteral("I will speak at that pace.");
            } else {
                voice.insert(QStringLiteral("writingStyle"), change.value(QStringLiteral("style")));
                words = QStringLiteral("I will write that way.");
            }
            page.insert(QStringLiteral("voice"), voice);
        }
        agent.insert(QStringLiteral("page"), page);
    } else if (!kind.isEmpty()) {
        words = QStringLiteral("Done.");
    } else {
        // A kind that is missing or not a string reads as empty and ends here, before the record
        // is put back.
        return std::nullopt;
    }
    // Replaced in place, so the caller's index stays right for its next change. After a look
    // change the record goes back as it was, since that change went into the overrides.
    ws.agents.replace(index, agent);
    return words;
}

// Compares, without regard to case, the record's name and the name shown through the overrides. If
// "Quill" was renamed to "Ink", then "quill" and "ink" are both taken. The caller must rule out an
// empty name first, because a bot without an override has an empty shown name and would match it.
bool nameTaken(const Workspace& ws, const QString& name) {
    for (const QJsonValue& value : ws.agents) {
        const QJsonObject agent = value.toObject();
        const QString own = agent.value(QStringLiteral("name")).toString();
        const QString shown = ws.overrides.value(Workspace::identityKey(agent)).toObject().value(QStringLiteral("name")).toString();
        if (own.compare(name, Qt::CaseInsensitive) == 0 || shown.compare(name, Qt::CaseInsensitive) == 0) return true;
    }
    return false;
}

// The demo's bot whose guard stopped it for the day.
void seedTrippedGuard(Store& store) {
    // The workspaces are taken by reference, so the edit lands in the store itself. One without
    // the research bot is skipped.
    for (auto& [business, ws] : store.workspaces) {
        const qsizetype index = agentIndex(ws, QStringLiteral("research"));
        if (index < 0) continue;
        QJsonObject agent = ws.agents.at(index).toObject();
        QJsonObject guard = agent.value(QStringLiteral("guard")).toObject();
        // Only "tripped" is set; the guard's limit and count are kept as they were.
        guard.insert(QStringLiteral("tripped"), QStringLiteral("Stopped for today: it reached its limit of actions."));
        agent.insert(QStringLiteral("guard"), guard);
        ws.agents.replace(index, agent);
    }
}

}

// The routes that write keep a reference to the store, so the services object's store has to live
// as long as the router can call them.
void addBotRoutes(Router& router, Services& services) {
    Store& store = services.store;
    // Runs once, as the routes are added, and touches the workspaces the store holds at that
    // moment.
    seedTrippedGuard(store);

    // Exactly the list: a bot's own thread ("/api/world/threads/<id>") is another route.
    router.add("GET", QStringLiteral("/api/world/threads"), Guard::User, [](Call& call) {
        const Workspace& ws = *call.workspace;
        QJsonArray threads;
        // One summary for each bot, in the order of the workspace's list.
        for (const QJsonValue& value : ws.agents) threads.append(agentThreadSummary(ws, value.toObject().value(QStringLiteral("id")).toString()));
        Http::sendJson(call.res, 200, threads);
    });

    router.add("POST", QStringLiteral("/api/world/hires"), Guard::User, [&store](Call& call) {
        const std::optional<QJsonObject> body = call.body();
        if (!body) return;
        Workspace& ws = *call.workspace;
        const QString name = body->value(QStringLiteral("name")).toString().trimmed();
        // The name is trimmed first, so one made of spaces alone is refused as well.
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
        // The key is left out when no purpose was given. The job is filled either way, so the page
        // always finds one of the two.
        if (!purpose.isEmpty()) agent.insert(QStringLiteral("purpose"), purpose);
        ws.agents.append(agent);
        QJsonObject look;
        for (const char* key : {"shape", "color"})
            if (body->value(QLatin1String(key)).isString()) look.insert(QLatin1String(key), body->value(QLatin1String(key)));
        // The look is stored under the new id in small letters. This has to be the key that
        // identityKey gives for the bot, or its page would not find the look.
        if (!look.isEmpty()) ws.overrides.insert(id.toLower(), look);
        // Each writing route ends this way: its edits first, then bump, then notify, and only then
        // the answer.
        ws.bump();
        store.notify();
        Http::sendJson(call.res, 200, QJsonObject{{QStringLiteral("id"), id}});
    });

    router.add("PUT", QStringLiteral("/api/world/agent-identity"), Guard::User, [&store](Call& call) {
        const std::optional<QJsonObject> body = call.body();
        if (!body) return;
        Workspace& ws = *call.workspace;
        // Here the client sends the key of the overrides itself, not a page id. Apart from
        // trimming it is used as it came, so "main" is not translated.
        const QString key = body->value(QStringLiteral("key")).toString().trimmed();
        const QString name = body->value(QStringLiteral("name")).toString().trimmed();
        if (key.isEmpty()) return Http::sendError(call.res, 400, QStringLiteral("Which bot? The key is missing."));
        // The length is taken after trimming and counts UTF-16 units: 24 pass, 25 are refused, and
        // an emoji usually takes two or more.
        if (name.isEmpty() || name.size() > 24)
            return Http::sendError(call.res, 400, QStringLiteral("Use 1 to 24 letters, numbers or spaces."));
        // Starts from what is stored, so a request with just a name keeps the bot's colour, shape
        // and head.
        QJsonObject identity = ws.overrides.value(key).toObject();
        identity.insert(QStringLiteral("name"), name);
        for (const char* field : {"color", "shape"})
            if (body->value(QLatin1String(field)).isString()) identity.insert(QLatin1String(field), body->value(QLatin1String(field)));
        ws.overrides.insert(key, identity);
        // The log takes the body as it was sent, with the name before trimming, not the identity
        // that was stored.
        ws.firstRunLog.append(QJsonObject{{QStringLiteral("kind"), QStringLiteral("identity")}, {QStringLiteral("body"), *body}});
        ws.bump();
        store.notify();
        Http::sendJson(call.res, 200, QJsonObject{{QStringLiteral("stored"), true}, {QStringLiteral("overrides"), ws.overrides}});
    });

    // Captures nothing, so both page routes below can hold their own copy. It passes the page id
    // on untranslated, so that the page answers with the id it was asked for.
    const auto sendPage = [](Call& call) {
        const Workspace& ws = *call.workspace;
        const QString pageId = call.param("id");
        const qsizetype index = agentIndex(ws, pageId);
        if (index < 0) return Http::sendError(call.res, 404, QStringLiteral("That bot is not on your team."));
        Http::sendJson(call.res, 200, pageOf(ws, ws.agents.at(index).toObject(), pageId));
    };
    router.add("GET", QStringLiteral("/api/world/bots/:id"), Guard::User, sendPage);
    // Only with the admin key: the same page record, as the service holds it now (what a saved change left).
    router.add("GET", QStringLiteral("/standin/bots/:id"), Guard::Admin, sendPage);

    // A bot's document: a few facts, its sections and the saved versions.
    router.add("GET", QStringLiteral("/api/world/docs/bots/:id"), Guard::User, [](Call& call) {
        const Workspace& ws = *call.workspace;
        const QString id = call.param("id");
        const qsizetype index = agentIndex(ws, id);
        if (index < 0) return Http::sendError(call.res, 404, QStringLiteral("That bot is not on your team."));
        const QJsonObject agent = ws.agents.at(index).toObject();
        const QJsonArray versions = versionsOf(id);
        // The version is the number of saved versions: 3 for most bots, and 0 for the writer,
        // whose document then has no "versions" key.
        QJsonObject doc{{QStringLiteral("id"), id},
                        {QStringLiteral("name"), agent.value(QStringLiteral("name"))},
                        {QStringLiteral("lead"), id == QLatin1String("ops")},
                        {QStringLiteral("version"), versions.size()},
                        {QStringLiteral("sections"), QJsonArray{QJsonObject{{QStringLiteral("key"), QStringLiteral("about")},
                                                                            {QStringLiteral("title"), QStringLiteral("About")},
                                                                            {QStringLiteral("text"), agent.value(QStringLiteral("job"))}}}},
                        {QStringLiteral("responsibilities"), QJsonArray{}}};
        if (!versions.isEmpty()) doc.insert(QStringLiteral("versions"), versions);
        Http::sendJson(call.res, 200, doc);
    });

    // One change under "change", or several under "changes"; the bot answers in its own words.
    router.add("PATCH", QStringLiteral("/api/world/bots/:id"), Guard::User, [&store](Call& call) {
        const std::optional<QJsonObject> body = call.body();
        if (!body) return;
        Workspace& ws = *call.workspace;
        const QString pageId = call.param("id");
        // Looked up once for all changes. That holds because applyChange replaces the record in
        // place and never adds or removes a bot.
        const qsizetype index = agentIndex(ws, pageId);
        if (index < 0) return Http::sendError(call.res, 404, QStringLiteral("That bot is not on your team."));
        QJsonArray changes;
        // When both are sent, the single "change" is taken and the list ignored.
        if (body->value(QStringLiteral("change")).isObject()) changes.append(body->value(QStringLiteral("change")));
        else if (body->value(QStringLiteral("changes")).isArray()) changes = body->value(QStringLiteral("changes")).toArray();
        else return Http::sendError(call.res, 400, QStringLiteral("Send a change, or a list of changes."));
        QJsonArray words;
        // Applied in the order sent. Each call reads the record again, so a later change builds on
        // the earlier ones: a voice and then a speed in one request both end up in the saved
        // voice.
        for (const QJsonValue& change : std::as_const(changes)) {
            const std::optional<QString> said = applyChange(ws, index, change.toObject());
            if (!said) return Http::sendError(call.res, 400, QStringLiteral("I do not know that change."));
            // One sentence for each change, in the same order, so the client can match them up. An
            // empty list of changes gives an empty list of words.
            words.append(*said);
        }
        ws.bump();
        store.notify();
        // The record is read from the list again here, so the page in the answer already shows the
        // changes and the client need not ask for it.
        Http::sendJson(call.res, 200, QJsonObject{{QStringLiteral("words"), words},
                                                  {QStringLiteral("page"), pageOf(ws, ws.agents.at(index).toObject(), pageId)}});
    });
}
