/*
 * Checks how an answered card is put into words and how date inputs get, read and write their
 * values. The tests build small cards with the shared fixtures, decode them, and pass them on with
 * a request or a data model. Most are tables: a slot ending in _data adds the rows, and the slot
 * of the same name runs once for each. Dates are worked out in one fixed zone with a given now, so
 * the expected texts do not depend on the machine's clock or zone.
 */
#include "Quorlith/Cards/A2UIAnswer.h"
#include "Quorlith/Cards/A2UIDataModel.h"
#include "Quorlith/Cards/A2UIDateMode.h"
#include "Quorlith/Wire/A2UISurface.h"
#include "tests/Cards/CardFixtures.h"
#include "tests/support/TestMain.h"

#include <QRegularExpression>
#include <QTest>

using namespace CardFixtures;

namespace {

// A card with options and one date input whose flags are given (absent when null).
A2UISurface cardWith(const QJsonValue& enableDate, const QJsonValue& enableTime) {
    // The input is bound to /when, but the data model stays empty: the answer lines take their
    // value from the request's context and only the flags from the card.
    QJsonObject input{{QStringLiteral("value"), bind(QStringLiteral("/when"))}};
    if (!enableDate.isNull()) input.insert(QStringLiteral("enableDate"), enableDate);
    if (!enableTime.isNull()) input.insert(QStringLiteral("enableTime"), enableTime);
    // The options differ in what they lack: "tue" has both value and label, "nolabel" has no
    // label, and "bare" has no value. The rows below lean on these gaps.
    return CardFixtures::decoded(surface(
        {part(QStringLiteral("root"), QStringLiteral("Column"),
              {{QStringLiteral("children"), ids({QStringLiteral("when"), QStringLiteral("days")})}}),
         part(QStringLiteral("when"), QStringLiteral("DateTimeInput"), input),
         part(QStringLiteral("days"), QStringLiteral("ChoicePicker"), {{QStringLiteral("children"), ids({QStringLiteral("tue"), QStringLiteral("bare")})}}),
         part(QStringLiteral("tue"), QStringLiteral("Option"), {{QStringLiteral("value"), QStringLiteral("tue")}, {QStringLiteral("label"), QStringLiteral("Tuesday")}}),
         part(QStringLiteral("nolabel"), QStringLiteral("Option"), {{QStringLiteral("value"), QStringLiteral("wed")}}),
         part(QStringLiteral("bare"), QStringLiteral("Option"), {{QStringLiteral("label"), QStringLiteral("Whenever")}})}));
}

A2UIActionRequest request(const QString& name, const QJsonObject& context) {
    // The members are filled by position, so a change of their order in the request type has to be
    // followed here. Only the name and the context vary between tests.
    return {QStringLiteral("m1"), name, QStringLiteral("c"), QString(), context, QString(), QStringLiteral("s1")};
}

// Berlin is one hour ahead of UTC in winter and two in summer, and its clock changes supply the
// spring and autumn rows of the defaults table.
const QTimeZone berlin("Europe/Berlin");

QDateTime inBerlin(int y, int mo, int d, int h, int mi, int s = 0) { return QDateTime(QDate(y, mo, d), QTime(h, mi, s), berlin); }

}

