// The chat's pick without the network: switch phrases, model names, the composer's label and the
// reconciliation with the pick the service remembers.

#include "tests/Models/ModelsFixture.h"
#include "tests/support/TestMain.h"

#include <QTest>

namespace {

QJsonObject engineJson(const char* id, const char* kind, const char* provider, bool ready, const QJsonObject& extra = {}) {
    // The label defaults to the id. Members of extra are inserted last and replace a default of
    // the same key, which is how a test sets its own label.
    QJsonObject json{{"id", id}, {"kind", kind}, {"provider", provider}, {"label", id}, {"ready", ready}};
    for (auto it = extra.begin(); it != extra.end(); ++it) json.insert(it.key(), it.value());
    return json;
}

QJsonArray infos(std::initializer_list<std::pair<const char*, const char*>> models) {
    QJsonArray list;
    // The order of the pairs is kept, which matters where a test checks that a match does not
    // simply go to the first model listed.
    for (const auto& [id, name] : models) list.append(QJsonObject{{"id", id}, {"name", name}});
    return list;
}

// A store whose engines catalog is `engines` (loaded from the fake service).
void loadEngines(ModelsFixture& f, const QJsonArray& engines, const QJsonObject& extra = {}) {
    QJsonObject json{{"engines", engines}};
    for (auto it = extra.begin(); it != extra.end(); ++it) json.insert(it.key(), it.value());
    f.service.on("GET", QStringLiteral("/api/world/engines"), FakeService::Response::json(bytes(json)));
    // A failing QVERIFY returns from this helper only. The test is then marked as failed, but its
    // caller carries on without the engines.
    QVERIFY(await(f.models->refresh()).ok());
}

// Decodes a catalog directly, without a store or the service, for checks on static functions.
EnginesCatalog catalogOf(const QJsonArray& engines, const QJsonObject& extra = {}) {
    QJsonObject json{{"engines", engines}};
    for (auto it = extra.begin(); it != extra.end(); ++it) json.insert(it.key(), it.value());
    return EnginesCatalog::fromJson(json);
}

}

// Needed for the optional selections in the columns of reconciliation_data. The macro has to stand
// at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(std::optional<EngineSelection>)

