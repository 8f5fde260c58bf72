// The model stores as the account session holds them: the catalog's chat pick goes with every turn of
// the chat store, and a pick by hand clears it.

#include "Quorlith/Stores/Chat/AskStore.h"
#include "Quorlith/Stores/Models/ModelCatalogStore.h"
#include "Quorlith/Stores/Models/ModelStore.h"
#include "tests/support/AppWorld.h"
#include "tests/support/Await.h"
#include "tests/support/TestMain.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

// Takes the chat store, the catalog and the model store from one signed-in account, changes one of
// them and reads the effect in the body of the chat request.
class TestModelsInSession : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void chatPickGoesWithTheTurn() {
        AppWorld world;
        AccountSession* account = world.signIn();
        QVERIFY(account);
        world.service().on("POST", "/api/world/ask/thread",
                           FakeService::Response::json(R"({"stored":true,"messageId":"q1","replyId":"r1","cursor":1})"));
        account->modelCatalog().setChatPick(CatalogPick::model("claude", "claude-opus-4-1"));
        // The turn names its own engine, and the same object is sent twice, so any difference
        // between the two bodies comes from the stores.
        AskStore::Turn turn;
        turn.words = QStringLiteral("hello");
        turn.engine = QStringLiteral("key:openai");
        (void)await(account->ask().send(turn));
        QList<FakeService::Request> sent = world.service().requests("POST", "/api/world/ask/thread");
        QVERIFY(!sent.isEmpty());
        QJsonObject body = QJsonDocument::fromJson(sent.constLast().body).object();
        QCOMPARE(body.value("maker").toString(), QStringLiteral("claude"));
        QCOMPARE(body.value("model").toString(), QStringLiteral("claude-opus-4-1"));
        QVERIFY(!body.contains("engine"));

        // A pick by hand gives the turn its engine back.
        EngineChoice engine;
        // Filled in by hand, since choose needs no catalog entry. The kind is a subscription, so
        // no default is saved.
        engine.id = QStringLiteral("sub:claude-code@Studio");
        engine.kind = QStringLiteral("subscription");
        engine.provider = QStringLiteral("claude-code");
        account->models().choose(engine, QStringLiteral("opus"));
        QVERIFY(!account->modelCatalog().chatPick());
        (void)await(account->ask().send(turn));
        sent = world.service().requests("POST", "/api/world/ask/thread");
        // Both turns go to the same path, so the last request is the second turn.
        body = QJsonDocument::fromJson(sent.constLast().body).object();
        QVERIFY(!body.contains("maker"));
        // The engine is the one named in the turn, not the one just chosen.
        QCOMPARE(body.value("engine").toString(), QStringLiteral("key:openai"));
        // choose sends its pick in the background; this lets it finish before the world is
        // destroyed.
        QTRY_VERIFY(!account->models().sending());
    }
};

QL_TEST(TestModelsInSession)
#include "tst_ModelsInSession.moc"
