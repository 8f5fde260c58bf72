/*
 * Drives the process-audit list, the sheet that starts an audit and the view of a single audit
 * against the fake service of a fresh AppWorld. A test scripts the answer for a method and path
 * with on(), acts on widgets found by object name, then compares what they show with the request
 * bodies the service recorded. Answers parked on a hold keep a request in flight until release(),
 * which lets a test look at the state in between. The script has to be in place before the press
 * that sends, and scripting a path again replaces the answer for later requests.
 */
#include "Quorlith/Automations/ProcessAuditsView.h"
#include "Quorlith/Design/NavStack.h"
#include "Quorlith/Design/QLConfirmSheet.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/UnsavedTextGuard.h"
#include "Quorlith/Stores/AccountSession.h"
#include "tests/support/AppWorld.h"
#include "tests/support/Await.h"
#include "tests/support/RequestBarrier.h"
#include "tests/support/TestMain.h"

#include <QAbstractButton>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

namespace {

const QString listPath = QStringLiteral("/api/world/process-audits");

// Builds the JSON of one audit as the service sends it. `asked` counts the questions already dealt
// with, so audit("a", 2, 7) lists as "2 of 7 answered" and its view would stand at question 3.
// With `next` false the key is absent altogether, as it is for an audit that is done.
QJsonObject audit(const QString& id, int asked, int total, const QString& state = QStringLiteral("asking"), bool next = true) {
    QJsonObject a{{"id", id}, {"process", QString("Process " + id)}, {"state", state}, {"answers", QJsonArray{}},
                  {"asked", asked}, {"total", total}, {"createdAt", "2026-03-01T09:00:00Z"}};
    if (next) a.insert("next", QJsonObject{{"key", "q"}, {"question", "How does it start?"}, {"hint", "In your words."}});
    return a;
}

QByteArray json(const QJsonObject& object) { return QJsonDocument(object).toJson(); }

// The request is counted by waiting() as soon as it arrives, but its answer goes out when the test
// calls release() on `until`.
FakeService::Response held(const QJsonObject& answer, const std::shared_ptr<FakeService::Hold>& until) {
    return FakeService::Response::json(json(answer)).held(until);
}

}  // namespace

// The process audits: the list's rows and failures, the start sheet's one audit per press and its
// discard guard, and an audit's steps, each sending exactly one member.
class TestAuditViews : public QObject {
    Q_OBJECT

    std::unique_ptr<AppWorld> world;
    // Handed out by `world` in init() and set afresh for every test, because cleanup() drops that
    // world.
    AccountSession* account = nullptr;
    FakeService& service() { return world->service(); }

private Q_SLOTS:
    void init() {
        world = std::make_unique<AppWorld>();
        account = world->signIn();
        QVERIFY(account);
    }
    void cleanup() { world.reset(); }

    void theListShowsCountsAndKeepsRowsUnderAFailure() {
        service().on("GET", listPath,
                     FakeService::Response::json(json({{"audits", QJsonArray{audit("a", 2, 7), audit("b", 1, 7, "done", false)}}})));
        auto* view = new ProcessAuditsView(account->api());
        view->show();
        QTRY_VERIFY(view->loaded());
        QCOMPARE(view->findChild<QWidget*>("audits.row.0")->accessibleDescription(), QStringLiteral("2 of 7 answered"));
        // The state wins over the counts: b has 1 of 7 asked, yet being done it reads as a ready
        // checklist.
        QCOMPARE(view->findChild<QWidget*>("audits.row.1")->accessibleDescription(), QStringLiteral("Checklist ready"));

        // One entry without `createdAt` spoils the whole answer. The intact entry a, now at 3,
        // must not slip in either, so the list keeps its two old rows with a still at 2.
        QJsonObject broken = audit("c", 0, 5);
        broken.remove("createdAt");
        service().on("GET", listPath, FakeService::Response::json(json({{"audits", QJsonArray{audit("a", 3, 7), broken}}})));
        view->load();
        QTRY_VERIFY(view->error().has_value());
        QCOMPARE(view->audits().size(), 2);
        QCOMPARE(view->audits().at(0).asked, 2);
        // The view has no parent and works on the account's api, so it is deleted here, before
        // cleanup() takes the world away.
        delete view;
    }

