// The move-in of a setup made before sign-in, against a local service: one at a time, a failed read
// keeps the whole setup, a part that did not arrive keeps what is missing and ends failed, and a
// whole move-in removes the setup and marks the first run over.

#include "Quorlith/Platform/Preferences.h"
#include "Quorlith/Stores/FirstRun/FirstRunAttach.h"
#include "tests/FirstRun/FirstRunRig.h"
#include "tests/support/TestMain.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// These paths are used both to register an answer and to count requests afterwards, so the two
// stay in step. The rig already answers GET on the read path, which is why the method is named in
// each registration and count.
const QString readPath = QStringLiteral("/api/world/quick-start");
const QString identityPath = QStringLiteral("/api/world/agent-identity");
const QString filesPath = QStringLiteral("/api/world/business/read");
const QByteArray answer = R"({"business":"Sunny Bakery","pages":[{"id":"p1","title":"Menu"}],"wrote":["menu"],"found":3})";

// Builds the move-in with a service of its own, over the same preferences, folder, clock and
// business store as the rig. The parts hold plain pointers into the rig, so the rig has to outlive
// the result; each test declares the rig first, which destroys it last.
std::unique_ptr<FirstRunAttach> makeAttach(FirstRunRig& rig) {
    LiveFirstRunService::Links links;
    links.network = &rig.net.network;
    links.base = rig.server.base();
    const API api = rig.api();
    links.api = [api]() { return std::optional<API>(api); };
    // Looks the business store up when called, through a reference to the rig, while the API above
    // is captured by value once.
    links.business = [&rig]() { return rig.business.get(); };
    FirstRunAttach::Parts parts;
    parts.service = std::make_unique<LiveFirstRunService>(std::move(links));
    parts.business = rig.business.get();
    parts.preferences = &rig.prefs.app();
    parts.standard = &rig.prefs.standard();
    parts.dataFolder = rig.folder();
    parts.clock = &rig.clock;
    return std::make_unique<FirstRunAttach>(std::move(parts));
}

PendingSetup setupWith(const QString& website, const QString& about = {}) {
    PendingSetup setup;
    setup.business = QStringLiteral("Sunny Bakery");
    setup.website = website;
    // An empty sentence leaves the optional unset, so "no sentence" and "a blank sentence" stay
    // different cases for the code under test.
    if (!about.isEmpty()) setup.about = about;
    setup.botName = QStringLiteral("Pip");
    return setup;
}

// Waits by running the event loop, which the network replies need in order to be delivered. A
// move-in that is not running counts as settled at once, so call this only after moveIn or retry;
// a timeout returns false and fails the caller's check.
bool settled(FirstRunAttach& attach) {
    return QTest::qWaitFor([&attach] { return !attach.running(); }, QLTest::waitMs);
}

}

