/*
 * Drives ModelStore against a scripted service: a case sets answers by method and path, runs
 * refresh or choose, then checks the store's getters and the requests the service counted. Answers
 * must be set before the call that reads them, and a GET path with no answer ends as a failed
 * read, which several cases rely on. Where timing matters, a hold keeps a response back until the
 * test releases it. Results of background sends are awaited with the QTRY macros, while state that
 * changes within the call is compared directly.
 */
#include "Quorlith/Platform/Notices.h"
#include "tests/Models/ModelsFixture.h"
#include "tests/support/TestMain.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// The engines and models paths serve two methods in these tests: GET reads the state, POST sends a
// pick or saves a default. Answers and request counts are kept per method, so a test has to name
// both.
const QString enginesPath = QStringLiteral("/api/world/engines");
const QString providersPath = QStringLiteral("/api/world/models/providers");
const QString modelsPath = QStringLiteral("/api/world/models");
const QString machinesPath = QStringLiteral("/api/world/machines");
const QString homePath = QStringLiteral("/api/world/home-base");

QJsonObject provider(const char* id, const char* name, const char* state = "available") {
    return {{"id", id}, {"name", name}, {"state", state}};
}

// The label starts out as the id. Entries in extra are inserted last and replace a key already
// there, so {"label", "Mistral (house key)"} overrides the label "k3".
QJsonObject engineJson(const char* id, const char* kind, const char* provider, bool ready, const QJsonObject& extra = {}) {
    QJsonObject json{{"id", id}, {"kind", kind}, {"provider", provider}, {"label", id}, {"ready", ready}};
    for (auto it = extra.begin(); it != extra.end(); ++it) json.insert(it.key(), it.value());
    return json;
}

// Calling this again for the same path replaces the earlier answer, which lets a test change what
// the next refresh reads.
void answer(ModelsFixture& f, const QString& path, const QJsonObject& json, std::shared_ptr<FakeService::Hold> until = {}) {
    f.service.on("GET", path, FakeService::Response::json(bytes(json)).held(std::move(until)));
}

// Keeps the store's order, so comparing the result checks the sorting as well as the merge.
QStringList providerIds(const ModelStore& store) {
    QStringList ids;
    for (const ModelProviderRow& row : store.providers()) ids << row.id;
    return ids;
}

}

