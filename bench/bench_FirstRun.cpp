// Figures of the first run: the GUI-thread time of one keystroke's draft save (the call each edit
// makes, and the coalesced write of the draft file and the signed-out pending setup that follows at
// most once per 200 ms), and the parse of a 400 KB homepage. Build with -DQL_BUILD_BENCH=ON and run
// build/.../bench/bench_FirstRun.

#include "Quorlith/Stores/FirstRun/FirstRunStore.h"
#include "Quorlith/Stores/FirstRun/HomepageRead.h"
#include "tests/Chat/ManualClock.h"
#include "tests/support/TestMain.h"
#include "tests/support/TestPreferences.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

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

}  // namespace

class BenchFirstRun : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void keystrokeDraftSave() {
        TestPreferences prefs;
        QTemporaryDir data;
        ManualClock clock;
        FirstRunStore::Parts parts;
        parts.standard = &prefs.standard();
        parts.preferences = &prefs.app();
        parts.dataFolder = data.path();
        parts.clock = &clock;
        FirstRunStore store(std::move(parts));
        store.start(FirstRunStore::Mode::signedOut, {});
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
