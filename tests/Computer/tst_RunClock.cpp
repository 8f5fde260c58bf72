/*
 * Checks the timing and ordering pieces of a run without starting a real tool. JobClock reads a
 * variable that the test sets, RunnerSpeed::classify turns single output lines into events,
 * EarlyRows turns events into progress texts, and OrderedSends runs queued coroutines one after
 * another. The pieces are tested apart, with the Event type shared by the classifier and the rows.
 */
#include "tests/Computer/ComputerTestSupport.h"
#include "tests/support/TestMain.h"

#include "Quorlith/Runner/Completion.h"
#include "Quorlith/Runner/EarlyRows.h"
#include "Quorlith/Runner/JobClock.h"
#include "Quorlith/Runner/OrderedSends.h"
#include "Quorlith/Runner/RunnerSpeed.h"

#include <QTest>

using RunnerSpeed::Event;

// Lets the optional event be a column type in the data table below. The macro has to stand outside
// any namespace.
Q_DECLARE_METATYPE(std::optional<RunnerSpeed::Event>)

namespace {

// One send: notes its start, waits on the gate when it has one, notes its end.
QCoro::Task<> record(QStringList* log, QString name, std::optional<Completion<bool>> gate) {
    *log << name + QStringLiteral(" starts");
    // The name and the gate are parameters by value, so the coroutine keeps its own copies while
    // suspended. The log is only a pointer and must outlive the send.
    if (gate) co_await *gate;
    *log << name + QStringLiteral(" ends");
}

}

