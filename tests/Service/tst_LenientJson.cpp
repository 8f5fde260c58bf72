/*
 * Checks two ways of reading JSON: strict reads that throw a DecodingError naming the path and the
 * reason, and lenient ones that drop what they can't decode. Entry and Holder are small sample
 * types, nested so that a path can run through a list into one of its elements. The remaining
 * tests cover JSONValue, which keeps arbitrary JSON and compares it by value, and the writing of
 * timestamps.
 */
#include "Quorlith/Wire/Json.h"
#include "tests/support/TestMain.h"

#include <QTest>

namespace {

struct Entry {
    QString id;
    qint64 count = 0;
    // Both members are required, and a read that fails throws. Braces evaluate from left to right,
    // so when both are bad the fault in id is the one reported.
    static Entry fromJson(const QJsonValue& value) {
        const JsonReader r(value);
        return Entry{r.string(QStringLiteral("id")), r.integer(QStringLiteral("count"))};
    }
};

struct Holder {
    QList<Entry> entries;
    std::optional<bool> flag;
    static Holder fromJson(const QJsonValue& value) {
        const JsonReader r(value);
        return Holder{r.list<Entry>(QStringLiteral("entries")), r.optBool(QStringLiteral("flag"))};
    }
};

QJsonValue parse(const char* text) { return Json::parse(QByteArray(text)); }

// Folds success and failure into one text, so a table row needs a single outcome column: either
// "decoded" or the path, a space and the reason.
QString failurePath(const char* text) {
    try {
        (void)Holder::fromJson(parse(text));
    } catch (const DecodingError& error) {
        return error.path() + QLatin1Char(' ') + error.reason();
    }
    return QStringLiteral("decoded");
}

}

