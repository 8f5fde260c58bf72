// The stand-in's live screens and remote desktop: rows with pictures the client decodes, control
// changes, inputs logged in order, and the session endpoint that sets up twice before its ticket.

#include "Quorlith/Stores/Computers/DeskTicket.h"
#include "Quorlith/Stores/Computers/FrameCache.h"
#include "Quorlith/Stores/Computers/LiveScreenRecords.h"
#include "tests/Standin/StandinHarness.h"
#include "tests/support/TestMain.h"

#include <QJsonArray>
#include <QTest>

using namespace StandinHarness;

// Each test needs a newly opened session: one counts logged inputs exactly, and another expects
// the session endpoint's first two answers to be refusals.
class TestLiveScreenRoutes : public QObject, StandinHarness::Session {
    Q_OBJECT

    Answer post(const QString& path, const QJsonObject& body) { return client->send("POST", path, token, body); }

private Q_SLOTS:
    void init() {
        const QString failed = open();
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
    }
    void cleanup() {
        close();
    }

    void listAndRowsDecodeWithPictures() {
        const ComputerScreens list =
            ComputerScreens::fromJson(client->send("GET", QStringLiteral("/api/world/computer/screen"), token).json());
        QCOMPARE(list.screens.size(), 2);
        // The order of the list matters here: the first screen is live and the second is not.
        QVERIFY(list.screens.at(0).live);
        QVERIFY(!list.screens.at(1).live);
        const ComputerScreenRow row = ComputerScreenRow::fromJson(
            client->send("GET", QStringLiteral("/api/world/computer/screen?machine=office-linux"), token).json());
        // QVERIFY leaves the test when it fails, so the frame is known to exist before it is
        // dereferenced below.
        QVERIFY(row.frame);
        const auto decoded = FrameCache::decodeNow(*row.frame);
        QVERIFY(decoded);
        // The picture is really decoded, and its pixel size must be 320 by 180.
        QCOMPARE(decoded->image.size(), QSize(320, 180));
        QCOMPARE(client->send("GET", QStringLiteral("/api/world/computer/screen?machine=nobody"), token).status, 404);
    }

    void inputsNeedControlAndAreLoggedInOrder() {
        const QJsonObject click{{"machine", "office-linux"}, {"kind", "click"}, {"x", 0.5}, {"y", 0.25}};
        // Nobody has taken control yet, so the click is refused with 409. The very same click is
        // accepted once control is taken.
        QCOMPARE(post(QStringLiteral("/api/world/computer/screen/input"), click).status, 409);

        // Taking control changes the row's control to "owner", which the inputs below depend on.
        const Answer taken = post(QStringLiteral("/api/world/computer/screen"), {{"machine", "office-linux"}, {"action", "take"}});
        QCOMPARE(taken.status, 200);
        QCOMPARE(ComputerScreenRow::fromJson(taken.json()).control, QStringLiteral("owner"));

        const QList<QJsonObject> sent{click,
                                      {{"machine", "office-linux"}, {"kind", "type"}, {"text", "hello"}},
                                      {{"machine", "office-linux"}, {"kind", "key"}, {"key", "Return"}}};
        // An accepted input answers 204, which has no body, so the log is the only place where
        // these inputs can be checked.
        for (const QJsonObject& input : sent) QCOMPARE(post(QStringLiteral("/api/world/computer/screen/input"), input).status, 204);
        // A scroll that gives nothing beyond its machine and kind is refused with 400.
        QCOMPARE(post(QStringLiteral("/api/world/computer/screen/input"), {{"machine", "office-linux"}, {"kind", "scroll"}}).status, 400);

        const QJsonArray logged = client->admin(QStringLiteral("/standin/screen-inputs")).json().value("inputs").toArray();
        // Five inputs were posted, but the 409 and the 400 are not logged, which leaves 5 - 2 = 3.
        QCOMPARE(logged.size(), 3);
        // Whole objects are compared, so the log must keep every field as sent, in the order of
        // sending.
        for (int i = 0; i < 3; ++i) QCOMPARE(logged.at(i).toObject(), sent.at(i));
    }

    void deskSetsUpTwiceThenGivesATicketForItsViewer() {
        // Each signed-in POST moves the setup on: the first two answer 503 and the third gives the
        // ticket. An extra call before these would shift the sequence.
        QCOMPARE(post(QStringLiteral("/session"), {}).status, 503);
        const Answer second = post(QStringLiteral("/session"), {});
        QCOMPARE(second.status, 503);
        QVERIFY(second.json().value("error").toString().contains(QStringLiteral("setting up"), Qt::CaseInsensitive));
        const Answer third = post(QStringLiteral("/session"), {});
        QCOMPARE(third.status, 200);
        const DeskTicket ticket = DeskTicket::fromJson(third.json());
        // The viewer's address is worked out from the ticket and the address of the session
        // endpoint, and may be absent, hence the check before use.
        const auto address = ticket.pageURL(QUrl(standin->base + QStringLiteral("/session")));
        QVERIFY(address);
        // send() takes a path, so the base is cut off the front of the full address. Full encoding
        // keeps escaped characters in the query as they were.
        const Answer page = client->send("GET", address->toString(QUrl::FullyEncoded).mid(standin->base.size()));
        QCOMPARE(page.status, 200);
        QVERIFY(page.body.contains("Connected"));
        // Without a token the endpoint answers 401 even now that the setup is over.
        QCOMPARE(client->send("POST", QStringLiteral("/session"), {}, QJsonObject{}).status, 401);
    }
};

QL_TEST(TestLiveScreenRoutes)
#include "tst_LiveScreenRoutes.moc"
