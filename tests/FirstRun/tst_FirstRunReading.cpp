// Reading a business, against a local server with the manual clock: the stages wait for what is known,
// the 12-second slow line, rows arriving one by one, a second go dropping the first, the preview while
// signed out, files sent while signed in, and the answers that turn out to be failures.

#include "tests/FirstRun/FirstRunRig.h"
#include "tests/support/TestMain.h"

#include <QNetworkReply>
#include <QTest>
#include <atomic>
#include <memory>

// Lets a failure travel in a QVariant, which is how QtTest stores the columns of a data table. It
// has to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(FirstRunFailure)

namespace {

const QByteArray rich = R"({"business":"Harbor & Pine","readState":"read","wrote":["Playbook","Welcome email"],
 "pages":[{"id":"p1","title":"Menu"},{"id":"p2","title":"Prices"}],
 "facts":{"about":"We roast.","offers":["a","b","c","d","e","f"],"prices":["$3"],"phone":" 555 ","trade":"roaster"},
 "brand":{"color":"\u00233A9A5B"},"found":3,"approvalId":"ap1"})";

const QString quickStart = QStringLiteral("/api/world/quick-start");
const QString identity = QStringLiteral("/api/world/agent-identity");

// Lets the clock run in small steps until the read is no longer reading (or a bound passes).
void runUntilSettled(FirstRunRig& rig, int maxMs = 10000) {
    // Only the clock is moved here, so the answer must have arrived before the call; the callers
    // wait for it first. The default bound allows 500 steps of 20 ms. Reaching it is not reported,
    // so the state is checked afterwards.
    for (int spent = 0; spent < maxMs && rig.store->work().state == FirstRunStore::Work::State::reading; spent += 20)
        rig.clock.advance(20);
}

bool repliesOut(FirstRunRig& rig) {
    // Replies are children of the network manager. Finished ones may still wait there for
    // deletion, so only unfinished ones count.
    for (QNetworkReply* reply : rig.net.network.findChildren<QNetworkReply*>())
        if (!reply->isFinished()) return true;
    return false;
}

QStringList rowIds(const QList<FirstRunRow>& rows) {
    QStringList ids;
    for (const FirstRunRow& row : rows) ids << row.id();
    return ids;
}

}  // namespace