class TestLenientJson : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void strictReadsNameThePath_data() {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("fine") << R"({"entries":[{"id":"a","count":3}]})" << "decoded";
        // The value decides, not the spelling: 3.0 is whole and passes, 3.5 in the next row does
        // not.
        QTest::newRow("3.0 is an integer") << R"({"entries":[{"id":"a","count":3.0}]})" << "decoded";
        QTest::newRow("3.5 is not") << R"({"entries":[{"id":"a","count":3.5}]})" << "$.entries[0].count expected an integer";
        // The largest qint64 is 9223372036854775807; this is one more and must be refused, not
        // wrapped or rounded.
        QTest::newRow("2^63 is too big") << R"({"entries":[{"id":"a","count":9223372036854775808}]})"
                                          << "$.entries[0].count expected an integer";
        QTest::newRow("null is missing") << R"({"entries":[{"id":null,"count":1}]})" << "$.entries[0].id missing";
        // Indexes count from zero, so the second element is entries[1]. One bad element fails the
        // whole strict list, where LenientList would drop it.
        QTest::newRow("deep element fails the list") << R"({"entries":[{"id":"a","count":1},{"id":2,"count":1}]})"
                                                     << "$.entries[1].id expected a text";
        // Null counts as absent in both kinds of read: fine for an optional member, "missing" for
        // a required one such as id above.
        QTest::newRow("null optional is absent") << R"({"entries":[],"flag":null})" << "decoded";
        QTest::newRow("booleans only true or false") << R"({"entries":[],"flag":1})" << "$.flag expected a boolean";
        QTest::newRow("not an object") << R"([1])" << "$ expected an object";
    }
    void strictReadsNameThePath() {
        QFETCH(QString, json);
        QFETCH(QString, outcome);
        QCOMPARE(failurePath(json.toUtf8().constData()), outcome);
    }

    void lenientList_data() {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<bool>("fails");
        // The number and the text aren't objects, and the last element has no count, so only "ok"
        // is left.
        QTest::newRow("drops what fails") << R"([1,"x",{"id":"ok","count":1},{"id":"no"}])" << QStringList{"ok"} << false;
        QTest::newRow("object-wrapped list") << R"({"items":[{"id":"a","count":1}]})" << QStringList{"a"} << false;
        // The name of the wrapping member isn't fixed: "items" and "rows" both work, and "note" is
        // passed over because its value is a text.
        QTest::newRow("text member skipped for the list")
            << R"({"note":"hi","rows":[{"id":"b","count":2}]})" << QStringList{"b"} << false;
        QTest::newRow("empty object") << R"({})" << QStringList{} << false;
        QTest::newRow("empty list") << R"([])" << QStringList{} << false;
        // Leniency covers the elements, not the outer value: an empty object gives an empty list,
        // but a bare text or null still throws.
        QTest::newRow("a text fails") << R"("x")" << QStringList{} << true;
        QTest::newRow("null fails") << R"(null)" << QStringList{} << true;
    }
    void lenientList() {
        QFETCH(QString, json);
        QFETCH(QStringList, ids);
        QFETCH(bool, fails);
        try {
            const auto list = LenientList<Entry>::fromJson(Json::parse(json.toUtf8()));
            // Reached only when nothing was thrown, so a row that should fail is caught here, and
            // one that should not is caught in the handler below.
            QVERIFY(!fails);
            QStringList got;
            for (const Entry& e : list.items) got << e.id;
            QCOMPARE(got, ids);
        } catch (const DecodingError&) {
            QVERIFY(fails);
        }
    }

    // A value that can't be decoded leaves the optional empty instead of throwing.
    void lenientValueNeverFails() {
        QVERIFY(!Lenient<Entry>::fromJson(QJsonValue(3)).value);
        QVERIFY(!Lenient<Entry>::fromJson(QJsonValue::Null).value);
        QCOMPARE(Lenient<Entry>::fromJson(parse(R"({"id":"z","count":0})")).value->id, QStringLiteral("z"));
    }

    void jsonValue() {
        const JSONValue three = JSONValue::fromJson(parse("3"));
        QCOMPARE(three.kind(), JSONValue::Kind::number);
        QCOMPARE(JSONValue::fromJson(parse("\"3\"")).kind(), JSONValue::Kind::string);
        // Numbers compare by value, so 3 equals 3.0, but a number never equals the text with the
        // same digits.
        QVERIFY(three == JSONValue::fromJson(parse("3.0")));
        QVERIFY(!(three == JSONValue::fromJson(parse("\"3\""))));
        const QByteArray nested = R"({"a":[1,{"b":[true,null,"x/y"]}],"c":{"d":2.5}})";
        const JSONValue value = JSONValue::fromJson(Json::parse(nested));
        // Goes out to bytes and back, so the nesting, the null and the fraction must all survive.
        // The next line shows that the order of members plays no part in equality.
        QVERIFY(JSONValue::fromJson(Json::parse(Json::serialize(value.toJson()))) == value);
        QVERIFY(JSONValue::fromJson(parse(R"({"c":{"d":2.5},"a":[1,{"b":[true,null,"x/y"]}]})")) == value);
        QVERIFY(Json::serialize(value.toJson()).contains("x/y"));  // "/" written as it is
    }

    void isoTimestamps() {
        const QDateTime moment = QDateTime(QDate(2026, 3, 1), QTime(0, 0, 0, 500), Qt::UTC);
        QCOMPARE(isoTimestamp(moment), QStringLiteral("2026-03-01T00:00:00.500Z"));
        // The offset is 3600 seconds, so the same moment reads 01:00 at +01:00. The text must
        // still be in UTC, with its milliseconds.
        QCOMPARE(IsoTimestamp(moment.toOffsetFromUtc(3600)).text(), QStringLiteral("2026-03-01T00:00:00.500Z"));
        QCOMPARE(JsonWriter().set(QStringLiteral("at"), std::optional<IsoTimestamp>(IsoTimestamp(moment))).object(),
                 QJsonObject({{QStringLiteral("at"), QStringLiteral("2026-03-01T00:00:00.500Z")}}));
        // An empty optional writes no member at all, not a null.
        QVERIFY(JsonWriter().set(QStringLiteral("at"), std::optional<IsoTimestamp>()).object().isEmpty());
    }
};

QL_TEST(TestLenientJson)
#include "tst_LenientJson.moc"
