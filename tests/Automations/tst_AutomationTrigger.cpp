/*
 * Checks how an automation's trigger becomes a cron line in UTC and a sentence for people, and how
 * saved job and skill records are decoded. Rows from the _data slots feed the test of the same
 * name, which calls one free function and compares its answer. Times are built at fixed offsets
 * from UTC, and sentences are checked in fixed locales, so results don't hang on the machine's
 * zone or language. The decoding tests turn a thrown DecodingError into a bool. No state is shared
 * between tests, so they can run in any order.
 */
#include "Quorlith/Wire/AutomationTrigger.h"
#include "Quorlith/Wire/RepeatJobRecords.h"
#include "Quorlith/Wire/Json.h"
#include "tests/support/TestMain.h"

#include <QLocale>
#include <QTest>

using namespace AutomationTriggers;

namespace {
// QTimeZone takes its offset in seconds, hence the factor of 60: +330 minutes becomes 19800
// seconds. A fixed offset has no daylight saving, so a row means the same on any date.
QDateTime at(int y, int m, int d, int h, int min, int offsetMinutes) {
    return QDateTime(QDate(y, m, d), QTime(h, min), QTimeZone(offsetMinutes * 60));
}
}  // namespace

class TestAutomationTrigger : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The columns must be filled in the order they are added, and their types must match the
    // QFETCH types in crons(). The trigger travels as an int and is cast back there.
    void crons_data() {
        QTest::addColumn<int>("trigger");
        QTest::addColumn<QDateTime>("time");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<QString>("cron");  // empty: no cron
        auto row = [](const char* name, AutomationTrigger t, QDateTime time, int from, int to, const char* cron) {
            QTest::newRow(name) << int(t) << time << from << to << QString::fromLatin1(cron);
        };
        row("daily 01:30 at +120", AutomationTrigger::daily, at(2025, 3, 5, 1, 30, 120), 9, 17, "30 23 * * *");
        // 01:30 at +120 is 23:30 UTC the day before, so the weekday list moves back with it:
        // Monday to Friday, 1 to 5, becomes 0 to 4.
        row("weekdays 01:30 at +120", AutomationTrigger::weekdays, at(2025, 3, 5, 1, 30, 120), 9, 17, "30 23 * * 0,1,2,3,4");
        // 2 March 2025 is a Sunday, cron day 0. Going back over midnight must wrap to Saturday, 6,
        // and not give -1.
        row("weekly Sunday 00:15 at +60", AutomationTrigger::weekly, at(2025, 3, 2, 0, 15, 60), 9, 17, "15 23 * * 6");
        // An offset that isn't a whole number of hours changes the minute field too: 9:00 less
        // 5:30 is 3:30.
        row("daily 09:00 at +330", AutomationTrigger::daily, at(2025, 3, 5, 9, 0, 330), 9, 17, "30 3 * * *");
        // Noon less two hours stays on the same date, so day 31 can be kept as it is.
        row("monthly day 31 at +120", AutomationTrigger::monthly, at(2025, 3, 31, 12, 0, 120), 9, 17, "0 10 31 * *");
        // 00:30 on day 1 falls on the last day of the month before in UTC. That day's number
        // differs from month to month, so no single cron line fits and none is expected.
        row("monthly day 1 00:30 at +120", AutomationTrigger::monthly, at(2025, 3, 1, 0, 30, 120), 9, 17, "");
        // 23:30 at -300 is 04:30 UTC on 29 March. A yearly trigger whose UTC date differs from the
        // local one is expected to give no cron; the next row shows that one which stays on its
        // date does.
        row("annually 28 March 23:30 at -300", AutomationTrigger::annually, at(2025, 3, 28, 23, 30, -300), 9, 17, "");
        row("annually no shift", AutomationTrigger::annually, at(2025, 3, 5, 12, 0, 0), 9, 17, "0 12 5 3 *");
        // Both ends of the window count: 9:00 to 17:00 local are nine runs, from 3:30 to 11:30
        // UTC.
        row("hourly 9-17 at +330", AutomationTrigger::hourly, at(2025, 3, 5, 9, 0, 330), 9, 17, "30 3,4,5,6,7,8,9,10,11 * * *");
        // Local 20, 21, 22 and 23 become 23, 0, 1 and 2 in UTC. The list is expected in rising
        // order, not in the order the runs happen.
        row("hourly 20-23 at -180", AutomationTrigger::hourly, at(2025, 3, 5, 9, 0, -180), 20, 23, "0 0,1,2,23 * * *");
        row("hourly 9-17 at 0", AutomationTrigger::hourly, at(2025, 3, 5, 9, 0, 0), 9, 17, "0 9,10,11,12,13,14,15,16,17 * * *");
        // A window that ends before it starts runs through midnight rather than once a day.
        row("hourly 18-6 wraps", AutomationTrigger::hourly, at(2025, 3, 5, 9, 0, 0), 18, 6, "0 0,1,2,3,4,5,6,18,19,20,21,22,23 * * *");
        // The end hour is still included when the window wraps, so 17 to 9 leaves out just 10 to
        // 16.
        row("hourly 17-9 wraps", AutomationTrigger::hourly, at(2025, 3, 5, 9, 0, 0), 17, 9,
            "0 0,1,2,3,4,5,6,7,8,9,17,18,19,20,21,22,23 * * *");
        // A one-time trigger and those set off by an event have no repeating time, so they give no
        // cron although a time is passed in.
        row("once", AutomationTrigger::once, at(2025, 3, 5, 9, 0, 0), 9, 17, "");
        row("new lead", AutomationTrigger::newLead, at(2025, 3, 5, 9, 0, 120), 9, 17, "");
        row("webhook", AutomationTrigger::webhook, at(2025, 3, 5, 9, 0, -300), 9, 17, "");
    }
    // The zone handed to utcCron is the row's own, so the offset given to at() is what moves the
    // hours. An absent cron is turned into a null QString, which compares equal to the empty text
    // in the row.
    void crons() {
        QFETCH(int, trigger);
        QFETCH(QDateTime, time);
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QString, cron);
        const std::optional<QString> made = utcCron(AutomationTrigger(trigger), time, from, to, time.timeZone());
        QCOMPARE(made.value_or(QString()), cron);
    }

    // A positive offset is ahead of UTC, so 120 takes two hours off.
    void cronInUTCOddForms() {
        // Forms the form never makes still give an answer or nothing, and never stop the program.
        QCOMPARE(cronInUTC(QStringLiteral("0 1 * * 5-3"), 120).value_or(QString()), QStringLiteral("0 23 * * 2,4"));
        // Day names are refused, as are a line with four fields and an hour or minute that isn't a
        // number. The last two use offset 0, so the form is checked even when there is nothing to
        // move.
        QCOMPARE(cronInUTC(QStringLiteral("0 1 * * MON"), 120), std::nullopt);
        QCOMPARE(cronInUTC(QStringLiteral("0 1 * *"), 0), std::nullopt);
        QCOMPARE(cronInUTC(QStringLiteral("x 1 * * *"), 0), std::nullopt);
        // The forward wrap: 23:00 on Saturday at -120 is 01:00 on Sunday, so day 6 becomes 0.
        QCOMPARE(cronInUTC(QStringLiteral("0 23 * * 6"), -120).value_or(QString()), QStringLiteral("0 1 * * 0"));
    }

    // One row for each of the twelve triggers that rawValuesAndOrder() counts; a new trigger needs
    // a row here and a new count there.
    void sentences_data() {
        QTest::addColumn<int>("trigger");
        QTest::addColumn<QString>("sentence");
        QTest::newRow("once") << int(AutomationTrigger::once) << QStringLiteral("Mar 3 at 9:00 AM");
        QTest::newRow("hourly") << int(AutomationTrigger::hourly) << QStringLiteral("Every hour from 6 PM to 6 AM");
        QTest::newRow("daily") << int(AutomationTrigger::daily) << QStringLiteral("Every day at 9:00 AM");
        QTest::newRow("weekdays") << int(AutomationTrigger::weekdays) << QStringLiteral("Monday to Friday at 9:00 AM");
        QTest::newRow("weekly") << int(AutomationTrigger::weekly) << QStringLiteral("Every Monday at 9:00 AM");
        QTest::newRow("monthly") << int(AutomationTrigger::monthly) << QStringLiteral("On day 3 of each month at 9:00 AM");
        QTest::newRow("annually") << int(AutomationTrigger::annually) << QStringLiteral("Every March 3 at 9:00 AM");
        QTest::newRow("newLead") << int(AutomationTrigger::newLead) << QStringLiteral("When a lead comes in");
        QTest::newRow("missedCall") << int(AutomationTrigger::missedCall) << QStringLiteral("When a call goes unanswered");
        QTest::newRow("newEmail") << int(AutomationTrigger::newEmail) << QStringLiteral("When an email arrives in a connected inbox");
        QTest::newRow("formSubmitted") << int(AutomationTrigger::formSubmitted) << QStringLiteral("When a form on your site is sent");
        QTest::newRow("webhook") << int(AutomationTrigger::webhook) << QStringLiteral("When a connected app calls in");
    }
    // All rows share the same date, time and window of 18 to 6, so each sentence shows which of
    // them its trigger uses: hourly reads the window, the event triggers none of them.
    void sentences() {
        QFETCH(int, trigger);
        QFETCH(QString, sentence);
        const QLocale us(QLocale::English, QLocale::UnitedStates);
        // 3 March 2025 was a Monday.
        QCOMPARE(summary(AutomationTrigger(trigger), QDateTime(QDate(2025, 3, 3), QTime(9, 0)), 18, 6, us), sentence);
    }

    void rawValuesAndOrder() {
        QCOMPARE(all().size(), 12);
        QCOMPARE(all().first(), AutomationTrigger::once);
        QCOMPARE(all().last(), AutomationTrigger::webhook);
        QCOMPARE(fromRawValue(QStringLiteral("missedCall")), AutomationTrigger::missedCall);
        // Raw values are matched with their case, so "Once" isn't "once", and a null string finds
        // nothing rather than a default.
        QCOMPARE(fromRawValue(QStringLiteral("Once")), std::nullopt);
        QCOMPARE(fromRawValue(QString()), std::nullopt);
        QVERIFY(isScheduled(AutomationTrigger::annually));
        QVERIFY(!isScheduled(AutomationTrigger::newLead));
        QCOMPARE(hourLabel(17, QLocale(QLocale::English, QLocale::UnitedStates)), QStringLiteral("5 PM"));
        // A bare environment's C locale reads as American English, without seconds.
        QCOMPARE(hourLabel(17, QLocale::c()), QStringLiteral("5 PM"));
        QCOMPARE(summary(AutomationTrigger::daily, QDateTime(QDate(2025, 3, 3), QTime(9, 0)), 9, 17, QLocale::c()),
                 QStringLiteral("Every day at 9:00 AM"));
    }

    void statusWords_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("words");
        QTest::newRow("ok") << "ok" << "Passed";
        QTest::newRow("failed") << "failed" << "Failed";
        QTest::newRow("judgment") << "waiting_judgment" << "Waiting on the judgment step";
        QTest::newRow("waiting") << "waiting" << "Waiting";
        QTest::newRow("skipped") << "skipped" << "Skipped";
        // A code without words of its own is shown as itself with each word capitalised, so a
        // status the app doesn't know still reads well: "in review" gives "In Review".
        QTest::newRow("other") << "queued" << "Queued";
        QTest::newRow("capitals") << "FAILED" << "Failed";
        QTest::newRow("words") << "in review" << "In Review";
        QTest::newRow("empty") << "" << "";
    }
    void statusWords() {
        QFETCH(QString, code);
        QFETCH(QString, words);
        QCOMPARE(stepStatusWords(code), words);
    }

    void strictRecords_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("decodes");
        // The valid job that the rows below start from. Each bad row changes one thing in a copy,
        // so a refusal can come from that change alone.
        const QByteArray job = R"({"id":"a","name":"N","request":"","cron":"0 9 * * *","cadence":"Daily","enabled":true,"steps":[{"n":1,"kind":"judge","title":"T"}],"runs":[]})";
        QTest::newRow("whole") << QByteArray(R"({"jobs":[)" + job + "]}") << true;
        QTest::newRow("jobs null") << QByteArray(R"({"jobs":null})") << false;
        // QByteArray(job) makes the copy first, because replace() and prepend() change the array
        // they are called on.
        QTest::newRow("enabled as 1") << QByteArray(job).replace("true", "1").prepend(R"({"jobs":[)").append("]}") << false;
        QTest::newRow("runs missing") << QByteArray(job).replace(R"(,"runs":[])", "").prepend(R"({"jobs":[)").append("]}") << false;
        QTest::newRow("step n not whole") << QByteArray(job).replace(R"("n":1)", R"("n":1.5)").prepend(R"({"jobs":[)").append("]}") << false;
    }
    // Just DecodingError counts as a refusal; an exception of another type isn't caught here and
    // so can't pass for one.
    void strictRecords() {
        QFETCH(QByteArray, json);
        QFETCH(bool, decodes);
        bool ok = true;
        try {
            (void)QLSavedList::fromJson(Json::parse(json));
        } catch (const DecodingError&) {
            ok = false;
        }
        QCOMPARE(ok, decodes);
    }

    // The second entry has no name. The whole list must throw, and not come back with the good
    // entry alone.
    void skillsOneBadEntryFailsAll() {
        bool ok = true;
        try {
            (void)SkillsList::fromJson(Json::parse(R"({"skills":[{"id":"a","name":"Quote"},{"id":"b"}]})"));
        } catch (const DecodingError&) {
            ok = false;
        }
        QVERIFY(!ok);
    }
};

// The .moc include below is needed because a class with Q_OBJECT is defined in this .cpp; its
// meta-object code has to be compiled along with it.
QL_TEST(TestAutomationTrigger)
#include "tst_AutomationTrigger.moc"