class TestFirstRunAttach : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void askFromTheSetup_data() {
        QTest::addColumn<QString>("website");
        QTest::addColumn<QStringList>("links");
        QTest::addColumn<QString>("about");
        QTest::addColumn<QString>("business");
        QTest::addColumn<QString>("expectedBusiness");
        QTest::addColumn<int>("expectedLinks");
        QTest::addColumn<bool>("hasAbout");
        // The cap on links: six go in and four come out. The given business name is used as it is.
        QTest::newRow("six links: four sent") << QString() << QStringList{"a.com", "b.com", "c.com", "d.com", "e.com", "f.com"}
                                             << QString() << QStringLiteral("Shop") << QStringLiteral("Shop") << 4 << false;
        // With no business name the website stands in for it. A sentence of three spaces counts as
        // none, so the ask carries no about.
        QTest::newRow("website and blank about") << QStringLiteral("sunny.com") << QStringList{} << QStringLiteral("   ")
                                                 << QString() << QStringLiteral("sunny.com") << 0 << false;
        // With neither a name nor a website the fallback name is used. The sentence has a space at
        // both ends, and the test expects it trimmed to "We bake.".
        QTest::newRow("only a sentence: my business") << QString() << QStringList{} << QStringLiteral(" We bake. ") << QString()
                                                       << FirstRunAttach::fallbackBusiness << 0 << true;
    }
    void askFromTheSetup() {
        QFETCH(QString, website);
        QFETCH(QStringList, links);
        QFETCH(QString, about);
        QFETCH(QString, business);
        PendingSetup setup;
        setup.website = website;
        // Empty columns leave the optional fields unset, so these rows cover a setup that never
        // had links or a sentence, not one that holds empty values.
        if (!links.isEmpty()) setup.links = links;
        if (!about.isEmpty()) setup.about = about;
        setup.business = business;
        const FirstRunAsk ask = FirstRunAttach::makeAsk(setup);
        QTEST(ask.business, "expectedBusiness");
        // A missing list and an empty list both count as 0 here; the rows do not tell them apart.
        QTEST(int(ask.links.value_or(QStringList()).size()), "expectedLinks");
        QTEST(ask.about.has_value(), "hasAbout");
        if (ask.about) QCOMPARE(*ask.about, QStringLiteral("We bake."));
    }

    void oneMoveInAtATimeAndAWholeOneFinishes() {
        FirstRunRig rig;
        const auto reading = FakeService::hold();
        // The answer is held back until release, which keeps the first move-in running while the
        // second call is made. An immediate answer could finish first, and the second call would
        // then prove nothing.
        rig.server.on(QStringLiteral("POST"), readPath, FakeService::Response::json(answer).held(reading));
        rig.server.on(QStringLiteral("PUT"), identityPath, FakeService::Response::json("{}"));
        setupWith(QStringLiteral("https://www.sunny.com")).save(rig.prefs.app());
        auto attach = makeAttach(rig);
        QSignalSpy states(attach.get(), &FirstRunAttach::stateChanged);
        attach->moveIn();
        QVERIFY(attach->running());
        attach->moveIn();  // returns at once
        // Waits until the read has reached the server and is stuck on the hold. The move-in must
        // still be running at that point.
        QVERIFY(QTest::qWaitFor([&] { return reading->waiting() == 1; }, QLTest::waitMs));
        QVERIFY(attach->running());
        reading->release();
        QVERIFY(settled(*attach));
        // One POST after two calls shows that the second call neither sent a read nor queued one
        // for later.
        QCOMPARE(rig.server.count(QStringLiteral("POST"), readPath), 1);
        QCOMPARE(attach->state(), FirstRunAttach::State::done);
        QVERIFY(!PendingSetup::load(rig.prefs.app()));
        QCOMPARE(rig.prefs.standard().flag(FirstRunStore::onboardedKey), std::optional<bool>(true));
        // The record's age is judged by the rig's manual clock, the same one the move-in was
        // given.
        const std::optional<FirstRunArrival> arrival = FirstRunStore::loadRecentArrival(rig.prefs.app(), rig.clock.now());
        QVERIFY(arrival);
        QCOMPARE(arrival->host, std::optional<QString>(QStringLiteral("www.sunny.com")));
        QCOMPARE(arrival->found, qint64(3));
        QCOMPARE(states.size(), 2);  // working, done

        // Nothing saved: a call changes nothing.
        auto idle = makeAttach(rig);
        // The finished move-in removed the saved setup, so this second object finds nothing to
        // move and stays idle rather than going to done or failed.
        idle->moveIn();
        QCOMPARE(idle->state(), FirstRunAttach::State::idle);
        QVERIFY(!idle->running());
    }

    void aFailedReadKeepsTheWholeSetup() {
        FirstRunRig rig;
        rig.server.on(QStringLiteral("POST"), readPath, FakeService::Response::json(R"({"error":"no"})", 500));
        // The identity would succeed if it were sent, so the count of 0 below means the failed
        // read stopped it from going out at all.
        rig.server.on(QStringLiteral("PUT"), identityPath, FakeService::Response::json("{}"));
        const PendingSetup setup = setupWith(QStringLiteral("sunny.com"), QStringLiteral("We bake."));
        setup.save(rig.prefs.app());
        auto attach = makeAttach(rig);
        attach->moveIn();
        QVERIFY(settled(*attach));
        QCOMPARE(attach->state(), FirstRunAttach::State::failed);
        // Compares the whole setup, not single fields: after a failed read nothing may have been
        // taken out, or a retry would send less than the user entered.
        QCOMPARE(PendingSetup::load(rig.prefs.app()), std::optional<PendingSetup>(setup));
        QCOMPARE(rig.server.count(QStringLiteral("PUT"), identityPath), 0);
        // A flag that was never written and one that is false both pass; what matters is that the
        // first run is not marked over.
        QVERIFY(!rig.prefs.standard().flag(FirstRunStore::onboardedKey).value_or(false));

        // "Try again" sends the read again and finishes.
        rig.server.on(QStringLiteral("POST"), readPath, FakeService::Response::json(answer));
        attach->retry();
        QVERIFY(settled(*attach));
        QCOMPARE(attach->state(), FirstRunAttach::State::done);
        // Two reads in all: the one that failed and the one sent by retry.
        QCOMPARE(rig.server.count(QStringLiteral("POST"), readPath), 2);
    }

    void aPartThatDidNotArriveIsKeptAndTheMoveInFails() {
        FirstRunRig rig;
        rig.server.on(QStringLiteral("POST"), readPath, FakeService::Response::json(answer));
        // Answers in order: the first PUT gets a 500, the second succeeds. The first move-in
        // therefore loses the name and the retry delivers it, without registering the path again.
        rig.server.onSequence(QStringLiteral("PUT"), identityPath,
                              {FakeService::Response::json(R"({"error":"busy"})", 500), FakeService::Response::json("{}")});
        rig.server.on(QStringLiteral("POST"), filesPath, FakeService::Response::json(R"({"error":"down"})", 500));
        PendingSetup setup = setupWith(QStringLiteral("sunny.com"), QStringLiteral("We bake."));
        BusinessSources::File menu;
        menu.name = QStringLiteral("menu.txt");
        menu.type = QStringLiteral("text/plain");
        menu.data = "bread 3";
        // The file's bytes go into the rig's data folder and the setup keeps what is needed to
        // load them again. The move-in was given the same folder, so it can find them.
        setup.files = PendingSetup::writeFiles({menu}, rig.folder());
        QVERIFY(setup.files);
        setup.save(rig.prefs.app());
        auto attach = makeAttach(rig);
        attach->moveIn();
        QVERIFY(settled(*attach));
        // The read arrived (its part left the setup); the name and the file did not: both stay.
        QCOMPARE(attach->state(), FirstRunAttach::State::failed);
        std::optional<PendingSetup> kept = PendingSetup::load(rig.prefs.app());
        QVERIFY(kept);
        // The website and the sentence belong to the read, which arrived, so they have left the
        // saved setup. That is what stops the retry from reading again.
        QVERIFY(kept->website.isEmpty());
        QVERIFY(!kept->about);
        QCOMPARE(kept->botName, QStringLiteral("Pip"));
        QCOMPARE(kept->loadFiles(rig.folder()).files.size(), 1);
        // The arrival is recorded as soon as the read has succeeded, even though the move-in as a
        // whole ended failed.
        QVERIFY(FirstRunStore::loadRecentArrival(rig.prefs.app(), rig.clock.now()));

        // Again: the read is not sent twice; the name and the file arrive now.
        rig.server.on(QStringLiteral("POST"), filesPath, FakeService::Response::json(R"({"fields":[]})"));
        attach->retry();
        QVERIFY(settled(*attach));
        QCOMPARE(attach->state(), FirstRunAttach::State::done);
        QCOMPARE(rig.server.count(QStringLiteral("POST"), readPath), 1);
        // The failed PUT plus the one from the retry; the read above stays at 1 across both runs.
        QCOMPARE(rig.server.count(QStringLiteral("PUT"), identityPath), 2);
        QVERIFY(!PendingSetup::load(rig.prefs.app()));
    }

    void nothingToReadSendsOnlyTheIdentity() {
        FirstRunRig rig;
        rig.server.on(QStringLiteral("PUT"), identityPath, FakeService::Response::json("{}"));
        PendingSetup setup;
        setup.botName = QStringLiteral("Pip");
        // The yes is what makes this setup worth moving. The end of the test clears it, keeps the
        // same name, and the answer turns to no.
        setup.saidYes = true;
        setup.save(rig.prefs.app());
        QVERIFY(FirstRunAttach::worthMoving(setup));
        auto attach = makeAttach(rig);
        attach->moveIn();
        QVERIFY(settled(*attach));
        QCOMPARE(attach->state(), FirstRunAttach::State::done);
        // With no website, links or sentence there is nothing to read, so no read is sent and no
        // arrival is stored, yet the move-in still ends done.
        QCOMPARE(rig.server.count(QStringLiteral("POST"), readPath), 0);
        QVERIFY(!rig.prefs.app().contains(FirstRunStore::arrivalKey));
        // If no request was recorded, value(0) gives an empty one, so the check on the body fails
        // cleanly instead of reading past the end.
        const QByteArray body = rig.server.requests(QStringLiteral("PUT"), identityPath).value(0).body;
        QVERIFY(body.contains("\"name\":\"Pip\""));
        setup.saidYes = false;
        QVERIFY(!FirstRunAttach::worthMoving(setup));
    }
};

QL_TEST(TestFirstRunAttach)
#include "tst_FirstRunAttach.moc"
