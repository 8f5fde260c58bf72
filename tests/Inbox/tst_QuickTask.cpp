/*
 * Runs QuickTask::parse over tables of typed words and checks what it gives back: the title left
 * once the recognised phrases are taken out, the bot's id and the due time. Each _data function
 * fills the rows that the test of the same name fetches, one run per row. Both tests pass the same
 * bot list and the same fixed moment, so words such as tomorrow give the same dates on whatever
 * day the tests run.
 */
#include "Quorlith/Stores/Inbox/DatePhrases.h"
#include "Quorlith/Stores/Inbox/QuickTask.h"
#include "tests/support/TestMain.h"

#include <QTest>

namespace {

// Tuesday, 16 December 2025, 10:00 local time.
const QDateTime now(QDate(2025, 12, 16), QTime(10, 0));
// The order matters: Rover comes first and is also the beginning of Roverbot, which the rows on
// the shorter name and the later bot depend on.
const QList<QuickTask::Bot> rovers{{"rover", "Rover"}, {"roverbot", "Roverbot"}};

}

class TestQuickTask : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readsBotPhrases_data() {
        QTest::addColumn<QString>("words");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("bot");
        QTest::newRow("have") << "Have Rover call the plumber" << "call the plumber" << "rover";
        QTest::newRow("at, any case") << "@rover call the plumber" << "call the plumber" << "rover";
        // At the end of the text "Have Rover" stays in the title and names no bot, while "@Rover"
        // in the next row still counts.
        QTest::newRow("have at the end") << "Call the plumber Have Rover" << "Call the plumber Have Rover" << "";
        QTest::newRow("at at the end") << "Call the plumber @Rover" << "Call the plumber" << "rover";
        QTest::newRow("shorter name first") << "@Roverbot call" << "bot call" << "rover";
        // Later means later in the list, not in the text: both phrases leave the title, and
        // roverbot gets the task though it is named first.
        QTest::newRow("later bot wins") << "Have Roverbot ask @Rover" << "ask" << "roverbot";
        QTest::newRow("no bot") << "Buy milk" << "Buy milk" << "";
        QTest::newRow("three spaces") << "Buy   milk" << "Buy  milk" << "";
    }
    void readsBotPhrases() {
        QFETCH(QString, words);
        QFETCH(QString, title);
        QFETCH(QString, bot);
        const QuickTask parsed = QuickTask::parse(words, rovers, now);
        QCOMPARE(parsed.title, title);
        QCOMPARE(parsed.assigneeId.value_or(QString()), bot);
        // No row here holds a date phrase, so naming a bot must not produce a due time.
        QVERIFY(!parsed.due);
    }

    void findsTheFirstDatePhrase_data() {
        QTest::addColumn<QString>("words");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QDateTime>("due");
        QTest::newRow("weekday") << "Pay the rent friday" << "Pay the rent" << QDateTime(QDate(2025, 12, 19), QTime(12, 0));
        // The fixed moment is itself a Tuesday, so the bare weekday passes over today: 16 + 7 =
        // 23.
        QTest::newRow("same weekday is next week") << "Water plants tuesday" << "Water plants" << QDateTime(QDate(2025, 12, 23), QTime(12, 0));
        // The coming Friday is the 19th and "next" adds a week, giving the 26th. A day without a
        // time is due at 12:00.
        QTest::newRow("next weekday") << "Call Mo next Friday" << "Call Mo" << QDateTime(QDate(2025, 12, 26), QTime(12, 0));
        QTest::newRow("tomorrow at 3pm") << "Have Rover call the plumber tomorrow at 3pm" << "call the plumber"
                                         << QDateTime(QDate(2025, 12, 17), QTime(15, 0));
        QTest::newRow("time first") << "call at 3:30 pm tomorrow" << "call" << QDateTime(QDate(2025, 12, 17), QTime(15, 30));
        QTest::newRow("only tomorrow") << "tomorrow" << "" << QDateTime(QDate(2025, 12, 17), QTime(12, 0));
        QTest::newRow("today") << "Bake today" << "Bake" << QDateTime(QDate(2025, 12, 16), QTime(12, 0));
        QTest::newRow("tonight") << "Close up tonight" << "Close up" << QDateTime(QDate(2025, 12, 16), QTime(20, 0));
        QTest::newRow("in days") << "Review in 3 days" << "Review" << QDateTime(QDate(2025, 12, 19), QTime(12, 0));
        QTest::newRow("in a week") << "Review in a week" << "Review" << QDateTime(QDate(2025, 12, 23), QTime(12, 0));
        QTest::newRow("in weeks") << "Review in 2 weeks" << "Review" << QDateTime(QDate(2025, 12, 30), QTime(12, 0));
        QTest::newRow("month day") << "Party Dec 20 at 18:00" << "Party" << QDateTime(QDate(2025, 12, 20), QTime(18, 0));
        QTest::newRow("day month") << "Party 20 December" << "Party" << QDateTime(QDate(2025, 12, 20), QTime(12, 0));
        // March 3 of 2025 lies before the fixed moment, so the year becomes 2026; Dec 20 is still
        // ahead and stays in 2025.
        QTest::newRow("passed date is next year") << "Taxes March 3rd" << "Taxes" << QDateTime(QDate(2026, 3, 3), QTime(12, 0));
        QTest::newRow("with year") << "Renew Jan 5, 2027" << "Renew" << QDateTime(QDate(2027, 1, 5), QTime(12, 0));
        // The month comes first: 12/24 is 24 December, while 13/45 further down fits no month and
        // stays in the title.
        QTest::newRow("numeric") << "Order 12/24" << "Order" << QDateTime(QDate(2025, 12, 24), QTime(12, 0));
        QTest::newRow("iso") << "Order 2026-01-09" << "Order" << QDateTime(QDate(2026, 1, 9), QTime(12, 0));
        QTest::newRow("time alone") << "Standup 15:00" << "Standup" << QDateTime(QDate(2025, 12, 16), QTime(15, 0));
        QTest::newRow("first only") << "Call friday and monday" << "Call and monday" << QDateTime(QDate(2025, 12, 19), QTime(12, 0));
        QTest::newRow("inside a word") << "Fix the todayish bug" << "Fix the todayish bug" << QDateTime();
        QTest::newRow("may as a word") << "You may go" << "You may go" << QDateTime();
        QTest::newRow("not a day") << "Order 13/45" << "Order 13/45" << QDateTime();
    }
    void findsTheFirstDatePhrase() {
        QFETCH(QString, words);
        QFETCH(QString, title);
        QFETCH(QDateTime, due);
        const QuickTask parsed = QuickTask::parse(words, rovers, now);
        QCOMPARE(parsed.title, title);
        // Two invalid QDateTime values compare equal, so a row with QDateTime() passes when parse
        // sets no due time.
        QCOMPARE(parsed.due.value_or(QDateTime()), due);
    }
};

QL_TEST(TestQuickTask)
#include "tst_QuickTask.moc"