class TestFirstRunReading : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void stagesWaitForTheAnswerAndTheReadSettles() {
        FirstRunRig rig;
        const auto reading = FakeService::hold();
        rig.server.on(QStringLiteral("POST"), quickStart, FakeService::Response::json(rich).held(reading));
        rig.server.on(QStringLiteral("PUT"), identity, FakeService::Response::empty(204));
        FirstRunStore& s = *rig.store;
        s.start(FirstRunStore::Mode::signedIn, {});
        s.setLink(QStringLiteral("www.harbor.com, instagram.com/harbor"));
        s.startReading();
        QCOMPARE(s.screen(), FirstRunStore::Screen::work);
        QCOMPARE(s.stages().first().active, QStringLiteral("Reading harbor.com"));
        // No homepage head: nothing finishes before the answer, however long it takes.
        rig.clock.advance(11999);
        // One millisecond short of 12 seconds: the read is not slow yet. The next step of 1 ms
        // reaches 12000 exactly and turns it slow, so the limit itself counts.
        QVERIFY(!s.stages().first().done);
        QVERIFY(!s.slow());
        rig.clock.advance(1);
        QVERIFY(s.slow());
        QCOMPARE(s.stepLine(), FirstRunStore::slowLine);
        QVERIFY(s.goHomeShown());
        // Makes sure the request is really at the server and held there, so the missing answer on
        // the next line is due to the hold.
        QVERIFY(QTest::qWaitFor([&] { return reading->waiting() == 1; }, QLTest::waitMs));
        QVERIFY(!s.answer());
        reading->release();
        QTRY_VERIFY_WITH_TIMEOUT(s.answer(), QLTest::waitMs);
        // The answer is in, but the stages move on with the manual clock, so it needs a push
        // before their finished texts can be checked.
        rig.clock.advance(50);
        QCOMPARE(s.stages().at(0).done, std::optional<QString>(QStringLiteral("Read harbor.com")));
        QCOMPARE(s.stages().at(1).done, std::optional<QString>(QStringLiteral("Found 6 services")));
        QCOMPARE(s.stages().at(2).done, std::optional<QString>(QStringLiteral("Wrote your playbook and made 2 Pages")));
        runUntilSettled(rig);
        QCOMPARE(s.work().state, FirstRunStore::Work::State::done);
        QCOMPARE(s.stepLine(), QString());
        // The order matters as well as the content: what was found, then what was written, then
        // the pages, and last the row that needs the user.
        QCOMPARE(rowIds(s.rows()), QStringList({"found.services", "found.prices", "found.phone", "found.logo", "did.wrote.Playbook",
                                                "did.wrote.Welcome email", "did.page.p1", "did.page.p2", "needs"}));
        QCOMPARE(s.foundRows().first().count, std::optional<qint64>(6));
        // The count covers all six offers while the detail names the first four.
        QCOMPARE(s.foundRows().first().detail, std::optional<QString>(QStringLiteral("a, b, c, d")));
        QCOMPARE(s.didRows().first().title, QStringLiteral("Wrote your playbook"));
        QCOMPARE(s.settled(), 4);
        // The 3 agrees with "found" in the answer, not with the number of rows listed.
        QCOMPARE(s.needsRow()->title, QStringLiteral("Save 3 things I learned"));
        QCOMPARE(s.businessName(), QStringLiteral("Harbor & Pine"));
        QCOMPARE(s.aboutLine(), std::optional<QString>(QStringLiteral("We roast.")));
        // Signed in: the arrival is kept for Home, and the bot's identity went out beside the read.
        const auto arrival = FirstRunStore::loadRecentArrival(rig.prefs.app(), rig.clock.now());
        QVERIFY(arrival);
        QCOMPARE(arrival->host, std::optional<QString>(QStringLiteral("harbor.com")));
        QCOMPARE(arrival->trade, std::optional<QString>(QStringLiteral("roaster")));
        // The identity is a separate request with no fixed order against the read, so the test
        // waits for it instead of counting at once.
        QTRY_COMPARE_WITH_TIMEOUT(rig.server.count(QStringLiteral("PUT"), identity), 1, QLTest::waitMs);
        const QJsonObject sent = Json::parse(rig.server.requests(QStringLiteral("POST"), quickStart).first().body).toObject();
        QCOMPARE(sent.value(QStringLiteral("website")).toString(), QStringLiteral("https://www.harbor.com"));
        QCOMPARE(sent.value(QStringLiteral("links")).toArray(), QJsonArray({QStringLiteral("instagram.com/harbor")}));
        QVERIFY(s.marks().contains(QStringLiteral("workDone")));
    }

    void aSecondGoDropsTheFirst() {
        FirstRunRig rig;
        // The counter is held through a shared pointer, so copies of the handler count together.
        auto calls = std::make_shared<std::atomic<int>>(0);
        const auto first = FakeService::hold();
        rig.server.on(QStringLiteral("POST"), quickStart, [calls, first](const FakeService::Request&) {
            // The first read fails once the second has answered; the second answers at once.
            if (++*calls == 1) return FakeService::Response::json(R"({"error":"slow down"})", 429).held(first);
            return FakeService::Response::json(rich);
        });
        rig.server.on(QStringLiteral("PUT"), identity, FakeService::Response::empty(204));
        FirstRunStore& s = *rig.store;
        s.start(FirstRunStore::Mode::signedIn, {});
        s.setLink(QStringLiteral("harbor.com"));
        s.startReading();
        // The mark of the first go. The clock moves on by 500 ms before the second go, and the
        // mark must still be the same afterwards.
        const double go = s.marks().value(QStringLiteral("go"));
        // The server answers by arrival: the second go may only start once the first read has reached
        // it, or the two connections could arrive the other way round.
        QTRY_COMPARE_WITH_TIMEOUT(rig.server.count(QStringLiteral("POST"), quickStart), 1, QLTest::waitMs);
        rig.clock.advance(500);
        s.startReading();
        QTRY_VERIFY_WITH_TIMEOUT(s.answer(), QLTest::waitMs);
        // The first read's 429 is let go only now, when the second answer is already in. If the
        // store still listened to the first read, this late failure would overwrite the good
        // result.
        first->release();
        // Waits until no reply is open, then runs the events still queued. Without both steps the
        // state check could pass simply because the late failure had not been handled yet.
        QTRY_VERIFY_WITH_TIMEOUT(!repliesOut(rig), QLTest::waitMs);
        QCoreApplication::processEvents();
        QCOMPARE(s.work().state, FirstRunStore::Work::State::reading);
        QCOMPARE(s.marks().value(QStringLiteral("go")), go);
        runUntilSettled(rig);
        QCOMPARE(s.work().state, FirstRunStore::Work::State::done);
        // A third go after a finished read clears the rows and the settled count at once, but the
        // number of arrivals must not change until new rows come. The rig ends the read left open
        // here.
        const int arrivals = s.arrivals();
        s.startReading();
        QCOMPARE(s.settled(), 0);
        QVERIFY(s.rows().isEmpty());
        QCOMPARE(s.arrivals(), arrivals);
    }

    void filesOnlyWithoutAnAiNeedsOne() {
        FirstRunRig rig;
        FirstRunStore& s = *rig.store;
        // The callback reports that no AI is available. With only a file to go on, the store
        // refuses before any request.
        s.start(FirstRunStore::Mode::signedIn, [] { return false; });
        BusinessSources::File photo;
        photo.name = QStringLiteral("photo-1.jpg");
        photo.type = QStringLiteral("image/jpeg");
        photo.data = "jpeg";
        s.addFile(photo);
        s.startReading();
        // Checked without waiting: the failure is set inside startReading itself, and no stages
        // are shown.
        QCOMPARE(s.work(), FirstRunStore::Work::failed(FirstRunFailure::of(FirstRunFailure::Kind::needsAI)));
        QVERIFY(s.stages().isEmpty());
        // Gives a request that was wrongly queued the chance to go out before the count of 0 is
        // taken.
        QCoreApplication::processEvents();
        QCOMPARE(rig.server.count(QStringLiteral("POST"), quickStart), 0);
        // Going back from the failure returns to the first screen and clears the failed state too,
        // so the user can start again.
        s.back();
        QCOMPARE(s.screen(), FirstRunStore::Screen::show);
        QCOMPARE(s.work().state, FirstRunStore::Work::State::idle);
    }

    void signedInFilesGoToTheBusinessRead() {
        FirstRunRig rig;
        rig.server.on(QStringLiteral("POST"), quickStart, FakeService::Response::json(rich));
        rig.server.on(QStringLiteral("PUT"), identity, FakeService::Response::empty(204));
        rig.server.on(QStringLiteral("POST"), BusinessStore::readPath, FakeService::Response::json(R"({"fields":[]})"));
        FirstRunStore& s = *rig.store;
        s.start(FirstRunStore::Mode::signedIn, {});
        // One character over the limit: 301 go in, and the ask below must carry 300.
        s.setAbout(QString(301, QLatin1Char('a')));
        BusinessSources::File menu;
        menu.name = QStringLiteral("menu.pdf");
        menu.type = QStringLiteral("application/pdf");
        menu.data = "%PDF";
        s.addFile(menu);
        s.startReading();
        QTRY_COMPARE_WITH_TIMEOUT(rig.server.count(QStringLiteral("POST"), BusinessStore::readPath), 1, QLTest::waitMs);
        const QJsonObject sent = Json::parse(rig.server.requests(QStringLiteral("POST"), BusinessStore::readPath).first().body).toObject();
        // File bytes travel as base64 inside the JSON body, so the expected value is encoded in
        // the same way.
        QCOMPARE(sent.value(QStringLiteral("files")).toArray().first().toObject().value(QStringLiteral("data")).toString(),
                 QString::fromLatin1(QByteArray("%PDF").toBase64()));
        // No link was given, so the field is left out entirely rather than sent empty; the same
        // holds for the ask further down.
        QVERIFY(!sent.contains(QStringLiteral("website")));
        QTRY_COMPARE_WITH_TIMEOUT(rig.server.count(QStringLiteral("POST"), quickStart), 1, QLTest::waitMs);
        const QJsonObject ask = Json::parse(rig.server.requests(QStringLiteral("POST"), quickStart).first().body).toObject();
        QCOMPARE(ask.value(QStringLiteral("about")).toString().size(), 300);
        QVERIFY(!ask.contains(QStringLiteral("website")));
    }

    void signedOutReadIsAPreview() {
        FirstRunRig rig;
        // Only the public research path is answered here; signed out, the read goes there instead
        // of to quick-start.
        rig.server.on(QStringLiteral("POST"), QStringLiteral("/api/public/research"), FakeService::Response::json(rich));
        FirstRunStore& s = *rig.store;
        s.start(FirstRunStore::Mode::signedOut, {});
        s.setLink(QStringLiteral("harbor.com"));
        s.startReading();
        QVERIFY(s.previewOnly());
        QTRY_VERIFY_WITH_TIMEOUT(s.answer(), QLTest::waitMs);
        runUntilSettled(rig);
        QCOMPARE(s.work().state, FirstRunStore::Work::State::done);
        // A preview describes what would be done, so the titles read "Write" and "Make" where a
        // signed-in read says "Wrote".
        QCOMPARE(s.didRows().first().title, QStringLiteral("Write your playbook"));
        QCOMPARE(s.didRows().at(2).title, QStringLiteral("Make a Page: Menu"));
        // Index 2 is the first page, after the two written items. This is the row's bare id; the
        // "did." prefix appears only in the combined list.
        QCOMPARE(s.didRows().at(2).id, QStringLiteral("page.p1"));
        // A preview leaves nothing behind: no row to save, no stored arrival and no identity sent.
        // The request carries no Authorization header, although the rig does supply tokens.
        QVERIFY(!s.needsRow());
        QVERIFY(!rig.prefs.app().contains(FirstRunStore::arrivalKey));
        QCOMPARE(rig.server.count(QStringLiteral("PUT"), identity), 0);
        QVERIFY(!rig.server.requests(QStringLiteral("POST"), QStringLiteral("/api/public/research")).first().hasHeader(QStringLiteral("Authorization")));
    }

    void answersThatFail_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("sentence");
        QTest::addColumn<FirstRunFailure>("failure");
        const FirstRunFailure empty = FirstRunFailure::of(FirstRunFailure::Kind::empty);
        // The read state outranks the content: something was written, yet the result is still
        // blocked. The "said empty" row below works in the same way.
        QTest::newRow("blocked") << QByteArray(R"({"readState":"blocked","wrote":["x"]})") << "harbor.com" << false
                                 << FirstRunFailure::of(FirstRunFailure::Kind::blocked);
        QTest::newRow("unreachable") << QByteArray(R"({"readState":"unreachable"})") << "www.harbor.com" << false
                                     << FirstRunFailure::unreachable(QStringLiteral("harbor.com"));
        QTest::newRow("said empty with links") << QByteArray(R"({"readState":"empty","wrote":["x"]})") << "harbor.com" << false << empty;
        // The answer claims to have read but brings nothing. With a link in use this counts as an
        // unreachable page; the next two rows have no link in play and end as empty.
        QTest::newRow("nothing, link never read") << QByteArray(R"({"readState":"read"})") << "harbor.com" << false
                                                  << FirstRunFailure::unreachable(QStringLiteral("harbor.com"));
        QTest::newRow("nothing, sentence mode") << QByteArray(R"({})") << "harbor.com" << true << empty;
        QTest::newRow("nothing, no link") << QByteArray(R"({})") << "" << false << empty;
        // A three-character value is not a body but an HTTP status to answer with.
        QTest::newRow("rate limited") << QByteArray("429") << "harbor.com" << false
                                      << FirstRunFailure::server(QStringLiteral("Too many reads right now. Try again in a minute."));
        QTest::newRow("page refused") << QByteArray("422") << "harbor.com" << false << FirstRunFailure::unreachable(QStringLiteral("harbor.com"));
    }
    void answersThatFail() {
        QFETCH(QByteArray, answer);
        QFETCH(QString, link);
        QFETCH(bool, sentence);
        QFETCH(FirstRunFailure, failure);
        FirstRunRig rig;
        // Tells a status such as "429" from a body by its length. A JSON body of exactly three
        // bytes would be taken for a status, so new rows must avoid that; "{}" has two.
        const bool status = answer.size() == 3;
        rig.server.on(QStringLiteral("POST"), quickStart,
                      status ? FakeService::Response::json("{}", answer.toInt()) : FakeService::Response::json(answer));
        rig.server.on(QStringLiteral("PUT"), identity, FakeService::Response::empty(204));
        FirstRunStore& s = *rig.store;
        s.start(FirstRunStore::Mode::signedIn, {});
        s.setLink(link);
        // The sentence is set in every row, so even the row without a link has something to send
        // and does reach the server.
        s.setAbout(QStringLiteral("We roast"));
        s.setUseSentence(sentence);
        s.startReading();
        QTRY_COMPARE_WITH_TIMEOUT(s.work().state, FirstRunStore::Work::State::failed, QLTest::waitMs);
        QCOMPARE(s.work().failure, std::optional<FirstRunFailure>(failure));
        QVERIFY(s.stages().isEmpty());
        QVERIFY(!s.goHomeShown());
        // The user is signed in here, yet a failed read must not store an arrival, or Home would
        // tell of a read that brought nothing.
        QVERIFY(!rig.prefs.app().contains(FirstRunStore::arrivalKey));
    }
};

QL_TEST(TestFirstRunReading)
#include "tst_FirstRunReading.moc"