    void startMakesOneAuditPerPressAndPutsItFirst() {
        service().on("GET", listPath, FakeService::Response::json(json({{"audits", QJsonArray{audit("a", 2, 7)}}})));
        const auto starting = FakeService::hold();
        service().on("POST", listPath, held(audit("new", 0, 5), starting));
        auto* view = new ProcessAuditsView(account->api());
        view->show();
        QTRY_VERIFY(view->loaded());
        view->startNew();
        // Guarded pointer, because a successful start closes and deletes the sheet; the wait
        // further down is for this pointer to turn null.
        QPointer<QDialog> sheet = view->startSheet();
        QVERIFY(sheet);
        auto* start = sheet->findChild<QAbstractButton*>("audits.sheet.start");
        auto* name = sheet->findChild<QLineEdit*>("audits.sheet.name");
        name->setText(QStringLiteral(" \t "));
        QVERIFY(!start->isEnabled());
        name->setText(QStringLiteral(" Onboarding "));
        start->click();
        QVERIFY(!start->isEnabled());  // a double press makes one audit
        // QAbstractButton::click() does nothing on a disabled button. The first click therefore
        // has to disable Start before it returns, and not once the request is out.
        start->click();
        QTRY_COMPARE(starting->waiting(), 1);
        QVERIFY(!start->isEnabled());
        starting->release();
        QTRY_VERIFY(!sheet);
        QCOMPARE(service().count("POST", listPath), 1);
        // Blankness is judged without the surrounding spaces, but the name is sent exactly as
        // typed, spaces included.
        QCOMPARE(QJsonDocument::fromJson(service().requests("POST", listPath).at(0).body).object(), QJsonObject({{"process", " Onboarding "}}));
        QCOMPARE(view->audits().at(0).id, QStringLiteral("new"));
        QCOMPARE(view->stack()->depth(), 0);  // not opened
        delete view;
    }

    // Return in "Which process?" starts nothing (the field has no submit action; Start does);
    // Ctrl+Return in an answer sends it, Return alone starts a new line of it.
    void theKeyboardStartsAndAnswers() {
        service().on("POST", listPath, FakeService::Response::json(json(audit("new", 0, 5))));
        QWidget host;
        auto* sheet = new StartAuditSheet(account->api(), {}, &host);
        QTest::keyClicks(sheet->nameField(), QStringLiteral("Payroll"));
        QTest::keyClick(sheet->nameField(), Qt::Key_Return);
        QVERIFY(!sheet->sending());
        sheet->findChild<QAbstractButton*>("audits.sheet.start")->click();
        QTRY_COMPARE(service().count("POST", listPath), 1);

        const QString stepPath = QStringLiteral("/api/world/process-audits/a");
        service().on("POST", stepPath, FakeService::Response::json(json(audit("a", 1, 7))));
        // The view starts from an audit built locally, so the step's POST is the first request on
        // this path and the count of 0 below covers both typing and plain Return.
        auto* view = new ProcessAuditView(account->api(), QLAudit::fromJson(audit("a", 0, 7)), &host);
        host.show();
        auto* answer = view->findChild<QPlainTextEdit*>("audit.answer");
        QTest::keyClicks(answer, QStringLiteral("A form"));
        QTest::keyClick(answer, Qt::Key_Return);
        QTest::keyClicks(answer, QStringLiteral("then a call"));
        QCOMPARE(service().count("POST", stepPath), 0);
        QTest::keyClick(answer, Qt::Key_Return, Qt::ControlModifier);
        QTRY_COMPARE(service().count("POST", stepPath), 1);
        QCOMPARE(QJsonDocument::fromJson(service().requests("POST", stepPath).at(0).body).object(),
                 QJsonObject({{"answer", "A form\nthen a call"}}));
    }

    void cancellingAsksOnlyWhenSomethingWasWritten() {
        QWidget host;
        bool made = false;
        auto* blank = new StartAuditSheet(account->api(), [&](const QLAudit&) { made = true; }, &host);
        blank->nameField()->setText(QStringLiteral("  \n "));
        // Whitespace is nothing worth keeping: the sheet is rejected at once and the guard raises
        // no question.
        blank->cancel();
        QVERIFY(!blank->guard()->asking());
        QCOMPARE(blank->result(), int(QDialog::Rejected));
        auto* written = new StartAuditSheet(account->api(), [&](const QLAudit&) { made = true; }, &host);
        written->show();
        written->nameField()->setText(QStringLiteral("Payroll"));
        written->cancel();
        QVERIFY(written->guard()->asking());
        QCOMPARE(written->guard()->dialog()->titleText()->text(), QStringLiteral("Discard what you wrote?"));
        // Takes the question down without discarding. `made` still being false shows that neither
        // cancel reached the callback of a started audit.
        written->guard()->setAsking(false);
        QVERIFY(!made);
    }

