/*
 * Runs the home base loader against a scripted local service and checks what it holds afterwards:
 * status, tasks, machines and error text. A loader test builds a LoaderFixture, scripts the answer
 * for the status path, awaits load() and reads the loader's getters, while the other routes keep
 * the fixture's defaults unless replaced. In these tests load() reports ok even when the status is
 * refused or unreadable, so a failure is read from error() and not from the outcome. The parsing
 * tests call HomeBaseStatus directly and need no service.
 */
#include "Quorlith/Stores/Computers/HomeBaseLoader.h"
#include "tests/support/Await.h"
#include "tests/support/FakeService.h"
#include "tests/support/FixedTokens.h"
#include "tests/support/TestMain.h"
#include "tests/support/TestNet.h"

#include <QNetworkReply>
#include <QSignalSpy>
#include <QTest>

namespace {

// The fixture scripts no answer for this path, so a test has to set one before its first load().
const QString statusPath = QStringLiteral("/api/world/home-base");
const QString tasksPath = QStringLiteral("/api/world/ops-tasks");
// The three lists are present but empty, so a load that reads this holds a non-null ops() with
// nothing in it.
const QByteArray tasks = R"({"working":[],"needsYou":[],"done":[],"needsYouCount":0})";

// The loader's API points at service and borrows tokens by address, so both have to outlive the
// loader and its requests.
struct LoaderFixture {
    FakeService service;
    TestNet net;
    FixedTokens tokens;
    std::unique_ptr<HomeBaseLoader> loader;

    // The empty objects name no sessions and no machines. Whatever a test finds in machines()
    // therefore came from the status answer.
    LoaderFixture() {
        service.on("GET", tasksPath, FakeService::Response::json(tasks));
        service.on("GET", QStringLiteral("/api/world/sessions"), FakeService::Response::json("{}"));
        service.on("GET", QStringLiteral("/api/world/home-base/machines"), FakeService::Response::json("{}"));
        service.on("GET", QStringLiteral("/api/world/machines"), FakeService::Response::json("{}"));
        loader = std::make_unique<HomeBaseLoader>(net.api(service.base(), &tokens));
    }
    // The body runs before the members are destroyed, so the loader goes and the requests it left
    // open are ended while the service and the tokens still exist.
    ~LoaderFixture() {
        loader.reset();
        net.endOpenRequests();
    }
};

}

