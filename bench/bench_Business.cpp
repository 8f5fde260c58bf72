// Figures of the business profile and the leads: a 200-field profile read and grouped into sections;
// the longest pause of the GUI thread while a read with 3,000,000 bytes of files is built and sent; and
// 1,000 leads from their answer to rows painted, and the same answer again over the shown list. Build with -DQL_BUILD_BENCH=ON and run
// build/.../bench/bench_Business.

#include "Quorlith/Business/LeadsView.h"
#include "Quorlith/Service/ServerFeatures.h"
#include "Quorlith/Stores/AccountSession.h"
#include "Quorlith/Stores/Business/BusinessStore.h"
#include "Quorlith/Stores/Business/LeadListStore.h"
#include "tests/support/AppWorld.h"
#include "tests/support/Await.h"
#include "tests/support/TestMain.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QListView>
#include <QTest>
#include <QTimer>

#include <algorithm>

namespace {

// The zeros are what an empty list of runs yields.
struct Stats {
    double median = 0, p95 = 0, max = 0;
};
// Takes the list by value, so sorting leaves the caller's order alone. The positions are cut down
// to whole numbers: 8 runs give element 4 as the median and element 7 (from 7.6) as p95, so in a
// short series p95 is simply the max.
Stats stats(QList<double> values) {
    std::sort(values.begin(), values.end());
    if (values.isEmpty()) return {};
    return {values.at(values.size() / 2), values.at(std::min<qsizetype>(values.size() - 1, qsizetype(double(values.size()) * 0.95))),
            values.last()};
}
// The goal is only text beside the figures. Nothing compares the two, so a run over its goal still
// passes.
void report(const char* what, const Stats& s, const char* goal) {
    std::printf("%-46s median %8.2f ms  p95 %8.2f ms  max %8.2f ms   (goal: %s)\n", what, s.median, s.p95, s.max, goal);
}

// Fields go round the eight groups in turn, so 200 of them put 25 in each. The filled count is
// fixed at 150 of 200 and therefore fits a call for 200 fields.
QByteArray profileOf(int fields) {
    static const char* groups[] = {"Basics", "What you sell", "When and where", "People", "Voice and goals", "Links", "Files", "Odd"};
    QJsonArray list;
    for (int i = 0; i < fields; ++i)
        list.append(QJsonObject{{"key", QStringLiteral("f%1").arg(i)}, {"title", QStringLiteral("Field %1").arg(i)},
                                {"group", groups[i % 8]}, {"value", QJsonArray{"one", "two"}}, {"words", "one, two"},
                                {"source", QJsonObject{{"kind", "website"}, {"label", "Site"}}}, {"confirmedAt", "2026-03-04T12:00:00Z"}});
    QJsonArray proposals;
    for (int i = 0; i < 20; ++i) proposals.append(QJsonObject{{"id", QStringLiteral("p%1").arg(i)}, {"field", "phone"}, {"words", "555"}});
    return QJsonDocument(QJsonObject{{"fields", list}, {"proposals", proposals}, {"filled", QJsonObject{{"filled", 150}, {"total", 200}}}})
        .toJson(QJsonDocument::Compact);
}

// Each lead is ten minutes older than the one before, counted back from now, so the list comes
// newest first and 1,000 leads reach back almost seven days whatever day the bench runs.
QByteArray leadsOf(int n) {
    QJsonArray leads;
    for (int i = 0; i < n; ++i)
        leads.append(QJsonObject{{"id", QStringLiteral("lead-%1").arg(i)}, {"name", QStringLiteral("Person %1").arg(i)},
                                 {"business", QStringLiteral("Business %1").arg(i)}, {"source", "Website form"},
                                 {"createdAt", QDateTime::currentDateTimeUtc().addSecs(-i * 600).toString(Qt::ISODate)}});
    return QJsonDocument(QJsonObject{{"leads", leads}}).toJson(QJsonDocument::Compact);
}

}  // namespace

