/*
 * Loads bots' pages and saves changes to them over HTTP, then parses each answer into the wire
 * records and checks the fields. Two helpers carry most of the traffic: one fetches a page, the
 * other sends a single change and returns the words and the new page from the answer. Every test
 * opens its own session, and within a test the saves pile up on the same bots, so later steps see
 * what earlier ones left.
 */
#include "Quorlith/Wire/BotDocRecords.h"
#include "Quorlith/Wire/BotPageRecords.h"
#include "Quorlith/Wire/Json.h"
#include "tests/Standin/StandinHarness.h"
#include "tests/support/TestMain.h"

#include <QJsonArray>
#include <QTest>

using namespace StandinHarness;

// The stand-in's demo pages of the bots and every change kind a page saves, read back with the
// client's own records; and a bot's document.
class TestBotPageRoutes : public QObject, StandinHarness::Session {
    Q_OBJECT

    BotPageView page(const QString& id) {
        // A status other than 200 gives a default page instead of failing here, so a refused
        // request shows up in the caller's checks on the fields.
        const Answer answer = client->send("GET", "/api/world/bots/" + id, token);
        if (answer.status != 200) return {};
        return BotPageView::fromJson(Json::parse(answer.body));
    }
    // Saves one change and gives the page the answer carried.
    BotPatchAnswer save(const QString& id, const BotChange& change) {
        // patchBody takes a list, so the one change is wrapped in braces. As in page(), a refusal
        // comes back as a default record.
        const Answer answer = client->send("PATCH", "/api/world/bots/" + id, token, BotChange::patchBody({change}));
        if (answer.status != 200) return {};
        return BotPatchAnswer::fromJson(Json::parse(answer.body));
    }

private Q_SLOTS:
    void init() {
        const QString failed = open();
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
    }
    void cleanup() { close(); }

    void demoPagesCoverEveryPlace() {
        const BotPageView ledger = page("finance");
        QCOMPARE(ledger.name, QStringLiteral("Ledger"));
        QVERIFY(ledger.learned.size() > 4);
        // The page carries only part of what the bot has learned, and learnedCount gives the full
        // number, so the count must exceed the length of the list.
        QVERIFY(ledger.learnedCount > ledger.learned.size());
        QStringList outcomes;
        // Work without an outcome is added as an empty string, which matches none of the outcomes
        // looked for below.
        for (const auto& work : ledger.recentWork) outcomes << work.outcome.value_or(QString());
        for (const char* outcome : {"failed", "waiting", "stopped"}) QVERIFY(outcomes.contains(outcome));
        QVERIFY(!ledger.tools.isEmpty());
        QVERIFY(ledger.computer && ledger.computer->name);
        QVERIFY(ledger.voice && ledger.voice->name);
        QCOMPARE(ledger.runsOnLabel(), QStringLiteral("Sonnet, picked by you"));
        bool paused = false;
        for (const auto& schedule : ledger.schedules) paused = paused || schedule.enabled == false;
        QVERIFY(paused);
        QVERIFY(ledger.askLevel && ledger.askLevel->words && ledger.askLevel->line);
        // The writer's purpose reads like instructions, so it arrives as absent; support has no limit.
        QCOMPARE(page("writer").purpose, std::nullopt);
        // Having no limit is expressed as a max of 0, not as a missing number.
        QCOMPARE(page("support").dailyLimit.value_or(BotPageView::DailyLimit{}).max, 0);
    }

    void everyChangeKindAnswersWordsAndTheNewPage() {
        // Passing nullopt clears the choice; the next save sets a computer again, so both
        // directions are covered.
        const auto computer = save("finance", BotChange::computer(std::nullopt));
        QVERIFY(computer.words && !computer.words->isEmpty());
        // The value_or lets the page either drop the computer record or keep it without a name;
        // both count as cleared.
        QCOMPARE(computer.page->computer.value_or(BotPageView::Computer{}).name, std::nullopt);
        QCOMPARE(save("finance", BotChange::computer(QStringLiteral("Studio"))).page->computer->name, QStringLiteral("Studio"));
        // Clearing the voice empties only its name. The voice record stays on the page, and the
        // writing style and speed are saved into it next.
        QCOMPARE(save("finance", BotChange::voice(std::nullopt)).page->voice->name, std::nullopt);
        QCOMPARE(save("finance", BotChange::writingStyle("warm")).page->voice->writingStyle, QStringLiteral("warm"));
        QCOMPARE(save("finance", BotChange::make("voice_speed", "speed", 1.15)).page->voice->speed, 1.15);
        // The id is taken from the current page, so the test does not depend on which tools the
        // demo gives the bot.
        const QString tool = page("finance").tools.first().id;
        const auto tools = save("finance", BotChange::removeTool(tool)).page->tools;
        for (const auto& left : tools) QVERIFY(left.id != tool);
        // This save switches the schedule on. It has to come before the removal below, which takes
        // sched-close off the page.
        const auto paused = save("finance", BotChange::scheduleEnabled("sched-close", true)).page->schedules;
        QVERIFY(std::any_of(paused.begin(), paused.end(), [](const auto& s) { return s.id == "sched-close" && s.enabled == true; }));
        const auto removed = save("finance", BotChange::removeSchedule("sched-close")).page->schedules;
        QVERIFY(std::none_of(removed.begin(), removed.end(), [](const auto& s) { return s.id == "sched-close"; }));
        const QString note = *page("finance").learned.first().noteId;
        const auto learned = save("finance", BotChange::forgetLearned(note)).page->learned;
        // Forgetting one item must leave the others; without this check, an answer that emptied
        // the whole list would pass the loop below.
        QVERIFY(!learned.isEmpty());
        for (const auto& item : learned) QVERIFY(item.noteId != note);
        // In the demo, support starts with a max of 0, so 25 can only come from this save.
        QCOMPARE(save("support", BotChange::dailyLimit(25)).page->dailyLimit->max, 25);
        QCOMPARE(save("finance", BotChange::purpose("Keeps the books")).page->purpose, QStringLiteral("Keeps the books"));
        QCOMPARE(save("finance", BotChange::askLevel("nothing")).page->askLevel->id, QStringLiteral("nothing"));
    }

    void aBotsDocumentReadsStrictly() {
        const Answer answer = client->send("GET", "/api/world/docs/bots/finance", token);
        QCOMPARE(answer.status, 200);
        const BotDoc doc = BotDoc::fromJson(Json::parse(answer.body));
        // The versions list is optional in the record, so its presence is tested before its size.
        QVERIFY(doc.versions && doc.versions->size() == 3);
        QCOMPARE(client->send("GET", "/api/world/docs/bots/nobody", token).status, 404);
    }
};

QL_TEST(TestBotPageRoutes)
#include "tst_BotPageRoutes.moc"
