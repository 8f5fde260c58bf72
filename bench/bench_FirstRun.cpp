// Figures of the first run: the GUI-thread time of one keystroke's draft save (the call each edit
// makes, and the coalesced write of the draft file and the signed-out pending setup that follows at
// most once per 200 ms), the parse of a 400 KB homepage, the frames of the birth -> show -> work
// transitions (the face's glide, the entrance, the stage rows) and the GUI-thread time of each row
// that arrives on the work screen. Build with -DQL_BUILD_BENCH=ON and run
// build/.../bench/bench_FirstRun.

#include "Quorlith/BotFace/UiKit.h"
#include "Quorlith/FirstRun/FirstRunView.h"
#include "Quorlith/FirstRun/WorkScreen.h"
#include "Quorlith/Stores/FirstRun/FirstRunStore.h"
#include "Quorlith/Stores/FirstRun/HomepageRead.h"
#include "tests/Chat/ManualClock.h"
#include "tests/support/KitTest.h"
#include "tests/support/TestMain.h"
#include "tests/support/TestPreferences.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVariantAnimation>

#include <algorithm>

namespace {

struct Stats {
    double median = 0, p95 = 0, max = 0;
};
Stats stats(QList<double> values) {
    std::sort(values.begin(), values.end());
    if (values.isEmpty()) return {};
    return {values.at(values.size() / 2), values.at(std::min<qsizetype>(values.size() - 1, qsizetype(double(values.size()) * 0.95))),
            values.last()};
}
void report(const char* what, const Stats& s, const char* goal) {
    std::printf("%-46s median %8.3f ms  p95 %8.3f ms  max %8.3f ms   (goal: %s)\n", what, s.median, s.p95, s.max, goal);
}

// A homepage of 400 KB: a head like a shop's, then a long body.
QByteArray bigPage() {
    QByteArray page = "<!doctype html><html><head><title>Harbor &amp; Pine Coffee | Roasters</title>"
                      "<meta property=\"og:site_name\" content=\"Harbor &amp; Pine\">"
                      "<meta name=\"description\" content=\"Small-batch coffee.\"><link rel=\"icon\" href=\"/i.png\"></head><body>";
    while (page.size() < 400000) page += "<div class=\"item\"><a href=\"/p\">A coffee with a long description</a></div>\n";
    return page.left(400000);
}

// Frames while something moves: the view is painted at 60 Hz; a frame is the paint's own time, and a
// frame counts as dropped when it starts more than a frame late (the GUI thread was busy).
struct Frames {
    QList<double> paints;
    QList<double> gaps;
    int dropped = 0;
};

Frames watchFrames(QWidget& view, const std::function<bool()>& moving, int atLeastMs) {
    Frames frames;
    QElapsedTimer since;
    since.start();
    QElapsedTimer gap;
    gap.start();
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(16);
    QObject::connect(&ticker, &QTimer::timeout, &view, [&] {
        const double late = double(gap.nsecsElapsed()) / 1e6;
        gap.restart();
        frames.gaps.append(late);
        if (late > 16.7 * 1.5) ++frames.dropped;
        QElapsedTimer paint;
        paint.start();
        view.repaint();
        frames.paints.append(double(paint.nsecsElapsed()) / 1e6);
    });
    ticker.start();
    (void)QTest::qWaitFor([&] { return since.elapsed() >= atLeastMs && !moving(); }, 5000);
    ticker.stop();
    return frames;
}

void reportFrames(const char* what, const Frames& frames) {
    report(what, stats(frames.paints), "< 16 ms a frame");
    std::printf("%-46s %d frames, %d dropped, longest gap %.1f ms\n", "", int(frames.gaps.size()), frames.dropped,
                stats(frames.gaps).max);
}

FirstRunRow foundRow(int i) {
    FirstRunRow row;
    row.value = FirstRunRow::Found{QStringLiteral("k%1").arg(i), QStringLiteral("%1 things").arg(i), QStringLiteral("tag"), i + 3,
                                   QStringLiteral("detail"), {}, {}};
    return row;
}

FirstRunRow didRow(int i) {
    FirstRunRow row;
    row.value = FirstRunRow::Did{QStringLiteral("d%1").arg(i), QStringLiteral("Wrote page %1").arg(i), i % 2 == 0, {}};
    return row;
}

// A signed-out first run over its own preferences, folder and clock.
struct SignedOutRun {
    TestPreferences prefs;
    QTemporaryDir data;
    ManualClock clock;
    std::unique_ptr<FirstRunStore> store;
    SignedOutRun() {
        FirstRunStore::Parts parts;
        parts.standard = &prefs.standard();
        parts.preferences = &prefs.app();
        parts.dataFolder = data.path();
        parts.clock = &clock;
        store = std::make_unique<FirstRunStore>(std::move(parts));
        store->start(FirstRunStore::Mode::signedOut, {});
    }
};

}  // namespace

