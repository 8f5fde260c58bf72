// The stand-in's approvals lists and always-allow rules: the list by status, the demo of every state
// the approval screens show, and the rules kept for the admin view.

#include "tests/Standin/StandinHarness.h"
#include "tests/support/TestMain.h"

#include <QDateTime>
#include <QJsonArray>
#include <QSet>
#include <QTest>

namespace {

using StandinHarness::Answer;

// A failed answer or one without "approvals" gives an empty list, so callers check the status or
// the size as well.
QList<QJsonObject> approvalsOf(const Answer& answer) {
    QList<QJsonObject> list;
    for (const auto& value : answer.json().value(QStringLiteral("approvals")).toArray()) list.append(value.toObject());
    return list;
}

}

// QObject has to be the first base for moc. Inheriting Session makes client, token, open() and
// close() directly usable in the tests.
class TestApprovalListRoutes : public QObject, StandinHarness::Session {
    Q_OBJECT
private Q_SLOTS:
    void init() {
        // Qt Test runs init() before each test, so every test gets its own process, and rules
        // saved by one cannot be seen by another.
        const QString failed = open();
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
    }
    void cleanup() {
        close();
    }

    void listsByStatusWithTheDemo() {
        const Answer pendingAnswer = client->send("GET", QStringLiteral("/api/world/approvals?status=pending"), token);
        QCOMPARE(pendingAnswer.status, 200);
        const QList<QJsonObject> pending = approvalsOf(pendingAnswer);
        QVERIFY(!pending.isEmpty());
        // Each flag records that at least one pending approval shows that state. Different records
        // may supply them, so the order of the list does not matter.
        bool soon = false, red = false, designed = false, asks = false, learned = false, held = false;
        const QDateTime now = QDateTime::currentDateTimeUtc();
        for (const QJsonObject& a : pending) {
            QCOMPARE(a.value("status").toString(), QStringLiteral("pending"));
            const QDateTime expires = QDateTime::fromString(a.value("expiresAt").toString(), Qt::ISODateWithMs);
            // Within six hours, or 21600 seconds, and without a "decision" object, so a question
            // does not count here. The validity check keeps out records with no readable expiry.
            soon = soon || (expires.isValid() && now.secsTo(expires) < 6 * 3600 && !a.contains("decision"));
            red = red || a.value("tier").toString() == QLatin1String("red");
            const QJsonObject design = a.value("design").toObject();
            // All five parts have to be in the same record; parts spread over several do not
            // count.
            designed = designed || (design.contains("found") && design.contains("preview") && design.contains("impact") &&
                                    design.contains("risk") && design.contains("confirmation"));
            asks = asks || !a.value("decision").toObject().value("options").toArray().isEmpty();
            learned = learned || a.value("title").toString() == QLatin1String("Save 3 things I learned about the shop");
            // A held approval is still listed as pending; the hold shows only in its design.
            held = held || (design.value("state").toString() == QLatin1String("held") && design.contains("heldUntil"));
        }
        QVERIFY(soon && red && designed && asks && learned && held);

        const QList<QJsonObject> all = approvalsOf(client->send("GET", QStringLiteral("/api/world/approvals?status=all"), token));
        // Collects every status other than pending, so the loop below can name the one that is
        // missing.
        QSet<QString> settled;
        for (const QJsonObject& a : all)
            if (a.value("status").toString() != QLatin1String("pending")) settled.insert(a.value("status").toString());
        for (const char* status : {"approved", "rejected", "expired", "answered", "skipped", "deferred", "not_now"})
            QVERIFY2(settled.contains(QLatin1String(status)), status);
        // Pending records are part of "all", so this asks for at least 30 settled ones: with 8
        // pending, the list needs 38.
        QVERIFY(all.size() >= pending.size() + 30);
        // An unknown status is refused and not answered with an empty list.
        QCOMPARE(client->send("GET", QStringLiteral("/api/world/approvals?status=maybe"), token).status, 400);
    }

    // The whole list a page at a time: newest first, each record once, the demo long enough for more
    // than one page, the last page short; a page size or offset it cannot read is refused.
    void pagesOfTheWholeList() {
        // Fetched without a limit, as the reference that the pages are compared with.
        const QList<QJsonObject> all = approvalsOf(client->send("GET", QStringLiteral("/api/world/approvals?status=all"), token));
        QVERIFY(all.size() > 50);
        QStringList paged;
        QString previous;
        int pages = 0;
        // Ends at the first page with fewer than 50 records. With 120 records the offsets 0, 50
        // and 100 give 50, 50 and 20; with exactly 100, a third, empty page ends it.
        for (qsizetype offset = 0;; offset += 50) {
            const QList<QJsonObject> page =
                approvalsOf(client->send("GET", QStringLiteral("/api/world/approvals?status=all&limit=50&offset=%1").arg(offset), token));
            ++pages;
            for (const QJsonObject& a : page) {
                paged << a.value("id").toString();
                // The sort moment is the decision time, or the creation time for records without
                // one. Comparing as text works as long as the moments share one format and time
                // zone.
                const QString moment = a.value("decidedAt").toString(a.value("createdAt").toString());
                // Equal moments are allowed, and previous carries over from page to page, so the
                // order is checked across page borders too.
                QVERIFY(previous.isEmpty() || moment <= previous);
                previous = moment;
            }
            if (page.size() < 50) break;
        }
        QVERIFY(pages >= 2);
        QCOMPARE(paged.size(), all.size());
        // The count alone would miss one record repeated while another is skipped; the same number
        // of distinct ids rules that out.
        QCOMPARE(QSet<QString>(paged.cbegin(), paged.cend()).size(), all.size());
        // Covers both sides of the range, text that is no number, a negative offset, and an offset
        // without a limit.
        for (const char* query : {"limit=0", "limit=101", "limit=ten", "limit=50&offset=-1", "offset=5"})
            QVERIFY2(client->send("GET", QStringLiteral("/api/world/approvals?status=all&") + QLatin1String(query), token).status == 400, query);
    }

    void alwaysAllowRulesAreKept() {
        const QJsonObject rule{{"scope", "employee_kind"}, {"employeeId", "finance"}, {"actionKind", "payment.send"}, {"officeMode", "allowed"}};
        QCOMPARE(client->send("POST", QStringLiteral("/api/world/permissions"), token, rule).status, 200);
        QCOMPARE(client->send("POST", QStringLiteral("/api/world/permissions"), token, rule).status, 200);  // kept once
        // Works on a copy, so the complete rule is still there for the request without a token.
        QJsonObject incomplete = rule;
        incomplete.remove("actionKind");
        QCOMPARE(client->send("POST", QStringLiteral("/api/world/permissions"), token, incomplete).status, 400);
        // The empty token leaves out the Authorization header, so a complete rule is refused for
        // lack of a sign-in alone.
        QCOMPARE(client->send("POST", QStringLiteral("/api/world/permissions"), QString(), rule).status, 401);
        // Read after all four requests: one rule means that the repeat was merged and neither
        // refused request left anything behind.
        const QJsonArray rules = client->admin(QStringLiteral("/standin/approvals")).json().value("rules").toArray();
        QCOMPARE(rules.size(), 1);
        QCOMPARE(rules.first().toObject().value("employeeId").toString(), QStringLiteral("finance"));
        QCOMPARE(rules.first().toObject().value("actionKind").toString(), QStringLiteral("payment.send"));
    }
};

QL_TEST(TestApprovalListRoutes)
#include "tst_ApprovalListRoutes.moc"
