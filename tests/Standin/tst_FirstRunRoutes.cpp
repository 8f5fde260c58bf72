#include "Quorlith/Stores/FirstRun/HomepageRead.h"
#include "Quorlith/Wire/FirstRunRecords.h"
#include "Quorlith/Wire/Json.h"
#include "tests/Standin/StandinHarness.h"
#include "tests/support/TestMain.h"

#include <QJsonArray>
#include <QTest>

using namespace StandinHarness;

// The stand-in's first-run routes: the signed-in read and its outcomes, the quick start it leaves, the
// public preview and its rate limit, the business routes, the admin's view and switch, the demo
// homepages, and the empty workspace of --fresh-workspace. Answers are read with the client's records.
class TestFirstRunRoutes : public QObject, StandinHarness::Session {
    Q_OBJECT
private Q_SLOTS:
    void init() {
        // open() reports failure as text, so an empty string means the session is up, and any
        // other text becomes the failure message.
        const QString failed = open();
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
    }
    void cleanup() { close(); }

    void aReadAnswersAndLeavesAQuickStart() {
        // The envelope must have no quick start before the read; otherwise the check after the
        // POST could pass on one that was already there.
        QVERIFY(!QuickStartEnvelope::fromJson(Json::parse(client->send("GET", "/api/world/quick-start", token).body)).quickStart);
        const QJsonObject ask{{"business", "Harbor"}, {"website", "https://harbor.test"}};
        const Answer answer = client->send("POST", "/api/world/quick-start", token, ask);
        QCOMPARE(answer.status, 200);
        const FirstRunAnswer read = FirstRunAnswer::fromJson(Json::parse(answer.body));
        QVERIFY(!read.learnedNothing());
        QVERIFY(read.brand->logoUrl->startsWith(client->base + "/static/logos/"));
        // The logo address is absolute, while send() is given paths here, so only the path of the
        // URL is passed on. The logo is served without a token.
        QCOMPARE(client->send("GET", QUrl(*read.brand->logoUrl).path(), {}).status, 200);
        // value_or(0) > 0 fails both for a missing count and for a zero. approvalId must be
        // checked here because it is dereferenced below.
        QVERIFY(read.found.value_or(0) > 0 && read.pages && read.wrote && read.approvalId);
        const auto envelope = QuickStartEnvelope::fromJson(Json::parse(client->send("GET", "/api/world/quick-start", token).body));
        QCOMPARE(envelope.quickStart->business, QStringLiteral("Harbor"));
        // The approval the read asked for waits in the inbox, and the admin sees the read.
        QVERIFY(client->send("GET", "/api/world/approvals", token).body.contains(read.approvalId->toUtf8()));
        // The newest log entry is the last one. The two GETs sent since the read must not have
        // added entries, or the last kind would no longer be "read".
        const QJsonArray log = client->admin("/standin/firstrun").json().value("log").toArray();
        QCOMPARE(log.last().toObject().value("kind").toString(), QStringLiteral("read"));
    }

    void outcomesByWebsite_data() {
        // The first label of each host doubles as the expected outcome, so a new row needs a host
        // named after its read state.
        QTest::addColumn<QString>("website");
        QTest::newRow("blocked") << "https://blocked.test";
        QTest::newRow("unreachable") << "https://unreachable.test";
        QTest::newRow("empty") << "https://empty.test";
    }
    void outcomesByWebsite() {
        QFETCH(QString, website);
        const Answer answer = client->send("POST", "/api/world/quick-start", token, QJsonObject{{"business", "B"}, {"website", website}});
        QCOMPARE(FirstRunAnswer::fromJson(Json::parse(answer.body)).readState, std::optional<QString>(QUrl(website).host().section('.', 0, 0)));
    }

