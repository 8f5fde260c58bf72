/*
 * Checks the words relativeDateText gives for a moment as seen from a given now, zone and locale.
 * Qt Test fills a table from the _data slot, then runs the slot of the same name once per row,
 * which fetches its columns by name. The moment travels as text, so reading the date is exercised
 * along with the wording, while now is passed in and the machine's clock plays no part. One table
 * varies distance and zone in American English; the other varies the locale around a fixed now.
 */
#include "Quorlith/Wire/ServerText.h"
#include "tests/support/TestMain.h"

#include <QTimeZone>
#include <QTest>

namespace {

// Converts to UTC, so an offset in the text changes how the moment is held but not the instant.
// Unreadable text would give an invalid QDateTime without any error.
QDateTime utc(const char* text) {
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate).toUTC();
}

}

class TestRelativeDate : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void english_data() {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("moment");
        // QTimeZone takes its id as a QByteArray. A bare literal in a row is stored as a QString
        // and would not fit this column, hence the explicit QByteArray values below.
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QString>("expected");
        const QByteArray berlin = "Europe/Berlin";
        const QDateTime noon = utc("2025-06-01T10:00:00Z");  // 12:00 in Berlin
        QTest::newRow("now") << noon << "2025-06-01T10:00:00Z" << berlin << "now";
        QTest::newRow("seconds ahead") << noon << "2025-06-01T10:00:05Z" << berlin << "in 5 seconds";
        QTest::newRow("one minute ago") << noon << "2025-06-01T09:59:00Z" << berlin << "1 minute ago";
        // 09:00 at +02:00 is 07:00 UTC, three hours before now; the clock digits alone would give
        // one hour.
        QTest::newRow("hours, with an offset in the text") << noon << "2025-06-01T09:00:00+02:00" << berlin << "3 hours ago";
        // Under a day, clock time counts even across midnight.
        QTest::newRow("last night in hours") << utc("2025-06-01T07:00:00Z") << "2025-05-31T20:00:00Z" << berlin
                                             << "11 hours ago";
        QTest::newRow("yesterday, 33 hours back") << noon << "2025-05-31T01:00:00Z" << berlin << "yesterday";
        // From a day on, calendar dates count: 42 hours back is the day before yesterday.
        QTest::newRow("two dates back within 48 hours") << utc("2025-06-01T07:00:00Z") << "2025-05-30T13:00:00Z"
                                                        << berlin << "2 days ago";
        // Only 27 hours apart, but in Berlin it is 22:00 on June 1 and then 01:00 on June 3, so
        // two dates are counted.
        QTest::newRow("two dates ahead within 48 hours") << utc("2025-06-01T20:00:00Z") << "2025-06-02T23:00:00Z"
                                                         << berlin << "in 2 days";
        // The same two moments fall on other dates in another zone.
        QTest::newRow("zone: UTC") << utc("2025-06-01T06:00:00Z") << "2025-05-30T20:00:00Z" << QByteArray("UTC")
                                   << "2 days ago";
        // Here the 34 hours run from 13:00 on May 30 to 23:00 on May 31, one date apart; in UTC
        // they end on June 1.
        QTest::newRow("zone: Los Angeles") << utc("2025-06-01T06:00:00Z") << "2025-05-30T20:00:00Z"
                                           << QByteArray("America/Los_Angeles") << "yesterday";
        // The 25-hour day when clocks go back holds more than 24 hours on one date: still a day.
        QTest::newRow("long autumn day") << utc("2025-10-26T22:20:00Z") << "2025-10-25T22:10:00Z" << berlin
                                         << "yesterday";
        QTest::newRow("last week") << noon << "2025-05-24T10:00:00Z" << berlin << "last week";
        QTest::newRow("in 3 weeks") << noon << "2025-06-23T10:00:00Z" << berlin << "in 3 weeks";
        // 40 days back is one full month and some days, though the month numbers, April and June,
        // differ by two.
        QTest::newRow("last month") << noon << "2025-04-22T10:00:00Z" << berlin << "last month";
        QTest::newRow("2 years ago") << noon << "2023-05-01T10:00:00Z" << berlin << "2 years ago";
        // The word is the input here, not an expected result: text that is no ISO date gives an
        // empty string.
        QTest::newRow("no date") << noon << "yesterday" << berlin << "";
    }
    void english() {
        QFETCH(QDateTime, now);
        QFETCH(QString, moment);
        QFETCH(QByteArray, zone);
        QFETCH(QString, expected);
        const QTimeZone timeZone(zone);
        // An id missing from the system's zone data gives an invalid QTimeZone; stopping here
        // keeps that apart from wrong wording.
        QVERIFY(timeZone.isValid());
        QCOMPARE(relativeDateText(moment, now, timeZone, QLocale(QLocale::English, QLocale::UnitedStates)), expected);
        QCOMPARE(relativeDateText(std::nullopt, now, timeZone), QString());
    }

    void localeWords_data() {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("moment");
        QTest::addColumn<QString>("expected");
        const QLocale german(QLocale::German, QLocale::Germany);
        QTest::newRow("German now") << german << "2025-06-01T10:00:00Z" << "jetzt";
        QTest::newRow("German hours") << german << "2025-06-01T07:00:00Z" << "vor 3 Stunden";
        QTest::newRow("German yesterday") << german << "2025-05-31T01:00:00Z" << "gestern";
        // German has a single word for two dates ahead; the row for three days shows the numbered
        // form taking over.
        QTest::newRow("German day after tomorrow") << german << "2025-06-03T10:00:00Z" << "übermorgen";
        QTest::newRow("German in 3 days") << german << "2025-06-04T10:00:00Z" << "in 3 Tagen";
        QTest::newRow("French next week") << QLocale(QLocale::French, QLocale::France) << "2025-06-09T10:00:00Z"
                                          << "la semaine prochaine";
        // ICU has no words of this language: the English stands in, not ICU's root abbreviations.
        QTest::newRow("Low German falls back") << QLocale(QLocale::LowGerman, QLocale::Germany)
                                               << "2025-06-03T10:00:00Z" << "in 2 days";
        QTest::newRow("C locale is English") << QLocale::c() << "2025-05-31T01:00:00Z" << "yesterday";
    }
    void localeWords() {
        QFETCH(QLocale, locale);
        QFETCH(QString, moment);
        QFETCH(QString, expected);
        QCOMPARE(relativeDateText(moment, utc("2025-06-01T10:00:00Z"), QTimeZone("Europe/Berlin"), locale), expected);
    }
};

QL_TEST(TestRelativeDate)
#include "tst_RelativeDate.moc"
