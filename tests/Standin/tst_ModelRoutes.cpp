// The stand-in's model routes: the catalog with its picks and route orders, the default model for
// chats and the remembered engine pick, read back through the application's own records.

#include "Quorlith/Wire/EngineRecords.h"
#include "Quorlith/Wire/ModelCatalogView.h"
#include "Quorlith/Wire/ModelRecords.h"
#include "tests/Standin/StandinHarness.h"
#include "tests/support/TestMain.h"

#include <QTest>

using namespace StandinHarness;

namespace {

// Builds the object form of a pick. The other form the route takes is the plain string "auto",
// which the tests write out directly.
QJsonObject modelPick(const char* maker, const char* model) {
    return {{QStringLiteral("maker"), QLatin1String(maker)}, {QStringLiteral("model"), QLatin1String(model)}};
}

}

class TestModelRoutes : public QObject, StandinHarness::Session {
    Q_OBJECT

    ModelCatalogView catalog() {
        // Fetches the catalog anew on each call, so a test sees what its earlier puts left in the
        // service and not a cached copy. A view taken before a put does not change with it.
        return ModelCatalogView::fromJson(client->send("GET", QStringLiteral("/api/world/models/catalog"), token).json());
    }
    // One route takes two kinds of change: a body with "scope" and "pick" sets a pick, and one
    // with "maker" and "routes" sets a route order.
    Answer put(const QJsonObject& body) { return client->send("PUT", QStringLiteral("/api/world/models/catalog"), token, body); }

private Q_SLOTS:
    void init() {
        // A fresh stand-in per test: the routes change the workspace's state.
        const QString failed = open();
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
    }
    void cleanup() {
        close();
    }

    void catalogShowsMakersThatRunFirst() {
        const ModelCatalogView view = catalog();
        QStringList ids;
        for (const ModelCatalogView::Maker& maker : view.makers) ids << maker.id;
        // The order is compared too, not just the members. This check also guards the lookups
        // below, which dereference the result of maker() without testing it for null.
        QCOMPARE(ids, (QStringList{"claude", "chatgpt", "grok", "mistral", "gemini", "deepseek"}));
        // One route runs through a tool on this computer, one is the house AI.
        const ModelCatalogView::Maker* chatgpt = view.maker(QStringLiteral("chatgpt"));
        QCOMPARE(chatgpt->routes.at(1).computer->name, QStringLiteral("This computer"));
        QCOMPARE(chatgpt->routes.at(1).ready, false);
        QCOMPARE(view.maker(QStringLiteral("grok"))->routes.at(0).kind, QStringLiteral("qai"));
        // A maker without a route is still listed, with its ways to connect in place of routes.
        QVERIFY(view.maker(QStringLiteral("gemini"))->routes.isEmpty());
        QCOMPARE(view.maker(QStringLiteral("gemini"))->connect.size(), 2);
        // The three parts are optional in the view. Other tests dereference picks and recent, so
        // their presence is checked here.
        QVERIFY(view.picks && view.recent && view.autoTexts);
    }

    void picksAreKeptPerScope() {
        // The kind and bot scopes name their target with an id; the account scope has a single
        // pick and needs none.
        QCOMPARE(put({{"scope", "kind"}, {"id", "chat"}, {"pick", modelPick("chatgpt", "gpt-4o")}}).status, 200);
        QCOMPARE(put({{"scope", "bot"}, {"id", "bot-7"}, {"pick", "auto"}}).status, 200);
        QCOMPARE(put({{"scope", "account"}, {"pick", modelPick("claude", "claude-opus-4-1")}}).status, 200);
        const ModelCatalogView view = catalog();
        // The three picks are read back after the last put, which shows that a pick in one scope
        // does not replace one in another.
        QCOMPARE(view.picks->kinds->value(QStringLiteral("chat")), CatalogPick::model("chatgpt", "gpt-4o"));
        QCOMPARE(view.picks->bots->value(QStringLiteral("bot-7")), CatalogPick::automatic());
        QCOMPARE(view.picks->account, CatalogPick::model("claude", "claude-opus-4-1"));
        // Model picks become recent, newest first.
        QCOMPARE(view.recent->at(0).model, QStringLiteral("claude-opus-4-1"));
        // The automatic pick for bot-7 was made between the two model picks, yet nothing stands
        // between them here: it leaves no entry in the recent list.
        QCOMPARE(view.recent->at(1).model, QStringLiteral("gpt-4o"));
    }