class BenchFirstRun : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void keystrokeDraftSave() {
        SignedOutRun run;
        FirstRunStore& store = *run.store;
        BusinessSources::File file;
        file.name = QStringLiteral("menu.pdf");
        file.type = QStringLiteral("application/pdf");
        file.data = QByteArray(1000000, 'x');
        store.addFile(file);
        store.flushDraft();
        QList<double> calls, writes;
        QString typed;
        for (int i = 0; i < 400; ++i) {
            typed += QLatin1Char("harbor.com "[i % 11]);
            QElapsedTimer timer;
            timer.start();
            store.setLink(typed);
            store.saveDraft();
            calls.append(double(timer.nsecsElapsed()) / 1e6);
            // The write the edits of the last 200 ms share.
            timer.restart();
            store.flushDraft();
            writes.append(double(timer.nsecsElapsed()) / 1e6);
        }
        report("saveDraft per keystroke (the call)", stats(calls), "< 0.5 ms");
        report("coalesced draft + pending setup write", stats(writes), "once per 200 ms");
        QVERIFY(!calls.isEmpty());
    }

    void transitionsAndRows() {
        SignedOutRun run;
        FirstRunStore& store = *run.store;
        std::unique_ptr<UiKit> kit = makeTestKit();
        FirstRunView view(FirstRunViewNeeds{*kit, store});
        view.resize(1100, 760);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        auto gliding = [&view] { return view.glide() != nullptr; };

        // Birth: the entrance.
        reportFrames("birth entrance (face grows and fades in)", watchFrames(view, [] { return false; }, 700));
        // Birth -> show: the face's glide from 160 to 56.
        store.setBotName(QStringLiteral("Pip"));
        store.confirmName();
        reportFrames("birth -> show (glide and size change)", watchFrames(view, gliding, 300));
        // Show -> work: the read starts, the stages come in and tick.
        store.setAbout(QStringLiteral("We bake bread"));
        store.setUseSentence(true);
        store.startReading();
        Frames work = watchFrames(view, [] { return false; }, 200);
        store.setStageDone(0, QStringLiteral("Read what you said"));
        const Frames ticked = watchFrames(view, [] { return false; }, 500);
        work.paints += ticked.paints;
        work.gaps += ticked.gaps;
        work.dropped += ticked.dropped;
        reportFrames("show -> work and a stage ticking", work);

        // Each arriving row: the GUI-thread time of the store's change until the screen has settled its
        // widgets, and the frames while the rows come in.
        QList<double> rowTimes;
        for (int i = 0; i < 8; ++i) {
            QElapsedTimer timer;
            timer.start();
            store.appendRow(i % 2 == 0 ? foundRow(i) : didRow(i));
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            rowTimes.append(double(timer.nsecsElapsed()) / 1e6);
            (void)QTest::qWaitFor([] { return false; }, 30);
        }
        report("each arriving row (GUI thread)", stats(rowTimes), "< 2 ms");
        reportFrames("rows arriving (entrances, counts)", watchFrames(view, [] { return false; }, 700));
        QVERIFY(!rowTimes.isEmpty());
    }

    void homepageParse() {
        const QByteArray page = bigPage();
        const QUrl url(QStringLiteral("https://harbor.example/"));
        QList<double> runs;
        for (int i = 0; i < 30; ++i) {
            QElapsedTimer timer;
            timer.start();
            const HomepageRead::Result head = HomepageRead::parse(page, url);
            runs.append(double(timer.nsecsElapsed()) / 1e6);
            QVERIFY(head.title);
        }
        report("parse of a 400 KB homepage", stats(runs), "< 10 ms");
    }
};

QL_TEST(BenchFirstRun)
#include "bench_FirstRun.moc"