class BenchBusiness : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The body is built once, outside the clock. What is timed is the parse of the bytes, the
    // decoding and the grouping together.
    void profileDecodedAndSectioned() {
        const QByteArray body = profileOf(200);
        QList<double> times;
        for (int run = 0; run < 60; ++run) {
            QElapsedTimer timer;
            timer.start();
            const BusinessProfileView profile = BusinessProfileView::fromJson(Json::parse(body));
            const auto sections = profile.sections();
            times.append(double(timer.nsecsElapsed()) / 1e6);
            // All eight groups of the made profile must come back as sections, the one called Odd
            // included.
            QVERIFY(sections.size() == 8);
        }
        report("200-field profile read and sectioned", stats(times), "under 2 ms");
    }

    // A timer can fire only when its thread gets back to the event loop, so anything that holds
    // the GUI thread shows as a gap between ticks. Ticks at 1, 2 and 20 ms give a longest pause of
    // 18 ms. Each run keeps only its longest gap, and the report is made over those eight values.
    void readBodyOffTheGuiThread() {
        AppWorld world;
        AccountSession* account = world.signIn();
        // The answer is an empty object, which leaves the weight of the read on the sending side.
        world.service().on(QStringLiteral("POST"), BusinessStore::readPath, FakeService::Response::json("{}"));
        QList<BusinessSources::File> files;
        // Three files of 1,000,000 bytes, each filled with a letter of its own.
        for (int i = 0; i < 3; ++i)
            files.append({QUuid::createUuid(), QStringLiteral("scan-%1.jpg").arg(i), QStringLiteral("image/jpeg"), QByteArray(1'000'000, char('a' + i)), true});
        QList<double> pauses;
        for (int run = 0; run < 8; ++run) {
            // The longest gap between two ticks of a 1 ms timer is the longest the window could not draw.
            QElapsedTimer clock;
            clock.start();
            // Starts before the read, so the stretch up to the first tick counts as a gap too.
            qint64 last = clock.nsecsElapsed();
            double longest = 0;
            QTimer ticker;
            ticker.setInterval(1);
            // The lambda holds references to clock, last and longest. They are declared before the
            // ticker and so outlive it.
            QObject::connect(&ticker, &QTimer::timeout, [&] {
                const qint64 now = clock.nsecsElapsed();
                longest = std::max(longest, double(now - last) / 1e6);
                last = now;
            });
            ticker.start();
            QVERIFY(await(account->businessProfile().read(QStringLiteral("harbor.test"), {}, files)).ok());
            ticker.stop();
            pauses.append(longest);
        }
        report("3 MB read: longest GUI-thread pause", stats(pauses), "no pause over 16 ms");
    }

    // The load is awaited before the clock starts, so neither the network nor the decoding is in
    // the figure. Store and view are made anew for each run, so each one builds its rows from
    // nothing.
    void thousandLeadsPainted() {
        AppWorld world;
        AccountSession* account = world.signIn();
        world.service().on(QStringLiteral("GET"), LeadListStore::leadsPath, FakeService::Response::json(leadsOf(1000)));
        QList<double> times;
        for (int run = 0; run < 10; ++run) {
            LeadListStore store(account->api());
            QVERIFY(await(store.load()).ok());
            QElapsedTimer timer;
            timer.start();
            LeadsView view(account->api(), account->features(), &store);
            view.resize(900, 800);
            view.show();
            // Forces the paint inside the timed stretch; after show() alone it could still be
            // waiting in the event queue.
            view.list()->viewport()->repaint();
            times.append(double(timer.nsecsElapsed()) / 1e6);
            QCOMPARE(view.list()->model()->rowCount(), 1000);
        }
        report("1,000 leads made and painted", stats(times), "under 50 ms");

        // The same answer again over a shown list: the model compares and reports nothing.
        LeadListStore store(account->api());
        QVERIFY(await(store.load()).ok());
        LeadsView view(account->api(), account->features(), &store);
        view.resize(900, 800);
        view.show();
        // The first paint is done here, ahead of the loop, so that the runs below time only a
        // repeat.
        view.list()->viewport()->repaint();
        QList<double> again;
        for (int run = 0; run < 20; ++run) {
            QElapsedTimer timer;
            timer.start();
            // The signal is raised by hand while the store keeps the leads it has, so the view
            // goes through its change handling with no request and no decoding in the time.
            Q_EMIT store.changed();
            view.list()->viewport()->repaint();
            again.append(double(timer.nsecsElapsed()) / 1e6);
        }
        report("1,000 leads: the same answer again", stats(again), "under 5 ms");
    }
};

QL_TEST(BenchBusiness)
#include "bench_Business.moc"