    void adminSwitchRefuses() {
        // The switch takes the status to answer with. Going from 422 to 429 replaces the value
        // without turning it off in between.
        for (int status : {422, 429}) {
            QCOMPARE(client->send("POST", "/standin/firstrun/refuse", {}, QJsonObject{{"status", status}}, {{"x-standin-key", adminKey}}).status, 200);
            QCOMPARE(client->send("POST", "/api/world/quick-start", token, QJsonObject{{"business", "B"}}).status, status);
        }
        // Status 0 turns the refusing off again, which the 200 below proves.
        client->send("POST", "/standin/firstrun/refuse", {}, QJsonObject{{"status", 0}}, {{"x-standin-key", adminKey}});
        QCOMPARE(client->send("POST", "/api/world/quick-start", token, QJsonObject{{"business", "B"}}).status, 200);
    }

    void publicResearchIsLimited() {
        // Five requests without a token pass and the sixth gets 429.
        for (int i = 0; i < 5; ++i) QCOMPARE(client->send("POST", "/api/public/research", {}, QJsonObject{{"business", "B"}}).status, 200);
        QCOMPARE(client->send("POST", "/api/public/research", {}, QJsonObject{{"business", "B"}}).status, 429);
        // The admin's list holds 5 + 1 = 6 entries, so the refused request is recorded too.
        QCOMPARE(client->admin("/standin/firstrun").json().value("research").toArray().size(), 6);
    }

    void businessReadAndSave() {
        const QJsonObject read{{"links", QJsonArray{"instagram.com/h"}},
                               {"files", QJsonArray{QJsonObject{{"name", "m.pdf"}, {"type", "application/pdf"}, {"data", "JVBERg=="}}}}};
        QCOMPARE(client->send("POST", "/api/world/business/read", token, read).status, 200);
        const QJsonObject logged = client->admin("/standin/firstrun").json().value("log").toArray().last().toObject();
        QCOMPARE(logged.value("kind").toString(), QStringLiteral("businessRead"));
        // The log holds the decoded size of the file: 8 base64 characters with two padding signs
        // make 8 / 4 * 3 - 2 = 4 bytes.
        QCOMPARE(logged.value("body").toObject().value("files").toArray().first().toObject().value("bytes").toInt(), 4);
        const Answer saved = client->send("PATCH", "/api/world/business", token, QJsonObject{{"field", "name"}, {"value", "Harbor"}});
        QCOMPARE(saved.status, 200);
        QCOMPARE(saved.json().value("fields").toArray().first().toObject().value("value").toString(), QStringLiteral("Harbor"));
        // A change that names no field is refused with 400.
        QCOMPARE(client->send("PATCH", "/api/world/business", token, QJsonObject{{"value", "x"}}).status, 400);
    }

    void demoHomepages() {
        const QUrl harbor(client->base + "/demo-site/harbor");
        const Answer page = client->send("GET", harbor.path());
        const HomepageRead::Result head = HomepageRead::parse(page.body, harbor);
        QCOMPARE(head.title, std::optional<QString>(QStringLiteral("Harbor & Pine Coffee")));
        QCOMPARE(head.icon->path(), QStringLiteral("/demo-site/icon.svg"));
        QCOMPARE(client->send("GET", "/demo-site/icon.svg").status, 200);
        // Only the body's bytes and an address go in, with no response header, so the accented
        // title has to come out right from the bytes alone.
        QCOMPARE(HomepageRead::parse(client->send("GET", "/demo-site/latin1").body, harbor).title, std::optional<QString>(QString::fromUtf8("Café Olé")));
        const Answer big = client->send("GET", "/demo-site/big");
        QCOMPARE(big.body.size(), 500000);
        // The full 500000 bytes arrive, yet the parser must report no about text for this page.
        QCOMPARE(HomepageRead::parse(big.body, harbor).about, std::nullopt);
    }

    void freshWorkspaceStartsEmpty() {
        // init() has already opened a session without the option, so that one is closed first.
        // cleanup() then closes the one opened here.
        close();
        const QString failed = open({QStringLiteral("--fresh-workspace")});
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        const QJsonObject state = client->send("GET", "/api/world/state", token).json();
        QCOMPARE(state.value("established").toBool(true), false);
        QVERIFY(state.value("agents").toArray().isEmpty());
    }
};

QL_TEST(TestFirstRunRoutes)
#include "tst_FirstRunRoutes.moc"