// A QFETCH must use the name and the type its column was added with, so a renamed or retyped
// column has to change in both slots of a pair.
class TestCardAnswers : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void answerLines_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QJsonObject>("context");
        QTest::addColumn<QJsonValue>("enableDate");
        QTest::addColumn<QJsonValue>("enableTime");
        QTest::addColumn<QString>("line");
        // Null stands for a flag left out of the card, which is not the same as false: cardWith()
        // inserts no key for it.
        const QJsonValue none = QJsonValue::Null;
        const auto value = [](const QJsonValue& v) { return QJsonObject{{QStringLiteral("value"), v}}; };
        const auto picked = [](const QJsonValue& v) { return QJsonObject{{QStringLiteral("optionId"), v}}; };
        QTest::newRow("an option") << "choose.pick" << picked(QStringLiteral("tue")) << none << none << "You chose Tuesday.";
        // Both an id that matches no option and an option without a label end in the same neutral
        // words.
        QTest::newRow("no such option") << "choose.pick" << picked(QStringLiteral("fri")) << none << none << "You chose that.";
        QTest::newRow("an option without label") << "choose.pick" << picked(QStringLiteral("wed")) << none << none << "You chose that.";
        // The request has no optionId and "bare" has no value, so the two gaps match and its label
        // is used.
        QTest::newRow("no option id finds the option without value")
            << "choose.pick" << QJsonObject() << none << none << "You chose Whenever.";
        QTest::newRow("date and time") << "datetime.set" << value(QStringLiteral("2026-12-15T09:30")) << none << none
                                       << "You set Tue, Dec 15 at 9:30 AM.";
        // The stored text still holds 09:30; the card's flag, not the text, decides that the time
        // is left out.
        QTest::newRow("date alone") << "datetime.set" << value(QStringLiteral("2026-12-15T09:30")) << none << QJsonValue(false)
                                    << "You set Tue, Dec 15.";
        QTest::newRow("afternoon") << "datetime.set" << value(QStringLiteral("14:05")) << QJsonValue(false) << none << "You set 2:05 PM.";
        // Hour 0 is written as 12 AM and hour 12 as 12 PM, the two places where taking 12 from the
        // hour would go wrong.
        QTest::newRow("after midnight") << "datetime.set" << value(QStringLiteral("00:05")) << QJsonValue(false) << none << "You set 12:05 AM.";
        QTest::newRow("noon") << "datetime.set" << value(QStringLiteral("12:00")) << QJsonValue(false) << none << "You set 12:00 PM.";
        QTest::newRow("both flags false read as a date") << "datetime.set" << value(QStringLiteral("2026-12-15"))
                                                         << QJsonValue(false) << QJsonValue(false) << "You set Tue, Dec 15.";
        // Only a real false switches a part off. The number 0 is no boolean, so the date stays on
        // and the line has both parts.
        QTest::newRow("a flag that is not a boolean counts as true")
            << "datetime.set" << value(QStringLiteral("2026-12-15T23:59")) << QJsonValue(0) << none << "You set Tue, Dec 15 at 11:59 PM.";
        // Text that cannot be read as a date is repeated as it came. The next rows show that this
        // also holds for well-shaped dates that do not exist, such as February 30.
        QTest::newRow("unreadable words") << "datetime.set" << value(QStringLiteral("next week")) << none << none << "You set next week.";
        QTest::newRow("month 13") << "datetime.set" << value(QStringLiteral("2026-13-15T09:30")) << none << none
                                  << "You set 2026-13-15T09:30.";
        QTest::newRow("a day its month does not have")
            << "datetime.set" << value(QStringLiteral("2026-02-30")) << none << QJsonValue(false) << "You set 2026-02-30.";
        QTest::newRow("day 32") << "datetime.set" << value(QStringLiteral("2026-01-32")) << none << QJsonValue(false)
                                << "You set 2026-01-32.";
        // A number is not turned into text, so nothing stands between "set" and the full stop.
        QTest::newRow("not a text") << "datetime.set" << value(5) << none << none << "You set .";
        QTest::newRow("no") << "confirm.no" << QJsonObject() << none << none << "You said no.";
        // confirm.send has no line of its own and gets the general yes.
        QTest::newRow("anything else") << "confirm.send" << QJsonObject() << none << none << "You said yes.";
    }
    void answerLines() {
        QFETCH(QString, name);
        QFETCH(QJsonObject, context);
        QFETCH(QJsonValue, enableDate);
        QFETCH(QJsonValue, enableTime);
        QFETCH(QString, line);
        QCOMPARE(A2UIAnswer::answerLine(request(name, context), cardWith(enableDate, enableTime)), line);
    }

    // With no date input in the card there are no flags to read, so both parts count as on: 16:45
    // on March 3 is written with its weekday and as 4:45 PM.
    void aCardWithoutDateInputReadsDateAndTime() {
        const A2UISurface plain = CardFixtures::decoded(surface({part(QStringLiteral("root"), QStringLiteral("Column"))}));
        QCOMPARE(A2UIAnswer::answerLine(request(QStringLiteral("datetime.set"), {{QStringLiteral("value"), QStringLiteral("2027-03-03T16:45")}}), plain),
                 QStringLiteral("You set Wed, Mar 3 at 4:45 PM."));
    }

    void clientIdsAndTimestamps() {
        const QString id = A2UIAnswer::newClientId();
        // The id is "ca_" and 32 lowercase hex digits, 35 characters in all, and a second call
        // must give another one.
        QVERIFY2(QRegularExpression(QStringLiteral("^ca_[0-9a-f]{32}$")).match(id).hasMatch(), qPrintable(id));
        QVERIFY(id != A2UIAnswer::newClientId());
        // Berlin is at UTC+1 in December, so 10:30:05.123 becomes 09:30:05.123Z, with the
        // milliseconds kept.
        QCOMPARE(A2UIAnswer::timestamp(QDateTime(QDate(2026, 12, 15), QTime(10, 30, 5, 123), berlin)),
                 QStringLiteral("2026-12-15T09:30:05.123Z"));
        // The body holds the six keys and never the surface id, which goes into the path.
        const QJsonObject body = request(QStringLiteral("confirm.yes"), {}).toJson();
        // QJsonObject::keys() returns the keys sorted, so the expected list is in alphabetical
        // order. Comparing the full list also catches a key too many.
        QCOMPARE(body.keys(), (QStringList{QStringLiteral("clientId"), QStringLiteral("context"), QStringLiteral("messageId"),
                                           QStringLiteral("name"), QStringLiteral("sourceComponentId"), QStringLiteral("timestamp")}));
    }

    void dateDefaults_data() {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QJsonObject>("props");
        QTest::addColumn<QString>("expected");
        const QJsonObject plain;
        // The default is the next whole hour after now, and a time already on the hour moves on
        // too: 09:41 gives 10:00, and 10:00 gives 11:00.
        QTest::newRow("09:41") << inBerlin(2026, 12, 15, 9, 41) << plain << "2026-12-15T10:00";
        QTest::newRow("on the hour") << inBerlin(2026, 12, 15, 10, 0) << plain << "2026-12-15T11:00";
        QTest::newRow("23:30") << inBerlin(2026, 12, 15, 23, 30) << plain << "2026-12-16T00:00";
        // The hour is stepped before the date is taken, so 23:30 on the 15th gives the 16th even
        // when no time is shown.
        QTest::newRow("a date at 23:30") << inBerlin(2026, 12, 15, 23, 30) << QJsonObject{{QStringLiteral("enableTime"), false}} << "2026-12-16";
        QTest::newRow("a time at 09:41") << inBerlin(2026, 12, 15, 9, 41) << QJsonObject{{QStringLiteral("enableDate"), false}} << "10:00";
        QTest::newRow("both flags false") << inBerlin(2026, 12, 15, 9, 41)
                                          << QJsonObject{{QStringLiteral("enableDate"), false}, {QStringLiteral("enableTime"), false}} << "2026-12-15";
        // The bounds act on the default of 10:00 on the 15th: a later min raises it and an earlier
        // max lowers it.
        QTest::newRow("min raises") << inBerlin(2026, 12, 15, 9, 41) << QJsonObject{{QStringLiteral("min"), QStringLiteral("2026-12-20T09:00")}}
                                    << "2026-12-20T09:00";
        QTest::newRow("max lowers") << inBerlin(2026, 12, 15, 9, 41) << QJsonObject{{QStringLiteral("max"), QStringLiteral("2026-12-15T08:00")}}
                                    << "2026-12-15T08:00";
        // Max is applied after min. The default is first raised to the 20th and then lowered to
        // the 18th, so the order decides the result when the two contradict each other.
        QTest::newRow("max wins over min")
            << inBerlin(2026, 12, 15, 9, 41)
            << QJsonObject{{QStringLiteral("min"), QStringLiteral("2026-12-20T09:00")}, {QStringLiteral("max"), QStringLiteral("2026-12-18T09:00")}}
            << "2026-12-18T09:00";
        // The max reads as 00:00 on the 15th, before the default of 10:00, so the value is lowered
        // to midnight; the text still shows the same day.
        QTest::newRow("a date's max is its midnight")
            << inBerlin(2026, 12, 15, 9, 41) << QJsonObject{{QStringLiteral("enableTime"), false}, {QStringLiteral("max"), QStringLiteral("2026-12-15")}}
            << "2026-12-15";
        QTest::newRow("an unreadable min is no bound") << inBerlin(2026, 12, 15, 9, 41) << QJsonObject{{QStringLiteral("min"), QStringLiteral("soon")}}
                                                       << "2026-12-15T10:00";
        // A min without a date is placed on the day of now, so 13:30 on the 15th is later than the
        // default of 10:00 and wins.
        QTest::newRow("a time-only min on the same day") << inBerlin(2026, 12, 15, 9, 41)
                                                         << QJsonObject{{QStringLiteral("enableDate"), false}, {QStringLiteral("min"), QStringLiteral("13:30")}}
                                                         << "13:30";
        // 02:00 does not exist on the spring-forward night: the next whole hour is 03:00.
        QTest::newRow("across the spring gap") << inBerlin(2026, 3, 29, 1, 41) << plain << "2026-03-29T03:00";
        // 02:00-03:00 happens twice on the autumn night; the first 02:30 is followed by the second 02:00.
        QTest::newRow("in the autumn repeat") << QDateTime(QDate(2026, 10, 25), QTime(0, 30), Qt::UTC) << plain << "2026-10-25T02:00";
    }
    void dateDefaults() {
        QFETCH(QDateTime, now);
        QFETCH(QJsonObject, props);
        QFETCH(QString, expected);
        // The binding is added to each row's props, since an input without one gets no default and
        // value() would come back empty.
        props.insert(QStringLiteral("value"), bind(QStringLiteral("/when")));
        const A2UISurface card = CardFixtures::decoded(surface(
            {part(QStringLiteral("root"), QStringLiteral("Column")), part(QStringLiteral("when"), QStringLiteral("DateTimeInput"), props)}));
        // fillingDateDefaults() hands back the filled model, so the test reads the returned one,
        // which starts here from an empty model.
        const A2UIDataModel filled = A2UIDataModel().fillingDateDefaults(card, now, berlin);
        QCOMPARE(filled.value(QStringLiteral("/when"))->toString(), expected);
    }

    void storedValuesAreKeptUnlessEmpty_data() {
        QTest::addColumn<QJsonValue>("stored");
        QTest::addColumn<bool>("replaced");
        // A stored value gives way to the default when it is an empty text or no text at all. Text
        // that cannot be read as a date is still kept.
        QTest::newRow("an empty text") << QJsonValue(QString()) << true;
        QTest::newRow("a number") << QJsonValue(5) << true;
        QTest::newRow("null") << QJsonValue(QJsonValue::Null) << true;
        QTest::newRow("an unreadable text") << QJsonValue(QStringLiteral("whenever")) << false;
        QTest::newRow("a time") << QJsonValue(QStringLiteral("2027-01-01T08:00")) << false;
    }
    void storedValuesAreKeptUnlessEmpty() {
        QFETCH(QJsonValue, stored);
        QFETCH(bool, replaced);
        const A2UISurface card = CardFixtures::decoded(surface(
            {part(QStringLiteral("root"), QStringLiteral("Column")),
             part(QStringLiteral("when"), QStringLiteral("DateTimeInput"), {{QStringLiteral("value"), bind(QStringLiteral("/when"))}}),
             part(QStringLiteral("unbound"), QStringLiteral("DateTimeInput"), {{QStringLiteral("value"), QStringLiteral("/x")}})}));
        const A2UIDataModel filled =
            A2UIDataModel(QJsonObject{{QStringLiteral("when"), stored}}).fillingDateDefaults(card, inBerlin(2026, 12, 15, 9, 41), berlin);
        // Where the value is replaced, the default for 09:41 is 10:00 the same day; otherwise the
        // stored value must come back with its type unchanged.
        QCOMPARE(filled.value(QStringLiteral("/when")), std::optional<QJsonValue>(replaced ? QJsonValue(QStringLiteral("2026-12-15T10:00")) : stored));
        QVERIFY(!filled.value(QStringLiteral("/x")));  // an input without a binding gets no default
    }

    void readingStoredValues_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QDateTime>("expected");
        QTest::newRow("date and time") << "2026-12-15T09:30" << int(A2UIDateMode::dateAndTime) << inBerlin(2026, 12, 15, 9, 30);
        // The Z is ignored and 10:30 is taken as Berlin time. A real conversion would give 11:30.
        QTest::newRow("a zone is not looked at") << "2026-12-15T10:30:00Z" << int(A2UIDateMode::dateAndTime) << inBerlin(2026, 12, 15, 10, 30);
        // The offset is ignored here too: 23:30 at -05:00 is already the 16th in Berlin, yet the
        // day written in the text, the 15th, is kept.
        QTest::newRow("a date's zoned timestamp reads its day") << "2026-12-15T23:30:00-05:00" << int(A2UIDateMode::date)
                                                                << inBerlin(2026, 12, 15, 0, 0);
        // An invalid QDateTime in the expected column means that read() must give no value.
        QTest::newRow("a blank for T") << "2026-12-15 09:30" << int(A2UIDateMode::dateAndTime) << QDateTime();
        // Only the part up to the minutes counts, so 10:30:59 reads as 10:30 and is not rounded
        // up.
        QTest::newRow("seconds without zone read their head") << "2026-12-15T10:30:59" << int(A2UIDateMode::dateAndTime)
                                                              << inBerlin(2026, 12, 15, 10, 30);
        QTest::newRow("a date") << "2026-12-15" << int(A2UIDateMode::date) << inBerlin(2026, 12, 15, 0, 0);
        QTest::newRow("a time falls on the given day") << "16:45" << int(A2UIDateMode::time) << inBerlin(2026, 12, 1, 16, 45);
        QTest::newRow("unreadable") << "next week" << int(A2UIDateMode::dateAndTime) << QDateTime();
    }
    void readingStoredValues() {
        QFETCH(QString, text);
        QFETCH(int, mode);
        QFETCH(QDateTime, expected);
        // December 1 is the day given for texts that hold only a time, which is why "16:45" lands
        // there. The mode travels through the table as an int and is turned back here.
        const auto read = A2UIDates::read(text, A2UIDateMode(mode), QDate(2026, 12, 1), berlin);
        // Presence is compared first, so the value is looked at only when there is one.
        QCOMPARE(read.has_value(), expected.isValid());
        if (read) QCOMPARE(*read, expected);
    }

    // Each mode writes the short form that read() takes back: no seconds and no zone, with months,
    // days and hours padded to two digits.
    void writingPicks() {
        QCOMPARE(A2UIDates::format(inBerlin(2027, 3, 3, 16, 45), A2UIDateMode::dateAndTime, berlin), QStringLiteral("2027-03-03T16:45"));
        QCOMPARE(A2UIDates::format(inBerlin(2027, 3, 3, 16, 45), A2UIDateMode::time, berlin), QStringLiteral("16:45"));
        QCOMPARE(A2UIDates::format(inBerlin(2027, 3, 3, 16, 45), A2UIDateMode::date, berlin), QStringLiteral("2027-03-03"));
    }
};

// The class has Q_OBJECT inside a .cpp file, so moc's output for it is included below, after the
// class is complete.
QL_TEST(TestCardAnswers)
#include "tst_CardAnswers.moc"
