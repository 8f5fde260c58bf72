/*
 * Times the parsing and decoding of a large generated home answer, and separately drives damaged
 * copies of recorded answers through the wire decoders. The timing slot builds its input in memory
 * and reports medians, while the mutation slot draws its inputs from the fixtures folder and
 * leaves the checking to WireFuzz::decodeAll, which aborts the process on a broken check. The two
 * slots share no state, so either can run alone. Both report their figures as messages; no figure
 * makes a slot fail.
 */
#include "Quorlith/Wire/HomeRecords.h"
#include "fuzz/WireDecodeAll.h"
#include "tests/support/TestMain.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTest>

#include <algorithm>

namespace {

// A home answer of at least 1 MB whose chat part holds 5,000 messages, with a few of every other part.
QByteArray largeHomeAnswer() {
    const QByteArray words = "Two invoices went out; the third waits for the signed order.";
    QByteArray messages;
    // A message comes to a little over 200 bytes on average, so 5,000 of them carry the answer
    // past the 1,000,000 bytes that homeAnswer() demands. A much shorter text or a lower count
    // would fail that check.
    for (int i = 0; i < 5000; ++i) {
        if (i) messages += ',';
        // Even indexes speak as the user and odd ones as the assistant. Every tenth message, 500
        // in all, also carries a nested ranOn object.
        messages += R"({"id":"m)" + QByteArray::number(i) + R"(","seq":)" + QByteArray::number(i) +
                    R"(,"at":"2026-03-02T08:00:05.000Z","role":")" + (i % 2 ? "assistant" : "user") +
                    R"(","kind":"answer","title":"","body":")" + words + R"(","employeeId":"ops","state":"done")" +
                    (i % 10 ? QByteArray("}") : QByteArray(R"(,"ranOn":{"maker":"anthropic","model":"m","route":{"title":"Studio"}}})"));
    }
    QByteArray agents;
    for (int i = 0; i < 20; ++i) {
        if (i) agents += ',';
        agents += R"({"id":"bot)" + QByteArray::number(i) + R"(","name":"Bot","status":"on","claimedToday":3,"guard":{"actionsToday":1}})";
    }
    return R"({"state":{"enabled":true,"agents":[)" + agents + R"(]},"approvals":[],"brief":{"date":"2026-03-02"},)" +
           R"("ask":{"stored":true,"cursor":5000,"messages":[)" + messages + R"(]},"events":[],"results":{"tiles":[]}})";
}

// Takes its list by value, so sorting leaves the caller's order alone. Of 25 values it returns
// index 12, the true middle; an even count gives the upper of the two middle values. The list must
// not be empty.
double median(QList<double> values) {
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

QList<QByteArray> seeds() {
    // The recorded answers of the wire tests, found from the benchmark's source folder (absolute, set
    // by the build) rather than __FILE__, which is relative when the compiler ran elsewhere.
    const QDir fixtures(QDir::cleanPath(QStringLiteral(QT_TESTCASE_SOURCEDIR "/../tests/Wire/fixtures")));
    QList<QByteArray> inputs;
    for (const QString& name : fixtures.entryList({QStringLiteral("*.json")})) {
        QFile file(fixtures.filePath(name));
        // A file that cannot be opened is skipped, and a missing folder gives an empty list, which
        // mutatedAnswers() rejects.
        if (file.open(QIODevice::ReadOnly)) inputs.append(file.readAll());
    }
    return inputs;
}

}

// Figures of the wire decoders.
class BenchWireDecode : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void homeAnswer() {
        const QByteArray body = largeHomeAnswer();
        QVERIFY(body.size() >= 1000 * 1000);
        QList<double> parse, decode;
        for (int run = 0; run < 25; ++run) {
            QElapsedTimer clock;
            clock.start();
            const QJsonValue value = Json::parse(body);
            parse.append(double(clock.nsecsElapsed()) / 1e6);
            clock.restart();
            const WorldHome home = WorldHome::fromJson(value);
            decode.append(double(clock.nsecsElapsed()) / 1e6);
            // Checked after the clock was read, so the checks cost nothing in the figures.
            QCOMPARE(home.ask->messages.size(), 5000);
            QVERIFY(home.failed.isEmpty());
        }
        qInfo("home answer of %.2f MB with 5,000 messages on one core: parse %.2f ms + decode %.2f ms (medians of 25)",
              body.size() / 1e6, median(parse), median(decode));
    }

    // The fuzz target's checks over many random mutations of the recorded answers; longer than the
    // few seconds CI gives the fuzzer, and with no need for clang.
    void mutatedAnswers() {
        const QList<QByteArray> inputs = seeds();
        QVERIFY(!inputs.isEmpty());
        // The fixed seed repeats the same sequence of mutations as long as the fixtures stay the
        // same; only the time limit can cut it at a different run.
        QRandomGenerator random(20260302);
        // Valid values of other types, stray punctuation that breaks the syntax, and 1e400, which
        // is beyond the range of a double.
        const char* const pieces[] = {"null", "3.5", "\"x\"", "[]", "{}", "true", "-1", "1e400", "\"\\u0000\"", ",", "]", "}"};
        QElapsedTimer clock;
        clock.start();
        int runs = 0;
        int taken = 0;
        while (runs < 200000 && clock.elapsed() < 30000) {
            QByteArray bytes = inputs.at(int(random.bounded(qsizetype(inputs.size()))));
            const int edits = 1 + int(random.bounded(4));
            // A removal can empty the input, and no position can be drawn from zero bytes, so the
            // edits end early then.
            for (int e = 0; e < edits && !bytes.isEmpty(); ++e) {
                const qsizetype at = random.bounded(bytes.size());
                switch (random.bounded(3)) {
                case 0: bytes[at] = char(random.bounded(256)); break;
                // Removes 1 to 16 bytes without passing the end: at position 95 of 100 the bound
                // is 5, so 1 to 5 bytes go.
                case 1: bytes.remove(at, 1 + random.bounded(qMin<qsizetype>(16, bytes.size() - at))); break;
                default: bytes.insert(at, pieces[random.bounded(int(std::size(pieces)))]); break;
                }
            }
            taken += WireFuzz::decodeAll(bytes);
            ++runs;
        }
        qInfo("%d mutated answers through every decoder in %.1f s (%d decodes took)", runs, clock.elapsed() / 1000.0,
              taken);
    }
};

QL_TEST(BenchWireDecode)
#include "bench_WireDecode.moc"
