/*
 * Asks for the list of voices and for audio samples, and checks status codes, the default voice
 * and the start of the sound data. Both tests only read, so one session opened at the start serves
 * them all.
 */
#include "tests/Standin/StandinHarness.h"
#include "tests/support/TestMain.h"

#include <QTest>

using namespace StandinHarness;

// The stand-in's voices and their generated samples.
class TestBotVoiceRoutes : public QObject, StandinHarness::Session {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        const QString failed = open();
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
    }
    void cleanupTestCase() { close(); }

    void voices() {
        const Answer answer = client->send("GET", QStringLiteral("/api/world/ask/voices"), token);
        QCOMPARE(answer.status, 200);
        const QJsonObject body = answer.json();
        QVERIFY(body.value("voices").toArray().size() >= 2);
        QCOMPARE(body.value("defaultId").toString(), QStringLiteral("ember"));
        // Without a token the same list answers 401.
        QCOMPARE(client->send("GET", QStringLiteral("/api/world/ask/voices")).status, 401);
    }

    void samples() {
        const Answer short_ = client->send("GET", QStringLiteral("/api/world/ask/voices/ember/sample?name=Al"), token);
        QCOMPARE(short_.status, 200);
        QVERIFY(short_.body.startsWith("RIFF"));
        // A WAV file has "RIFF" in bytes 0 to 3, a size in bytes 4 to 7 and "WAVE" in bytes 8 to
        // 11, hence the offset of 8.
        QCOMPARE(short_.body.mid(8, 4), QByteArray("WAVE"));
        // One note per letter: a longer name gives a longer sample.
        const Answer longer = client->send("GET", QStringLiteral("/api/world/ask/voices/ember/sample?name=Ada%20Lee"), token);
        QVERIFY(longer.body.size() > short_.body.size());
        QCOMPARE(client->send("GET", QStringLiteral("/api/world/ask/voices/nope/sample?name=A"), token).status, 404);
    }
};

QL_TEST(TestBotVoiceRoutes)
#include "tst_BotVoiceRoutes.moc"
