#include "Quorlith/Wire/ConnectedAppRecords.h"
#include "Quorlith/Wire/ConnectorRecords.h"
#include "Quorlith/Wire/ConnectorStage.h"
#include "Quorlith/Wire/DeletionRecords.h"
#include "Quorlith/Wire/ShareRecords.h"
#include "tests/Standin/StandinHarness.h"
#include "tests/support/TestMain.h"

#include <QTest>

using namespace StandinHarness;

// The stand-in's connectors, connected apps, shares and account routes, read with the client's own
// records: the stages of the demo connectors, a browser sign-in, a refused and a passed key, the apps
// with a revoke, a share made and approved, and a deletion scheduled, kept and exported.
class TestConnectorRoutes : public QObject, StandinHarness::Session {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs init before each test function, unlike initTestCase, which runs once. A failure
    // here skips the body of that test.
    void init() {
        const QString failed = open();
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
    }
    void cleanup() { close(); }

    void connectorsAndTheirSignIns() {
        const auto list = [&] { return LenientList<ConnectorStatus>::fromJson(Json::parse(client->send("GET", "/api/world/connectors", token).body)).items; };
        const auto stageOf = [&](const QString& id) {
            for (const ConnectorStatus& c : list())
                if (c.id == id) return connectorStageWords(c).stage;
            // The result for an id that is not in the list. None of the comparisons below expects
            // needsSetup, so a missing connector fails them instead of slipping through.
            return ConnectorStage::needsSetup;
        };
        QVERIFY(list().size() >= 12);
        QCOMPARE(stageOf("gmail"), ConnectorStage::needsSignIn);
        QCOMPARE(stageOf("quickbooks"), ConnectorStage::signInAgain);
        QCOMPARE(stageOf("stripe"), ConnectorStage::needsKey);
        QCOMPARE(stageOf("google-calendar"), ConnectorStage::connected);

        const OAuthTicket ticket = OAuthTicket::fromJson(Json::parse(client->send("POST", "/api/world/connectors/gmail/oauth/ticket", token, QJsonObject()).body));
        QVERIFY(ticket.url.startsWith(client->base));
        // send takes a path, so the base is cut from the front of the ticket's address; the check
        // above proves that it is there. No user token is sent, as the ticket itself has to be
        // enough.
        const Answer page = client->send("GET", ticket.url.mid(client->base.size()));
        QCOMPARE(page.status, 302);
        // The redirect leads to the app's own scheme, which no HTTP client can follow, so the
        // Location header is read as it stands.
        QCOMPARE(page.location, QByteArray("kov://connectors/callback?connected=1"));
        QCOMPARE(stageOf("gmail"), ConnectorStage::connected);
        // A ticket works once.
        QVERIFY(client->send("GET", ticket.url.mid(client->base.size())).location.contains("why="));

        const QJsonObject refused{{"values", QJsonObject{{"secretKey", "bad"}}}};
        // The refusal is read from the connector's record: the POST answers with the connector and
        // puts the sentence in lastError.
        QCOMPARE(ConnectorStatus::fromJson(Json::parse(client->send("POST", "/api/world/connectors/stripe", token, refused).body)).lastError,
                 std::optional<QString>(QStringLiteral("The provider refused that key.")));
        // The same connector is tried again after the refusal, which shows that a bad key does not
        // lock it.
        const QJsonObject passed{{"values", QJsonObject{{"secretKey", "sk_test_1"}}}};
        QCOMPARE(ConnectorStatus::fromJson(Json::parse(client->send("POST", "/api/world/connectors/stripe", token, passed).body)).state,
                 QStringLiteral("connected"));
    }

