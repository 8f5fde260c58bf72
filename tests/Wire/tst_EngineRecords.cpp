/*
 * Checks how engine, model, provider and machine records are read from JSON, what their derived
 * lists and words come out as, and which fields survive being written again. Most tests hand a
 * small JSON body to decode for a record, or to outcome for a result text, which is ok or the path
 * of the value that failed, such as $.jobs[0].choice.route. Much of the work is telling apart the
 * wrong values that are passed over, those that fail the record, and those that only empty one
 * slot of a list. The tests share no state, so their order doesn't matter.
 */
#include "Quorlith/Wire/EngineRecords.h"
#include "Quorlith/Wire/MachineRecords.h"
#include "Quorlith/Wire/ModelRecords.h"
#include "tests/Wire/WireTest.h"
#include "tests/support/TestMain.h"

#include <QTest>

using namespace WireTest;

namespace {

// Keeps order and repeats, so comparing the result checks the merge order and shows an id that was
// dropped or doubled.
QStringList ids(const QList<EngineModel>& models) {
    QStringList list;
    for (const EngineModel& model : models) list << model.id;
    return list;
}

QStringList ids(const QList<EngineChoice>& engines) {
    QStringList list;
    for (const EngineChoice& engine : engines) list << engine.id;
    return list;
}

}

