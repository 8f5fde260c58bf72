#include "Quorlith/Inbox/InboxView.h"
#include "Quorlith/BotFace/UiKit.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/BotFace/BotView.h"
#include "Quorlith/Platform/Haptics.h"
#include "Quorlith/Wire/LocaleText.h"
#include "Quorlith/Design/DesktopSettings.h"
#include "Quorlith/Design/KeyedRows.h"
#include "Quorlith/Design/QLSpinner.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/QLIconButton.h"
#include "Quorlith/Design/Transitions.h"
#include "Quorlith/Inbox/InboxAddButton.h"
#include "Quorlith/Inbox/InboxApprovalRow.h"
#include "Quorlith/Inbox/InboxDoneView.h"
#include "Quorlith/Inbox/InboxTaskList.h"
#include "Quorlith/Inbox/InboxTaskRow.h"
#include "Quorlith/Stores/Inbox/DoneStore.h"
#include "Quorlith/Stores/Inbox/InboxTaskModel.h"
#include "Quorlith/Inbox/TaskDetailView.h"
#include "Quorlith/Navigation/Router.h"
#include "Quorlith/Stores/Inbox/TaskStore.h"
#include "tests/Approvals/ApprovalFixture.h"
#include "tests/Inbox/InboxScreenWorld.h"
#include "tests/support/Await.h"
#include "tests/support/RouteRecorder.h"
#include "tests/support/TestMain.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QPlainTextEdit>
#include <QJsonDocument>
#include <QLocale>
#include <QLineEdit>
#include <atomic>
#include <cmath>
#include <memory>

