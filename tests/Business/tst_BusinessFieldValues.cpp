// What the field page reads into its editors and builds back: hours, services, the list fields, team
// lines, and the text fields (a list-valued field keeps its shape).

#include "Quorlith/Business/BusinessFieldValues.h"
#include "tests/support/TestMain.h"

#include <QTest>

using namespace BusinessFieldValues;

namespace {
// A null or undefined value leaves field.value unset, so a test can tell a field with no value
// from one that holds something. The key doubles as the title.
BusinessField fieldOf(const QString& key, const QJsonValue& value, std::optional<QString> words = std::nullopt) {
    BusinessField field;
    field.key = key;
    field.title = key;
    if (!value.isUndefined() && !value.isNull()) field.value = JSONValue(value);
    field.words = std::move(words);
    return field;
}
QJsonValue parse(const char* text) { return Json::parse(QByteArray(text)); }
}  // namespace

// Most tests here go both ways: the stored JSON is read into editor rows or text, and the edited
// rows or text are turned back into the JSON that is sent. The slots share no state, so each can
// run alone.
class TestBusinessFieldValues : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void hours() {
        // With nothing stored there are still seven days, Monday first, and an open day gets the
        // default hours 08:00 to 17:00.
        const QList<Day> none = hoursFrom(std::nullopt);
        QCOMPARE(none.size(), 7);
        QCOMPARE(none.first(), (Day{QStringLiteral("mon"), QTime(8, 0), QTime(17, 0), false}));
        QVERIFY(none.last().closed);  // Sunday, with no entry
        // Days are matched by name, not by place in the list: Monday is missing, yet "tue" lands
        // at index 1. A bad member costs just itself: for Wednesday the number 9 falls back to
        // 08:00 while "18:30" is kept, and for Thursday "7h" falls back too. The stray "x" is
        // passed over.
        const QList<Day> read = hoursFrom(JSONValue(parse(
            R"([{"day":"tue","closed":true},{"day":"wed","open":9,"close":"18:30"},{"day":"thu","open":"7h"},"x"])")));
        QVERIFY(read.at(1).closed);
        QCOMPARE(read.at(2).open, QTime(8, 0));
        QCOMPARE(read.at(2).close, QTime(18, 30));
        QCOMPARE(read.at(3).open, QTime(8, 0));
        QVERIFY(read.at(6).closed);
        // All seven days go out, also those the stored list did not name, and the fallback opening
        // time is written as a real "08:00".
        const QJsonArray sent = hoursValue(read);
        QCOMPARE(sent.size(), 7);
        QCOMPARE(sent.at(2).toObject(), QJsonObject({{"day", "wed"}, {"open", "08:00"}, {"close", "18:30"}, {"closed", false}}));
    }

    void services() {
        // Each element makes a row, even the bare 7, and the numeric name 4 reads as an empty
        // text.
        QList<Service> rows = servicesFrom(JSONValue(parse(R"([{"name":"Espresso","price":"$3","sharePrice":true},{"name":4},7])")));
        QCOMPARE(rows.size(), 3);
        QVERIFY(rows.first().share);
        QCOMPARE(rows.at(1).name, QString());
        // Row 1 gets a blank name and is left out of the sent list. Row 2 has a name, so it stays,
        // and its blank price goes out as typed, " ". The null price of the appended row becomes a
        // JSON null.
        rows[1].name = QStringLiteral("   ");
        rows[2].name = QStringLiteral("Beans");
        rows[2].price = QStringLiteral(" ");
        rows.append(Service{QUuid::createUuid(), QStringLiteral("Tasting"), QString(), false});
        QCOMPARE(servicesValue(rows), parse(R"([{"name":"Espresso","price":"$3","sharePrice":true},{"name":"Beans","price":" ","sharePrice":false},)"
                                            R"({"name":"Tasting","price":null,"sharePrice":false}])")
                                          .toArray());
    }

    void teamLines_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QJsonValue>("member");
        QTest::newRow("name and role") << QStringLiteral("Avery Quinn , Owner") << QJsonValue(QJsonObject{{"name", "Avery Quinn"}, {"role", "Owner"}});
        QTest::newRow("no comma") << QStringLiteral("Sam") << QJsonValue(QJsonObject{{"name", "Sam"}, {"role", QJsonValue::Null}});
        // Compare with the next row: nothing after the comma means no role (null), while two
        // spaces after it are a role that trims to the empty text.
        QTest::newRow("ends in a comma") << QStringLiteral("Sam,") << QJsonValue(QJsonObject{{"name", "Sam"}, {"role", QJsonValue::Null}});
        QTest::newRow("comma and spaces") << QStringLiteral("Sam,  ") << QJsonValue(QJsonObject{{"name", "Sam"}, {"role", ""}});
        QTest::newRow("leading comma") << QStringLiteral(",Sam") << QJsonValue(QJsonObject{{"name", "Sam"}, {"role", QJsonValue::Null}});
        QTest::newRow("two commas") << QStringLiteral("Sam, Roaster, nights") << QJsonValue(QJsonObject{{"name", "Sam"}, {"role", "Roaster, nights"}});
        // Undefined stands in the table for "no member", since the column needs one type for both
        // outcomes. The check below maps an empty optional to it.
        QTest::newRow("commas alone") << QStringLiteral(",,,") << QJsonValue(QJsonValue::Undefined);
    }
    void teamLines() {
        QFETCH(QString, line);
        QFETCH(QJsonValue, member);
        const std::optional<QJsonObject> made = teamMember(line);
        QCOMPARE(made ? QJsonValue(*made) : QJsonValue(QJsonValue::Undefined), member);
    }

    void textFields() {
        // Lines: blank ones dropped, each trimmed of blanks.
        QCOMPARE(textValue(fieldOf(QStringLiteral("socials"), QJsonValue()), QStringLiteral("  a.test \n\n\t\n b.test")),
                 QJsonValue(QJsonArray{"a.test", "b.test"}));
        // The middle line holds commas alone, gives no member and so leaves no gap in the list.
        QCOMPARE(textValue(fieldOf(QStringLiteral("team"), QJsonValue()), QStringLiteral("Avery, Owner\n,,\nSam")),
                 parse(R"([{"name":"Avery","role":"Owner"},{"name":"Sam","role":null}])"));
        // A number opens as the field's words and is saved as a text.
        const BusinessField number = fieldOf(QStringLiteral("seats"), QJsonValue(12), QStringLiteral("twelve"));
        QCOMPARE(textFrom(number), QStringLiteral("twelve"));
        QCOMPARE(textValue(number, QStringLiteral(" 14 \n")), QJsonValue(QStringLiteral("14")));
        // A field the app does not know that holds a list opens one line per element and is saved as
        // one text of those lines.
        const BusinessField unknown = fieldOf(QStringLiteral("awards"), parse(R"(["Best roaster",{"name":"Cup","role":"2024"},3])"));
        // The 3 is neither a text nor an object with a name, so it opens as an empty line, which
        // is where the final line break comes from. Saving trims it away again.
        QCOMPARE(textFrom(unknown), QStringLiteral("Best roaster\nCup, 2024\n"));
        QCOMPARE(textValue(unknown, textFrom(unknown)), QJsonValue(QStringLiteral("Best roaster\nCup, 2024")));
    }
};

QL_TEST(TestBusinessFieldValues)
#include "tst_BusinessFieldValues.moc"
