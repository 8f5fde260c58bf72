/*
 * Builds approvals from a few JSON fields and checks what the approval lists and the detail view
 * derive from them: risk, order, summary lines, sections, status words and the offer to always
 * allow. Each case is a plain function call with no window or service, and no state passes from
 * one test to another. Where a test has a _data partner, Qt Test runs that first and then calls
 * the test once per row, with QFETCH reading the columns by name. The same fields come back in
 * several tests, because risk also bears on the waiting sections and the always-allow offer.
 */
#include "Quorlith/Approvals/ApprovalDetailView.h"
#include "Quorlith/Approvals/ApprovalsView.h"
#include "Quorlith/Approvals/HistoryRow.h"
#include "Quorlith/Stores/Approvals/ApprovalHistoryStore.h"
#include "Quorlith/Views/ApprovalRules.h"
#include "Quorlith/Wire/FirstRunTexts.h"
#include "tests/Approvals/ApprovalFixture.h"
#include "tests/support/TestMain.h"

#include <QJsonArray>
#include <QTest>

using ApprovalRules::RiskLevel;

// Lets RiskLevel travel through QVariant, which is how addColumn and QFETCH carry a value. The
// macro belongs at global scope, ahead of the first use of the type as a column.
Q_DECLARE_METATYPE(RiskLevel)