    void appsAndShares() {
        const ConnectedAIApps apps = ConnectedAIApps::fromJson(Json::parse(client->send("GET", "/api/world/connected-ai/apps", token).body));
        QCOMPARE(apps.shownApps().size(), 2);
        // modes is optional, so it is tested before its size is read.
        QVERIFY(apps.modes && apps.modes->size() == 2);
        QCOMPARE(client->send("POST", "/api/world/connected-ai/apps/app-claude/revoke", token, QJsonObject()).status, 200);
        // The list is fetched again, and one of the two apps must be gone from it. The 200 alone
        // would not show that the revoke took hold.
        QCOMPARE(ConnectedAIApps::fromJson(Json::parse(client->send("GET", "/api/world/connected-ai/apps", token).body)).shownApps().size(), 1);

        QLSharesView shares = QLSharesView::fromJson(Json::parse(client->send("GET", "/api/world/shares", token).body));
        QCOMPARE(shares.mine.size(), 3);
        QCOMPARE(shares.withMe.size(), 1);
        QVERIFY(!shares.connected.isEmpty() && shares.stored);
        const QJsonObject ask{{"connector", shares.connected.first().id}, {"sliceKind", "label"}, {"sliceName", "Invoices"},
                              {"granteeEmail", "ann@harbor.test"}, {"access", "read"}};
        const QLShare made = QLShare::fromJson(Json::parse(client->send("POST", "/api/world/shares", token, ask).body));
        QCOMPARE(made.state, QStringLiteral("pending"));
        // A new share waits as pending and turns active only through this second request, sent to
        // the id that the first one returned.
        QCOMPARE(client->send("POST", "/api/world/shares/" + made.id, token, QJsonObject{{"action", "approve"}}).status, 200);
        shares = QLSharesView::fromJson(Json::parse(client->send("GET", "/api/world/shares", token).body));
        // The view is read again, and its first row is taken as the share just made.
        QCOMPARE(shares.mine.first().state, QStringLiteral("active"));
    }

    void deletionAndExport() {
        DeletionState state = DeletionState::fromJson(Json::parse(client->send("GET", "/api/world/tenant/deletion", token).body));
        QCOMPARE(state.waitDays, std::optional<qint64>(7));
        QVERIFY(!state.scheduled);
        // The wrong confirmation is answered with ok set to false. ok is compared with an engaged
        // optional, so an answer that leaves the field out fails too.
        QCOMPARE(DeletionAnswer::fromJson(Json::parse(client->send("POST", "/api/world/tenant/deletion", token,
                                                                   QJsonObject{{"confirm", "not it"}, {"export", "skipped"}}).body)).ok,
                 std::optional<bool>(false));
        // The confirmation that works is the name from the first read of the deletion state, so
        // this step depends on that read.
        const DeletionAnswer answer = DeletionAnswer::fromJson(
            Json::parse(client->send("POST", "/api/world/tenant/deletion", token, QJsonObject{{"confirm", state.name}, {"export", "skipped"}}).body));
        // An optional without a value does not equal true, so a missing ok fails. scheduled is
        // tested before dueAt is read through it.
        QVERIFY(answer.ok == true && answer.scheduled && dueDayText(answer.scheduled->dueAt));
        QVERIFY(DeletionState::fromJson(Json::parse(client->send("GET", "/api/world/tenant/deletion", token).body)).scheduled);
        QCOMPARE(client->send("DELETE", "/api/world/tenant/deletion", token).status, 204);
        // The schedule is seen set, then gone: without the check before the DELETE, this one would
        // also pass if nothing had ever been scheduled.
        QVERIFY(!DeletionState::fromJson(Json::parse(client->send("GET", "/api/world/tenant/deletion", token).body)).scheduled);
        // The format goes in the query and no body is sent. The export is asked for after the
        // deletion has been taken back.
        const Answer exported = client->send("POST", "/api/world/export?format=json", token);
        QCOMPARE(exported.status, 200);
        QVERIFY(Json::parse(exported.body).toObject().contains("workspace"));
    }
};

QL_TEST(TestConnectorRoutes)
#include "tst_ConnectorRoutes.moc"