// Qt Test calls the private slots as tests. Where a slot has a partner ending in _data, that
// partner runs first to fill a table and the test runs once per row, so the names and types in
// addColumn and QFETCH must match.
class TestEngineRecords : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The expected text packs five values between bars, so m|D||| is id m and name D, with tier,
    // isNew and efforts empty.
    void engineModel_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected");  // id|name|tier|isNew|efforts, or the failure path
        QTest::newRow("bare text") << QByteArray(R"("m-1")") << "m-1||||";
        // Here model stands in for the missing id and label for the missing display name.
        QTest::newRow("model and label") << QByteArray(R"({"model":"m-2","label":"Two"})") << "m-2|Two|||";
        QTest::newRow("displayName wins") << QByteArray(R"({"id":"m","name":"n","displayName":"D"})") << "m|D|||";
        // An id of the wrong type is passed over instead of failing, so the text under model is
        // used.
        QTest::newRow("numeric id, text model") << QByteArray(R"({"id":3,"model":"m"})") << "m||||";
        // A name can't stand in for the id. With neither id nor model the record fails, and the
        // path names the id.
        QTest::newRow("only a name") << QByteArray(R"({"name":"n"})") << "$.id";
        // Without a tier the first tag is taken, so pro wins over fast.
        QTest::newRow("tier from tags") << QByteArray(R"({"id":"m","tags":["pro","fast"]})") << "m||pro||";
        // A tier of 3 isn't text and counts as missing. The empty tag list has no first entry to
        // offer, so the tier stays unset.
        QTest::newRow("numeric tier, empty tags") << QByteArray(R"({"id":"m","tier":3,"tags":[]})") << "m||||";
        QTest::newRow("isNew as text, new true") << QByteArray(R"({"id":"m","isNew":"y","new":true})") << "m|||true|";
        QTest::newRow("effortLevels") << QByteArray(R"({"id":"m","effortLevels":["low"]})") << "m||||low";
        QTest::newRow("efforts wins") << QByteArray(R"({"id":"m","efforts":["high"],"effortLevels":["low"]})")
                                      << "m||||high";
        // The list [1] holds no text, so it doesn't win as the list in the row above does, and
        // reading goes on to effortLevels.
        QTest::newRow("efforts not texts") << QByteArray(R"({"id":"m","efforts":[1],"effortLevels":["low"]})")
                                           << "m||||low";
        QTest::newRow("a number") << QByteArray("3") << "$";
        QTest::newRow("null") << QByteArray("null") << "$";
        QTest::newRow("a list") << QByteArray(R"(["m"])") << "$";
    }
    void engineModel() {
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        const QString result = outcome<EngineModel>(Json::parse(body));
        // Failing rows end here. A row that expects a record but fails is caught too, because its
        // path is then compared with the packed text.
        if (result != QLatin1String("ok")) {
            QCOMPARE(result, expected);
            return;
        }
        const EngineModel m = EngineModel::fromJson(Json::parse(body));
        // An unset name and an empty one look alike in this text. For isNew, unset gives an empty
        // text while false gives the word false.
        const QString got = QStringList{m.id, m.name.value_or(QString()), m.tier.value_or(QString()),
                                        m.isNew ? (*m.isNew ? "true" : "false") : QString(),
                                        m.efforts.value_or(QStringList()).join(',')}
                                .join('|');
        QCOMPARE(got, expected);
        // The packed text leaves vision out, so it is checked here. The ! asks whether the
        // optional holds a value, so a flag set to false would fail this.
        if (body.startsWith('"')) QVERIFY(!m.isNew && !m.vision);
    }

    // The id is the one field that must be there. A kind, ready or quickPicks of the wrong type
    // doesn't fail the engine: the kind becomes key and the other two stay unset.
    void minimalEngine() {
        const EngineChoice e = decode<EngineChoice>(R"({"id":"e","kind":4,"ready":"yes","quickPicks":3})");
        QCOMPARE(e.kind, QStringLiteral("key"));
        QVERIFY(e.provider.isEmpty() && e.label.isEmpty() && e.modelInfo.isEmpty());
        QVERIFY(!e.models && !e.ready && !e.quickPicks);
        QCOMPARE(outcome<EngineChoice>(json(R"({"kind":"key"})")), QStringLiteral("$.id"));
        QVERIFY(decode<EngineChoice>(R"({"id":"e","quickPicks":[]})").quickPicks->isEmpty());
        // The entry that can't be read is dropped by itself. The list remains, now empty rather
        // than unset, and the engine still decodes.
        QVERIFY(decode<EngineChoice>(R"({"id":"e","quickPicks":[{"model":"x"}]})").quickPicks->isEmpty());
    }

    // An engine can carry models in a flat list and inside families. Both feed modelInfo: flat
    // models first, in their order, then the family models whose id isn't there yet.
    void modelsAndFamiliesMerge() {
        // Texts and objects can be mixed. The entries 3 and null are left out without failing the
        // engine, and models holds the ids of what remains.
        const EngineChoice mixed = decode<EngineChoice>(R"({"id":"e","models":["a",{"id":"b"},3,null]})");
        QCOMPARE(ids(mixed.modelInfo), QStringList({"a", "b"}));
        QCOMPARE(mixed.models, std::optional<QStringList>({"a", "b"}));

        // A flat model takes what it lacks from its family twin; a family model is appended.
        const EngineChoice merged = decode<EngineChoice>(R"({"id":"e","models":[{"id":"a"}],
            "families":[{"name":"Fam","models":[{"id":"a","displayName":"A","tier":"top","tags":["t"],"vision":true},"c"]}]})");
        QCOMPARE(ids(merged.modelInfo), QStringList({"a", "c"}));
        const EngineModel& a = merged.modelInfo.at(0);
        QCOMPARE(a.name, std::optional<QString>(QStringLiteral("A")));
        QCOMPARE(a.tier, std::optional<QString>(QStringLiteral("top")));
        QCOMPARE(a.family, std::optional<QString>(QStringLiteral("Fam")));
        QVERIFY(!a.tags && !a.vision);  // tags and vision stay the flat model's
        QCOMPARE(merged.modelInfo.at(1).family, std::optional<QString>(QStringLiteral("Fam")));

        // Families alone; a model's own family wins; an empty family name fills nothing; a model first
        // met in an earlier family adds nothing the second time.
        const EngineChoice families = decode<EngineChoice>(R"({"id":"e","families":[
            {"family":"F1","models":[{"id":"x","family":"Own"},{"id":"y"}]},
            {"title":"","models":[{"id":"z"},{"id":"y","displayName":"Late"}]}]})");
        QCOMPARE(ids(families.modelInfo), QStringList({"x", "y", "z"}));
        QCOMPARE(families.modelInfo.at(0).family, std::optional<QString>(QStringLiteral("Own")));
        QCOMPARE(families.modelInfo.at(1).family, std::optional<QString>(QStringLiteral("F1")));
        // Unlike the flat a above, y isn't completed by a later twin, so the name Late is lost.
        QVERIFY(!families.modelInfo.at(1).name);
        QVERIFY(!families.modelInfo.at(2).family);

        // Repeated flat ids all stay; the first one takes the merge.
        const EngineChoice repeated = decode<EngineChoice>(
            R"({"id":"e","models":["a","a"],"families":[{"name":"F","models":[{"id":"a","displayName":"A"}]}]})");
        QCOMPARE(ids(repeated.modelInfo), QStringList({"a", "a"}));
        QCOMPARE(repeated.modelInfo.at(0).name, std::optional<QString>(QStringLiteral("A")));
        QVERIFY(!repeated.modelInfo.at(1).name);
    }

    // toJson leaves some fields out, so reading its result can't give back e itself. The test
    // takes those fields out of a copy and compares whole records, so any other field that got
    // lost would show.
    void engineWrittenAndReadBack() {
        const EngineChoice e = decode<EngineChoice>(R"({"id":"e","kind":"subscription","provider":"codex-cli",
            "label":"Codex","ready":true,"machine":"Studio","quickPicks":[{"pick":"p"}],
            "models":[{"id":"m","displayName":"M","tags":["x"],"vision":true,"isNew":true,"efforts":["low"]}],
            "families":[{"name":"F","models":[]}]})");
        const QJsonObject written = e.toJson();
        QVERIFY(!written.contains("families") && !written.contains("quickPicks"));
        // The models are written as records and not as plain ids, or the comparison below would
        // miss the name M.
        QVERIFY(written.value("models").isArray());
        const EngineChoice back = EngineChoice::fromJson(written);
        EngineChoice expected = e;
        expected.quickPicks.reset();
        expected.modelInfo[0].tags.reset();
        expected.modelInfo[0].vision.reset();
        QCOMPARE(back, expected);
        // Equal records must hash alike, or they would get lost as keys in a QHash or QSet.
        QCOMPARE(qHash(EngineChoice::fromJson(written)), qHash(expected));
        QVERIFY(qHash(back) != qHash(e));  // the quick picks and the model's tags take part
        QStringList writable = EngineChoice::codingKeys();
        writable.removeAll(QStringLiteral("families"));
        writable.removeAll(QStringLiteral("quickPicks"));
        // A new coding key breaks this count, and also the comparison below until the field is
        // filled there or taken out of writable. Of the 15 keys two aren't written; e fills 7 of
        // the other 13, and the assignments below fill the last 6.
        QCOMPARE(EngineChoice::codingKeys().size(), 15);
        EngineChoice full = e;
        // An unset optional leaves no key behind, so each of these needs some value for its key to
        // be written.
        full.defaultModel = full.reason = full.keySource = full.route = full.product = full.activeAt = QStringLiteral("x");
        QCOMPARE(keys(full.toJson()), sorted(writable));
        // Tags and vision aren't written, yet the tier taken from the first tag is, so the tier
        // outlives the tags it came from.
        QCOMPARE(keys(EngineModel::fromJson(json(R"({"id":"m","name":"N","tags":["t"],"vision":true})")).toJson()),
                 sorted({"id", "displayName", "tier"}));  // the tier came from the tags
    }

    void recordedCatalog() {
        const EnginesCatalog catalog = EnginesCatalog::fromJson(fixture(QStringLiteral("engines.json")));
        QCOMPARE(catalog.engines.size(), 6);
        // A slot that can't be read stays in place without a value. engineList skips it, so six
        // slots give the five ids below.
        QVERIFY(!catalog.engines.at(3).value);
        // Ready subscriptions first, latest first; then the rest in the service's order.
        QCOMPARE(ids(catalog.engineList()),
                 QStringList({"sub:claude-code@Laptop", "sub:codex-cli@Studio", "key:openai", "sub:gemini-cli@Studio",
                              "house"}));
        QCOMPARE(catalog.providerList().size(), 2);
        QCOMPARE(catalog.picked->at, std::optional<QString>(QStringLiteral("2026-03-02T09:00:00Z")));
        // Indexes into engineList follow its sorted order, not the slots in engines.
        const EngineChoice codex = catalog.engineList().at(1);
        QCOMPARE(codex.quickPicks->size(), 1);
        QCOMPARE(codex.subscriptionLine(), std::optional<QString>(QStringLiteral("Codex, on Studio")));
        QCOMPARE(catalog.engineList().at(0).subscriptionLine(), std::optional<QString>(QStringLiteral("Claude Max, on Laptop")));
        QCOMPARE(catalog.engineList().at(0).modelInfo.at(0).family, std::optional<QString>(QStringLiteral("Claude")));
        QCOMPARE(catalog.engineList().at(2).models, std::optional<QStringList>({"gpt-4o", "gpt-4o-mini"}));
    }

    // Only ready subscriptions are sorted by time. Equal times keep their order, so s-1 stays
    // before s-1b, and a missing time counts as the oldest. Neither k with its 9 nor s-idle with
    // its 5 is pulled forward; both follow in the order of the answer.
    void subscriptionOrderTies() {
        const EnginesCatalog catalog = decode<EnginesCatalog>(R"({"engines":[
            {"id":"k","kind":"key","ready":true,"activeAt":"9"},
            {"id":"s-none","kind":"subscription","ready":true},
            {"id":"s-1","kind":"subscription","ready":true,"activeAt":"1"},
            {"id":"s-1b","kind":"subscription","ready":true,"activeAt":"1"},
            {"id":"s-idle","kind":"subscription","ready":false,"activeAt":"5"}]})");
        QCOMPARE(ids(catalog.engineList()), QStringList({"s-1", "s-1b", "s-none", "k", "s-idle"}));
    }

    // The catalog is strict about its own fields and lenient about the entries of engines. A text
    // under needsAi fails the whole catalog, while a text under an engine's ready is just ignored.
    void catalogFailures_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no engines") << QByteArray(R"({"providers":[]})") << "$.engines";
        QTest::newRow("engines an object") << QByteArray(R"({"engines":{}})") << "$.engines";
        QTest::newRow("needsAi as text") << QByteArray(R"({"engines":[],"needsAi":"no"})") << "$.needsAi";
        // picked may be missing, as in the row below, but once given it needs its engine.
        QTest::newRow("picked without engine") << QByteArray(R"({"engines":[],"picked":{"model":"m"}})") << "$.picked.engine";
        // The {} has no id, which an engine must have, yet the catalog decodes because the failure
        // stays in that slot.
        QTest::newRow("bad slots survive") << QByteArray(R"({"engines":[{"id":"e"},{}],"providers":[{"id":"p"}]})") << "ok";
    }
    void catalogFailures() {
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        QCOMPARE(outcome<EnginesCatalog>(Json::parse(body)), expected);
    }

    // providerRow gives the same row type that ModelProvidersView reads from JSON. It builds the
    // state and the words from the provider's fields and leaves unset what has no source there.
    void providerRows() {
        const EngineProvider sub = decode<EngineProvider>(
            R"({"id":"claude-code","name":"Claude Code","kind":"subscription","status":"coming_soon","signIn":"claude"})");
        const ModelProviderRow row = sub.providerRow();
        QCOMPARE(row.kindWords, std::optional<QString>(QStringLiteral("Subscription")));
        // The status goes through as it came. The keyed provider below has none and gets
        // available.
        QCOMPARE(row.state, QStringLiteral("coming_soon"));
        QCOMPARE(row.words, std::optional<QString>(QStringLiteral("Signs in with claude on a connected computer.")));
        QVERIFY(!row.fields && !row.logo && !row.keyLast4 && !row.route && !row.models && !row.needsModel);

        const EngineProvider keyed = decode<EngineProvider>(R"({"id":"openai","name":"OpenAI","docs":"d","fields":[
            {"id":"apiKey","key":"k","label":"API key","secret":true},{"key":"org","label":"Org"},{"label":"Token","placeholder":"sk-"}]})");
        const ModelProviderRow keyRow = keyed.providerRow();
        QCOMPARE(keyRow.kindWords, std::optional<QString>(QStringLiteral("API key")));
        QCOMPARE(keyRow.state, QStringLiteral("available"));
        QVERIFY(!keyRow.words);
        QCOMPARE(keyRow.docs, std::optional<QString>(QStringLiteral("d")));
        QCOMPARE(keyRow.fields->size(), 3);
        // A field's key is its id if it has one, then its key, then its label in lower case. So
        // apiKey wins over k, org comes from key, and Token becomes token.
        QCOMPARE(keyRow.fields->at(0).key, QStringLiteral("apiKey"));
        QCOMPARE(keyRow.fields->at(0).secret, std::optional<bool>(true));
        QCOMPARE(keyRow.fields->at(1).key, QStringLiteral("org"));
        QCOMPARE(keyRow.fields->at(2).key, QStringLiteral("token"));
        QCOMPARE(keyRow.fields->at(2).placeholder, std::optional<QString>(QStringLiteral("sk-")));
        QVERIFY(!keyRow.fields->at(2).optional);

        // Fields are read strictly: one without a label fails the whole provider, where a bad
        // quick pick is only dropped from its engine.
        QCOMPARE(outcome<EngineProvider>(json(R"({"id":"p","name":"P","fields":[{"id":"x"}]})")),
                 QStringLiteral("$.fields[0].label"));

        QCOMPARE(qHash(EngineProvider::fromJson(keyed.toJson())), qHash(keyed));
        EngineProvider notSecret = keyed;
        (*notSecret.fields)[0].secret = false;
        // The change sits inside a list inside an optional, so a hash that took in only the
        // presence or length of fields would fail here.
        QVERIFY(qHash(notSecret) != qHash(keyed));
        const SavedEnginePick pick{QStringLiteral("e"), QStringLiteral("m"), std::nullopt, std::nullopt};
        SavedEnginePick onStudio = pick;
        onStudio.machine = QStringLiteral("Studio");
        QVERIFY(qHash(onStudio) != qHash(pick));
    }

    void modelsView() {
        const ModelsView view = decode<ModelsView>(R"({"routes":[],"jobs":[]})");
        QVERIFY(!view.defaultModel && !view.isHouse);
        QCOMPARE(outcome<ModelsView>(json(R"({"routes":[]})")), QStringLiteral("$.jobs"));
        // These lists are strict, unlike engines in the catalog: one route without an id fails the
        // view instead of emptying a slot, and [1] tells which.
        QCOMPARE(outcome<ModelsView>(json(R"({"routes":[{"id":"a"},{"usable":true}],"jobs":[]})")),
                 QStringLiteral("$.routes[1].id"));
        QCOMPARE(outcome<ModelsView>(json(R"({"routes":[],"jobs":[{"jobClass":"ask","choice":{"model":"m"}}]})")),
                 QStringLiteral("$.jobs[0].choice.route"));
        QCOMPARE(outcome<ModelsView>(json(R"({"routes":[],"jobs":[],"isHouse":"yes"})")), QStringLiteral("$.isHouse"));
        const ModelsView::Job job = decode<ModelsView::Job>(R"({"jobClass":"ask","choice":{"route":"r"}})");
        QCOMPARE(keys(job.toJson()), sorted({"jobClass", "choice"}));
        QCOMPARE(ModelsView::Job::fromJson(job.toJson()), job);
    }

    void modelProviders() {
        const QByteArray good = R"({"id":"openai","name":"OpenAI","state":"connected","models":[{"id":"m","name":"M","contextWindow":128000}]})";
        const ModelProvidersView view = decode<ModelProvidersView>(
            R"({"providers":[)" + good + R"(,{"id":"x","name":"X"},{"id":"y","name":"Y","state":"s","models":[{"id":"m"}]},
            {"id":"z","name":"Z","state":"s","logo":{"mono":true}}]})");
        // One of the four rows can be read. X has no state, Y holds a model without a name, and Z
        // a logo with nothing but mono. Such an inner part fails its row but not the view, so all
        // four slots stay and rows() gives one.
        QCOMPARE(view.providers.size(), 4);
        QCOMPARE(view.rows().size(), 1);
        QCOMPARE(view.rows().at(0).models->at(0).contextWindow, std::optional<double>(128000.0));
        QCOMPARE(outcome<ModelProvidersView>(json(R"({"providers":{}})")), QStringLiteral("$.providers"));
        QCOMPARE(decode<ModelCatalogEntry>(R"({"id":"m","name":"M","contextWindow":1.5})").contextWindow,
                 std::optional<double>(1.5));

        const ModelProviderRow row = view.rows().at(0);
        const QJsonObject written = row.toJson();
        QVERIFY(!written.contains("logo") && !written.contains("keyLast4"));
        QCOMPARE(ModelProviderRow::fromJson(written), row);
        QCOMPARE(qHash(ModelProviderRow::fromJson(written)), qHash(row));
        ModelProviderRow biggerWindow = row;
        (*biggerWindow.models)[0].contextWindow = 200000.0;
        QVERIFY(qHash(biggerWindow) != qHash(row));
        const ModelsView::Pick onRoute{QStringLiteral("house"), std::nullopt};
        QVERIFY(qHash(onRoute) != qHash(ModelsView::Pick{QStringLiteral("house"), QStringLiteral("m")}));
        ModelProviderRow bare = row;
        // An optional that is taken away loses its key in the output; it isn't written as null.
        bare.models.reset();
        QCOMPARE(keys(bare.toJson()), sorted({"id", "name", "state"}));
    }

    void machines() {
        // machines may be missing altogether, and list() then gives an empty list.
        const WorldMachines none = decode<WorldMachines>("{}");
        QVERIFY(none.list().isEmpty());
        const WorldMachines answer = decode<WorldMachines>(R"({"defaultMachine":"Studio","machines":[
            {"name":"Studio","platform":"mac","online":true,"keys":["openai"],
             "engines":[{"provider":"codex-cli","signedIn":"yes","models":["gpt-5",3,{"id":"o3"}]}]},
            {"name":"Old PC","platform":"windows"},
            {"name":"Box","online":false,"engines":[{"signedIn":true}]},
            {"name":"Server","online":false,"engines":[{"provider":"claude-code","health":"","models":{}}]}]})");
        // Old PC doesn't say whether it is online, and the engine on Box names no provider, so
        // neither can be read. Their slots still count here, while list() skips them and gives
        // two.
        QCOMPARE(answer.machines->size(), 4);
        const QList<WorldMachine> list = answer.list();
        QCOMPARE(list.size(), 2);
        QCOMPARE(list.at(0).name, QStringLiteral("Studio"));
        // This refers into list, so list must stay alive and unchanged while codex is in use.
        const WorldMachineEngine& codex = list.at(0).engines->at(0);
        // The text yes doesn't count as signed in or as signed out. signedIn stays unset, and with
        // no health either the status word is missing.
        QVERIFY(!codex.signedIn);
        QCOMPARE(codex.statusWord(), QStringLiteral("missing"));
        QCOMPARE(ids(*codex.models), QStringList({"gpt-5", "o3"}));
        const WorldMachineEngine& claude = list.at(1).engines->at(0);
        QCOMPARE(claude.statusWord(), QString());  // an empty health is still the word
        // An object in place of the list leaves models unset here, while the same mistake on
        // machines below fails the whole answer.
        QVERIFY(!claude.models);
        QCOMPARE(outcome<WorldMachines>(json(R"({"machines":{}})")), QStringLiteral("$.machines"));

        const QJsonObject written = list.at(0).toJson();
        // A machine's engines are written without their models, so the expected record has to lose
        // them before the comparison.
        QVERIFY(!written.value("engines").toArray().at(0).toObject().contains("models"));
        WorldMachine expected = list.at(0);
        (*expected.engines)[0].models.reset();
        QCOMPARE(WorldMachine::fromJson(written), expected);
    }

    // Health is asked first and signedIn only when there is none, so ok wins in the first row
    // though signedIn is false. Unset and false give different words, missing and expired.
    void statusWord_data() {
        QTest::addColumn<QByteArray>("engine");
        QTest::addColumn<QString>("expected");
        QTest::newRow("health") << QByteArray(R"({"provider":"p","health":"ok","signedIn":false})") << "ok";
        QTest::newRow("signed in") << QByteArray(R"({"provider":"p","signedIn":true})") << "signed_in";
        QTest::newRow("signed out") << QByteArray(R"({"provider":"p","signedIn":false})") << "expired";
        QTest::newRow("unknown") << QByteArray(R"({"provider":"p"})") << "missing";
    }
    void statusWord() {
        QFETCH(QByteArray, engine);
        QFETCH(QString, expected);
        QCOMPARE(WorldMachineEngine::fromJson(Json::parse(engine)).statusWord(), expected);
    }

    void installCodesAndFirstJobs() {
        const MachineInstallCode both =
            decode<MachineInstallCode>(R"({"code":"K7","command":"curl plain","commands":{"windows":"iwr win"}})");
        QCOMPARE(both.serverLine(), std::optional<QString>(QStringLiteral("curl plain")));
        QCOMPARE(both.windowsLine(), std::optional<QString>(QStringLiteral("iwr win")));
        const MachineInstallCode unixFirst =
            decode<MachineInstallCode>(R"({"command":"curl plain","commands":{"unix":"curl unix","windows":""}})");
        // The unix command goes before the plain one, which served as the fallback above. An empty
        // windows text counts as no line, even with a plain command there.
        QCOMPARE(unixFirst.serverLine(), std::optional<QString>(QStringLiteral("curl unix")));
        QVERIFY(!unixFirst.windowsLine());
        const MachineInstallCode empty = decode<MachineInstallCode>("{}");
        QVERIFY(!empty.serverLine() && !empty.windowsLine() && !empty.code && !empty.commands);
        // The fallback depends on unix being missing, not on its being empty: an empty unix gives
        // no line although the plain command c is at hand.
        QVERIFY(!decode<MachineInstallCode>(R"({"command":"c","commands":{"unix":""}})").serverLine());
        QCOMPARE(MachineInstallCode::serverLineMissing(),
                 QStringLiteral("The server did not send an install command. Try again."));
        QCOMPARE(MachineInstallCode::windowsLineMissing(),
                 QStringLiteral("The server did not send a line for Windows. Try again."));
        QCOMPARE(outcome<MachineInstallCode>(json(R"({"commands":{"unix":1}})")), QStringLiteral("$.commands.unix"));

        // job may be missing, but a job that is given needs its id, as the last check shows.
        QVERIFY(!decode<MachineJobStarted>("{}").job);
        QCOMPARE(decode<MachineJobStarted>(R"({"job":{"id":"j","machine":"Box"}})").job->machine,
                 std::optional<QString>(QStringLiteral("Box")));
        QCOMPARE(outcome<MachineJobStarted>(json(R"({"job":{"machine":"Box"}})")), QStringLiteral("$.job.id"));
    }

    void homeBaseEngines() {
        const auto list = LenientList<AIEngine>::fromJson(json(R"([{"id":"a","name":"A","state":"connected"},{"id":"b"}])"));
        // LenientList drops what it can't read, so b, with neither name nor state, leaves no slot
        // behind as it would in the catalog.
        QCOMPARE(list.items.size(), 1);
        QCOMPARE(list.items.at(0).state, std::optional<QString>(QStringLiteral("connected")));
        SavedEnginePick pick;
        pick.engine = QStringLiteral("house");
        pick.model = QStringLiteral("auto");
        // The whole text can be compared because QJsonObject keeps its keys sorted, whichever was
        // set first. The unset members aren't written.
        QCOMPARE(Json::serialize(pick.toJson()), QByteArray(R"({"engine":"house","model":"auto"})"));
    }
};

// A class with Q_OBJECT in a .cpp file needs the moc output included after it, as on the next
// line, or its meta-object is missing when linking.
QL_TEST(TestEngineRecords)
#include "tst_EngineRecords.moc"