// How a run gets going: the milestone clock (with a clock the test moves), the early events told from
// the tool's lines, the first progress rows, and posts that reach the service in the order made.
class RunClockTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void marksKeepTheirFirstValueAndNeverGoBelowZero() {
        qint64 now = 10000;
        // The start is 10000 and the lambda reads now by reference, so each assignment below moves
        // the clock.
        JobClock clock(10000, [&now] { return now; });
        now = 10250;
        clock.mark(QStringLiteral("initMs"));
        now = 12000;
        // A second mark is ignored: initMs stays at 10250 - 10000 = 250 and does not become 2000.
        clock.mark(QStringLiteral("initMs"));
        clock.mark(QStringLiteral("engineMs"));
        now = 9000;  // the clock went back
        // 9000 - 10000 would be -1000, which is held at 0.
        clock.mark(QStringLiteral("thinkingMs"));
        now = 15000;
        // The first call to timing also fixes doneMs, at 15000 - 10000 = 5000.
        const QJsonObject first = clock.timing(QStringLiteral("work"), QStringLiteral("cli:claude-code"));
        now = 30000;
        // By now 20000 ms have passed, yet doneMs stays 5000. The profile given earlier is not
        // remembered: without one the key is left out.
        const QJsonObject again = clock.timing(std::nullopt, std::nullopt);
        QCOMPARE(first, (QJsonObject{{"initMs", 250}, {"engineMs", 2000}, {"thinkingMs", 0}, {"doneMs", 5000},
                                     {"profile", "work"}, {"engine", "cli:claude-code"}}));
        QCOMPARE(again.value(QStringLiteral("doneMs")).toInteger(), 5000);
        QVERIFY(!again.contains(QStringLiteral("profile")));
    }

    void linesAndTheirEvents_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<std::optional<Event>>("event");
        const std::optional<Event> none;
        QTest::newRow("empty") << "" << none;
        QTest::newRow("plain text") << "hello" << none;
        // Valid JSON, but not an object, so it gives no event at all.
        QTest::newRow("an array") << "[1,2]" << none;
        // An opening brace is enough to count as a line of the tool, even when the rest cannot be
        // parsed.
        QTest::newRow("broken JSON") << "{not json" << std::optional(Event::line);
        // Spaces and tabs around the object do not hide it.
        QTest::newRow("init, padded") << "  {\"type\":\"system\",\"subtype\":\"init\"}\t" << std::optional(Event::initialized);
        QTest::newRow("another type") << "{\"type\":\"assistant\"}" << std::optional(Event::line);
        // Redacted thinking counts as thinking, just as a thinking delta does, while a tool block
        // falls back to a plain line.
        QTest::newRow("thinking starts")
            << "{\"type\":\"stream_event\",\"event\":{\"type\":\"content_block_start\",\"content_block\":{\"type\":\"redacted_thinking\"}}}"
            << std::optional(Event::thinking);
        QTest::newRow("a tool starts")
            << "{\"type\":\"stream_event\",\"event\":{\"type\":\"content_block_start\",\"content_block\":{\"type\":\"tool_use\"}}}"
            << std::optional(Event::line);
        QTest::newRow("thinking delta")
            << "{\"type\":\"stream_event\",\"event\":{\"type\":\"content_block_delta\",\"delta\":{\"type\":\"thinking_delta\"}}}"
            << std::optional(Event::thinking);
        QTest::newRow("text delta")
            << "{\"type\":\"stream_event\",\"event\":{\"type\":\"content_block_delta\",\"delta\":{\"type\":\"text_delta\"}}}"
            << std::optional(Event::text);
        // A stream event with an unexpected shape still counts as a line and must not fail.
        QTest::newRow("an event that is not an object") << "{\"type\":\"stream_event\",\"event\":3}" << std::optional(Event::line);
    }
    void linesAndTheirEvents() {
        QFETCH(QString, line);
        QFETCH(std::optional<Event>, event);
        QCOMPARE(RunnerSpeed::classify(line), event);
    }

    // Only initialized and thinking have a row, and each gives its text once; repeats and the
    // other events return nothing.
    void earlyRowsComeOnceEach() {
        EarlyRows rows(QStringLiteral("Claude Code"));
        for (Event event : {Event::spawned, Event::line, Event::text}) QVERIFY(!rows.row(event));
        QCOMPARE(rows.row(Event::initialized), QStringLiteral("Starting Claude Code"));
        QCOMPARE(rows.row(Event::thinking), QStringLiteral("Thinking"));
        QVERIFY(!rows.row(Event::thinking));
        QVERIFY(!rows.row(Event::initialized));
        // The raw name is matched with its case: init is known, Init is not.
        QCOMPARE(RunnerSpeed::fromRawValue(QStringLiteral("init")), std::optional(Event::initialized));
        QVERIFY(!RunnerSpeed::fromRawValue(QStringLiteral("Init")));
    }

    // The first send waits on the test; the two queued behind it run only after it, in their order.
    void sendsRunStrictlyInQueueOrder() {
        OrderedSends sends;
        QStringList log;
        Completion<bool> gate;
        // The gate is captured by value, yet completing the local one below releases this send,
        // since copies share one state.
        sends.enqueue([&log, gate] { return record(&log, QStringLiteral("A"), gate); });
        sends.enqueue([&log] { return record(&log, QStringLiteral("B"), std::nullopt); });
        sends.enqueue([&log] { return record(&log, QStringLiteral("C"), std::nullopt); });
        // Waits for the log because the first send need not start inside enqueue.
        QVERIFY(QTest::qWaitFor([&] { return !log.isEmpty(); }, QLTest::waitMs));
        // One more pass of the event loop gives B the chance to start too early, which the next
        // check would show.
        QCoreApplication::processEvents();
        QCOMPARE(log, QStringList{QStringLiteral("A starts")});
        gate.complete(true);
        // Waits for C, the last one queued, so the log is complete when it is compared.
        const Outcome<void> drained = await(sends.waitForLast());
        QVERIFY(drained.ok());
        QCOMPARE(log, (QStringList{"A starts", "A ends", "B starts", "B ends", "C starts", "C ends"}));
    }
};

QL_TEST(RunClockTest)
#include "tst_RunClock.moc"
