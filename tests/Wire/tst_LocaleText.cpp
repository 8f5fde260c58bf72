#include "Quorlith/Wire/LocaleText.h"
#include "tests/support/TestMain.h"

#include <QTest>

namespace {

// ICU puts a narrow no-break space before the day period ("3:04 PM") and a no-break space between a
// German amount and its sign.
const QString nnbsp = QString(QChar(0x202F));
const QString nbsp = QString(QChar(0x00A0));

}

class TestLocaleText : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void dollars_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<double>("amount");
        QTest::addColumn<int>("digits");  // -1: the currency's usual
        QTest::addColumn<QString>("expected");
        QTest::newRow("cents round") << "en_US" << 0.004 << -1 << "$0.00";
        QTest::newRow("grouping") << "en_US" << 1234.5 << -1 << "$1,234.50";
        QTest::newRow("whole budget") << "en_US" << 50.0 << 0 << "$50";
        QTest::newRow("german order") << "de_DE" << 1234.5 << -1 << QStringLiteral("1.234,50") + nbsp + "$";
        QTest::newRow("swiss german") << "de_CH" << 3.7 << -1 << QStringLiteral("$") + nbsp + "3.70";
        QTest::newRow("C reads as American") << "C" << 12.0 << -1 << "$12.00";
    }
    void dollars() {
        QFETCH(QString, locale);
        QFETCH(double, amount);
        QFETCH(int, digits);
        QFETCH(QString, expected);
        const std::optional<int> fraction = digits < 0 ? std::nullopt : std::optional<int>(digits);
        QCOMPARE(LocaleText::usd(amount, QLocale(locale), fraction), expected);
    }

    void skeletons_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("zone");
        QTest::addColumn<QString>("monthDay");
        QTest::addColumn<QString>("weekdayTime");
        QTest::addColumn<QString>("shortTime");
        // 2026-12-15T15:04:00Z is a Tuesday.
        QTest::newRow("en_US UTC") << "en_US" << "UTC" << "Dec 15" << QStringLiteral("Tue 3:04") + nnbsp + "PM"
                                   << QStringLiteral("3:04") + nnbsp + "PM";
        QTest::newRow("en_GB 24 hours") << "en_GB" << "UTC" << "15 Dec" << "Tue 15:04" << "15:04";
        QTest::newRow("de_DE Berlin") << "de_DE" << "Europe/Berlin" << "15. Dez." << "Di., 16:04" << "16:04";
        // The zone moves the day too.
        QTest::newRow("en_US Tokyo") << "en_US" << "Asia/Tokyo" << "Dec 16" << QStringLiteral("Wed 12:04") + nnbsp + "AM"
                                     << QStringLiteral("12:04") + nnbsp + "AM";
    }
    void skeletons() {
        QFETCH(QString, locale);
        QFETCH(QString, zone);
        const QDateTime moment = QDateTime::fromString(QStringLiteral("2026-12-15T15:04:00Z"), Qt::ISODate);
        const QTimeZone timeZone(zone.toLatin1());
        QTEST(LocaleText::monthDay(moment, QLocale(locale), timeZone), "monthDay");
        QTEST(LocaleText::weekdayTime(moment, QLocale(locale), timeZone), "weekdayTime");
        QTEST(LocaleText::shortTime(moment, QLocale(locale), timeZone), "shortTime");
    }

    // Times of day for fields and sentences: never seconds, and the C locale of a bare environment
    // writes as American English does.
    void timesOfDay_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("expected");
        QTest::newRow("C") << "C" << "9:05 AM";
        QTest::newRow("en_US") << "en_US" << "9:05 AM";
        QTest::newRow("de_DE") << "de_DE" << "09:05";
        QTest::newRow("en_GB") << "en_GB" << "09:05";
    }
    void timesOfDay() {
        QFETCH(QString, locale);
        QTEST(LocaleText::timeOfDay(QTime(9, 5, 30), QLocale(locale)), "expected");
        QVERIFY(!LocaleText::timePattern(QLocale(locale)).contains(u's'));
        QVERIFY(LocaleText::timeOfDay(QTime(), QLocale(locale)).isEmpty());
    }

    // Date fields write the abbreviated date of the locale, the same in every form that picks a day;
    // the C locale of a bare environment writes as American English does.
    void abbreviatedDates_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("expected");
        QTest::newRow("C") << "C" << "Dec 30, 2026";
        QTest::newRow("en_US") << "en_US" << "Dec 30, 2026";
        QTest::newRow("en_GB") << "en_GB" << "30 Dec 2026";
        QTest::newRow("de_DE") << "de_DE" << "30.12.2026";
    }
    void abbreviatedDates() {
        QFETCH(QString, locale);
        const QLocale written = LocaleText::writing(QLocale(locale));
        QTEST(written.toString(QDate(2026, 12, 30), LocaleText::abbreviatedDatePattern(QLocale(locale))), "expected");
    }

    void anInvalidMomentIsEmpty() {
        QCOMPARE(LocaleText::shortTime(QDateTime(), QLocale(QStringLiteral("en_US"))), QString());
    }
};

QL_TEST(TestLocaleText)
#include "tst_LocaleText.moc"