    void eachStepSendsOneMemberAndTheScreenFollowsTheAnswer() {
        // The id a/b? has to travel as one path segment, with its slash as %2F and its question
        // mark as %3F. Left bare, the slash would split the path and the question mark would begin
        // a query.
        const QString stepPath = QStringLiteral("/api/world/process-audits/a%2Fb%3F");
        QWidget host;
        auto* view = new ProcessAuditView(account->api(), QLAudit::fromJson(audit("a/b?", 0, 7)), &host);
        host.show();
        // The number shown is `asked` plus one: 0 asked gives question 1, and 2 asked gives
        // question 3 further down.
        QCOMPARE(ProcessAuditView::questionHeader(view->audit()), QStringLiteral("Question 1 of 7"));
        QVERIFY(!view->findChild<QWidget*>("audit.finish")->isVisibleTo(view));  // nothing dealt with yet
        auto* answer = view->findChild<QPlainTextEdit*>("audit.answer");
        auto* next = view->findChild<QAbstractButton*>("audit.next");
        answer->setPlainText(QStringLiteral("  \t"));
        QVERIFY(!next->isEnabled());
        answer->setPlainText(QStringLiteral("\n"));  // a line break is not blank here
        QVERIFY(next->isEnabled());
        answer->setPlainText(QStringLiteral(" A form \n"));

        // The state after both steps below: two questions dealt with, where q2 has no `answer` key
        // because it was skipped.
        QJsonObject second = audit("a/b?", 2, 7);
        second.insert("answers", QJsonArray{QJsonObject{{"key", "q1"}, {"question", "How does it start?"}, {"answer", " A form \n"}, {"at", "x"}},
                                            QJsonObject{{"key", "q2"}, {"question", "Who?"}, {"at", "x"}}});
        const auto stepping = FakeService::hold();
        service().on("POST", stepPath, held(second, stepping));
        next->click();
        QVERIFY(view->sending());
        // Finishing stays open while a step is on its way.
        QVERIFY(view->findChild<QAbstractButton*>("audit.finish")->isEnabled());
        QVERIFY(!next->isEnabled());
        QTRY_COMPARE(stepping->waiting(), 1);
        // The middle member of the payload is the skip, and as it is the one filled in, the body
        // holds that single key. Calling send() goes past the disabled Next button.
        view->send(AuditStepPayload{std::nullopt, true, std::nullopt});  // a second step goes out too
        QVERIFY(view->sending());
        QTRY_COMPARE(stepping->waiting(), 2);
        // Both requests wait on the same hold, so one release answers the two of them, and
        // sending() has to stay true until the last is in.
        stepping->release();
        QTRY_VERIFY(!view->sending());
        QCOMPARE(service().count("POST", stepPath), 2);
        QCOMPARE(QJsonDocument::fromJson(service().requests("POST", stepPath).at(1).body).object(), QJsonObject({{"skip", true}}));
        QCOMPARE(QJsonDocument::fromJson(service().requests("POST", stepPath).at(0).body).object(), QJsonObject({{"answer", " A form \n"}}));
        QCOMPARE(ProcessAuditView::questionHeader(view->audit()), QStringLiteral("Question 3 of 7"));
        QVERIFY(view->findChild<QWidget*>("audit.finish")->isVisibleTo(view));
        QVERIFY(answer->toPlainText().isEmpty());  // the next question starts blank

        QJsonObject done = second;
        done.insert("state", "done");
        done.remove("next");
        done.insert("checklist", QJsonArray{QJsonObject{{"title", "Today"}, {"items", QJsonArray{"A form"}}}});
        // Replaces the held answer, so the finish is answered without waiting.
        service().on("POST", stepPath, FakeService::Response::json(json(done)));
        view->findChild<QAbstractButton*>("audit.finish")->click();
        QTRY_VERIFY(view->audit().checklist.has_value());
        // Requests are kept in the order they arrived: 0 is the answer, 1 the skip and 2 the
        // finish.
        QCOMPARE(QJsonDocument::fromJson(service().requests("POST", stepPath).at(2).body).object(), QJsonObject({{"finish", true}}));
        QVERIFY(!view->findChild<QWidget*>("audit.next")->isVisibleTo(view));
        QVERIFY(view->findChild<QWidget*>("audit.checklist.0"));
    }

    void aFailedStepKeepsTheTypedAnswer() {
        const QString stepPath = QStringLiteral("/api/world/process-audits/a");
        QWidget host;
        auto* view = new ProcessAuditView(account->api(), QLAudit::fromJson(audit("a", 1, 7)), &host);
        host.show();
        service().on("POST", stepPath, FakeService::Response::json("{}", 500));
        view->findChild<QPlainTextEdit*>("audit.answer")->setPlainText(QStringLiteral("Half an answer"));
        view->findChild<QAbstractButton*>("audit.next")->click();
        QTRY_VERIFY(view->findChild<QWidget*>("audit.error")->isVisibleTo(view));
        QCOMPARE(view->findChild<QPlainTextEdit*>("audit.answer")->toPlainText(), QStringLiteral("Half an answer"));
        // The audit stays where it was, at 1 asked, and Next is enabled again, so the same text
        // can be sent once more.
        QCOMPARE(view->audit().asked, 1);
        QVERIFY(view->findChild<QAbstractButton*>("audit.next")->isEnabled());
    }
};

// The class with Q_OBJECT is defined in a .cpp, so the .moc include below is needed, and it has to
// come after the class.
QL_TEST(TestAuditViews)
#include "tst_AuditViews.moc"