// Qt Test runs each private slot as a test, except that a slot ending in _data fills the table for
// the slot of the same name, which then runs once per row. The two names must change together, and
// the column names and types must match the QFETCH lines.
class TestModelStore : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void refreshAppliesAnswersInOrder() {
        ModelsFixture f;
        // The providers answer comes last but is applied first: the models answer decides isHouse.
        const auto providers = FakeService::hold();
        // The 7 is not an object. It has to be skipped without losing the xai row beside it or
        // adding an empty one, which the id list below confirms.
        answer(f, providersPath, {{"isHouse", true}, {"providers", QJsonArray{provider("xai", "xAI", "connected"), 7}}}, providers);
        answer(f, modelsPath,
               {{"isHouse", false},
                {"routes", QJsonArray{QJsonObject{{"id", "r1"}, {"usable", true}, {"connector", "openai"}}}},
                {"jobs", QJsonArray{QJsonObject{{"jobClass", "ask"}}}},
                {"defaultModel", QJsonObject{{"route", "qai"}, {"model", "grok-4"}}}});
        // The catalog names xai again and adds mistral. Rows are matched by id, so xai still
        // appears once and only mistral is new.
        answer(f, enginesPath, {{"engines", QJsonArray{engineJson("e1", "key", "openai", true)}},
                                {"providers", QJsonArray{QJsonObject{{"id", "xai"}, {"name", "X"}}, QJsonObject{{"id", "mistral"}, {"name", "Mistral"}, {"kind", "key"}}}}});
        answer(f, homePath, {{"engines", QJsonArray{QJsonObject{{"id", "h1"}, {"name", "Home"}, {"state", "ok"}}, 3}}});
        // No default machine is named here, so being online decides: A comes first but is offline,
        // and B is selected.
        answer(f, machinesPath, {{"machines", QJsonArray{QJsonObject{{"name", "A"}, {"online", false}}, QJsonObject{{"name", "B"}, {"online", true}}}}});
        // The spy has to be connected before the refresh starts. It expects one signal for the
        // whole refresh, not one for each answer.
        QSignalSpy refreshed(f.models.get(), &ModelStore::refreshed);
        // Kept without awaiting it here, because the refresh cannot finish while the providers
        // answer is held.
        auto refreshing = f.models->refresh();
        // The models read goes out beside the held providers read and is answered first.
        QVERIFY(QTest::qWaitFor([&] { return providers->waiting() == 1 && f.service.count("GET", modelsPath) == 1; }, QLTest::waitMs));
        providers->release();
        QVERIFY(await(std::move(refreshing)).ok());
        QVERIFY(f.models->loaded());
        QCOMPARE(refreshed.count(), 1);
        QCOMPARE(f.models->isHouse(), false);
        // The ask job has no choice: the default model.
        QCOMPARE(f.models->current(), (ModelsView::Pick{QStringLiteral("qai"), QStringLiteral("grok-4")}));
        // Presets added to a list that has rows; the catalog fills in only missing providers; sorted.
        QCOMPARE(providerIds(*f.models), (QStringList{"xai", "vertex-express", "mistral", "openclaw"}));
        QCOMPARE(f.models->engines().size(), 1);
        QCOMPARE(f.models->selectedMachine(), QStringLiteral("B"));
        QVERIFY(!f.models->error());
        // The store picked the one engine on its own.
        QCOMPARE(f.models->selection()->engineId, QStringLiteral("e1"));
        QCOMPARE(f.models->selection()->byHand, false);
    }

    // The awaited ok() tells only that the refresh ran to its end. Failed reads show in error()
    // instead, so ok() holds here even though no path has an answer.
    void refreshFailures() {
        ModelsFixture f;
        QVERIFY(await(f.models->refresh()).ok());
        QCOMPARE(f.models->error(), ModelStore::readError);
        QVERIFY(f.models->providers().isEmpty());
        QVERIFY(!f.models->selectedMachine());
        // With an engines catalog held, the same failures leave no error; a default machine is taken
        // even when no listed machine bears its name, and it then stays.
        answer(f, enginesPath, {{"engines", QJsonArray{}}});
        answer(f, machinesPath, {{"machines", QJsonArray{}}, {"defaultMachine", "Ghost"}});
        QVERIFY(await(f.models->refresh()).ok());
        QVERIFY(!f.models->error());
        QCOMPARE(f.models->selectedMachine(), QStringLiteral("Ghost"));
        answer(f, machinesPath, {{"machines", QJsonArray{QJsonObject{{"name", "B"}, {"online", true}}}}});
        // A failed engines read leaves the catalog from the refresh before it in place, which the
        // last check of this test relies on.
        f.service.on("GET", enginesPath, FakeService::Response::json("{}", 500));
        QVERIFY(await(f.models->refresh()).ok());
        QCOMPARE(f.models->selectedMachine(), QStringLiteral("Ghost"));
        // The default machine follows the latest machines answer, which names none, while the
        // selection made from the earlier default stays on Ghost.
        QVERIFY(!f.models->defaultMachine());
        QVERIFY(f.models->catalog());
    }

    // A refresh asked for while another is on its way reads again (a key was just saved, say), and its
    // answers stand: the older refresh's, landing after, are dropped field by field.
    void aLaterRefreshReadsAgainAndWins() {
        ModelsFixture f;
        const auto firstRead = FakeService::hold();
        const auto json = [](const QJsonObject& object) { return FakeService::Response::json(bytes(object)); };
        // The entries are handed out in the order the requests arrive: the first GET gets the held
        // "disconnected", the second gets "connected" at once.
        f.service.onSequence("GET", providersPath,
                             {json({{"providers", QJsonArray{provider("xai", "xAI", "disconnected")}}}).held(firstRead),
                              json({{"providers", QJsonArray{provider("xai", "xAI", "connected")}}})});
        // The second refresh reaches the engines first: the catalog it reads is the newer one.
        f.service.onSequence("GET", enginesPath,
                             {json({{"engines", QJsonArray{engineJson("new", "key", "xai", true)}}}),
                              json({{"engines", QJsonArray{engineJson("old", "key", "xai", true)}}})});
        auto first = f.models->refresh();
        // The second refresh may start only once the first one's request is waiting. Otherwise it
        // could take the held entry itself and the two roles would be swapped.
        QVERIFY(QTest::qWaitFor([&] { return firstRead->waiting() == 1; }, QLTest::waitMs));
        auto second = f.models->refresh();
        QVERIFY(await(std::move(second)).ok());
        // Two reads show that the second call did not simply join the refresh already running.
        QCOMPARE(f.service.count("GET", providersPath), 2);
        QCOMPARE(f.models->providers().constFirst().state, QStringLiteral("connected"));
        // The older answer, "disconnected", lands now, after the newer one was applied. The state
        // must still read "connected" afterwards.
        firstRead->release();
        QVERIFY(await(std::move(first)).ok());
        // The older refresh still goes on to its engines read and receives "old", the second
        // entry. That answer is dropped too, so the catalog keeps "new".
        QCOMPARE(f.service.count("GET", enginesPath), 2);
        QCOMPARE(f.models->providers().constFirst().id, QStringLiteral("xai"));
        QCOMPARE(f.models->providers().constFirst().state, QStringLiteral("connected"));
        QCOMPARE(f.models->catalog()->engineList().constFirst().id, QStringLiteral("new"));
        QVERIFY(f.models->hasConnectedAI());
    }

    void sortProviders() {
        QList<ModelProviderRow> rows;
        // The names equal the ids and the input is shuffled, so the result shows both rules. The
        // known ids come first in a fixed order, and the rest follow by a comparison that respects
        // case: "Zeta" stands before "openclaw" and "zeta" because capitals sort first.
        for (const char* id : {"openclaw", "zeta", "openai-compatible", "claude-code", "Zeta", "xai", "vertex-express", "meta"}) {
            ModelProviderRow row;
            row.id = QString::fromLatin1(id);
            row.name = row.id;
            rows.append(row);
        }
        QStringList ids;
        for (const ModelProviderRow& row : ModelStore::sortProviders(rows)) ids << row.id;
        QCOMPARE(ids, (QStringList{"xai", "openai-compatible", "claude-code", "vertex-express", "meta", "Zeta", "openclaw", "zeta"}));
        // An empty list stays empty, so a failed providers read does not leave presets standing
        // alone as if they had been loaded.
        QVERIFY(ModelStore::addPresetProviders({}).isEmpty());
        ModelProviderRow vertex;
        vertex.id = QStringLiteral("vertex-express");
        const QList<ModelProviderRow> withPresets = ModelStore::addPresetProviders({vertex});
        // The given row is itself one of the presets and is not added twice: one row plus the
        // missing openclaw makes two.
        QCOMPARE(withPresets.size(), 2);
        QCOMPARE(withPresets.at(1).id, QStringLiteral("openclaw"));
        QCOMPARE(withPresets.at(1).fields->at(0).placeholder, QStringLiteral("http://127.0.0.1:18789"));
    }

    void hasConnectedAI_data() {
        QTest::addColumn<QJsonObject>("providers");
        QTest::addColumn<QJsonObject>("engines");
        QTest::addColumn<QJsonObject>("home");
        QTest::addColumn<bool>("expected");
        // An empty object means that no answer is set for that path, so its read fails during the
        // refresh.
        const QJsonObject none;
        QTest::newRow("nothing loaded") << none << none << none << false;
        // needsAi decides before anything else is looked at. Here false gives true with no
        // provider at all; in the next row true gives false although isHouse is set.
        QTest::newRow("the service says no AI is needed")
            << none << QJsonObject{{"engines", QJsonArray{}}, {"needsAi", false}} << none << true;
        QTest::newRow("the service says one is needed, house or not")
            << QJsonObject{{"isHouse", true}, {"providers", QJsonArray{}}} << QJsonObject{{"engines", QJsonArray{}}, {"needsAi", true}} << none << false;
        QTest::newRow("house") << QJsonObject{{"isHouse", true}, {"providers", QJsonArray{}}} << none << none << true;
        // The word "local" counts for a provider but not for a home engine, as the last row shows,
        // so the two kinds of state cannot share one test.
        QTest::newRow("a local provider") << QJsonObject{{"providers", QJsonArray{provider("ollama", "Ollama", "local")}}} << none << none << true;
        QTest::newRow("a built-in provider is not") << QJsonObject{{"providers", QJsonArray{provider("xai", "xAI", "built_in")}}} << none << none << false;
        QTest::newRow("a ready engine") << none << QJsonObject{{"engines", QJsonArray{engineJson("e", "key", "openai", true)}}} << none << true;
        QTest::newRow("an engine route ok") << none << none << QJsonObject{{"engines", QJsonArray{QJsonObject{{"id", "h"}, {"name", "H"}, {"state", "ok"}}}}} << true;
        QTest::newRow("an engine route local is not") << none << none << QJsonObject{{"engines", QJsonArray{QJsonObject{{"id", "h"}, {"name", "H"}, {"state", "local"}}}}} << false;
    }
    void hasConnectedAI() {
        QFETCH(QJsonObject, providers);
        QFETCH(QJsonObject, engines);
        QFETCH(QJsonObject, home);
        QFETCH(bool, expected);
        ModelsFixture f;
        if (!providers.isEmpty()) answer(f, providersPath, providers);
        if (!engines.isEmpty()) answer(f, enginesPath, engines);
        if (!home.isEmpty()) answer(f, homePath, home);
        // Succeeds even in the rows where some or all reads fail, so the expected value is checked
        // in each of them.
        QVERIFY(await(f.models->refresh()).ok());
        QCOMPARE(f.models->hasConnectedAI(), expected);
    }

    void chooseRecordsAndTellsTheService_data() {
        QTest::addColumn<QJsonObject>("engine");
        QTest::addColumn<QString>("route");  // empty: no default saved
        const QJsonObject base;
        QTest::newRow("a subscription saves no default") << engineJson("s", "subscription", "claude-code", true, {{"machine", "Studio"}}) << "";
        // The rows from here on go down the order in which a route is looked for. A route on the
        // engine itself comes first, even when the key source is the house.
        QTest::newRow("the engine's route, house key or not")
            << engineJson("k1", "key", "openai", true, {{"route", "own-route"}, {"keySource", "house"}}) << "own-route";
        // No openai provider is listed in this test's answers, so "openai-api" has to come from
        // what the store itself knows about that provider.
        QTest::newRow("a house key of a known provider") << engineJson("k2", "key", "openai", true, {{"keySource", "house"}}) << "openai-api";
        // There is no keySource here: the route is the one on the listed mistral provider,
        // "mistral-r".
        QTest::newRow("a house key label of an unknown provider")
            << engineJson("k3", "key", "mistral", true, {{"label", "Mistral (house key)"}}) << "mistral-r";
        // The openrouter provider is listed with an empty route, which does not count, so the
        // search goes on to the models routes by connector.
        QTest::newRow("a usable route of the connector") << engineJson("k4", "key", "openrouter", true) << "or-usable";
        // With no provider row and no route for cohere, the name is built from the provider:
        // "cohere" plus "-workspace".
        QTest::newRow("the workspace route") << engineJson("k5", "key", "cohere", true) << "cohere-workspace";
    }
    void chooseRecordsAndTellsTheService() {
        QFETCH(QJsonObject, engine);
        QFETCH(QString, route);
        ModelsFixture f;
        answer(f, providersPath, {{"providers", QJsonArray{QJsonObject{{"id", "mistral"}, {"name", "Mistral"}, {"state", "available"}, {"route", "mistral-r"}},
                                                           QJsonObject{{"id", "openrouter"}, {"name", "OpenRouter"}, {"state", "available"}, {"route", ""}}}}});
        // The route that cannot be used is listed first, so taking the first match by connector
        // alone would give the wrong one.
        answer(f, modelsPath, {{"routes", QJsonArray{QJsonObject{{"id", "or-unusable"}, {"connector", "openrouter"}},
                                                     QJsonObject{{"id", "or-usable"}, {"connector", "openrouter"}, {"usable", true}}}},
                               {"jobs", QJsonArray{}}});
        answer(f, enginesPath, {{"engines", QJsonArray{engine}}});
        QVERIFY(await(f.models->refresh()).ok());
        f.service.on("POST", enginesPath, FakeService::Response::json("{}"));
        f.service.on("POST", modelsPath, FakeService::Response::json("{}"));
        // Sets a chat pick first, so that choose has something to clear.
        QVERIFY(await(f.catalog->setPick(CatalogPick::model("claude", "opus"), ModelScope::chat())).ok());

        const EngineChoice choice = EngineChoice::fromJson(engine);
        f.models->choose(choice, std::nullopt);
        // The catalog's chat pick gives way; the pick is stored by hand with the client's time, and
        // sent without it.
        QVERIFY(!f.catalog->chatPick());
        const EngineSelection expected{choice.id, std::nullopt, true, QStringLiteral("2026-03-01T10:00:00.000Z")};
        QCOMPARE(f.models->selection(), expected);
        QCOMPARE(EngineSelection::fromJson(Json::parse(*f.preferences.app().data(ModelStore::preferenceKey))), expected);
        QTRY_COMPARE(f.service.count("POST", enginesPath), 1);
        // The body holds the machine only when the engine has one. Neither byHand nor the time
        // belongs in it, and the exact comparison would catch either.
        QJsonObject pick{{"engine", choice.id}};
        if (choice.machine) pick.insert("machine", *choice.machine);
        QCOMPARE(f.lastBody("POST", enginesPath), pick);
        // Waits for the sending to end before counting, since a zero taken earlier would not show
        // that no default is saved.
        QTRY_VERIFY(!f.models->sending());
        if (route.isEmpty()) {
            QCOMPARE(f.service.count("POST", modelsPath), 0);
            QCOMPARE(f.models->selectedMachine(), QStringLiteral("Studio"));
            return;
        }
        QTRY_COMPARE(f.models->current(), (ModelsView::Pick{route, std::nullopt}));
        // No model was chosen and the engine names no default, so the key is left out of the body
        // rather than sent empty.
        QCOMPARE(f.lastBody("POST", modelsPath), (QJsonObject{{"jobClass", "ask"}, {"route", route}}));
    }

    void failedDefaultSave() {
        ModelsFixture f;
        answer(f, enginesPath, {{"engines", QJsonArray{engineJson("k", "key", "openai", true, {{"route", "r"}, {"defaultModel", "gpt-5"}})}}});
        QVERIFY(await(f.models->refresh()).ok());
        // The blanks around the service's words are there on purpose: the note must hold them
        // trimmed, inside its own sentence.
        f.service.on("POST", modelsPath, FakeService::Response::json(R"({"error":"  That key ran out of credit.  "})", 402));
        f.models->choose(*f.models->engine("k"), std::nullopt);
        QTRY_VERIFY(f.models->saveNote().has_value());
        QCOMPARE(*f.models->saveNote(),
                 QStringLiteral("Could not save this as your default: That key ran out of credit. It still applies to this chat."));
        // choose got no model, so the engine's defaultModel filled it in. The failed save does not
        // undo the selection; only current() stays without a value.
        QCOMPARE(f.models->selection()->model, QStringLiteral("gpt-5"));
        QVERIFY(!f.models->current());
        QTRY_VERIFY(!f.models->sending());
    }

    // Only one pick is on its way at a time, so an older pick cannot reach the service after a
    // newer one. The engines are subscriptions, which save no default, so the engines path carries
    // all the traffic that matters here.
    void picksAreSentOneAfterAnother() {
        ModelsFixture f;
        answer(f, enginesPath, {{"engines", QJsonArray{engineJson("a", "subscription", "x", true), engineJson("b", "subscription", "y", true),
                                                       engineJson("c", "subscription", "z", true)}}});
        QVERIFY(await(f.models->refresh()).ok());
        const auto sending = FakeService::hold();
        f.service.on("POST", enginesPath, FakeService::Response::json("{}").held(sending));
        f.models->choose(*f.models->engine("a"), std::nullopt);
        f.models->choose(*f.models->engine("b"), std::nullopt);
        f.models->choose(*f.models->engine("c"), std::nullopt);
        QTRY_COMPARE(sending->waiting(), 1);
        QCOMPARE(f.service.count("POST", enginesPath), 1);  // b and c wait for a's answer
        sending->release();
        QTRY_COMPARE(f.service.count("POST", enginesPath), 2);
        // Whatever happens to the picks in between, the last one the service hears must be the
        // newest, c.
        QTRY_COMPARE(f.lastBody("POST", enginesPath).value("engine").toString(), QStringLiteral("c"));
        QCOMPARE(f.service.requests("POST", enginesPath).at(0).body.contains("\"a\""), true);
        QTRY_VERIFY(!f.models->sending());
    }

    void storedSelection() {
        ModelsFixture f;
        f.preferences.app().setData(ModelStore::preferenceKey, R"({"engineId":"e","model":"m"})");
        // make() builds the store anew, so it reads the preference just written. Setting the data
        // alone would not change the store already built.
        f.make();
        // A stored pick without byHand counts as not made by hand, so both hand-picked getters
        // stay empty although an engine and a model are stored.
        QCOMPARE(f.models->selection()->byHand, false);
        QVERIFY(!f.models->handPickedEngineID());
        QVERIFY(!f.models->handPickedModel());
        QVERIFY(!f.models->selectedEngine());  // no catalog yet
        QCOMPARE(f.models->machineName(), QStringLiteral("Computer"));
        QVERIFY(!f.models->currentMachine());
        // Without an engineId there is no selection, even though byHand is set. The stored data is
        // left alone, unlike after the account notice below.
        f.preferences.app().setData(ModelStore::preferenceKey, R"({"model":"m","byHand":true})");
        f.make();
        QVERIFY(!f.models->selection());
        QVERIFY(f.preferences.app().contains(ModelStore::preferenceKey));
        // The account notice forgets the pick.
        f.preferences.app().setData(ModelStore::preferenceKey, R"({"engineId":"e","byHand":true})");
        f.make();
        // The checks follow without waiting, so the store has to clear both the selection and the
        // preference while the notice is being posted.
        f.net.notices.post(NoticeName::accountChanged);
        QVERIFY(!f.models->selection());
        QVERIFY(!f.preferences.app().contains(ModelStore::preferenceKey));
    }

    // An engine is reported as blocked only when it was picked by hand and is not ready. The same
    // engine with byHand false gives nothing.
    void blockedPickedEngine() {
        ModelsFixture f;
        answer(f, enginesPath, {{"engines", QJsonArray{engineJson("down", "key", "openai", false, {{"reason", " "}}),
                                                       engineJson("up", "key", "anthropic", true)}}});
        QVERIFY(await(f.models->refresh()).ok());
        QVERIFY(!f.models->blockedPickedEngine());
        f.models->setSelection(EngineSelection{QStringLiteral("down"), std::nullopt, true, std::nullopt});
        QCOMPARE(f.models->blockedPickedEngine()->id, QStringLiteral("down"));
        // A reason present stands unchanged, blank or empty; without one, the product, else the maker.
        QCOMPARE(f.models->blockedPickedEngine()->cannotRunWords(), QStringLiteral(" "));
        // Copied while the pick still counts as made by hand: after the next setSelection the
        // getter has nothing to dereference. The copy also lets the test change the reason and
        // product freely.
        EngineChoice engine = *f.models->blockedPickedEngine();
        f.models->setSelection(EngineSelection{QStringLiteral("down"), std::nullopt, false, std::nullopt});
        QVERIFY(!f.models->blockedPickedEngine());
        // A null QString still fills the optional, so it counts as a reason and gives empty words.
        // Only reset() below brings in the fallback sentence.
        engine.reason = QString();
        QCOMPARE(engine.cannotRunWords(), QString());
        engine.reason.reset();
        engine.product.reset();
        QCOMPARE(engine.cannotRunWords(), QStringLiteral("OpenAI cannot run right now."));
        engine.product = QStringLiteral("Codex");
        QCOMPARE(engine.cannotRunWords(), QStringLiteral("Codex cannot run right now."));
    }
};

// The .moc include after this is needed because the Q_OBJECT class is declared in a .cpp; without
// it the class's meta-object code would not be linked.
QL_TEST(TestModelStore)
#include "tst_ModelStore.moc"
