/*
 * Feeds small JSON bodies to the UiBlock decoder and checks the kind, the fallbacks and the
 * failures that come out, then writes records back and hashes them. outcome gives "ok" or the path
 * of the failure, decode gives the value itself, and std::get picks the alternative the test
 * expects. The slots share no state, so each can run alone.
 */
#include "Quorlith/Wire/UiBlocks.h"
#include "tests/Wire/WireTest.h"
#include "tests/support/TestMain.h"

#include <QTest>

using namespace WireTest;

class TestUiBlocks : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The expected column holds two sorts of answer: a text that starts with $ is the path where
    // decoding must fail, a digit is the kind's index after a decode that must succeed.
    void kindsByTypeWord_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected");  // the failure path, or the kind's index
        QTest::newRow("stats") << QByteArray(R"({"type":"stats"})") << "0";
        QTest::newRow("chart") << QByteArray(R"({"type":"chart"})") << "1";
        QTest::newRow("plan") << QByteArray(R"({"type":"plan"})") << "5";
        // Type words are matched with their case, so "Chart" does not fail but lands on 6, the
        // index that "map" gets too.
        QTest::newRow("Chart is unknown") << QByteArray(R"({"type":"Chart"})") << "6";
        QTest::newRow("any other word") << QByteArray(R"({"type":"map","items":3})") << "6";
        QTest::newRow("no type") << QByteArray(R"({"title":"t"})") << "$.type";
        QTest::newRow("numeric type") << QByteArray(R"({"type":3})") << "$.type";
        QTest::newRow("not an object") << QByteArray(R"(["stats"])") << "$";
    }
    void kindsByTypeWord() {
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        const QString result = outcome<UiBlock>(Json::parse(body));
        // Failures are settled by their path and return here, since the fromJson below needs a
        // body that decodes. "no type" compares "$.type" and stops; "plan" gives "ok" and goes on
        // to compare 5.
        if (result != QLatin1String("ok")) {
            QCOMPARE(result, expected);
            return;
        }
        QCOMPARE(QString::number(int(UiBlock::fromJson(Json::parse(body)).kind())), expected);
    }

    void defaults() {
        // std::get throws when the block holds another alternative, so this checks the kind as
        // well as the fields.
        const auto stats = std::get<UiBlock::Stats>(decode<UiBlock>(R"({"type":"stats"})").value);
        QVERIFY(!stats.title && stats.items.isEmpty());

        const auto chart = std::get<UiBlock::Chart>(decode<UiBlock>(R"({"type":"chart"})").value);
        QCOMPARE(chart.title, QString());
        QCOMPARE(chart.kind, QStringLiteral("line"));
        QVERIFY(chart.points.isEmpty() && !chart.unit && !chart.mood && !chart.source);

        // Bad values in a block's own fields are dropped one by one: the title 5 becomes empty and
        // the mood "sad" becomes unset, while the good body and button stay.
        const auto action = std::get<UiBlock::Action>(
            decode<UiBlock>(R"({"type":"action","title":5,"body":"b","mood":"sad","buttons":[{"kind":"ask","label":"Go"}]})")
                .value);
        QCOMPARE(action.title, QString());
        QCOMPARE(action.body, std::optional<QString>(QStringLiteral("b")));
        QVERIFY(!action.mood);
        QCOMPARE(action.buttons.size(), 1);
    }

    void listsAreAllOrNothing() {
        // Two of these three stats are good, but the mood "terrible" in the third empties the
        // whole list. A bad mood is fatal to a list element, though not to the block around it.
        const auto stats = std::get<UiBlock::Stats>(decode<UiBlock>(R"({"type":"stats","mood":"win","items":[
            {"label":"Sales","value":"$3k","mood":"win"},{"label":"Leads","value":"12"},
            {"label":"Churn","value":"2%","mood":"terrible"}]})")
                                                        .value);
        QVERIFY(stats.items.isEmpty());

        // A null mood counts as an absent one, so it does not cost the list.
        const auto good = std::get<UiBlock::Stats>(decode<UiBlock>(R"({"type":"stats","items":[
            {"label":"Sales","value":"$3k","mood":"win"},{"label":"Leads","value":"12","mood":null}]})")
                                                       .value);
        QCOMPARE(good.items.size(), 2);
        QCOMPARE(good.items.at(0).mood, std::optional<UiMood>(UiMood::win));
        QVERIFY(!good.items.at(1).mood);

        const auto chart = std::get<UiBlock::Chart>(
            decode<UiBlock>(R"({"type":"chart","kind":"bar","mood":"loss","points":[{"label":"Mon","value":3},{"label":"Tue","value":"4"}]})")
                .value);
        QVERIFY(chart.points.isEmpty());
        QCOMPARE(chart.kind, QStringLiteral("bar"));
        QCOMPARE(chart.mood, std::optional<UiMood>(UiMood::loss));

        const auto points = std::get<UiBlock::Chart>(
            decode<UiBlock>(R"({"type":"chart","points":[{"label":"Mon","value":3}]})").value);
        QCOMPARE(points.points.at(0).value, 3.0);

        // Each list stands or falls alone: the number 2 empties questions and leaves steps whole.
        const auto plan = std::get<UiBlock::Plan>(
            decode<UiBlock>(R"({"type":"plan","title":"P","questions":["a",2],"steps":["one","two"]})").value);
        QVERIFY(plan.questions.isEmpty());
        QCOMPARE(plan.steps, QStringList({"one", "two"}));

        const auto action = std::get<UiBlock::Action>(
            decode<UiBlock>(R"({"type":"action","buttons":[{"kind":"ask","label":"Go"},{"kind":"ask"}]})").value);
        QVERIFY(action.buttons.isEmpty());

        const auto timeline = std::get<UiBlock::Timeline>(
            decode<UiBlock>(R"({"type":"timeline","items":{"at":"t","title":"x"}})").value);
        QVERIFY(timeline.items.isEmpty());
    }

    void smallRecordsRoundTrip() {
        const UiBlock::Row row = decode<UiBlock::Row>(R"({"title":"Acme","value":"$9","mood":"attention"})");
        QCOMPARE(keys(row.toJson()), sorted({"title", "value", "mood"}));
        QCOMPARE(row.toJson().value("mood").toString(), QStringLiteral("attention"));
        QCOMPARE(UiBlock::Row::fromJson(row.toJson()), row);
        // Read on its own, a record is strict and names the field that failed.
        QCOMPARE(outcome<UiBlock::Moment>(json(R"({"at":"t","title":"x","mood":"Win"})")), QStringLiteral("$.mood"));
        const UiBlock::Moment moment = decode<UiBlock::Moment>(R"({"at":"t","title":"x","mood":"flat"})");
        QCOMPARE(UiBlock::Moment::fromJson(moment.toJson()), moment);
        // Unset optional fields are left out of the JSON: three keys here, five for the full
        // button below.
        const UiButton button = decode<UiButton>(R"({"kind":"open","label":"Open","path":"/work"})");
        QCOMPARE(keys(button.toJson()), sorted({"kind", "label", "path"}));
        QCOMPARE(UiBlock::Point::fromJson(decode<UiBlock::Point>(R"({"label":"a","value":2.5})").toJson()).value, 2.5);
        for (const UiMood mood : {UiMood::win, UiMood::loss, UiMood::attention, UiMood::flat})
            QCOMPARE(uiMoodFromString(toString(mood)), std::optional<UiMood>(mood));

        // With each field set, the written keys must match codingKeys, so a field that toJson
        // forgets shows up here.
        const UiBlock::Stat stat = decode<UiBlock::Stat>(R"({"label":"l","value":"v","change":"+1","mood":"win"})");
        QCOMPARE(keys(stat.toJson()), sorted(UiBlock::Stat::codingKeys()));
        const UiButton fullButton = decode<UiButton>(R"({"kind":"k","label":"L","prompt":"p","approvalId":"a","path":"/p"})");
        QCOMPARE(keys(fullButton.toJson()), sorted(UiButton::codingKeys()));
    }

    void blocksHashByKindAndValues() {
        const QByteArray chart = R"({"type":"chart","title":"Sales","points":[{"label":"Mon","value":3}],"mood":"win"})";
        QCOMPARE(qHash(decode<UiBlock>(chart)), qHash(decode<UiBlock>(chart)));
        UiBlock otherPoint = decode<UiBlock>(chart);
        // Going from 3 to 4 inside a point must change the hash, so the hash has to reach into the
        // list's elements.
        std::get<UiBlock::Chart>(otherPoint.value).points[0].value = 4;
        QVERIFY(qHash(otherPoint) != qHash(decode<UiBlock>(chart)));
        UiBlock otherMood = decode<UiBlock>(chart);
        std::get<UiBlock::Chart>(otherMood.value).mood = UiMood::loss;
        QVERIFY(qHash(otherMood) != qHash(decode<UiBlock>(chart)));
        // Blocks of two kinds with the same title and no items differ.
        QVERIFY(qHash(decode<UiBlock>(R"({"type":"list","title":"T"})")) != qHash(decode<UiBlock>(R"({"type":"timeline","title":"T"})")));
        QCOMPARE(UiBlock::codingKeys().size(), 12);
    }
};

QL_TEST(TestUiBlocks)
#include "tst_UiBlocks.moc"
