// Figures of the notes: a 2,000-note mind (2,000-node graph with links, the listing's first page of
// 50) from load to rows on screen with the links merged; the GUI work of one search keystroke over
// 2,000 notes held whole (local filtering and ordering); and the longest pause of the GUI thread while
// 1,000 files are read for bringing in. Build with -DQL_BUILD_BENCH=ON and run
// build/.../bench/bench_Notes.

#include "Quorlith/Notes/BringInNotes.h"
#include "Quorlith/Notes/NotesView.h"
#include "Quorlith/Stores/AccountSession.h"
#include "Quorlith/Stores/Mind/GraphCache.h"
#include "Quorlith/Stores/Notes/NotesListModel.h"
#include "Quorlith/Stores/Notes/NotesStore.h"
#include "tests/support/AppWorld.h"
#include "tests/support/Await.h"
#include "tests/support/TestMain.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QListView>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <random>

namespace {

constexpr int notes = 2000;

// Values are in milliseconds. The zero defaults are what an empty list of samples reports.
struct Stats {
    double median = 0, p95 = 0, max = 0;
};
Stats stats(QList<double> values) {
    std::sort(values.begin(), values.end());
    if (values.isEmpty()) return {};
    // The p95 index is 95% of the count, rounded down and kept within the list. 100 samples give
    // index 95, but 15 give 14 and 5 give 4, the last entry, so for those short runs p95 equals
    // the maximum.
    return {values.at(values.size() / 2), values.at(std::min<qsizetype>(values.size() - 1, qsizetype(double(values.size()) * 0.95))),
            values.last()};
}
void report(const char* what, const Stats& s, const char* goal) {
    std::printf("%-46s median %8.2f ms  p95 %8.2f ms  max %8.2f ms   (goal: %s)\n", what, s.median, s.p95, s.max, goal);
}

QByteArray graphOf(int n) {
    // A fixed seed with the plain remainder below gives the same links on every run and with every
    // standard library; the standard distributions may differ between libraries.
    std::mt19937 random(20260101u);
    QJsonArray nodes, edges;
    for (int i = 0; i < n; ++i)
        nodes.append(QJsonObject{{"slug", QStringLiteral("memory:note-%1").arg(i)}, {"name", QStringLiteral("Note %1").arg(i)},
                                 {"degree", 3}, {"stale", i % 11 == 0}, {"preview", "A line about it."}});
    // Starts at 1 because a remainder by zero is undefined. The first link goes to an earlier
    // note, which keeps the whole graph connected; the second may go to any note, even the same
    // one. 2,000 notes get 3,998 links.
    for (int i = 1; i < n; ++i) {
        edges.append(QJsonObject{{"from", QStringLiteral("memory:note-%1").arg(i)}, {"to", QStringLiteral("memory:note-%1").arg(random() % unsigned(i))}});
        edges.append(QJsonObject{{"from", QStringLiteral("memory:note-%1").arg(i)}, {"to", QStringLiteral("memory:note-%1").arg(random() % unsigned(n))}});
    }
    return QJsonDocument(QJsonObject{{"nodes", nodes}, {"edges", edges}}).toJson(QJsonDocument::Compact);
}

// The cards carry plain slugs such as note-7, while the graph names the same note memory:note-7,
// so merging has to bring the two forms together. The page holds 50 cards but states a total of
// 2,000.
QByteArray firstPage() {
    QJsonArray cards;
    for (int i = 0; i < 50; ++i)
        cards.append(QJsonObject{{"slug", QStringLiteral("note-%1").arg(i)}, {"name", QStringLiteral("Note %1").arg(i)}, {"origin", "chat"},
                                 {"updatedAt", "2026-01-01T00:00:00Z"}});
    return QJsonDocument(QJsonObject{{"facts", cards}, {"page", QJsonObject{{"total", notes}, {"next", "50"}}}}).toJson(QJsonDocument::Compact);
}

// Days run from 01 to 28 and start over, so i = 27 gives 28 and i = 28 gives 01. Many notes
// therefore share a date. Each name ends in its own number, so "beans 1999" occurs in one name
// only.
QByteArray memoryOf(int n) {
    QJsonArray facts;
    for (int i = 0; i < n; ++i)
        facts.append(QJsonObject{{"slug", QStringLiteral("note-%1").arg(i)}, {"name", QStringLiteral("Note about beans %1").arg(i)},
                                 {"description", "Roasting, buying and selling."}, {"updatedAt", QStringLiteral("2026-01-%1T00:00:00Z").arg(1 + i % 28, 2, 10, QLatin1Char('0'))}});
    return QJsonDocument(QJsonObject{{"on", true}, {"facts", facts}}).toJson(QJsonDocument::Compact);
}

}  // namespace