class TestHomeBaseLoader final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // An empty object is a readable status: the title falls back to "Computer" and the sign-in
    // does not count as fine.
    void statusReads() {
        const HomeBaseStatus empty = HomeBaseStatus::fromJson(Json::parse("{}"));
        QCOMPARE(empty.title(), QStringLiteral("Computer"));
        QVERIFY(!empty.signInFine());

        // Three runs go in and two come out, because the one without an id is skipped. "r1" has an
        // empty title and shows its kindWords, "Backup"; "r2" has neither and shows "A job".
        const HomeBaseStatus status = HomeBaseStatus::fromJson(Json::parse(R"({"health":{"machine":"Ada MacBook"},
            "runs":[{"title":"no id"},{"id":"r1","title":"","kindWords":"Backup"},{"id":"r2","title":""}]})"));
        QCOMPARE(status.title(), QStringLiteral("Ada MacBook"));
        QCOMPARE(status.runs->size(), 2);
        QCOMPARE(status.runs->at(0).shownTitle(), QStringLiteral("Backup"));
        QCOMPARE(status.runs->at(1).shownTitle(), QStringLiteral("A job"));
        // A runs value of the wrong type throws, unlike a single entry without an id, which only
        // drops out of the list.
        QVERIFY_THROWS_EXCEPTION(DecodingError, HomeBaseStatus::fromJson(Json::parse(R"({"runs":"x"})")));

        // An unlisted word is made readable by turning the underscore into a space and
        // capitalising the words, while "ok" has a wording of its own.
        QCOMPARE(HomeBaseStatus::claudeLoginText(QStringLiteral("needs_login")), QStringLiteral("Needs Login"));
        QCOMPARE(HomeBaseStatus::claudeLoginText(QStringLiteral("ok")), QStringLiteral("Signed in"));
    }

    void signInFine_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("fine");
        // The engine's own state outweighs health: claudeLogin says "no", yet the signed-in engine
        // makes the answer true.
        QTest::newRow("claude-code signed in") << QByteArray(R"({"online":true,"health":{"claudeLogin":"no"},
            "engines":[{"id":"claude-code","name":"c","state":"signed_in"}]})") << true;
        // The engine id is matched by exact case, and with no health to fall back on the answer is
        // false.
        QTest::newRow("upper-case id") << QByteArray(R"({"online":true,"engines":[{"id":"Claude-code","name":"c","state":"signed_in"}]})")
                                       << false;
        // Being offline decides by itself, although both the engine and the login would pass.
        QTest::newRow("offline") << QByteArray(R"({"online":false,"health":{"claudeLogin":"ok"},
            "engines":[{"id":"claude-code","name":"c","state":"ready"}]})") << false;
        // With no engines listed, claudeLogin alone decides.
        QTest::newRow("login ok") << QByteArray(R"({"online":true,"health":{"claudeLogin":"ok"}})") << true;
    }
    void signInFine() {
        QFETCH(QByteArray, json);
        QFETCH(bool, fine);
        QCOMPARE(HomeBaseStatus::fromJson(Json::parse(json)).signInFine(), fine);
    }

    void refusalsAreNotRepeated() {
        LoaderFixture f;
        // The second answer is there to be left unused: a repeated request would fetch "Studio",
        // raise the count to 2 and set a status.
        f.service.onSequence("GET", statusPath, {FakeService::Response::html(200), FakeService::Response::json(R"({"name":"Studio"})")});
        QVERIFY(await(f.loader->load()).ok());
        // An HTML answer is not a network failure: it is not repeated.
        QCOMPARE(f.service.count("GET", statusPath), 1);
        // A refused load still counts as loaded. Screens can tell "asked and got nothing" from
        // "not asked yet".
        QVERIFY(f.loader->loaded());
        QVERIFY(!f.loader->status());
        QCOMPARE(f.loader->error(), QStringLiteral("This is not available on your quorlith."));

        // This sequence replaces the earlier one, whose second answer was still unused. The 503
        // body has no error words, so the loader supplies its own sentence. Clearing the request
        // log makes the count below cover this load alone.
        f.service.onSequence("GET", statusPath, {FakeService::Response::json("{}", 503), FakeService::Response::json(R"({"name":"Studio"})")});
        f.service.clearRequests();
        QVERIFY(await(f.loader->load()).ok());
        QCOMPARE(f.service.count("GET", statusPath), 1);
        QCOMPARE(f.loader->error(), QStringLiteral("That part of quorlith is not set up yet."));
    }

    void failuresKeepTheLastStatus() {
        // One loader goes through all the steps, and each step relies on what the one before left
        // held, so their order matters.
        LoaderFixture f;
        // Unreadable with nothing held: no error, loaded, no status.
        f.service.on("GET", statusPath, FakeService::Response::json("[1]"));
        QVERIFY(await(f.loader->load()).ok());
        QVERIFY(f.loader->loaded() && !f.loader->status() && !f.loader->error());

        f.service.on("GET", statusPath, FakeService::Response::json(R"({"name":"Studio","online":true})"));
        QVERIFY(await(f.loader->load()).ok());
        QCOMPARE(f.loader->status()->title(), QStringLiteral("Studio"));
        QVERIFY(f.loader->ops());
        // The home base is one of the computers, online as the status says.
        QCOMPARE(f.loader->machines().machines().size(), 1);
        // The machine routes answer with empty objects, so this single entry is built from the
        // status.
        QVERIFY(f.loader->machines().machines().first().isHomeBase);

        f.service.on("GET", statusPath, FakeService::Response::json(R"({"error":"You may not see this computer."})", 403));
        QVERIFY(await(f.loader->load()).ok());
        // A refusal leaves the old status on show and adds the service's own words as the error.
        QCOMPARE(f.loader->status()->title(), QStringLiteral("Studio"));
        QCOMPARE(f.loader->error(), QStringLiteral("You may not see this computer."));

        // Unreadable with a status held: the error stays as it was.
        f.service.on("GET", statusPath, FakeService::Response::json("[1]"));
        QVERIFY(await(f.loader->load()).ok());
        QCOMPARE(f.loader->error(), QStringLiteral("You may not see this computer."));

        // Tasks failing after a good status: new status, no tasks, no error.
        f.service.on("GET", statusPath, FakeService::Response::json(R"({"name":"Lab"})"));
        f.service.on("GET", tasksPath, FakeService::Response::json("{}", 500));
        QVERIFY(await(f.loader->load()).ok());
        QCOMPARE(f.loader->status()->title(), QStringLiteral("Lab"));
        // The Studio load had set ops() and the 403 had set error(), so both must have been reset
        // by now.
        QVERIFY(!f.loader->ops() && !f.loader->error());
    }

    // A poll that brings what is shown already announces nothing; one that brings anything new does.
    void announcesOnlyWhatChanged() {
        LoaderFixture f;
        f.service.on("GET", statusPath, FakeService::Response::json(R"({"name":"Studio","online":true,"queue":{"running":1}})"));
        // The spy is attached before the first load, so that load's signals are counted too. The
        // checks ask for at least one signal and not an exact number, which leaves a load free to
        // announce its status and its tasks separately.
        QSignalSpy changed(f.loader.get(), &HomeBaseLoader::changed);
        QVERIFY(await(f.loader->load()).ok());
        QVERIFY(!changed.isEmpty());
        changed.clear();
        QVERIFY(await(f.loader->load()).ok());
        QVERIFY(await(f.loader->load()).ok());
        QCOMPARE(changed.size(), 0);

        // A new count, new tasks, then a failure, then the same failure again.
        f.service.on("GET", statusPath, FakeService::Response::json(R"({"name":"Studio","online":true,"queue":{"running":2}})"));
        // Only queue.running differs, 1 before and 2 now, and that is enough to announce.
        QVERIFY(await(f.loader->load()).ok());
        QVERIFY(!changed.isEmpty());
        changed.clear();
        f.service.on("GET", tasksPath, FakeService::Response::json(
            R"({"working":[{"id":"t1","group":"g","source":"s","title":"Sort mail","kindWords":"Job","state":"running"}],"needsYou":[],"done":[],"needsYouCount":0})"));
        QVERIFY(await(f.loader->load()).ok());
        QCOMPARE(f.loader->ops()->working.size(), 1);
        QVERIFY(!changed.isEmpty());
        changed.clear();
        f.service.on("GET", statusPath, FakeService::Response::json(R"({"error":"You may not see this computer."})", 403));
        QVERIFY(await(f.loader->load()).ok());
        QVERIFY(!changed.isEmpty());
        changed.clear();
        // The status was kept and the error text is the same as before, so the second refusal has
        // nothing new to tell.
        QVERIFY(await(f.loader->load()).ok());
        QCOMPARE(changed.size(), 0);
    }

    // A refresh while the poll's load is out: whichever step of the older load lands after the newer
    // load's (its status, or its tasks once its status has shown), it takes nothing back.
    void anOlderLoadLandingLastTakesNothingBack() {
        const QByteArray oldTasks =
            R"({"working":[{"id":"t1","group":"g","source":"s","title":"Old","kindWords":"Job","state":"running"}],"needsYou":[],"done":[],"needsYouCount":0})";
        const QByteArray newTasks =
            R"({"working":[{"id":"t2","group":"g","source":"s","title":"New","kindWords":"Job","state":"running"}],"needsYou":[],"done":[],"needsYouCount":0})";
        {
            LoaderFixture f;
            const auto late = FakeService::hold();
            f.service.onSequence("GET", statusPath,
                                 {FakeService::Response::json(R"({"name":"Studio"})").held(late), FakeService::Response::json(R"({"name":"Lab"})")});
            // A QCoro task starts running when it is called, so the request goes out before
            // anything awaits it.
            QCoro::Task<> older = f.loader->load();
            // The sequence hands out answers in order of arrival. Without this wait the newer load
            // could take the held "Studio" answer meant for the older one.
            QTRY_COMPARE(late->waiting(), 1);
            QVERIFY(await(f.loader->load()).ok());
            QCOMPARE(f.loader->status()->title(), QStringLiteral("Lab"));
            late->release();
            // Awaiting the older load to its end makes sure its late answer has been dealt with
            // before the title is checked.
            QVERIFY(await(std::move(older)).ok());
            QCOMPARE(f.loader->status()->title(), QStringLiteral("Lab"));
        }
        LoaderFixture f;
        const auto late = FakeService::hold();
        f.service.onSequence("GET", statusPath, {FakeService::Response::json(R"({"name":"Studio"})"), FakeService::Response::json(R"({"name":"Lab"})")});
        // Here the status answers pass freely and the older load's tasks are held, so the older
        // load is overtaken halfway through.
        f.service.onSequence("GET", tasksPath, {FakeService::Response::json(oldTasks).held(late), FakeService::Response::json(newTasks)});
        QCoro::Task<> older = f.loader->load();
        QTRY_COMPARE(late->waiting(), 1);
        // The status shows while the tasks are still out: load() publishes it without waiting for
        // them.
        QCOMPARE(f.loader->status()->title(), QStringLiteral("Studio"));
        QVERIFY(await(f.loader->load()).ok());
        QCOMPARE(f.loader->ops()->working.first().title, QStringLiteral("New"));
        late->release();
        QVERIFY(await(std::move(older)).ok());
        QCOMPARE(f.loader->status()->title(), QStringLiteral("Lab"));
        QCOMPARE(f.loader->ops()->working.first().title, QStringLiteral("New"));
    }

    void pollWaitsAfterEachLoadAndStops() {
        LoaderFixture f;
        f.service.on("GET", statusPath, FakeService::Response::json(R"({"name":"Studio"})"));
        QSignalSpy finished(f.loader.get(), &HomeBaseLoader::loadFinished);
        // Stopped as the third load ends, so that no load is in flight when the count is taken: a
        // stop taken between polls could otherwise race the next one's request.
        HomeBaseLoader* loader = f.loader.get();
        // The spy was connected first and Qt calls direct connections in order, so count() already
        // includes the load that has just ended.
        connect(loader, &HomeBaseLoader::loadFinished, loader, [loader, &finished] {
            if (finished.count() >= 3) loader->stop();
        });
        f.loader->start(50);
        QTRY_VERIFY(finished.count() >= 3);
        const int sent = f.service.count("GET", statusPath);
        // The wait of 300 is several times the 50 given to start(), so a poll that was still
        // running would show up in it.
        QVERIFY(!finished.wait(300));
        QCOMPARE(f.service.count("GET", statusPath), sent);
    }

    void worldMachinesForOtherScreens() {
        LoaderFixture f;
        f.service.on("GET", QStringLiteral("/api/world/machines"), FakeService::Response::json(R"({"machines":null})"));
        // The result has three layers: the outcome, an optional that says whether a list was read,
        // and the list. A null machines value reads as an empty list, while the 500 below gives an
        // ok outcome with no list, so a caller can tell "none" from "could not be read".
        const Outcome<std::optional<QList<WorldMachine>>> empty = await(HomeBaseLoader::fetchWorldMachines(f.net.api(f.service.base(), &f.tokens)));
        QVERIFY(empty.ok() && empty.value->has_value() && (*empty.value)->isEmpty());
        f.service.on("GET", QStringLiteral("/api/world/machines"), FakeService::Response::json("{}", 500));
        const Outcome<std::optional<QList<WorldMachine>>> failed = await(HomeBaseLoader::fetchWorldMachines(f.net.api(f.service.base(), &f.tokens)));
        QVERIFY(failed.ok() && !failed.value->has_value());
    }
};

QL_TEST(TestHomeBaseLoader)
#include "tst_HomeBaseLoader.moc"