class TestApprovalRules : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The rows fix which field wins when several speak. The dangerous flag overrides a green tier,
    // a question is low unless its tier is high, and an approval that says nothing ends at medium.
    void riskLevel_data() {
        QTest::addColumn<QJsonObject>("extra");
        QTest::addColumn<RiskLevel>("level");
        const QJsonObject question{{QStringLiteral("question"), QStringLiteral("Which?")}, {QStringLiteral("options"), QJsonArray{}}};
        QTest::newRow("dangerous beats green") << QJsonObject{{"dangerous", true}, {"tier", "green"}} << RiskLevel::high;
        QTest::newRow("green alone") << QJsonObject{{"tier", "green"}} << RiskLevel::low;
        QTest::newRow("high-risk type") << QJsonObject{{"approvalType", "deploy"}} << RiskLevel::high;
        // A capital letter is enough to miss the list of high-risk types, so this falls through to
        // the medium default.
        QTest::newRow("type compared exactly") << QJsonObject{{"approvalType", "Spend"}} << RiskLevel::medium;
        QTest::newRow("design asks for confirmation") << QJsonObject{{"design", QJsonObject{{"requiresBiometric", true}}}} << RiskLevel::high;
        QTest::newRow("question with tier high") << QJsonObject{{"decision", question}, {"tier", "high"}} << RiskLevel::high;
        QTest::newRow("question with tier medium") << QJsonObject{{"decision", question}, {"tier", "medium"}} << RiskLevel::low;
        QTest::newRow("question without tier") << QJsonObject{{"decision", question}} << RiskLevel::low;
        QTest::newRow("tier red") << QJsonObject{{"tier", "red"}} << RiskLevel::high;
        QTest::newRow("tier High is not high") << QJsonObject{{"tier", "High"}} << RiskLevel::medium;
        QTest::newRow("tier amber") << QJsonObject{{"tier", "amber"}} << RiskLevel::medium;
        // With requiresBiometric set to false, an owner notice drops below the medium that an
        // approval without any of these fields gets.
        QTest::newRow("owner notice, confirmation off") << QJsonObject{{"actionClass", "owner_notice"}, {"design", QJsonObject{{"requiresBiometric", false}}}}
                                                        << RiskLevel::low;
        QTest::newRow("nothing said") << QJsonObject{} << RiskLevel::medium;
    }
    void riskLevel() {
        QFETCH(QJsonObject, extra);
        QFETCH(RiskLevel, level);
        QCOMPARE(ApprovalRules::riskLevel(approvalOf(QStringLiteral("a1"), extra)), level);
    }

    void newestFirstComparesText() {
        // The decision time stands in for the creation time when there is one. This approval was
        // created at 08:00 but counts as 12:00, so it comes ahead of the one created at 11:00.
        const Approval decidedLate = approvalOf(QStringLiteral("late"), {{"createdAt", "2026-03-01T08:00:00Z"}, {"decidedAt", "2026-03-01T12:00:00Z"}});
        const Approval createdLater = approvalOf(QStringLiteral("created"), {{"createdAt", "2026-03-01T11:00:00Z"}});
        QVERIFY(ApprovalRules::newestFirst(decidedLate, createdLater));
        QVERIFY(!ApprovalRules::newestFirst(createdLater, decidedLate));
        // A fraction of a second sorts older than the same second without one ("." < "Z").
        const Approval fraction = approvalOf(QStringLiteral("f"), {{"createdAt", "2026-03-01T10:00:00.5Z"}});
        const Approval whole = approvalOf(QStringLiteral("w"), {{"createdAt", "2026-03-01T10:00:00Z"}});
        QVERIFY(ApprovalRules::newestFirst(whole, fraction));
        // An approval is not newer than itself. Sorting algorithms need this strict order from
        // their comparator.
        QVERIFY(!ApprovalRules::newestFirst(whole, whole));
    }

    void historyKeepsTheDecidedNewestFirst() {
        QList<Approval> all;
        // Ten approvals in a row share one hour: d0 to d9 get 10, and d140 to d149 get 24. That
        // makes fifteen groups of equal keys, so the test sees both the order of the groups and
        // the order inside them.
        for (int i = 0; i < 150; ++i)
            all.append(approvalOf(QStringLiteral("d%1").arg(i), {{"status", "approved"},
                                                                  {"decidedAt", QStringLiteral("2026-03-01T%1:00:00Z").arg(i / 10 + 10, 2, 10, QLatin1Char('0')) }}));
        // Its date is later than all the others, so it would come first if undecided approvals
        // were let through.
        all.append(approvalOf(QStringLiteral("waiting"), {{"createdAt", "2026-03-09T00:00:00Z"}}));
        const QList<Approval> history = ApprovalHistoryStore::decidedNewestFirst(all);
        QCOMPARE(history.size(), 150);
        QCOMPARE(history.first().id, QStringLiteral("d140"));  // equal keys keep the service's order
        for (const Approval& approval : history) QVERIFY(approval.status != QLatin1String("pending"));
        // The oldest group is d0 to d9, and since ties keep their incoming order, d9 closes the
        // list.
        QCOMPARE(history.last().id, QStringLiteral("d9"));
    }

    void summaryLines_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("heading");
        QTest::addColumn<QString>("summary");
        // With a heading that matches nothing, the second line is dropped as a repeat of the first
        // in another case, the blank line is skipped, and the limit of two lines cuts "and more".
        // When the heading is the first line, both spellings of it go, which leaves room for "and
        // more".
        const QString text = QStringLiteral("Send the invoice\nsend the invoice\n\nto Dana\nand more");
        QTest::newRow("heading elsewhere") << text << QStringLiteral("Invoice") << QStringLiteral("Send the invoice\nto Dana");
        QTest::newRow("heading repeats the first") << text << QStringLiteral("send the invoice") << QStringLiteral("to Dana\nand more");
        QTest::newRow("empty") << QString() << QStringLiteral("x") << QString();
        // Lines are compared without surrounding white space, so the carriage return after "Title"
        // does not keep it from matching the heading.
        QTest::newRow("blank and heading lines only") << QStringLiteral("\n  \nTitle\r\n") << QStringLiteral("title") << QString();
        QTest::newRow("line separators") << QStringLiteral("one\u2028two\u2029three") << QString() << QStringLiteral("one\ntwo");
        // The heading is split into lines as well, and each of its lines removes its match from
        // the text: "One" takes out "one", and "two" takes out "two".
        QTest::newRow("a heading broken by a line separator") << QStringLiteral("one\ntwo\nthree") << QStringLiteral("One\u2028two")
                                                              << QStringLiteral("three");
        // The name passed by summaryLines replaces the built-in one: "Ask Zev" shrinks to "Juno",
        // and "Zev is listening" to "Listening".
        QTest::newRow("the main bot by name") << QStringLiteral("Ask Zev\nZev is listening") << QString() << QStringLiteral("Juno\nListening");
    }
    void summaryLines() {
        QFETCH(QString, text);
        QFETCH(QString, heading);
        QFETCH(QString, summary);
        // An absent summary is compared as an empty string.
        QCOMPARE(ApprovalRules::summaryLines(text, heading, QStringLiteral("Juno")).value_or(QString()), summary);
    }

    // The count is read only from the full sentence: capital "Save", a number in digits, and an
    // "about" part at the end. Anything else gives nullopt rather than zero.
    void learnedCountAndNotes() {
        QCOMPARE(learnedCount(QStringLiteral("Save 3 things I learned about the shop")), std::optional<int>(3));
        QCOMPARE(learnedCount(QStringLiteral("Save 1 thing I learned about Dana")), std::optional<int>(1));
        QCOMPARE(learnedCount(QStringLiteral("Save three things I learned about the shop")), std::nullopt);
        QCOMPARE(learnedCount(QStringLiteral("Save 3 things I learned")), std::nullopt);
        QCOMPARE(learnedCount(QStringLiteral("save 3 things I learned about it")), std::nullopt);
        QCOMPARE(notesInMindText(1), QStringLiteral("Saved. 1 note is in Mind."));
        QCOMPARE(notesInMindText(3), QStringLiteral("Saved. 3 notes are in Mind."));
    }

    void waitingSections() {
        // The current time is an argument of waitingSections, so a fixed one makes the six-hour
        // limit exact: with 09:00 as now, an expiry at 14:59 runs out soon and one at 15:00 does
        // not.
        const QDateTime now(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC);
        auto expiring = [&](const QString& id, qint64 seconds, QJsonObject extra = {}) {
            extra.insert(QStringLiteral("expiresAt"), now.addSecs(seconds).toString(Qt::ISODate));
            return approvalOf(id, extra);
        };
        const QJsonObject question{{QStringLiteral("question"), QStringLiteral("Which?")}, {QStringLiteral("options"), QJsonArray{}}};
        // Running out soon is decided before risk, so dangerousSoon lands in the first section and
        // not under high risk. Questions and owner notices stay in the plain waiting section even
        // with a minute left.
        const QList<Approval> items{
            expiring(QStringLiteral("soon"), 6 * 3600 - 60),
            expiring(QStringLiteral("six"), 6 * 3600),
            expiring(QStringLiteral("past"), -60),
            expiring(QStringLiteral("dangerousSoon"), 60, {{"dangerous", true}}),
            expiring(QStringLiteral("red"), 6 * 3600, {{"tier", "red"}}),
            expiring(QStringLiteral("green"), 6 * 3600, {{"tier", "green"}}),
            expiring(QStringLiteral("question"), 60, {{"decision", question}}),
            expiring(QStringLiteral("notice"), 60, {{"actionClass", "owner_notice"}}),
        };
        const QList<ApprovalsView::Section> sections = ApprovalsView::waitingSections(items, now);
        // Sections without items are left out, so the count has to hold before the list is
        // indexed.
        QCOMPARE(sections.size(), 3);
        auto ids = [](const ApprovalsView::Section& s) {
            QStringList list;
            for (const Approval& a : s.items) list << a.id;
            return list;
        };
        QCOMPARE(sections[0].title, QStringLiteral("Runs out soon"));
        // Items keep their incoming order inside a section: "past" expired before "soon" does, yet
        // stays behind it.
        QCOMPARE(ids(sections[0]), (QStringList{"soon", "past", "dangerousSoon"}));
        QCOMPARE(sections[1].title, QStringLiteral("High risk"));
        QCOMPARE(ids(sections[1]), (QStringList{"red"}));
        QCOMPARE(sections[2].title, QStringLiteral("Waiting"));
        QCOMPARE(ids(sections[2]), (QStringList{"six", "green", "question", "notice"}));
        QVERIFY(ApprovalsView::waitingSections({}, now).isEmpty());
    }

    void statusWords_data() {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("word");
        QTest::newRow("approved") << "approved" << "Approved";
        QTest::newRow("rejected") << "rejected" << "Denied";
        QTest::newRow("expired") << "expired" << "Ran out";
        QTest::newRow("deferred") << "deferred" << "Deferred";
        // Statuses without a word of their own are capitalised at each space, with the other
        // letters lowered, so "on HOLD" becomes "On Hold". An underscore does not split words.
        QTest::newRow("not_now") << "not_now" << "Not_now";
        QTest::newRow("two words") << "on HOLD" << "On Hold";
    }
    void statusWords() {
        QFETCH(QString, status);
        QFETCH(QString, word);
        QCOMPARE(HistoryRow::statusWord(status), word);
    }

    void alwaysAllowOffer_data() {
        QTest::addColumn<QJsonObject>("extra");
        QTest::addColumn<bool>("offered");
        const QJsonObject question{{QStringLiteral("question"), QStringLiteral("Which?")}, {QStringLiteral("options"), QJsonArray{}}};
        QTest::newRow("medium, ordinary") << QJsonObject{{"tier", "medium"}} << true;
        QTest::newRow("low") << QJsonObject{{"tier", "low"}} << true;
        QTest::newRow("red") << QJsonObject{{"tier", "red"}} << false;
        QTest::newRow("dangerous") << QJsonObject{{"dangerous", true}} << false;
        // Low risk alone does not earn the offer. A question without a tier counts as low in
        // riskLevel_data and is still refused here.
        QTest::newRow("question") << QJsonObject{{"decision", question}} << false;
        QTest::newRow("sends on approve") << QJsonObject{{"sendsOnApprove", true}} << false;
        QTest::newRow("role bot") << QJsonObject{{"agentId", "role:ops"}} << false;
        QTest::newRow("high-risk type") << QJsonObject{{"approvalType", "hire"}} << false;
        QTest::newRow("design confirmation") << QJsonObject{{"design", QJsonObject{{"requiresBiometric", true}}}} << false;
    }
    void alwaysAllowOffer() {
        QFETCH(QJsonObject, extra);
        QFETCH(bool, offered);
        QCOMPARE(ApprovalDetailView::canAlwaysAllow(approvalOf(QStringLiteral("a1"), extra)), offered);
    }
};

QL_TEST(TestApprovalRules)
#include "tst_ApprovalRules.moc"