    void refusals_data() {
        QTest::addColumn<QJsonObject>("body");
        QTest::addColumn<int>("status");
        // The maker exists but has no route to run through, so the answer is 409. A maker the
        // catalog does not know gives 404 in the last row.
        QTest::newRow("a maker that cannot run") << QJsonObject{{"scope", "account"}, {"pick", modelPick("gemini", "gemini-2-5-pro")}} << 409;
        QTest::newRow("an unknown scope") << QJsonObject{{"scope", "team"}, {"pick", "auto"}} << 400;
        QTest::newRow("a kind without id") << QJsonObject{{"scope", "kind"}, {"pick", "auto"}} << 400;
        // One route id that belongs to another maker is enough to refuse the whole list, even
        // though the second id is valid for this one.
        QTest::newRow("a route of another maker")
            << QJsonObject{{"maker", "claude"}, {"routes", QJsonArray{"openai-key", "claude-sub-studio"}}} << 400;
        QTest::newRow("an unknown maker") << QJsonObject{{"maker", "nobody"}, {"routes", QJsonArray{}}} << 404;
    }
    void refusals() {
        QFETCH(QJsonObject, body);
        QFETCH(int, status);
        const Answer answer = put(body);
        QCOMPARE(answer.status, status);
        // The status alone is not enough: a refusal must also carry a text under "error".
        QVERIFY(!answer.json().value(QStringLiteral("error")).toString().isEmpty());
    }

    void routeOrderIsSaved() {
        const Answer answer = put({{"maker", "claude"}, {"routes", QJsonArray{"anthropic-key", "claude-sub-studio"}}});
        QCOMPARE(answer.status, 200);
        const ModelCatalogView view = catalog();
        const ModelCatalogView::Maker* claude = view.maker(QStringLiteral("claude"));
        QCOMPARE(claude->routes.at(0).id, QStringLiteral("anthropic-key"));
        // The order field counts from 1 while the list index counts from 0, so the route at index
        // 0 has order 1.
        QCOMPARE(claude->routes.at(0).order, 1);
        QCOMPARE(claude->routes.at(1).id, QStringLiteral("claude-sub-studio"));
    }

    void defaultModelForChats() {
        const Answer saved = client->send("POST", QStringLiteral("/api/world/models"), token,
                                          QJsonObject{{"jobClass", "ask"}, {"route", "openai-key"}, {"model", "gpt-4o"}});
        QCOMPARE(saved.status, 200);
        const ModelsView view = ModelsView::fromJson(client->send("GET", QStringLiteral("/api/world/models"), token).json());
        // The choice is read back through the general listing, where the "ask" job class is the
        // first entry.
        QCOMPARE(view.jobs.at(0).choice, (ModelsView::Pick{QStringLiteral("openai-key"), QStringLiteral("gpt-4o")}));
        // A job class without a route and a model is refused; it does not clear the choice saved
        // above.
        QCOMPARE(client->send("POST", QStringLiteral("/api/world/models"), token, QJsonObject{{"jobClass", "ask"}}).status, 400);
    }

    void enginePickKeepsTheNewest() {
        // Varies just the engine and the time of the pick. The time comes from the caller, so the
        // test decides which pick is newer whatever order they arrive in.
        const auto pick = [&](const char* engine, const char* at) {
            return client->send("POST", QStringLiteral("/api/world/engines"), token,
                                QJsonObject{{"engine", engine}, {"model", "gpt-4o"}, {"at", at}});
        };
        QCOMPARE(pick("key:openai", "2026-03-01T10:00:00.000Z").status, 200);
        // An older pick that arrives late does not replace it.
        QCOMPARE(pick("key:anthropic", "2026-03-01T09:00:00.000Z").status, 200);
        // The late pick was answered with 200 although it changed nothing, so the stored pick has
        // to be read back: 10:00 must have won over 09:00.
        const EnginesCatalog engines = EnginesCatalog::fromJson(client->send("GET", QStringLiteral("/api/world/engines"), token).json());
        QCOMPARE(engines.picked->engine, QStringLiteral("key:openai"));
        QCOMPARE(engines.picked->at, QStringLiteral("2026-03-01T10:00:00.000Z"));
        // This pick has the newest time of the three, but an unknown engine is refused before time
        // matters. The engines read above are a copy from before this call.
        QCOMPARE(pick("nobody", "2026-03-01T11:00:00.000Z").status, 404);
        // Ready and blocked engines, a built-in one among them.
        QStringList ready;
        for (const EngineChoice& engine : engines.engineList())
            if (engine.ready) ready << engine.id;
        // The ids are compared in list order, with the blocked engines left out by the loop above.
        QCOMPARE(ready, (QStringList{"sub:claude-code@Studio", "key:anthropic", "key:openai", "house:quorlith"}));
        QCOMPARE(engines.needsAi, false);
    }

    void providersList() {
        const ModelProvidersView view =
            ModelProvidersView::fromJson(client->send("GET", QStringLiteral("/api/world/models/providers"), token).json());
        QCOMPARE(view.rows().size(), 6);
        QCOMPARE(view.rows().at(0).state, QStringLiteral("connected"));
    }
};

QL_TEST(TestModelRoutes)
#include "tst_ModelRoutes.moc"
