/*
 * Checks how the catalog's JSON becomes records and how picks and scopes are written back, with no
 * store or service involved. Documents are decoded from literals, and the tests compare what
 * survived, in which order and under which names. Decoding is lenient inside the catalog, where
 * bad members or entries are dropped, but it throws DecodingError when the root is not an object.
 * A pick decoded by itself is stricter about types.
 */
#include "Quorlith/Wire/ModelCatalogView.h"
#include "tests/support/TestMain.h"

#include <QJsonDocument>
#include <QSet>
#include <QTest>

namespace {

ModelCatalogView decode(const char* json) { return ModelCatalogView::fromJson(Json::parse(QByteArray(json))); }

QStringList ids(const ModelCatalogView& view) {
    QStringList list;
    for (const ModelCatalogView::Maker& maker : view.makers) list << maker.id;
    return list;
}

}

class TestModelCatalogView : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void emptyAnswers() {
        // A missing list, a null and an object in place of the array all read as no makers,
        // without an exception.
        for (const char* json : {"{}", R"({"makers":null})", R"({"makers":{"a":1}})"}) {
            const ModelCatalogView view = decode(json);
            QVERIFY(view.makers.isEmpty());
            QVERIFY(!view.picks && !view.kinds && !view.autoTexts && !view.recent && !view.words);
        }
        // The root is the exception to this leniency: an array there throws.
        QVERIFY_THROWS_EXCEPTION(DecodingError, decode("[1]"));
        // An empty recent list stays present.
        QCOMPARE(decode(R"({"recent":[]})").recent, QList<ModelCatalogView::Recent>());
    }

    void makerOrder() {
        // Makers with routes come first, those without go last. Within the first group chatgpt and
        // gemini follow a fixed rank, which is why chatgpt leads although it was sent fourth;
        // unlisted ids keep the order they were sent in. The entry without an id is dropped.
        const ModelCatalogView view = decode(R"({"makers":[
            {"id":"gemini","routes":[{"id":"g","kind":"key","title":"G"}]},
            {"id":"unlisted1","routes":[{"id":"u","kind":"key","title":"U"}]},
            {"id":"claude"},
            {"id":"chatgpt","routes":[{"id":"c","kind":"key","title":"C"}]},
            {"id":"unlisted2","routes":[{"id":"v","kind":"key","title":"V"}]},
            {"id":"Claude","routes":[{"id":"w","kind":"key","title":"W"}]},
            {"id":"claude","routes":[{"id":"x","kind":"key","title":"X"}]},
            {"name":"no id"}]})");
        // The first "claude" stays (without routes); "Claude" ranks like any unlisted id.
        QCOMPARE(ids(view), (QStringList{"chatgpt", "gemini", "unlisted1", "unlisted2", "Claude", "claude"}));
        // The second "claude" has a route, but it is neither merged into the first nor put in its
        // place.
        QVERIFY(view.maker(QStringLiteral("claude"))->routes.isEmpty());
        // A missing name is made from the id by raising its first letter, so "openai" gives
        // "Openai" and not a brand's own spelling.
        QCOMPARE(view.maker(QStringLiteral("unlisted1"))->name, QStringLiteral("Unlisted1"));
        QCOMPARE(decode(R"({"makers":[{"id":"openai"}]})").makers.at(0).name, QStringLiteral("Openai"));
    }

    void routeOrder() {
        const ModelCatalogView view = decode(R"({"makers":[{"id":"m","routes":[
            {"id":"three","kind":"key","title":"t","order":3},
            {"id":"none","kind":"key","title":"t"},
            {"id":"one","kind":"key","title":"t","order":1},
            {"id":"hundred","kind":"key","title":"t","order":100},
            {"id":"ninetynine","kind":"key","title":"t","order":99},
            {"id":"zero","kind":"key","title":"t","order":0},
            {"id":"minus","kind":"key","title":"t","order":-1},
            {"id":"half","kind":"key","title":"t","order":1.5},
            {"id":"text","kind":"key","title":"t","order":"2"},
            {"id":"untitled","kind":"key"}]}]})");
        QStringList order;
        for (const ModelCatalogView::Route& route : view.makers.at(0).routes) order << route.id;
        // Ten routes go in and seven remain: 1.5 is not whole, "2" is text and one route has no
        // title. Zero and negative orders are valid. The route without an order lands after 3 and
        // ahead of 99.
        QCOMPARE(order, (QStringList{"minus", "zero", "one", "three", "none", "ninetynine", "hundred"}));
    }

    void modelOrder() {
        const ModelCatalogView view = decode(R"({"makers":[{"id":"m","models":[
            {"id":"first","name":"1","releasedAt":"2025-03-01T00:00:00Z"},
            {"id":"second","name":"2","releasedAt":"2025-05-14T10:20:30.123Z"},
            {"id":"third","name":"3"},
            {"id":"fourth","name":"4","releasedAt":"2025-04-01"},
            {"id":"fifth","name":"5","releasedAt":"2025-05-14T12:20:30.123+02:00"},
            {"id":"nameless"},
            {"id":"badNew","name":"6","isNew":1}]}]})");
        QStringList order;
        for (const ModelCatalogView::Model& model : view.makers.at(0).models) order << model.id;
        // Newest first. "fifth" is 12:20:30.123 at +02:00, the same instant as "second" at
        // 10:20:30.123 UTC, so the tie keeps the sent order. "fourth" has a date without a time
        // and sorts as undated, behind "third"; read as a date it would stand before "first". A
        // missing name or a number for isNew drops the model.
        QCOMPARE(order, (QStringList{"second", "fifth", "first", "third", "fourth"}));
    }

    void picks_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<QString>("maker");  // empty: auto
        QTest::addColumn<QString>("model");
        QTest::newRow("auto") << QByteArray(R"("auto")") << false << "" << "";
        QTest::newRow("empty text") << QByteArray(R"("")") << false << "" << "";
        // Text of whatever content decodes to automatic, so a bare model name does not select that
        // model.
        QTest::newRow("any text") << QByteArray(R"("gpt")") << false << "" << "";
        QTest::newRow("maker and model") << QByteArray(R"({"maker":"claude","model":"opus"})") << false << "claude" << "opus";
        // "engine" is accepted in place of "maker".
        QTest::newRow("engine as the maker") << QByteArray(R"({"engine":"chatgpt","model":"gpt-5"})") << false << "chatgpt" << "gpt-5";
        // An absent model turns the pick into automatic, while a member of the wrong type, as in
        // the last row, throws.
        QTest::newRow("maker alone") << QByteArray(R"({"maker":"claude"})") << false << "" << "";
        QTest::newRow("a number") << QByteArray("3") << true << "" << "";
        QTest::newRow("a member not text") << QByteArray(R"({"maker":1,"model":"x"})") << true << "" << "";
    }
    void picks() {
        QFETCH(QByteArray, json);
        QFETCH(bool, fails);
        QFETCH(QString, maker);
        QFETCH(QString, model);
        // Failing rows have to end here, since decoding again below would throw outside the macro
        // that expects it.
        if (fails) {
            QVERIFY_THROWS_EXCEPTION(DecodingError, CatalogPick::fromJson(Json::parse(json)));
            return;
        }
        const CatalogPick pick = CatalogPick::fromJson(Json::parse(json));
        QCOMPARE(pick, maker.isEmpty() ? CatalogPick::automatic() : CatalogPick::model(maker, model));
    }

    void looseMembers() {
        const ModelCatalogView view = decode(R"({"makers":[{"id":"m"}],"kinds":["chat",3],
            "picks":{"account":"auto","kinds":{"chat":"auto","voice":4}},"auto":{"title":5},"words":7,
            "recent":[{"maker":"m","model":"x"},{"maker":"m"},{"maker":"m","model":"y","name":"Y","route":"your key"}]})");
        QCOMPARE(view.makers.size(), 1);
        // The valid "chat" does not save the list: one number among the kinds discards all of
        // them.
        QVERIFY(!view.kinds);
        QVERIFY(!view.picks);  // one bad value under "kinds" takes all picks
        QVERIFY(!view.autoTexts);
        QVERIFY(!view.words);
        // Recents are treated entry by entry instead. The second one lacks a model and is dropped,
        // so the entry for "y" moves up to index 1.
        QCOMPARE(view.recent->size(), 2);
        QCOMPARE(view.recent->at(1).route, QStringLiteral("your key"));
    }

    void encoding() {
        QCOMPARE(CatalogPick::automatic().toJson(), QJsonValue(QStringLiteral("auto")));
        QCOMPARE(CatalogPick::model("claude", "opus").toJson(), QJsonValue(QJsonObject{{"maker", "claude"}, {"model", "opus"}}));
        // An absent name and route are left out of the object, not written as null.
        QCOMPARE(ModelCatalogView::Recent({"m", "x", std::nullopt, std::nullopt}).toJson(), (QJsonObject{{"maker", "m"}, {"model", "x"}}));
        const CatalogPick pick = CatalogPick::model("m", "x");
        QCOMPARE(*ModelScope::account().pickBody(pick), (QJsonObject{{"scope", "account"}, {"pick", pick.toJson()}}));
        QCOMPARE(*ModelScope::kind("voice").pickBody(pick), (QJsonObject{{"scope", "kind"}, {"id", "voice"}, {"pick", pick.toJson()}}));
        // The bot's name is used for the label and does not go into the body; the id alone
        // identifies the bot.
        QCOMPARE(*ModelScope::bot("b1", "Nova").pickBody(CatalogPick::automatic()),
                 (QJsonObject{{"scope", "bot"}, {"id", "b1"}, {"pick", "auto"}}));
        // The chat scope has no body, in keeping with the store, which saves that pick in the
        // preferences and sends nothing.
        QVERIFY(!ModelScope::chat().pickBody(pick));
        QCOMPARE(ModelCatalogView::routeOrderBody("m", {"b", "a"}), (QJsonObject{{"maker", "m"}, {"routes", QJsonArray{"b", "a"}}}));
    }

    void texts() {
        QCOMPARE(ModelScope::chat().label(), QStringLiteral("For this chat"));
        QCOMPARE(ModelScope::kind("voice").label(), QStringLiteral("For calls"));
        QCOMPARE(ModelScope::kind("schedule").label(), QStringLiteral("For scheduled work"));
        // A kind without wording of its own is shown by its id.
        QCOMPARE(ModelScope::kind("night").label(), QStringLiteral("For night"));
        QCOMPARE(ModelScope::bot("b", "Nova").label(), QStringLiteral("For Nova"));
        QCOMPARE(ModelScope::account().label(), QStringLiteral("For everything else"));

        // The same route is changed step by step from here, so later checks depend on the fields
        // set before them.
        ModelCatalogView::Route route{"r", "subscription", "Claude Max", {}, {}, {}, {}};
        QCOMPARE(route.shortLabel(), QStringLiteral("subscription"));
        route.computer = ModelCatalogView::Route::Computer{QStringLiteral("m1"), std::nullopt};
        // A computer known only by its id does not change the label; it takes a name to get "on
        // Studio".
        QCOMPARE(route.shortLabel(), QStringLiteral("subscription"));
        route.computer->name = QStringLiteral("Studio");
        QCOMPARE(route.shortLabel(), QStringLiteral("on Studio"));
        route.kind = QStringLiteral("key");
        // The computer is still set at this point, so the label for a key does not depend on it.
        QCOMPARE(route.shortLabel(), QStringLiteral("your key"));
        route.kind = QStringLiteral("qai");
        QCOMPARE(route.shortLabel(), QStringLiteral("qAI"));
        route.kind = QStringLiteral("local");
        // A kind with no label of its own falls back to the route's title.
        QCOMPARE(route.shortLabel(), QStringLiteral("Claude Max"));

        const ModelCatalogView view = decode(R"({"makers":[{"id":"m","models":[{"id":"x","name":"Ex"}]}]})");
        QCOMPARE(view.modelName("m", "x"), QStringLiteral("Ex"));
        // For a model the catalog lacks, the name is built from the id: hyphens become blanks,
        // "gpt" turns into capitals, "4o" stays and "mini" gets a capital.
        QCOMPARE(view.modelName("other", "gpt-4o-mini"), QStringLiteral("GPT 4o Mini"));
    }

    // Records that compare equal hash alike; a difference deep inside a maker (a route's computer, a
    // model's note) or in a pick's case still tells them apart in a set.
    void recordsHashOverAllFields() {
        const char* json = R"({"makers":[{"id":"claude","routes":[{"id":"r","kind":"subscription","title":"Max",
                               "computer":{"name":"Studio"}}],"models":[{"id":"s","name":"Sonnet","note":"fast"}]}]})";
        const ModelCatalogView::Maker maker = decode(json).makers.first();
        ModelCatalogView::Maker otherComputer = maker;
        // Writing through the copy detaches its lists from the shared data, so maker itself keeps
        // "Studio".
        otherComputer.routes[0].computer->name = QStringLiteral("Laptop");
        ModelCatalogView::Maker otherNote = maker;
        otherNote.models[0].note.reset();
        QCOMPARE(qHash(decode(json).makers.first()), qHash(maker));
        // Four makers go in; the freshly decoded one equals the first, which leaves three.
        QCOMPARE((QSet<ModelCatalogView::Maker>{maker, decode(json).makers.first(), otherComputer, otherNote}).size(), 3);

        const QSet<CatalogPick> picks{CatalogPick::automatic(), CatalogPick::model("claude", "s"), CatalogPick::model("claude", "s"),
                                      CatalogPick::model("s", "claude")};
        // The repeated pick collapses, while the one with maker and model swapped stays apart, so
        // the position of the two texts matters.
        QCOMPARE(picks.size(), 3);
        const QSet<ModelScope> scopes{ModelScope::chat(), ModelScope::account(), ModelScope::kind("x"), ModelScope::bot("x", "X"),
                                      ModelScope::bot("x", "Y")};
        // None of the five collapse: a kind and a bot may share the id "x", and two bots with the
        // same id differ by name alone.
        QCOMPARE(scopes.size(), 5);
    }
};

QL_TEST(TestModelCatalogView)
#include "tst_ModelCatalogView.moc"