class TestInboxRepairs : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A refresh that fails over a list read well before keeps the list as it was and adds no line of
    // its own: the failure shows only in the error stage, once nothing is held.
    void failedRefreshKeepsTheListQuietly() {
        InboxScreenWorld w;
        w.serve({taskJson("t1")}, {approvalJson("p1")});
        InboxView view(w.needs());
        view.show();
        QTRY_COMPARE(view.inboxTasks()->ids(), QStringList{"t1"});
        await(w.account->inbox().load());
        const auto texts = [&] {
            QStringList all;
            for (QLText* text : view.findChildren<QLText*>())
                if (text->isVisibleTo(&view)) all.append(text->text());
            return all.join(QLatin1Char('|'));
        };
        const QString before = texts();

        w.service().on("GET", TaskStore::listPath, FakeService::Response::json("{}", 503));
        w.service().on("GET", InboxModel::pendingPath, FakeService::Response::json("{}", 503));
        await(w.account->inbox().load());
        QVERIFY(w.account->inbox().approvalsError());
        QCOMPARE(texts(), before);
        QVERIFY(!texts().contains(QStringLiteral("out of date")));
        QCOMPARE(view.inboxRows()->keys(), QStringList{"a:p1"});
        QCOMPARE(view.inboxTasks()->ids(), QStringList{"t1"});
        QCOMPARE(view.stage(), InboxView::Stage::list);
    }

    // An approval another screen opened before the Inbox had read anything is scrolled to once its
    // row exists.
    void openedApprovalScrolledToOnFirstVisit() {
        InboxScreenWorld w;
        QList<QJsonObject> waiting;
        for (int i = 0; i < 12; ++i)
            waiting.append(approvalJson(QStringLiteral("p%1").arg(i), {{"createdAt", QStringLiteral("2026-03-%1T09:00:00Z").arg(28 - i, 2, 10, QLatin1Char('0'))}}));
        w.serve({}, waiting);
        w.window->router().setOpenApproval(QStringLiteral("p11"));
        InboxView view(w.needs());
        view.resize(700, 500);
        view.show();
        QTRY_VERIFY(view.inboxRows()->row("a:p11"));
        auto* scroll = view.findChild<QScrollArea*>("inbox.scroll");
        QTRY_VERIFY(scroll->verticalScrollBar()->value() > 0);
        QWidget* row = view.inboxRows()->row("a:p11");
        // The view goes there on its scroll spring.
        const auto centre = [&] { return row->mapTo(scroll->viewport(), QPoint(0, row->height() / 2)).y(); };
        QTRY_VERIFY(centre() > 0 && centre() < scroll->viewport()->height());

        // Once the person scrolls, a column still growing no longer pulls the view back to the row.
        scroll->verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMinimum);
        waiting.prepend(approvalJson(QStringLiteral("p12"), {{"createdAt", QStringLiteral("2026-03-29T09:00:00Z")}}));
        w.serve({}, waiting);
        await(w.account->inbox().load());
        QTRY_VERIFY(view.inboxRows()->row("a:p12"));
        // The centring the new row's range change would have queued runs in these turns.
        for (int turn = 0; turn < 3; ++turn) QCoreApplication::processEvents();
        QCOMPARE(scroll->verticalScrollBar()->value(), 0);
    }

    // A to-do of Today opens where it stands; one of the Inbox section is brought to the middle.
    void onlyInboxRowsAreScrolledToWhenOpened() {
        InboxScreenWorld w;
        w.serve({taskJson("w", {{"state", "working"}}), taskJson("i")}, {approvalJson("p1"), approvalJson("p2"), approvalJson("p3")});
        InboxView view(w.needs());
        view.resize(700, 500);
        view.show();
        QTRY_VERIFY(view.todayTasks()->indexOf("w").isValid() && view.inboxRows()->row("a:p3"));
        auto* scroll = view.findChild<QScrollArea*>("inbox.scroll");
        QCOMPARE(scroll->verticalScrollBar()->value(), 0);
        w.account->inbox().toggleExpanded("t:w");
        QTRY_VERIFY(view.todayTasks()->openRow());
        for (int turn = 0; turn < 3; ++turn) QCoreApplication::processEvents();
        QCOMPARE(scroll->verticalScrollBar()->value(), 0);
        w.account->inbox().toggleExpanded("t:i");
        QTRY_VERIFY(scroll->verticalScrollBar()->value() > 0);
    }

    // "New task" pressed while the page is scrolled down opens the line at the top on its own spring
    // and brings it into view.
    void newTaskWhileScrolledDownBringsTheLineIntoView() {
        InboxScreenWorld w;
        QList<QJsonObject> waiting;
        for (int i = 0; i < 12; ++i) waiting.append(approvalJson(QStringLiteral("p%1").arg(i)));
        w.serve({taskJson("t1")}, waiting);
        InboxView view(w.needs());
        view.resize(700, 500);
        view.show();
        QTRY_COMPARE(view.inboxRows()->keys().size(), 12);
        auto* scroll = view.findChild<QScrollArea*>("inbox.scroll");
        QTRY_VERIFY(scroll->verticalScrollBar()->maximum() > 300);
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());

        view.addButton()->click();
        auto* line = view.findChild<QWidget*>("inbox.quick");
        auto* slot = line->parentWidget();
        QVERIFY(line->isVisibleTo(&view));
        const std::optional<QLTransition::Run> run = QLTransition::lastRun(slot);
        QVERIFY(run);
        QCOMPARE(run->animation.durationMs, InboxView::quickLineAnimation().durationMs);
        if (!QLMotion::reduceMotion()) {
            QVERIFY(run->animation.isSpring);
            QCOMPARE(run->animation.response, 0.35);
            QCOMPARE(run->animation.dampingFraction, 0.8);
        }
        QTRY_COMPARE(scroll->verticalScrollBar()->value(), 0);
        QCOMPARE(InboxAddButton::glyph.size(), 22.0);
        QCOMPARE(InboxAddButton::glyph.weight, QFont::DemiBold);

        // Return on blank words closes it on the default animation, not the rows' spring.
        auto* field = view.findChild<QPlainTextEdit*>("inbox.quick.field");
        QTest::keyClick(field, Qt::Key_Return);
        QVERIFY(!w.account->inbox().adding());
        const std::optional<QLTransition::Run> closing = QLTransition::lastRun(slot);
        QVERIFY(closing && closing->transition == QLTransition::Transition::leave);
        QCOMPARE(closing->animation.durationMs, InboxView::quickLineCloseAnimation().durationMs);
        if (!QLMotion::reduceMotion()) {
            QVERIFY(closing->animation.isSpring);
            QCOMPARE(closing->animation.response, 0.55);
            QCOMPARE(closing->animation.dampingFraction, 1.0);
        }
    }

    // A failed approve, hand-over or delete says so on its own row, where the person looks.
    void rowFailuresShowOnTheRow() {
        InboxScreenWorld w;
        w.serve({taskJson("t1")}, {approvalJson("p1", {{"title", "Pay the roaster"}})});
        w.service().on("POST", "/api/world/approvals/p1", FakeService::Response::json(R"({"error":"The roaster changed the bank."})", 409));
        w.service().on("POST", TaskStore::taskPath("t1"), FakeService::Response::json(R"({"error":"This one cannot go yet."})", 409));
        InboxView view(w.needs());
        view.show();
        QTRY_VERIFY(view.inboxTasks()->indexOf("t1").isValid() && view.inboxRows()->row("a:p1"));
        auto* approval = view.inboxRows()->rowAs<InboxApprovalRow>("a:p1");
        auto* problem = approval->card()->findChild<QLabel*>("approval.problem");
        QVERIFY(!problem->isVisibleTo(&view));
        const int reads = w.service().count("GET", InboxModel::pendingPath);
        const int successes = w.account->inbox().successes();
        view.findChild<QAction*>("inbox.approve.p1")->trigger();
        QTRY_VERIFY(problem->isVisibleTo(&view));
        QCOMPARE(problem->text(), QStringLiteral("The roaster changed the bank."));
        // Refused or not, the Inbox reads what waits again (the approval stays); no success feedback.
        QTRY_VERIFY(w.service().count("GET", InboxModel::pendingPath) > reads);
        QCOMPARE(w.account->inbox().successes(), successes);

        // The to-do's row is painted: the reason is in its lines, and read out with the row.
        w.account->inbox().deleteTask(w.account->tasks().tasks().first());
        const auto problemOf = [&] { return view.inboxTasks()->indexOf("t1").data(InboxTaskModel::ProblemRole).toString(); };
        QTRY_COMPARE(problemOf(), QStringLiteral("This one cannot go yet."));
        QVERIFY(view.inboxTasks()->indexOf("t1").data(Qt::AccessibleDescriptionRole).toString().contains(QStringLiteral("This one cannot go yet.")));
        // Opened in place, the row's widget says it too.
        w.account->inbox().toggleExpanded("t:t1");
        QTRY_VERIFY(view.findChild<QLText*>("inbox.rowProblem.t1"));
        QCOMPARE(view.findChild<QLText*>("inbox.rowProblem.t1")->text(), QStringLiteral("This one cannot go yet."));
        QVERIFY(!w.account->inbox().addProblem());
        // Its details came down from the top edge on the expansion spring.
        std::optional<QLTransition::Run> run = QLTransition::lastRun(view.findChild<QWidget*>("inbox.details"));
        QVERIFY(run && run->transition == QLTransition::Transition::arrival && !run->atOnce && run->moves);
        QVERIFY(run->animation.isSpring && run->animation.response == 0.38 && run->animation.dampingFraction == 0.86);
        // With the desktop's reduced motion the row opens at once.
        w.account->inbox().toggleExpanded("t:t1");
        QTRY_VERIFY(!view.findChild<QLText*>("inbox.rowProblem.t1"));
        w.window->kit().desktop().setReduceMotionOverride(true);
        w.account->inbox().toggleExpanded("t:t1");
        QTRY_VERIFY(view.findChild<QWidget*>("inbox.details"));
        run = QLTransition::lastRun(view.findChild<QWidget*>("inbox.details"));
        w.window->kit().desktop().setReduceMotionOverride(false);
        QVERIFY(run && run->atOnce);
    }

    // A further page of the Done list that fails says so at the list's end with "Try again", instead
    // of being asked for again and again.
    void doneListEndOffersTryAgain() {
        InboxScreenWorld w;
        QJsonArray items;
        for (int i = 0; i < 8; ++i)
            items.append(approvalJson(QStringLiteral("s%1").arg(i), {{"status", "approved"}, {"decidedAt", "2026-03-01T09:00:00Z"}}));
        w.service().on("GET", DoneStore::settledPath(std::nullopt),
                       FakeService::Response::json(bytes(QJsonObject{{"items", items}, {"page", QJsonObject{{"limit", 30}, {"next", "c1"}}}})));
        const QString more = DoneStore::settledPath(QStringLiteral("c1"));
        const auto held = FakeService::hold();
        w.service().on("GET", more, FakeService::Response::json("{}", 503).held(held));
        InboxDoneView done(w.window->kit(), w.account->model(), w.account->approvals(), w.account->clock(), w.account->api(), {});
        done.resize(700, 2000);
        done.show();
        // While the further page is out, its spinner stands 12 clear above and below.
        QTRY_COMPARE(held->waiting(), 1);
        QWidget* spinnerLine = done.findChild<QWidget*>("done.more");
        QVERIFY(spinnerLine->isVisible());
        auto* spinner = spinnerLine->findChild<QLSpinner*>();
        QCOMPARE(spinner->y(), 12);
        QCOMPARE(spinnerLine->height(), 12 + spinner->height() + 12);
        QCOMPARE(spinner->accessibleName(), QStringLiteral("Loading more"));
        held->release();
        QVERIFY(done.findChild<QWidget*>("done.moreFailed"));
        QTRY_VERIFY(done.findChild<QWidget*>("done.moreFailed")->isVisible());
        QVERIFY(done.store().moreWaiting());
        QCOMPARE(w.service().count("GET", more), 1);
        done.findChild<QAbstractButton*>("done.moreAgain")->click();
        QTRY_COMPARE(w.service().count("GET", more), 2);
    }

    // Before the first answer the Done list shows its spinner 40 below the top of its column.
    void doneSpinnerStandsFortyDown() {
        InboxScreenWorld w;
        const auto held = FakeService::hold();
        w.service().on("GET", DoneStore::settledPath(std::nullopt), FakeService::Response::json(R"({"items":[]})").held(held));
        InboxDoneView done(w.window->kit(), w.account->model(), w.account->approvals(), w.account->clock(), w.account->api(), {});
        done.resize(700, 900);
        done.show();
        QTRY_COMPARE(held->waiting(), 1);
        QWidget* line = done.findChild<QWidget*>("done.loading");
        QVERIFY(line->isVisible());
        auto* spinner = line->findChild<QLSpinner*>();
        QCOMPARE(spinner->y(), 40);
        QCOMPARE(spinner->accessibleName(), QStringLiteral("Loading"));
        held->release();
        QTRY_VERIFY(!line->isVisible());
    }

    // The time an approval waits until reads in hours and minutes.
    void untilWithoutSeconds() {
        InboxScreenWorld w;
        w.serve({}, {approvalJson("p1", {{"expiresAt", "2099-01-05T09:52:05Z"}})});
        InboxView view(w.needs());
        view.show();
        QTRY_VERIFY(view.inboxRows()->rowAs<InboxApprovalRow>("a:p1"));
        auto* until = view.inboxRows()->rowAs<InboxApprovalRow>("a:p1")->findChild<QLText*>("approval.until");
        QVERIFY(until);
        QVERIFY(until->text().startsWith(QStringLiteral("Until ")));
        QVERIFY(until->text().contains(QRegularExpression(QStringLiteral("\\d[:.]\\d\\d"))));
        QVERIFY2(!until->text().contains(QRegularExpression(QStringLiteral("\\d[:.]\\d\\d[:.]\\d\\d"))), qPrintable(until->text()));
    }

    // The approvals' settings sheet is reached from the Inbox, where approvals wait: its gear is named,
    // comes after Refresh on Tab, and asks the window for the approvals' screen settings.
    void gearOpensTheApprovalSettings() {
        InboxScreenWorld w;
        w.serve({}, {approvalJson("p1")});
        RouteRecorder navigator(w.world.context(), w.window->kit(), w.account);
        InboxNeeds needs = w.needs();
        InboxView view(InboxNeeds{navigator, needs.cards, needs.inbox, needs.api, needs.markdown});
        view.show();
        QVERIFY(QTest::qWaitForWindowActive(&view));
        auto* gear = view.findChild<QAbstractButton*>("inbox.settings");
        QVERIFY(gear);
        QCOMPARE(gear->accessibleName(), QStringLiteral("Settings for this screen"));
        QVERIFY(gear->focusPolicy() & Qt::TabFocus);

        view.findChild<QWidget*>("inbox.refresh")->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), gear);
        QTest::keyClick(gear, Qt::Key_Space);
        QCOMPARE(navigator.presented, QList<Route>{Route::of(Route::Kind::screenSettings, {}, QStringLiteral("approvals"))});
        QVERIFY(navigator.opened.isEmpty() && navigator.paged.isEmpty());
    }

    // Post sends the comment as typed (line breaks and spaces kept) and clears the field; a comment of
    // spaces only cannot be posted, one of line breaks can. Buttons stay live while an action runs, so a
    // second action goes while the first waits. "Due" is in the abbreviated date style.
    void taskPageCommentsActionsAndDue() {
        InboxScreenWorld w;
        w.service().on("GET", TaskStore::taskPath("t1"),
                       FakeService::Response::json(bytes(QJsonObject{{"task", taskJson("t1", {{"due", "2026-03-01"}})}, {"approvals", QJsonArray()}})));
        const auto held = w.service().gate();
        w.service().on("POST", TaskStore::taskPath("t1"), [held](const FakeService::Request& request) {
            if (QJsonDocument::fromJson(request.body).object().value("action").toString() == QStringLiteral("done")) held->wait();
            return FakeService::Response::json(R"({"ok":true})");
        });
        TaskDetailView page(w.account->api(), w.account->tasks(), w.account->model(), w.window->router(), w.account->markdown(), "t1");
        page.show();
        QTRY_VERIFY(page.detail());
        auto* dueRow = page.findChild<QWidget*>("task.due");
        QVERIFY(dueRow && dueRow->isVisibleTo(&page));
        QCOMPARE(dueRow->findChildren<QLText*>().last()->text(), LocaleText::skeleton(QDate(2026, 3, 1).startOfDay(), QStringLiteral("yMMMd")));
        QVERIFY(dueRow->findChildren<QLText*>().last()->text() != QLocale().toString(QDate(2026, 3, 1), QLocale::ShortFormat));
        auto* field = page.findChild<QPlainTextEdit*>("task.comment");
        auto* post = page.findChild<QAbstractButton*>("task.post");
        QVERIFY(field && post);
        field->setPlainText(QStringLiteral("  \t "));
        QVERIFY(!post->isEnabled());
        field->setPlainText(QStringLiteral("\n"));
        QVERIFY(post->isEnabled());
        field->setPlainText(QStringLiteral("  Two lines,\nkept as typed  "));
        post->click();
        QCOMPARE(field->toPlainText(), QString());
        QTRY_COMPARE(w.service().count("POST", TaskStore::taskPath("t1")), 1);
        const QJsonObject sent = QJsonDocument::fromJson(w.service().requests("POST", TaskStore::taskPath("t1")).first().body).object();
        QCOMPARE(sent.value("text").toString(), QStringLiteral("  Two lines,\nkept as typed  "));
        QTRY_VERIFY(!page.acting());

        // "Mark done" waits at the service; "Cancel task" still goes.
        auto* done = page.findChild<QAbstractButton*>("task.done");
        auto* cancel = page.findChild<QAbstractButton*>("task.cancel");
        done->click();
        QVERIFY(page.acting());
        QVERIFY(cancel->isEnabled() && done->isEnabled());
        cancel->click();
        QTRY_COMPARE(w.service().count("POST", TaskStore::taskPath("t1")), 3);
        held->open();
        QTRY_VERIFY(!page.acting());
    }

    // The quick line: its row at least 52 high with the 22-point circle; each to-do that comes in
    // plays the success feedback once.
    void quickLineLooksAndFeedback() {
        InboxScreenWorld w;
        w.serve({}, {});
        w.service().on("POST", TaskStore::listPath, FakeService::Response::json(bytes(taskJson("t9"))));
        InboxView view(w.needs());
        view.show();
        w.account->inbox().setAdding(true);
        QPlainTextEdit* field = view.quickField();
        QTRY_VERIFY(field->isVisible());
        QVERIFY(view.findChild<QWidget*>("inbox.quick.row")->height() >= 52);
        auto* circle = view.findChild<QLabel*>("inbox.quick.circle");
        QVERIFY(circle);
        QCOMPARE(circle->pixmap().deviceIndependentSize().toSize(), QSize(22, 22));
        const int before = w.window->kit().haptics().successCount();
        field->setFocus();
        QTest::keyClicks(field, QStringLiteral("Buy milk"));
        QTest::keyClick(field, Qt::Key_Return);
        QTRY_COMPARE(w.account->inbox().successes(), 1);
        QCOMPARE(w.window->kit().haptics().successCount(), before + 1);
    }

    // A failed action on a task's page shows in red while the read that follows it runs; that read
    // then says what holds: a good answer clears the failure, a failed one puts its own words there.
    void taskPageShowsAFailedActionUntilTheNextRead() {
        InboxScreenWorld w;
        const auto reread = w.service().gate();
        auto reads = std::make_shared<std::atomic<int>>(0);
        const QByteArray good = bytes(QJsonObject{{"task", taskJson("t1")}, {"approvals", QJsonArray()}});
        w.service().on("GET", TaskStore::taskPath("t1"), [reread, reads, good](const FakeService::Request&) {
            const int n = ++*reads;
            if (n >= 2) reread->wait();
            if (n == 3) return FakeService::Response::json(R"({"error":"The tasks are resting."})", 422);
            return FakeService::Response::json(good);
        });
        w.service().on("POST", TaskStore::taskPath("t1"), FakeService::Response::json(R"({"error":"That task is locked."})", 409));
        TaskDetailView page(w.account->api(), w.account->tasks(), w.account->model(), w.window->router(), w.account->markdown(), "t1");
        page.show();
        QTRY_VERIFY(page.detail());
        auto* line = page.findChild<QLText*>("task.error");

        page.act(TaskActBody{QStringLiteral("done"), {}, {}});
        QTRY_COMPARE(w.service().count("GET", TaskStore::taskPath("t1")), 2);
        QCOMPARE(page.error(), std::optional<QString>(QStringLiteral("That task is locked.")));
        QTRY_VERIFY(line->isVisibleTo(&page));
        QCOMPARE(line->text(), QStringLiteral("That task is locked."));
        reread->open();
        QTRY_VERIFY(!page.acting());
        QVERIFY(!page.error());
        QVERIFY(!line->isVisibleTo(&page));

        page.act(TaskActBody{QStringLiteral("done"), {}, {}});
        QTRY_COMPARE(w.service().count("GET", TaskStore::taskPath("t1")), 3);
        QCOMPARE(line->text(), QStringLiteral("That task is locked."));
        reread->open();
        QTRY_VERIFY(!page.acting());
        QCOMPARE(page.error(), std::optional<QString>(QStringLiteral("The tasks are resting.")));
        QCOMPARE(line->text(), QStringLiteral("The tasks are resting."));
        QVERIFY(page.detail());
    }

    // A take back on the Done list: a refused one plays the error feedback and says why under its row;
    // one that goes through plays a light impact and shows the new audit line.
    void doneTakeBackGivesItsFeedback() {
        InboxScreenWorld w;
        const QJsonObject design{{"takeBack", QJsonObject{{"line", "Recalls the email"}}}};
        const QJsonArray items{approvalJson("d1", {{"status", "approved"}, {"decidedAt", QDateTime::currentDateTimeUtc().toString(Qt::ISODate)},
                                                   {"design", design}})};
        w.service().on("GET", DoneStore::settledPath(std::nullopt),
                       FakeService::Response::json(bytes(QJsonObject{{"items", items}, {"page", QJsonObject{{"limit", 30}}}})));
        const QString reverse = QStringLiteral("/api/world/approvals/d1/reverse");
        w.service().onSequence("POST", reverse, {FakeService::Response::json(R"({"error":"Too late to take back."})", 400),
                                                 FakeService::Response::json(R"({"design":{"auditLine":"Taken back by you."}})")});
        InboxDoneView done(w.window->kit(), w.account->model(), w.account->approvals(), w.account->clock(), w.account->api(), {});
        done.show();
        QAbstractButton* back = nullptr;
        QTRY_VERIFY((back = done.findChild<QAbstractButton*>("done.takeBack.d1")));
        // Both lines of the row stand on their first baselines: the face's foot on the title's, the
        // take back's words on the button's.
        QWidget* row = done.findChild<QWidget*>("done.row.d1");
        QTRY_VERIFY(back->isVisible() && back->height() > 0);
        const auto baseline = [row](QWidget* text, const QFont& font) {
            return text->mapTo(row, QPoint(0, text->contentsMargins().top())).y() + QFontMetrics(font).ascent();
        };
        auto* face = row->findChild<BotView*>();
        QLText* title = row->findChild<QLText*>("done.title");
        QVERIFY(qAbs(face->mapTo(row, QPoint(0, face->height())).y() - baseline(title, QLFont::body())) <= 1);
        const QFont buttonFont = QLFont::subheadline(QFont::DemiBold);
        const QFontMetricsF buttonMetrics(buttonFont);
        const int buttonBaseline = back->mapTo(row, QPoint()).y() +
                                   qRound((back->height() - std::ceil(buttonMetrics.height())) / 2 + buttonMetrics.ascent());
        QVERIFY(qAbs(buttonBaseline - baseline(row->findChild<QLText*>("done.backLine"), QLFont::footnote())) <= 1);
        Haptics& haptics = w.window->kit().haptics();
        const int errors = haptics.errorCount();
        const int impacts = haptics.lightImpactCount();
        back->click();
        QTRY_VERIFY(done.phase("d1").is(QLButtonPhase::Case::failure));
        QCOMPARE(haptics.errorCount(), errors + 1);
        QCOMPARE(haptics.lightImpactCount(), impacts);
        QCOMPARE(done.findChild<QLText*>("done.problem.d1")->text(), QStringLiteral("Too late to take back."));
        back->click();
        QTRY_VERIFY(done.phase("d1").is(QLButtonPhase::Case::success));
        QCOMPARE(haptics.lightImpactCount(), impacts + 1);
        QCOMPARE(haptics.errorCount(), errors + 1);
        QTRY_COMPARE(done.findChild<QLText*>("done.line.d1")->text(), QStringLiteral("Taken back by you."));
        // The new audit line came in as a change of its words, on the audit spring.
        const std::optional<QLTransition::Run> run = QLTransition::lastRun(done.findChild<QLText*>("done.line.d1"));
        QVERIFY(run && run->transition == QLTransition::Transition::swap && !run->atOnce);
        QVERIFY(run->animation.isSpring && run->animation.response == 0.24 && run->animation.dampingFraction == 0.82);
    }

    // Rows that a later read brings fade in, and rows that go fade out where they stood, on the rows'
    // 0.3 s spring (the 0.18 s ease-in-out under reduced motion): approval cards and painted to-dos
    // alike; the first fill just shows. A tick changes its symbol with a bounce on the tick's spring; an
    // opened row's details go back up on the expansion spring before its widget goes.
    void rowsComeAndGoInMotion_data() {
        QTest::addColumn<bool>("reduced");
        QTest::newRow("motion") << false;
        QTest::newRow("reduce motion") << true;
    }
    void rowsComeAndGoInMotion() {
        QFETCH(bool, reduced);
        InboxScreenWorld w;
        w.window->kit().desktop().setReduceMotionOverride(reduced);
        w.serve({taskJson("t1"), taskJson("t2")}, {approvalJson("p1")});
        InboxView view(w.needs());
        view.resize(800, 900);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        InboxTaskList* list = view.inboxTasks();
        QTRY_VERIFY(list->indexOf("t2").isValid() && view.inboxRows()->row("a:p1"));
        const auto motion = [list](const char* name) { return QLTransition::lastRun(list->findChild<QWidget*>(QLatin1String(name))); };
        const auto onTheSpring = [reduced](const std::optional<QLTransition::Run>& run, double response, double damping) {
            if (!run || run->atOnce) return false;
            if (reduced) return !run->animation.isSpring && run->animation.durationMs == 180 && !run->moves;
            return run->animation.isSpring && run->animation.response == response && run->animation.dampingFraction == damping;
        };
        QVERIFY(!QLTransition::lastRun(view.inboxRows()->row("a:p1")));
        QVERIFY(!motion("inbox.motion.arrival"));

        w.serve({taskJson("t1"), taskJson("t3")}, {approvalJson("p1"), approvalJson("p2")});
        await(w.account->inbox().load());
        QTRY_VERIFY(view.inboxRows()->row("a:p2") && list->indexOf("t3").isValid());
        const std::optional<QLTransition::Run> card = QLTransition::lastRun(view.inboxRows()->row("a:p2"));
        QVERIFY(card && card->transition == QLTransition::Transition::arrival);
        QVERIFY(onTheSpring(card, 0.3, 1.0));
        QVERIFY(!QLTransition::lastRun(view.inboxRows()->row("a:p1")));
        QVERIFY(onTheSpring(motion("inbox.motion.arrival"), 0.3, 1.0));
        QVERIFY(onTheSpring(motion("inbox.motion.leave"), 0.3, 1.0));
        QCOMPARE(list->ids(), (QStringList{"t1", "t3"}));
        QVERIFY(QLTransition::running(list->findChild<QWidget*>("inbox.motion.leave")));
        QTRY_VERIFY(!QLTransition::running(list->findChild<QWidget*>("inbox.motion.leave")));

        // A card that goes fades where it stood, then is deleted.
        QPointer<QWidget> gone = view.inboxRows()->row("a:p2");
        const QRect stood = gone->geometry();
        w.serve({taskJson("t1"), taskJson("t3")}, {approvalJson("p1")});
        await(w.account->inbox().load());
        QTRY_COMPARE(view.inboxRows()->keys(), QStringList{"a:p1"});
        QVERIFY(gone && gone->isVisible());
        QCOMPARE(gone->geometry(), stood);
        const std::optional<QLTransition::Run> leave = QLTransition::lastRun(gone);
        QVERIFY(leave && leave->transition == QLTransition::Transition::leave);
        QVERIFY(onTheSpring(leave, 0.3, 1.0));
        QTRY_VERIFY(!gone);

        // The tick: the new symbol comes in, then bounces.
        w.account->inbox().toggleDone(w.account->tasks().tasks().first());
        QTRY_VERIFY(list->indexOf("t1").data(InboxTaskModel::TickedRole).toBool());
        const std::optional<QLTransition::Run> tick = motion("inbox.motion.tick");
        QVERIFY(tick && tick->transition == QLTransition::Transition::symbol);
        QVERIFY(onTheSpring(tick, 0.3, 0.6));
        QCOMPARE(tick->moves, !reduced);
        w.account->inbox().toggleDone(w.account->tasks().tasks().first());
        QTRY_VERIFY(!list->indexOf("t1").data(InboxTaskModel::TickedRole).toBool());

        // Closing an opened row: its widget stays while the details go back up.
        w.account->inbox().toggleExpanded("t:t3");
        QTRY_VERIFY(list->openRow());
        QPointer<InboxTaskRow> opened = list->openRow();
        // The opened row's tick bounces as the painted ones do.
        auto* openTick = opened->findChild<QLIconButton*>("inbox.tick.t3");
        QVERIFY(openTick);
        QTest::mouseClick(openTick, Qt::LeftButton);
        QTRY_COMPARE(openTick->systemName(), SymbolName("checkmark.circle.fill"));
        const std::optional<QLTransition::Run> openTickRun = QLTransition::lastRun(openTick);
        QVERIFY(openTickRun && openTickRun->transition == QLTransition::Transition::symbol);
        QVERIFY(onTheSpring(openTickRun, 0.3, 0.6));
        QCOMPARE(openTickRun->moves, !reduced);
        w.account->inbox().toggleExpanded("t:t3");
        const std::optional<QLTransition::Run> collapse = QLTransition::lastRun(opened->findChild<QWidget*>("inbox.details"));
        QVERIFY(collapse && collapse->transition == QLTransition::Transition::leave);
        if (reduced) {
            QVERIFY(collapse->atOnce);
        } else {
            QCOMPARE(list->openRow(), opened.data());
            QVERIFY(collapse->animation.isSpring && collapse->animation.response == 0.38 && collapse->animation.dampingFraction == 0.86);
        }
        QTRY_VERIFY(!list->openRow());
        QTRY_VERIFY(!opened);
        w.window->kit().desktop().setReduceMotionOverride(false);
    }
};

QL_TEST(TestInboxRepairs)
#include "tst_InboxRepairs.moc"