class TestModelPick : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The expected engines and models refer to the three engines that switchPhrases() loads, so
    // rows and engines have to be changed together.
    void switchPhrases_data() {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("engine");  // empty: no match
        QTest::addColumn<QString>("model");
        QTest::addColumn<bool>("onlySwitch");
        QTest::newRow("capitals and blanks") << "\n  Use Opus  " << "cc" << "opus" << true;
        QTest::newRow("claude is dropped") << "use claude opus" << "cc" << "opus" << true;
        // The full stop hides "please", which in turn hides "for now", so one pass over the
        // endings would not get down to "opus".
        QTest::newRow("tails cut in passes") << "use opus for now please." << "cc" << "opus" << true;
        QTest::newRow("model tail") << "use opus model" << "cc" << "opus" << true;
        QTest::newRow("phrase 8") << "switch the model to sonnet" << "cc" << "sonnet" << true;
        QTest::newRow("phrase 7") << "change the model to sonnet" << "cc" << "sonnet" << true;
        // "cc" offers plain "opus" but no version, so the dotted name is found in the list of
        // "key", where "Claude Opus 4.1" matches without its first word.
        QTest::newRow("dotted version") << "use opus 4.1" << "key" << "claude-opus-4-1" << true;
        // Both GPT models fit and the mini is listed first, so the shorter name decides and not
        // the position.
        QTest::newRow("shorter name wins") << "use gpt" << "key" << "gpt-4o" << true;
        // The hyphen between "4o" and "mini" is in the id alone; the name has a blank there.
        QTest::newRow("by id only") << "use 4o-mini" << "key" << "gpt-4o-mini" << true;
        // The message names a model but goes on with a task, so it must not be taken for a switch.
        QTest::newRow("five words") << "use gpt for the weekly sales recap" << "" << "" << false;
        QTest::newRow("a long name still switches, the message goes on")
            << "use sonnet 4.5 thinking extended edition" << "key" << "long" << false;
        QTest::newRow("two letters") << "use o3" << "" << "" << false;
        QTest::newRow("phrase must open") << "please use opus" << "" << "" << false;
        QTest::newRow("no space after use") << "use" << "" << "" << false;
        QTest::newRow("not a model") << "use the attached file to write a summary" << "" << "" << false;
        QTest::newRow("a blocked engine is never matched") << "use grok 4" << "" << "" << false;
    }
    void switchPhrases() {
        QFETCH(QString, message);
        QFETCH(QString, engine);
        QFETCH(QString, model);
        QFETCH(bool, onlySwitch);
        ModelsFixture f;
        // "down" is not ready and is listed first, so a matcher that ignored readiness would find
        // Grok there. "cc" brings no models and relies on the built-in names for its provider:
        // opus, sonnet and haiku.
        loadEngines(f, {engineJson("down", "key", "xai", false, {{"models", infos({{"grok-4", "Grok 4"}})}}),
                        engineJson("cc", "subscription", "claude-code", true),
                        engineJson("key", "key", "anthropic", true,
                                   {{"models", infos({{"claude-opus-4-1", "Claude Opus 4.1"}, {"gpt-4o-mini", "GPT-4o mini"},
                                                         {"gpt-4o", "GPT-4o"},
                                                         {"long", "Claude Sonnet 4.5 Thinking Extended Edition"}})}})});
        const std::optional<ModelStore::Match> match = f.models->matchModelSwitch(message);
        // An empty engine column means that no match is expected; the model and onlySwitch columns
        // are not looked at then.
        if (engine.isEmpty()) {
            QVERIFY(!match);
            return;
        }
        QVERIFY(match);
        QCOMPARE(match->engine.id, engine);
        QCOMPARE(match->model, model);
        QCOMPARE(match->onlySwitch, onlySwitch);
    }

    void modelNames() {
        // The name is cut at the bracket and at " via ". The cut is case-sensitive, so "Via" stays
        // in the next check, where just the tab at the end goes.
        QCOMPARE(ModelStore::cleanModelName(QStringLiteral("Sonnet 4.5 (thinking) via Bedrock")), QStringLiteral("Sonnet 4.5"));
        QCOMPARE(ModelStore::cleanModelName(QStringLiteral("Sonnet Via Bedrock\t")), QStringLiteral("Sonnet Via Bedrock"));
        ModelsFixture f;
        // With nothing loaded.
        QCOMPARE(f.models->modelName("claude-code", "haiku"), QStringLiteral("Claude Haiku"));
        QCOMPARE(f.models->modelName("other", "haiku"), QStringLiteral("Haiku"));
        QCOMPARE(f.models->modelName("x", "openrouter/auto"), QStringLiteral("Auto Router"));
        // The part before the slash is dropped before the name is built, while "openrouter/auto"
        // has a fixed name of its own.
        QCOMPARE(f.models->modelName("x", "qwen/qwen-max"), QStringLiteral("Qwen Max"));
        QCOMPARE(f.models->modelName("x", "mistral-large"), QStringLiteral("Mistral Large"));
        // An empty list and a missing one both fall back to the provider's built-in ids. A list
        // with entries is returned as it is.
        QCOMPARE(ModelStore::modelIDs("claude-code", QStringList()), (QStringList{"opus", "sonnet", "haiku"}));
        QCOMPARE(ModelStore::modelIDs("openrouter", std::nullopt), QStringList{"openrouter/auto"});
        QCOMPARE(ModelStore::modelIDs("x", QStringList{"a"}), QStringList{"a"});
        // The engines' names come first, cleaned; then the provider's own entry, then any provider's.
        f.service.on("GET", QStringLiteral("/api/world/models/providers"),
                     FakeService::Response::json(bytes(QJsonObject{{"providers", QJsonArray{
                         QJsonObject{{"id", "p1"}, {"name", "P1"}, {"state", "available"},
                                     {"models", QJsonArray{QJsonObject{{"id", "m"}, {"name", "Provider Name"}}, QJsonObject{{"id", "n"}, {"name", "Other (beta)"}}}}}}}})));
        // refresh() in loadEngines reads the providers too, so their answer has to be scripted
        // before this call. Engine "e" lists "m" without a name to make the lookup go on to engine
        // "f".
        loadEngines(f, {engineJson("e", "key", "p1", true, {{"models", QJsonArray{QJsonObject{{"id", "m"}}, QJsonObject{{"id", "k"}, {"name", "Engine K (fast)"}}}}}),
                        engineJson("f", "key", "p1", true, {{"models", infos({{"m", "Engine M via Azure"}})}})});
        // The nameless entry in "e" does not end the search, and the name from "f" wins over
        // "Provider Name".
        QCOMPARE(f.models->modelName("anyone", "m"), QStringLiteral("Engine M"));
        QCOMPARE(f.models->modelName("anyone", "k"), QStringLiteral("Engine K"));
        // No engine lists "n" and there is no provider "p2", so the entry of "p1" is used, with
        // "(beta)" cut off.
        QCOMPARE(f.models->modelName("p2", "n"), QStringLiteral("Other"));
    }

    void currentModelLabel() {
        ModelsFixture f;
        QCOMPARE(f.models->currentModelLabel(), QStringLiteral("Model"));
        loadEngines(f, {engineJson("sub", "subscription", "codex-cli", true, {{"machine", "Studio"}}),
                        engineJson("key", "key", "anthropic", true,
                                   {{"label", "Claude (Anthropic key)"}, {"models", infos({{"s45", "Sonnet 4.5 (thinking)"}})}})});
        f.models->setSelection(EngineSelection{QStringLiteral("key"), QStringLiteral("s45"), true, std::nullopt});
        QCOMPARE(f.models->currentModelLabel(), QStringLiteral("Sonnet 4.5"));
        f.models->setSelection(EngineSelection{QStringLiteral("sub"), QString(), true, std::nullopt});
        // An empty model id counts as no model, so the label names the engine. "Codex" comes from
        // the provider, as the engine's own label is just "sub", and the machine is added after
        // it.
        QCOMPARE(f.models->currentModelLabel(), QStringLiteral("Codex, on Studio"));
        f.models->setSelection(EngineSelection{QStringLiteral("key"), std::nullopt, true, std::nullopt});
        // Without a model the engine's label is used, cut at the bracket: "Claude (Anthropic key)"
        // becomes "Claude".
        QCOMPARE(f.models->currentModelLabel(), QStringLiteral("Claude"));
        // The catalog's chat pick wins whatever the selection holds.
        f.catalog->setChatPick(CatalogPick::model("claude", "claude-opus-4-1"));
        // No model catalog is loaded, so the name comes from the id, with the final "4-1" read as
        // version 4.1.
        QCOMPARE(f.models->currentModelLabel(), QStringLiteral("Claude Opus 4.1"));
        f.catalog->setChatPick(CatalogPick::automatic());
        // The chat pick only covered the selection. Once it is automatic again, the selection made
        // before shows through unchanged.
        QCOMPARE(f.models->currentModelLabel(), QStringLiteral("Claude"));
    }

    // Rows give a selection, a catalog to apply to it and the selection expected afterwards. The
    // times lie an hour either side of localAt, so it is clear in each comparison which pick is
    // newer.
    void reconciliation_data() {
        QTest::addColumn<std::optional<EngineSelection>>("before");
        QTest::addColumn<QJsonObject>("catalog");
        QTest::addColumn<std::optional<EngineSelection>>("after");
        // Engine "b" is on Studio, yet the machine is expected only in the rows that adopt "b"
        // from a remembered pick, not where "b" is kept or becomes the default.
        QTest::addColumn<QString>("machine");  // the selected machine after, empty for none

        // byHand tells a pick made by the user from one made by the store. Leaving out "at" gives
        // a selection without a time, which loses against a remembered pick.
        const auto sel = [](const char* engine, std::optional<QString> model, bool byHand, std::optional<QString> at = {}) {
            return std::optional<EngineSelection>(EngineSelection{QString::fromLatin1(engine), std::move(model), byHand, std::move(at)});
        };
        const std::optional<EngineSelection> none;
        const QString hourAgo = QStringLiteral("2026-03-01T09:00:00.000Z");
        const QString hourLater = QStringLiteral("2026-03-01T11:00:00.000Z");
        const QString localAt = QStringLiteral("2026-03-01T10:00:00.000Z");
        // The engines cover three situations: "a" lists its models, "b" has a default but no list,
        // and "c" is not ready.
        const QJsonArray list{engineJson("a", "key", "openai", true, {{"defaultModel", "a1"}, {"models", QJsonArray{"a1", "a2"}}}),
                              engineJson("b", "key", "anthropic", true, {{"defaultModel", "b1"}, {"machine", "Studio"}}),
                              engineJson("c", "key", "xai", false, {{"defaultModel", "c1"}})};
        // Without a model the remembered pick names just an engine, and the expected selection
        // then has that engine's default model, such as "b1".
        const auto picked = [](const char* engine, const QString& at, const char* model = nullptr) {
            QJsonObject pick{{"engine", engine}, {"at", at}};
            if (model) pick.insert("model", model);
            return pick;
        };

        QTest::newRow("no selection adopts the remembered pick")
            << none << QJsonObject{{"engines", list}, {"picked", picked("b", hourAgo)}} << sel("b", QStringLiteral("b1"), true, hourAgo) << "Studio";
        QTest::newRow("a remembered pick an hour newer wins")
            << sel("a", QStringLiteral("a1"), true, localAt) << QJsonObject{{"engines", list}, {"picked", picked("b", hourLater)}}
            << sel("b", QStringLiteral("b1"), true, hourLater) << "Studio";
        QTest::newRow("an hour older does not")
            << sel("a", QStringLiteral("a1"), true, localAt) << QJsonObject{{"engines", list}, {"picked", picked("b", hourAgo)}}
            << sel("a", QStringLiteral("a1"), true, localAt) << "";
        // The remembered time is an hour newer but is not taken over, because nothing about the
        // choice itself changed.
        QTest::newRow("the same engine and model stay with their own time")
            << sel("a", QStringLiteral("a1"), true, localAt) << QJsonObject{{"engines", list}, {"picked", picked("a", hourLater, "a1")}}
            << sel("a", QStringLiteral("a1"), true, localAt) << "";
        QTest::newRow("a local pick without time gives way")
            << sel("a", QStringLiteral("a1"), true) << QJsonObject{{"engines", list}, {"picked", picked("a", hourAgo, "a2")}}
            << sel("a", QStringLiteral("a2"), true, hourAgo) << "";
        QTest::newRow("a remembered engine not listed is ignored")
            << sel("a", QStringLiteral("a1"), true, localAt) << QJsonObject{{"engines", list}, {"picked", picked("gone", hourLater)}}
            << sel("a", QStringLiteral("a1"), true, localAt) << "";
        // The replacement keeps byHand but loses its time, so a remembered pick can win over it
        // later, as in the row for a pick without time.
        QTest::newRow("a model no longer offered becomes the default, still by hand")
            << sel("a", QStringLiteral("old"), true, localAt) << QJsonObject{{"engines", list}} << sel("a", QStringLiteral("a1"), true) << "";
        // With no list to compare against, the store cannot tell that a model is gone, so it
        // leaves the id alone.
        QTest::newRow("an engine without a model list keeps any model")
            << sel("b", QStringLiteral("any"), true, localAt) << QJsonObject{{"engines", list}} << sel("b", QStringLiteral("any"), true, localAt) << "";
        // Being blocked does not cost a user's pick its place, even with a ready default at hand.
        // In the next row the engine is gone altogether, and the pick moves on as the store's own,
        // without byHand or time.
        QTest::newRow("a blocked pick by hand stays")
            << sel("c", std::nullopt, true, localAt) << QJsonObject{{"engines", list}, {"defaultEngine", "a"}} << sel("c", std::nullopt, true, localAt) << "";
        QTest::newRow("a pick of a gone engine moves to the default")
            << sel("gone", std::nullopt, true, localAt) << QJsonObject{{"engines", list}, {"defaultEngine", "b"}} << sel("b", QStringLiteral("b1"), false) << "";
        // This row and the next differ in defaultWhy alone: "last_used" leaves the store's pick on
        // "a", another reason moves it to "b".
        QTest::newRow("last used keeps the store's pick")
            << sel("a", QStringLiteral("a1"), false) << QJsonObject{{"engines", list}, {"defaultEngine", "b"}, {"defaultWhy", "last_used"}}
            << sel("a", QStringLiteral("a1"), false) << "";
        QTest::newRow("otherwise the store's pick follows the default")
            << sel("a", QStringLiteral("a1"), false) << QJsonObject{{"engines", list}, {"defaultEngine", "b"}, {"defaultWhy", "owner"}}
            << sel("b", QStringLiteral("b1"), false) << "";
        // 10:00 is now: a subscription active 11 minutes ago cannot run, one active a minute ago can.
        const QJsonArray subscriptions{
            engineJson("recent-sub", "subscription", "claude-code", true, {{"activeAt", "2026-03-01T09:59:00.000Z"}}),
            engineJson("stale-sub", "subscription", "codex-cli", true, {{"activeAt", "2026-03-01T09:49:00.000Z"}}),
            engineJson("key", "key", "openai", true, {{"defaultModel", "k1"}})};
        // "recent-sub" could run and is listed before the key, but the key is still chosen once
        // the default drops out.
        QTest::newRow("a stale subscription default is skipped; a key is preferred")
            << none << QJsonObject{{"engines", subscriptions}, {"defaultEngine", "stale-sub"}} << sel("key", QStringLiteral("k1"), false) << "";
        // The stale subscription is put first, so taking the first engine would fail here. The
        // model stays empty because the engine has no default.
        QTest::newRow("a fresh subscription when nothing else runs")
            << none << QJsonObject{{"engines", QJsonArray{subscriptions.at(1), subscriptions.at(0)}}} << sel("recent-sub", std::nullopt, false) << "";
        QTest::newRow("only stale subscriptions: no pick")
            << sel("stale-sub", std::nullopt, false) << QJsonObject{{"engines", QJsonArray{subscriptions.at(1)}}} << none << "";
        // A pick made by hand goes too when no engine is left, in contrast to the blocked engine
        // above, which is at least still listed.
        QTest::newRow("no engines: no pick") << sel("a", QStringLiteral("a1"), true, localAt) << QJsonObject{{"engines", QJsonArray{}}} << none << "";
    }
    void reconciliation() {
        QFETCH(std::optional<EngineSelection>, before);
        QFETCH(QJsonObject, catalog);
        QFETCH(std::optional<EngineSelection>, after);
        QFETCH(QString, machine);
        ModelsFixture f;
        f.models->setSelection(before);
        // Applied directly instead of through refresh(), so no answer needs scripting. The
        // selection has to be set before this, as it is what the catalog is reconciled with.
        f.models->applyCatalog(EnginesCatalog::fromJson(catalog));
        QCOMPARE(f.models->selection(), after);
        QCOMPARE(f.models->selectedMachine().value_or(QString()), machine);
        // The preference follows, and goes with the pick.
        QCOMPARE(f.preferences.app().contains(ModelStore::preferenceKey), after.has_value());
    }

    void canRunNow() {
        // The time is passed in, so the ten-minute limit can be checked to the second without the
        // real clock.
        const QDateTime now = QDateTime::fromString(QStringLiteral("2026-03-01T10:00:00.000Z"), Qt::ISODateWithMs);
        EngineChoice engine = EngineChoice::fromJson(engineJson("s", "subscription", "claude-code", true));
        QVERIFY(!ModelStore::canRunNow(engine, now));  // never active
        engine.activeAt = QStringLiteral("2026-03-01T09:50:01Z");
        // Active 9 minutes 59 seconds ago still counts. One second earlier, at exactly ten
        // minutes, it no longer does.
        QVERIFY(ModelStore::canRunNow(engine, now));
        engine.activeAt = QStringLiteral("2026-03-01T09:50:00Z");
        QVERIFY(!ModelStore::canRunNow(engine, now));
        engine.kind = QStringLiteral("key");
        // The activity time is still the stale one, which shows that a key is not held to it.
        // Readiness applies to a key as well, as the next check shows.
        QVERIFY(ModelStore::canRunNow(engine, now));
        engine.ready = false;
        QVERIFY(!ModelStore::canRunNow(engine, now));
        // With no engines there is no fallback, and the result is empty.
        QVERIFY(!ModelStore::fallbackEngine(catalogOf({}).engineList(), now));
    }
};

QL_TEST(TestModelPick)
#include "tst_ModelPick.moc"
