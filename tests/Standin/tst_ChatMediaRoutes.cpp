// The stand-in's chat media and answer records: a media job that delivers its picture on the third
// ask (decoded as the chat reads it), a failing job with its sentence, the picture itself, what a bot
// knew for an answer, and the home base with its admin switch.

#include "Quorlith/Stores/Chat/KnewRecord.h"
#include "Quorlith/Wire/ChatRecords.h"
#include "tests/Standin/StandinHarness.h"
#include "tests/support/TestMain.h"

#include <QImage>
#include <QJsonArray>
#include <QTest>

using namespace StandinHarness;

class TestChatMediaRoutes : public QObject, StandinHarness::Session {
    Q_OBJECT

    Answer switchHomeBase(const QJsonValue& online) {
        // Takes a QJsonValue rather than a bool because three settings are sent: true, false and
        // null.
        return client->send("POST", QStringLiteral("/standin/home-base"), {}, QJsonObject{{QStringLiteral("online"), online}},
                            {{"x-standin-key", adminKey}});
    }

private Q_SLOTS:
    void initTestCase() {
        // open() hands back the reason for a failure, and an empty string means success. The text
        // becomes the message of the failed check.
        const QString failed = open();
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
    }
    void cleanupTestCase() {
        close();
    }

    void mediaJobDeliversAPicture() {
        // This ask has no token and is turned away. It must not count towards the job's progress,
        // since two more asks are still expected to say "working" before the third delivers.
        QCOMPARE(client->send("GET", QStringLiteral("/api/world/media/job-7")).status, 401);
        for (int poll = 1; poll <= 2; ++poll) {
            const Answer working = client->send("GET", QStringLiteral("/api/world/media/job-7"), token);
            QCOMPARE(working.status, 200);
            QCOMPARE(working.json().value(QStringLiteral("status")).toString(), QStringLiteral("working"));
        }
        // The third ask with a token. Asking for job-7 anywhere earlier in this class would shift
        // the count and break the loop above.
        const QJsonObject done = client->send("GET", QStringLiteral("/api/world/media/job-7"), token).json();
        QCOMPARE(done.value(QStringLiteral("status")).toString(), QStringLiteral("done"));
        const ChatMedia media = ChatMedia::fromJson(done.value(QStringLiteral("media")).toArray().first());
        QVERIFY(media.url.startsWith(standin->base + QStringLiteral("/static/media/")));
        // The record holds a full address while send takes a path, so the origin is cut off. No
        // token goes along: the picture has to load without one.
        const Answer picture = client->send("GET", QUrl(media.url).path());
        QCOMPARE(picture.status, 200);
        const QImage image = QImage::fromData(picture.body, "PNG");
        // Decoding the bytes as PNG and comparing the size proves a real picture. Bytes that do
        // not decode give a null image, whose size is not 320 by 180.
        QCOMPARE(image.size(), QSize(320, 180));
        // %2F is an encoded slash, so the name would decode to a path one folder up. The answer
        // has to be 404.
        QCOMPARE(client->send("GET", QStringLiteral("/static/media/..%2Fsecret.png")).status, 404);

        // This job fails on its first ask, with no "working" answers before it.
        const QJsonObject failed = client->send("GET", QStringLiteral("/api/world/media/fail-1"), token).json();
        QCOMPARE(failed.value(QStringLiteral("status")).toString(), QStringLiteral("failed"));
        QVERIFY(!failed.value(QStringLiteral("say")).toString().isEmpty());
    }

    void whatIKnew() {
        const Answer answer = client->send("GET", QStringLiteral("/api/world/context/manifest?message=m1"), token);
        QCOMPARE(answer.status, 200);
        const KnewRecord record = KnewRecord::fromJson(answer.json());
        // These lists are compared in order, so the sequence of names counts as well as the names.
        QCOMPARE(record.pageNames(), (QStringList{"About the business", "How we write", "suppliers"}));
        QCOMPARE(record.matchedNames(), (QStringList{"Green coffee importers", "q3-purchases"}));
        QCOMPARE(record.leftOutLines(), QStringList{QStringLiteral("Café opening hours, not about prices")});
        QVERIFY(record.shownQuestion());
        QCOMPARE(client->send("GET", QStringLiteral("/api/world/context/manifest?bot=ops&last=1"), token).status, 200);
        // A message with no record must read as an empty object; the status is not checked here.
        QVERIFY(client->send("GET", QStringLiteral("/api/world/context/manifest?message=none"), token).json().isEmpty());
    }

    void homeBaseSwitch() {
        // Reads the switch again at each call and keeps the raw JSON value. A missing field would
        // be undefined, which equals neither true nor false, so it cannot pass for "offline".
        auto online = [&] { return client->send("GET", QStringLiteral("/api/world/home-base"), token).json().value(QStringLiteral("online")); };
        const QJsonObject first = client->send("GET", QStringLiteral("/api/world/home-base"), token).json();
        QVERIFY(first.value(QStringLiteral("online")).isBool());
        QVERIFY(!first.value(QStringLiteral("name")).toString().isEmpty());
        QCOMPARE(switchHomeBase(false).status, 200);
        QCOMPARE(online(), QJsonValue(false));
        QCOMPARE(switchHomeBase(true).status, 200);
        QCOMPARE(online(), QJsonValue(true));
        // Null takes the forced setting away. The next line then expects the value read at the
        // start, whichever of the two it was, and that leaves the switch as the test found it.
        QCOMPARE(switchHomeBase(QJsonValue::Null).status, 200);
        QCOMPARE(online(), first.value(QStringLiteral("online")));
        // Sent with neither the admin key nor an online value; any error status is accepted.
        QVERIFY(client->send("POST", QStringLiteral("/standin/home-base"), {}, QJsonObject{}).status >= 400);
    }
};

QL_TEST(TestChatMediaRoutes)
#include "tst_ChatMediaRoutes.moc"
