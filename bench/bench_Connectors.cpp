// Figures of the connectors screen and the account's export: the catalog's lists for 100 connectors
// (one keystroke of a search recomputes them all); 70 tiles laid out in the grid; and the longest
// pause of the GUI thread while a 50 MB export is received and written. Build with -DQL_BUILD_BENCH=ON
// and run build/.../bench/bench_Connectors.

#include "Quorlith/Business/ConnectorCatalog.h"
#include "Quorlith/Business/ConnectorTile.h"
#include "Quorlith/Business/TileFlowLayout.h"
#include "Quorlith/Design/Logos.h"
#include "Quorlith/Stores/AccountSession.h"
#include "Quorlith/Stores/Account/AccountStore.h"
#include "tests/support/AppWorld.h"
#include "tests/support/Await.h"
#include "tests/support/TestMain.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <QTimer>

#include <algorithm>

namespace {

// The zeros are what an empty list of timings reports.
struct Stats {
    double median = 0, p95 = 0, max = 0;
};
// Of 200 values the median is index 100, the 95th percentile index 190 and the maximum index 199.
// With 20 values or fewer the 95th percentile is already the last one, so for the short runs below
// it equals the maximum.
Stats stats(QList<double> values) {
    std::sort(values.begin(), values.end());
    if (values.isEmpty()) return {};
    return {values.at(values.size() / 2), values.at(std::min<qsizetype>(values.size() - 1, qsizetype(double(values.size()) * 0.95))),
            values.last()};
}
// The goal is only printed beside the figures; a slower run does not fail the test.
void report(const char* what, const Stats& s, const char* goal) {
    std::printf("%-46s median %8.2f ms  p95 %8.2f ms  max %8.2f ms   (goal: %s)\n", what, s.median, s.p95, s.max, goal);
}

// The first entries are the catalog's own. Past its end the index wraps round for the category,
// while id and name are made from i, so the fillers stay distinct from one another. The catalog
// must not be empty, since its size is the divisor. Of 100 connectors, 34 get "api_key" (i
// divisible by 3) and 20 are "connected" (i divisible by 5).
QList<ConnectorStatus> serviceList(int n) {
    QList<ConnectorStatus> list;
    const QList<ConnectorCatalog::Entry>& catalog = ConnectorCatalog::all();
    for (int i = 0; i < n; ++i) {
        ConnectorStatus c;
        const ConnectorCatalog::Entry& entry = catalog.at(i % catalog.size());
        c.id = i < catalog.size() ? entry.id : QStringLiteral("extra-%1").arg(i);
        c.name = i < catalog.size() ? entry.name : QStringLiteral("Extra tool %1").arg(i);
        c.category = entry.category;
        c.kind = i % 3 ? QStringLiteral("oauth") : QStringLiteral("api_key");
        c.summary = QStringLiteral("Does useful things number %1").arg(i);
        c.state = i % 5 ? QStringLiteral("not_connected") : QStringLiteral("connected");
        list.append(c);
    }
    return list;
}

}  // namespace

class BenchConnectors : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void catalogListsPerKeystroke() {
        ConnectorCatalog::Inputs in;
        in.connectors = serviceList(100);
        in.loaded = true;
        // Handed to the catalog as a callback, so whatever logo lookups it makes count towards the
        // keystroke's time.
        const auto hasLogo = [](const QString& id) { return logoAssetName(id).has_value(); };
        QList<double> times;
        const QString typed = QStringLiteral("google cal");
        for (int run = 0; run < 200; ++run) {
            // The text has 10 characters, so the length runs from 0 to 10 and starts over: run 0
            // searches for nothing, run 6 for "google", run 10 for the whole text, run 11 for
            // nothing again.
            in.query = typed.left(run % (typed.size() + 1));
            QElapsedTimer timer;
            timer.start();
            const ConnectorCatalog::Lists lists = ConnectorCatalog::lists(in, hasLogo);
            times.append(double(timer.nsecsElapsed()) / 1e6);
            QVERIFY(lists.visible.size() <= 100);
        }
        report("100 connectors: every list, one keystroke", stats(times), "under 1 ms");
    }

    void seventyTilesLaidOut() {
        const QList<ConnectorStatus> list = serviceList(70);
        QList<double> times;
        for (int run = 0; run < 20; ++run) {
            QWidget box;
            auto* flow = new TileFlowLayout(&box);
            // The tiles are made before the timer starts, so the figure covers laying out and not
            // building. The box is never shown, so painting is not in it either.
            for (const ConnectorStatus& c : list) flow->addWidget(new ConnectorTile(c, false, &box));
            QElapsedTimer timer;
            timer.start();
            // Each run is one pixel wider than the last, from 1000 to 1019. Working out the height
            // for that width is timed together with placing the tiles.
            box.resize(1000 + run, 2000);
            flow->setGeometry(QRect(0, 0, 1000 + run, flow->heightForWidth(1000 + run)));
            times.append(double(timer.nsecsElapsed()) / 1e6);
        }
        report("70 tiles laid out", stats(times), "under 16 ms");
    }

    void fiftyMegabyteExport() {
        AppWorld world;
        AccountSession* account = world.signIn();
        // The 50,000,000-byte answer is built once, outside the timed runs.
        world.service().on(QStringLiteral("POST"), AccountStore::exportPath, FakeService::Response::json(QByteArray(50'000'000, 'x')));
        QList<double> pauses;
        for (int run = 0; run < 4; ++run) {
            QElapsedTimer clock;
            clock.start();
            // Starting from the clock's own start makes a pause before the first tick count as
            // well.
            qint64 last = clock.nsecsElapsed();
            double longest = 0;
            QTimer ticker;
            ticker.setInterval(1);
            // Ticks come only while the GUI thread's event loop turns, so the gap between two of
            // them shows how long it was held up. Ticks at 10 ms and 32 ms give a pause of 22 ms.
            // The timer's own interval is part of each gap, so even an idle thread reads about 1
            // ms.
            QObject::connect(&ticker, &QTimer::timeout, [&] {
                const qint64 now = clock.nsecsElapsed();
                longest = std::max(longest, double(now - last) / 1e6);
                last = now;
            });
            ticker.start();
            const Outcome<QString> made = await(AccountStore::exportDataCopy(account->api()), 120000);
            ticker.stop();
            QVERIFY(made.ok());
            // The export leaves a file at the returned path; removing it keeps four runs from
            // piling up 50 MB copies.
            QFile::remove(*made.value);
            // One value per run, its worst gap, so the reported maximum is the longest pause noted
            // in all four runs.
            pauses.append(longest);
        }
        report("50 MB export: longest GUI-thread pause", stats(pauses), "no pause over 16 ms");
    }
};

QL_TEST(BenchConnectors)
#include "bench_Connectors.moc"