class BenchNotes : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void firstRows() {
        AppWorld world;
        AccountSession* account = world.signIn();
        QVERIFY(account);
        // The graph answers "not modified" once held, as the service does for an unchanged graph: the
        // rounds after the first measure the notes' own work on answers that are there.
        const QByteArray graph = graphOf(notes);
        // The handler keeps its own copy of the graph bytes. Whatever tag the request carries is
        // answered with 304, as the graph stays the same for the whole test.
        world.service().on("GET", "/api/world/brain/graph", [graph](const FakeService::Request& r) {
            FakeService::Response answer = r.hasHeader("If-None-Match") ? FakeService::Response::empty(304) : FakeService::Response::json(graph);
            answer.headers.append({QByteArray("ETag"), QByteArray("\"g1\"")});
            return answer;
        });
        world.service().on("GET", "/api/world/brain", FakeService::Response::json(firstPage()));
        QList<double> graphTimes;
        for (int round = 0; round < 5; ++round) {
            QElapsedTimer clock;
            clock.start();
            QVERIFY(await(account->graph().load()).ok());
            graphTimes.append(double(clock.nsecsElapsed()) / 1e6);
        }
        report("the 2,000-node graph read (the orbit's cache)", stats(graphTimes), "-");
        // Created after the graph has been loaded, so the rounds below do not include its first
        // full read.
        NotesView view(*account, world.kit());
        view.resize(520, 800);
        QList<double> times;
        for (int round = 0; round < 15; ++round) {
            QElapsedTimer clock;
            clock.start();
            view.load();
            // Relies on load() having raised loading() by the time it returns; otherwise the wait
            // would end at once on the rows of the round before.
            QVERIFY(waitUntil([&] { return !account->notes().loading(); }));
            // Delivers work still queued for the list before its rows are counted.
            QCoreApplication::processEvents();
            QCOMPARE(view.list()->model()->rowCount(), 50);
            QVERIFY(!view.model().detailsLine(account->notes().facts().at(1)).isEmpty());
            times.append(double(clock.nsecsElapsed()) / 1e6);
        }
        report("first 50 rows with 2,000-node graph merged", stats(times), "100 ms");
    }

    void searchKeystroke() {
        AppWorld world;
        AccountSession* account = world.signIn();
        QVERIFY(account);
        world.service().on("GET", "/api/world/memory", FakeService::Response::json(memoryOf(notes)));
        NotesView view(*account, world.kit());
        view.resize(520, 800);
        view.show();
        // loading() is also false before the first read has begun, so read() is needed to tell
        // "finished" from "not started".
        QVERIFY(waitUntil([&] { return account->notes().read() && !account->notes().loading(); }));
        const QString typed = QStringLiteral("beans 1999");
        QList<double> times;
        for (int round = 0; round < 10; ++round) {
            // Types the phrase one character at a time: "b", "be", up to "beans 1999". Ten
            // prefixes over ten rounds make 100 samples.
            for (int i = 1; i <= typed.size(); ++i) {
                QElapsedTimer clock;
                clock.start();
                // Only the call itself is timed. The loop runs no events, so repaints that Qt
                // delivers later are not part of the figure.
                view.setMindQuery(typed.left(i));
                times.append(double(clock.nsecsElapsed()) / 1e6);
            }
            // Clearing the query outside the sample makes each round begin from the full list
            // again.
            view.setMindQuery(QString());
        }
        report("search keystroke over 2,000 notes (GUI work)", stats(times), "5 ms");
    }

    // Finds pauses with a 1 ms timer on the GUI thread: while the thread is busy no tick can
    // arrive, so the longest gap between ticks bounds the longest pause. An idle thread still
    // shows the timer's own interval.
    void readingWithoutStalls() {
        AppWorld world;
        AccountSession* account = world.signIn();
        QVERIFY(account);
        world.service().on("POST", "/api/world/notes/import", FakeService::Response::json(R"({"found":1000,"new":1000})"));
        QTemporaryDir dir;
        // 33 bytes repeated 64 times make 2,112 bytes per file, about 2 MB over the 1,000 files.
        const QByteArray text = QByteArray("A line of a note about roasting.\n").repeated(64);
        for (int i = 0; i < 1000; ++i) {
            // Spreads the files over ten folders of 100; number 123 becomes folder-3/note-123.md.
            // The folder is made first because opening a QFile for writing does not create missing
            // folders.
            QFile file(dir.filePath(QStringLiteral("folder-%1/note-%2.md").arg(i % 10).arg(i)));
            QDir().mkpath(QFileInfo(file).absolutePath());
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(text);
        }
        BringInNotes sheet(*account, {});
        QElapsedTimer total;
        total.start();
        QElapsedTimer beat;
        double longest = 0;
        QTimer ticker;
        ticker.setInterval(1);
        // The lambda holds longest and beat by reference; both are declared before the ticker and
        // so outlive it.
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            longest = std::max(longest, double(beat.nsecsElapsed()) / 1e6);
            beat.restart();
        });
        // Started ahead of the ticker because the first tick reads it, and an unstarted
        // QElapsedTimer has no defined elapsed time. The first gap thus also covers the call to
        // picked().
        beat.start();
        ticker.start();
        sheet.picked({dir.path()});
        // The wait has to keep the event loop running, or no tick would fire and no pause would be
        // recorded.
        QVERIFY(waitUntil([&] { return !sheet.reading(); }, 60000));
        ticker.stop();
        QCOMPARE(sheet.files().size(), 1000);
        std::printf("%-46s total %8.2f ms  longest GUI pause %6.2f ms   (goal: no pause over 16 ms)\n", "1,000 files read on the worker",
                    double(total.nsecsElapsed()) / 1e6, longest);
        // Lets the work that follows the reading end before the sheet and the world it uses are
        // destroyed.
        QVERIFY(waitUntil([&] { return !sheet.working(); }));
    }
};

QL_TEST(BenchNotes)
#include "bench_Notes.moc"
