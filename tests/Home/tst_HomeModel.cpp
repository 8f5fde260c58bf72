#include "Quorlith/Platform/Preferences.h"
#include "Quorlith/Service/LaunchGate.h"
#include "Quorlith/Stores/AccountSession.h"
#include "Quorlith/Stores/AppContext.h"
#include "tests/Home/HomeFixture.h"
#include "tests/support/AppWorld.h"
#include "tests/support/ClosedPort.h"
#include "tests/support/RequestBarrier.h"
#include "tests/support/TestMain.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QTest>
#include <atomic>
#include <memory>

namespace {

QUrl closedBase() { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(closedPort())); }

}  // namespace

// Home's model against a local server: the snapshot painted before the network, the error stage and
// its retry, failed reads that keep what shows, an older answer never covering a newer one, the
// settling passes and the reloads after an approval card on the manual clock, and the business switch.
class TestHomeModel : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { QFile::remove(SnapshotCache::filePath(HomeModel::homePath)); }

    void snapshotFirstThenTheNetwork() {
        HomeWorld world;
        HomeWorld::writeSnapshot(HomeJson::home({"From the snapshot"}));
        const auto reading = FakeService::hold();
        world.serveHome(HomeJson::home({"From the network", "Second"}), reading);
        bool ended = false;
        [](HomeModel* home, bool* flag) -> QCoro::Task<> {
            co_await home->load();
            *flag = true;
        }(world.home.get(), &ended);
        // The snapshot shows while the home call is still out, and the app model hears its count.
        QVERIFY(waitUntil([&] { return !world.shownTitle().isEmpty(); }));
        QCOMPARE(world.shownTitle(), QStringLiteral("From the snapshot"));
        QCOMPARE(world.model.needsYouCount(), 1);
        QVERIFY(waitUntil([&] { return reading->waiting() == 1; }));
        QVERIFY(!ended);
        reading->release();
        QVERIFY(waitUntil([&] { return ended; }));
        QCOMPARE(world.shownTitle(), QStringLiteral("From the network"));
        QCOMPARE(world.model.needsYouCount(), 2);
        QCOMPARE(world.home->error(), std::nullopt);
    }

    // The jobs under way and the home call are asked together: the home call goes out while the jobs'
    // answer is still on its way, and both land.
    void theReadsGoOutTogether() {
        HomeWorld world;
        world.serveHome(HomeJson::home({"From the network"}));
        const auto jobs = FakeService::hold();
        world.service.on("GET", "/api/world/ops-tasks", FakeService::Response::json(HomeJson::ops({})).held(jobs));
        bool ended = false;
        [](HomeModel* home, bool* flag) -> QCoro::Task<> {
            co_await home->load();
            *flag = true;
        }(world.home.get(), &ended);
        QVERIFY(waitUntil([&] { return world.service.count("GET", "/api/world/home") == 1; }));
        QVERIFY(waitUntil([&] { return jobs->waiting() == 1; }));
        QVERIFY(!world.home->ops());
        QVERIFY(!ended);
        jobs->release();
        QVERIFY(waitUntil([&] { return ended; }));
        QCOMPARE(world.shownTitle(), QStringLiteral("From the network"));
        QVERIFY(world.home->ops());
    }

    void offlineStageAndItsRetry() {
        // With a snapshot the content stays and no error shows.
        {
            HomeWorld world(closedBase());
            HomeWorld::writeSnapshot(HomeJson::home({"Kept"}));
            QVERIFY(await(world.home->load()).ok());
            QCOMPARE(world.shownTitle(), QStringLiteral("Kept"));
            QCOMPARE(world.home->error(), std::nullopt);
        }
        QFile::remove(SnapshotCache::filePath(HomeModel::homePath));
        HomeWorld world(closedBase());
        QVERIFY(await(world.home->load()).ok());
        QVERIFY(!world.home->home());
        QCOMPARE(world.home->error(), std::optional<QString>(QStringLiteral("Could not reach the server.")));
        const Outcome<std::optional<QString>> retried = await(world.home->retry());
        QCOMPARE(retried.value, std::optional<std::optional<QString>>(QStringLiteral("Still could not reach it.")));
    }

    void aFailedReadKeepsWhatShows() {
        HomeWorld world;
        world.serveHome(HomeJson::home({"First"}));
        QVERIFY(await(world.home->load()).ok());
        world.service.on("GET", "/api/world/home", FakeService::Response::json(R"({"message":"down"})", 500));
        world.service.on("GET", "/api/world/ops-tasks", FakeService::Response::json("{}", 500));
        QVERIFY(await(world.home->load()).ok());
        QCOMPARE(world.shownTitle(), QStringLiteral("First"));
        QCOMPARE(world.home->error(), std::nullopt);
        QVERIFY(world.home->ops());
        // A part that does not decode is named; the rest shows.
        world.service.on("GET", "/api/world/home", FakeService::Response::json(R"({"approvals":7,"events":[]})"));
        QVERIFY(await(world.home->load()).ok());
        QCOMPARE(world.home->home()->failed, QStringList{QStringLiteral("approvals")});
    }

    void anOlderAnswerNeverCoversANewerOne() {
        HomeWorld world;
        auto served = std::make_shared<std::atomic<int>>(0);
        const auto older = FakeService::hold();
        world.service.on("GET", "/api/world/home", [served, older](const FakeService::Request&) {
            const bool first = (*served)++ == 0;
            const FakeService::Response response = FakeService::Response::json(HomeJson::bytes(HomeJson::home({first ? "Older" : "Newer"})));
            return first ? response.held(older) : response;
        });
        int ended = 0;
        const auto run = [](HomeModel* home, int* count) -> QCoro::Task<> {
            co_await home->load();
            ++*count;
        };
        run(world.home.get(), &ended);
        QVERIFY(waitUntil([&] { return older->waiting() == 1; }));
        run(world.home.get(), &ended);
        QVERIFY(waitUntil([&] { return ended == 1; }));
        QCOMPARE(world.shownTitle(), QStringLiteral("Newer"));
        older->release();
        QVERIFY(waitUntil([&] { return ended == 2; }));
        QCOMPARE(world.shownTitle(), QStringLiteral("Newer"));
    }

    // The bots come from Home's read and from the world state's: Home's answer, landing after a world
    // state read that left later, keeps the newer bots and switch; and a snapshot painted late covers
    // neither.
    void bothReadsOfTheBotsKeepTheirOrder() {
        HomeWorld world;
        const auto late = FakeService::hold();
        QJsonObject older = HomeJson::home({"Today"});
        older.insert("state", QJsonObject{{"enabled", true}, {"agents", QJsonArray{QJsonObject{{"id", "gone"}, {"name", "Gone"}, {"status", "on"}}}}});
        world.serveHome(older, late);
        bool ended = false;
        [](HomeModel* home, bool* flag) -> QCoro::Task<> {
            co_await home->load();
            *flag = true;
        }(world.home.get(), &ended);
        QVERIFY(waitUntil([&] { return late->waiting() == 1; }));
        world.service.on("GET", "/api/world/state",
                         FakeService::Response::json(R"({"enabled":false,"agents":[{"id":"kept","name":"Kept","status":"on"}]})"));
        world.service.on("GET", "/api/world/agent-identity", FakeService::Response::json("{}"));
        QVERIFY(await(world.model.refresh()).ok());
        QCOMPARE(world.model.agents().size(), 1);
        QCOMPARE(world.model.agents().first().id, QStringLiteral("kept"));
        late->release();
        QVERIFY(waitUntil([&] { return ended; }));
        QCOMPARE(world.shownTitle(), QStringLiteral("Today"));
        QCOMPARE(world.model.agents().first().id, QStringLiteral("kept"));
        QVERIFY(!world.model.worldEnabled());
        world.model.setWorld(std::nullopt, {}, true);
        QCOMPARE(world.model.agents().first().id, QStringLiteral("kept"));
    }

    // Two refreshes (F5 twice): the refreshing face shows until the later one has ended, even when the
    // earlier one ends first.
    void refreshingLastsUntilTheLatestRefreshEnds() {
        HomeWorld world;
        auto served = std::make_shared<std::atomic<int>>(0);
        const auto first = FakeService::hold();
        const auto second = FakeService::hold();
        world.service.on("GET", "/api/world/home", [served, first, second](const FakeService::Request&) {
            return FakeService::Response::json(HomeJson::bytes(HomeJson::home({"Today"}))).held((*served)++ == 0 ? first : second);
        });
        QCoro::Task<> older = world.home->refresh();
        QVERIFY(waitUntil([&] { return first->waiting() == 1; }));
        QCoro::Task<> newer = world.home->refresh();
        QVERIFY(waitUntil([&] { return second->waiting() == 1; }));
        first->release();
        QVERIFY(await(std::move(older)).ok());
        QCOMPARE(world.shownTitle(), QStringLiteral("Today"));
        QVERIFY(world.home->refreshing());
        second->release();
        QVERIFY(await(std::move(newer)).ok());
        QVERIFY(!world.home->refreshing());
    }

    void settlingPassesOnTheClock() {
        HomeWorld world;
        world.serveHome(HomeJson::home({"A"}));
        world.settling = true;
        bool ended = false;
        [](HomeModel* home, bool* flag) -> QCoro::Task<> {
            co_await home->settle();
            *flag = true;
        }(world.home.get(), &ended);
        for (int pass = 1; pass <= HomeModel::settlePasses; ++pass) {
            QVERIFY(waitUntil([&] { return world.clock.pending() == 1 || ended; }));
            QCOMPARE(world.clock.nextDelay(), qint64(HomeModel::settleWaitMs));
            world.clock.advance(HomeModel::settleWaitMs - 1);
            QCOMPARE(world.homeReads(), pass - 1);
            world.clock.advance(1);
            QVERIFY(waitUntil([&] { return world.homeReads() == pass && world.home->loading() == 0; }));
        }
        QVERIFY(waitUntil([&] { return ended; }));
        QCOMPARE(world.clock.pending(), 0);
        // Nothing being read: no pass at all.
        world.settling = false;
        QVERIFY(await(world.home->settle()).ok());
        QCOMPARE(world.homeReads(), HomeModel::settlePasses);
    }

    // The settling passes a screen started end when it goes away: the pass under way loads nothing.
    void settlingEndsWhenTheScreenGoes() {
        HomeWorld world;
        world.serveHome(HomeJson::home({"A"}));
        world.settling = true;
        world.home->start();
        QVERIFY(waitUntil([&] { return world.homeReads() == 1 && world.home->loading() == 0 && world.clock.pending() == 1; }));
        world.home->stop();
        world.clock.advance(HomeModel::settleWaitMs);
        QCOMPARE(world.home->loading(), 0);
        QVERIFY(waitUntil([&] { return world.clock.pending() == 0; }));
        QCOMPARE(world.homeReads(), 1);
        // A new visit starts them again.
        world.home->start();
        QVERIFY(waitUntil([&] { return world.homeReads() == 2 && world.home->loading() == 0 && world.clock.pending() == 1; }));
        world.clock.advance(HomeModel::settleWaitMs);
        QVERIFY(waitUntil([&] { return world.homeReads() == 3; }));
        world.settling = false;
    }

    // The first content is reported with where it came from: the snapshot, or the network.
    void firstContentNamesItsSource_data() {
        QTest::addColumn<bool>("snapshot");
        QTest::addColumn<QString>("label");
        QTest::newRow("snapshot") << true << "home from snapshot";
        QTest::newRow("network") << false << "home from network";
    }
    void firstContentNamesItsSource() {
        QFETCH(bool, snapshot);
        QFETCH(QString, label);
        HomeWorld world;
        if (snapshot) HomeWorld::writeSnapshot(HomeJson::home({"Kept"}));
        world.serveHome(HomeJson::home({"From the network"}));
        LaunchGate gate;
        HomeModel home(HomeModel::Needs{world.api, world.clock, world.model, world.preferences.app(), &gate, [] { return false; }, {}});
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression(QStringLiteral("^QLLAUNCH first content \\(") + label + QStringLiteral("\\) \\d+ ms$")));
        QVERIFY(await(home.load()).ok());
        QVERIFY(gate.contentReady());
    }

    void cardDoneReloadsLater_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("waitMs");
        QTest::newRow("learned") << "Save 3 things I learned about the shop" << 3200;
        QTest::newRow("other") << "Pay Northwind $1,240" << 1800;
    }
    void cardDoneReloadsLater() {
        QFETCH(QString, title);
        QFETCH(int, waitMs);
        HomeWorld world;
        world.serveHome(HomeJson::home({}));
        world.home->cardDone(title);
        world.clock.advance(waitMs - 1);
        // A read of another path asked for now: a reload the clock had started would have gone out first.
        await(world.home->loadBusinesses());
        QCOMPARE(world.homeReads(), 0);
        world.clock.advance(1);
        QVERIFY(waitUntil([&] { return world.homeReads() == 1; }));
    }

    void choosingTheCurrentBusinessDoesNothing() {
        HomeWorld world(std::nullopt, QStringLiteral("b1"));
        world.service.on("GET", "/api/world/businesses", FakeService::Response::json(HomeJson::businesses("b1")));
        QVERIFY(await(world.home->loadBusinesses()).ok());
        QCOMPARE(world.home->businessName(), QStringLiteral("Harbor"));
        world.service.clearRequests();
        QVERIFY(!world.home->selectBusiness(BusinessCard{"b1", "Harbor", {}, {}, {}}));
        // The list read again after the choice: the only request out, so the choice sent none.
        QVERIFY(await(world.home->loadBusinesses()).ok());
        QVERIFY(world.switched.isEmpty());
        QCOMPARE(world.service.requests().size(), 1);
        QCOMPARE(world.service.requests().first().path, QStringLiteral("/api/world/businesses"));
        QVERIFY(world.home->selectBusiness(BusinessCard{"b2", "Annex", {}, {}, {}}));
        QCOMPARE(world.switched, QStringList{QStringLiteral("b2")});
        // A failing list leaves no list and the default name, not the name read before, and keeps
        // nothing of the list among the preferences.
        world.service.on("GET", "/api/world/businesses", FakeService::Response::json("{}", 500));
        QVERIFY(await(world.home->loadBusinesses()).ok());
        QVERIFY(!world.home->businesses());
        QCOMPARE(world.home->businessName(), QStringLiteral("Kov Solutions"));
        QVERIFY(!world.preferences.app().contains(QStringLiteral("quorlith.businessNames.v1")));
    }

    // The switch replaces the account session: the old business's late answer reaches neither the new
    // Home nor the launch snapshot, and the next requests ask for the new business.
    void aLateAnswerOfTheOldBusinessIsDropped() {
        AppWorld world;
        FakeService& service = world.service();
        // The old business's answer is held: it can only come after the switch.
        const auto slow = service.stream("GET", "/api/world/home", 200, "application/json");
        service.on("GET", "/api/world/ops-tasks", FakeService::Response::json(HomeJson::ops({})));
        AccountSession* first = world.signIn();
        QVERIFY(first);
        first->home().start();
        QVERIFY(waitUntil([&] { return service.count("GET", "/api/world/home") == 1; }));
        AccountSession* next = world.switchBusiness(QStringLiteral("biz_b"));
        QVERIFY(next);
        // The old session lets its request go, so the answer has nowhere to land; the answer then
        // comes anyway, and whatever the client still had in hand has run by the time the service
        // answers a request sent after it.
        QVERIFY(waitUntil([&] { return slow->clientGone(); }));
        slow->push(HomeJson::bytes(HomeJson::home({"Old business"})));
        slow->finish();
        QVERIFY(requestBarrier(world.context().network(), service));
        world.context().snapshots().waitForWrites();
        QVERIFY(!next->home().home());
        QVERIFY(!SnapshotCache::read(HomeModel::homePath));
        service.on("GET", "/api/world/home", FakeService::Response::json(HomeJson::bytes(HomeJson::home({"New business"}))));
        QVERIFY(await(next->home().load()).ok());
        QCOMPARE(next->home().home()->approvals->first().title, QStringLiteral("New business"));
        QCOMPARE(service.requests("GET", "/api/world/home").last().header("x-quorlith-business"), QStringLiteral("biz_b"));
    }
};

QL_TEST(TestHomeModel)
#include "tst_HomeModel.moc"
