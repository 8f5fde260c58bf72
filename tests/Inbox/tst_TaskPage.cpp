#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Design/VirtualColumn.h"
#include "Quorlith/Inbox/TaskDetailView.h"
#include "Quorlith/Navigation/Router.h"
#include "Quorlith/Stores/AppModel.h"
#include "Quorlith/Stores/Inbox/TaskStore.h"
#include "Quorlith/Views/MarkdownView.h"
#include "Quorlith/Wire/ServerText.h"
#include "tests/Inbox/InboxScreenWorld.h"
#include "tests/support/Await.h"
#include "tests/support/TestMain.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QJsonArray>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <limits>

namespace {

QByteArray detailJson(const QJsonObject& task, const QJsonValue& run = QJsonValue(), const QJsonArray& approvals = {}) {
    QJsonObject detail{{"task", task}, {"approvals", approvals}};
    if (!run.isNull()) detail.insert("run", run);
    return bytes(detail);
}

// The value shown in a labelled row ("Label .... value").
QString valueOf(const QWidget* row) { return row->findChildren<QLText*>().last()->text(); }

bool shownIn(const QWidget* widget, const QWidget* page) { return widget && widget->isVisibleTo(page); }

QJsonArray history(int entries) {
    QJsonArray log;
    for (int i = 0; i < entries; ++i)
        log.append(QJsonObject{{"at", "2026-03-01T09:00:00Z"}, {"by", "Ledger"}, {"kind", "note"}, {"text", QStringLiteral("Entry %1").arg(i)}});
    return log;
}

}  // namespace

class TestTaskPage : public QObject {
    Q_OBJECT

    static std::unique_ptr<TaskDetailView> page(InboxScreenWorld& w, TaskDetailView::FixMaker fix = {}) {
        auto view = std::make_unique<TaskDetailView>(w.account->api(), w.account->tasks(), w.account->model(), w.window->router(),
                                                     w.account->markdown(), QStringLiteral("t1"), nullptr, std::move(fix));
        view->resize(640, 700);
        view->show();
        return view;
    }

private Q_SLOTS:
    // The "Bot" row reads "Choose a bot" without an assignee and the main bot's name for one it does
    // not know; its menu lists every bot, and a choice hands the task over and reads it again.
    void botMenuHandsTheTaskOver_data() {
        QTest::addColumn<QJsonValue>("assignee");
        QTest::addColumn<bool>("choose");
        QTest::newRow("none") << QJsonValue() << true;
        QTest::newRow("unknown bot") << QJsonValue("gone") << false;
    }
    void botMenuHandsTheTaskOver() {
        QFETCH(QJsonValue, assignee);
        QFETCH(bool, choose);
        InboxScreenWorld w;
        QJsonObject task = taskJson("t1");
        if (!assignee.isNull()) task.insert("assigneeId", assignee);
        w.service().on("GET", TaskStore::taskPath("t1"), FakeService::Response::json(detailJson(task)));
        w.service().on("POST", TaskStore::taskPath("t1"), FakeService::Response::json(bytes(taskJson("t1", {{"assigneeId", "finance"}}))));
        auto view = page(w);
        QTRY_VERIFY(view->detail());
        auto* bot = view->findChild<QAbstractButton*>("task.bot");
        QVERIFY(shownIn(bot, view.get()));
        QCOMPARE(valueOf(bot), choose ? QStringLiteral("Choose a bot") : w.account->model().botName(std::nullopt));
        // The value stands at the row's trailing edge.
        const QLText* value = bot->findChildren<QLText*>().last();
        QVERIFY(qAbs(value->mapTo(bot, QPoint(value->width(), 0)).x() - bot->width()) <= 2);

        bot->click();
        QMenu* menu = nullptr;
        QTRY_VERIFY((menu = view->findChild<QMenu*>("task.botMenu")) && menu->isVisible());
        QCOMPARE(menu->actions().size(), 1);
        QCOMPARE(menu->actions().first()->text(), QStringLiteral("Ledger"));
        menu->actions().first()->trigger();
        menu->close();
        QTRY_COMPARE(w.service().count("POST", TaskStore::taskPath("t1")), 1);
        const QJsonObject sent = objectOf(w.service().requests("POST", TaskStore::taskPath("t1")).first().body);
        QCOMPARE(sent.value("action").toString(), QStringLiteral("reassign"));
        QCOMPARE(sent.value("assigneeId").toString(), QStringLiteral("finance"));
        QVERIFY(!sent.contains("text"));
        QTRY_COMPARE(w.service().count("GET", TaskStore::taskPath("t1")), 2);
        QTRY_VERIFY(!view->acting());
    }

    // The run: its state, the model when it names one, each step with its time, the output as
    // Markdown when there is one, the error, and under a failed run the slot of a proposed fix.
    void runSection_data() {
        QTest::addColumn<QJsonObject>("run");
        QTest::addColumn<bool>("failed");
        QTest::newRow("failed, all parts")
            << QJsonObject{{"jobId", "j7"},
                           {"state", "failed"},
                           {"model", "claude-sonnet"},
                           {"output", "Wrote **two** drafts."},
                           {"error", "The tool stopped."},
                           {"steps", QJsonArray{QJsonObject{{"n", 1}, {"at", "2026-03-01T09:00:00Z"}, {"text", "Read the mail"}},
                                                QJsonObject{{"n", 2}, {"at", "not a time"}, {"text", "Drafted"}}}}}
            << true;
        QTest::newRow("working, bare") << QJsonObject{{"jobId", "j8"}, {"state", "claimed"}, {"output", ""}, {"steps", QJsonArray()}} << false;
    }
    void runSection() {
        QFETCH(QJsonObject, run);
        QFETCH(bool, failed);
        InboxScreenWorld w;
        w.service().on("GET", TaskStore::taskPath("t1"), FakeService::Response::json(detailJson(taskJson("t1"), run)));
        QStringList fixesAskedFor;
        auto view = page(w, [&fixesAskedFor](const QString& jobId, QWidget* parent) -> QWidget* {
            fixesAskedFor.append(jobId);
            auto* fix = new QWidget(parent);
            fix->setObjectName(QStringLiteral("fix.proposal"));
            return fix;
        });
        QTRY_VERIFY(view->detail());
        QCOMPARE(valueOf(view->findChild<QWidget*>("task.runModel")), failed ? QStringLiteral("claude-sonnet") : QString());
        QCOMPARE(shownIn(view->findChild<QWidget*>("task.runModel"), view.get()), failed);
        auto* output = view->findChild<MarkdownView*>("task.output");
        QCOMPARE(shownIn(output, view.get()), failed);
        auto* error = view->findChild<QLText*>("task.runError");
        QCOMPARE(shownIn(error, view.get()), failed);
        auto* slot = view->findChild<QWidget*>("task.fixSlot");
        QCOMPARE(shownIn(slot, view.get()), failed);
        if (!failed) {
            QVERIFY(fixesAskedFor.isEmpty());
            QVERIFY(!shownIn(view->findChild<QWidget*>("task.steps"), view.get()));
            return;
        }
        QCOMPARE(output->text(), friendlyText(QStringLiteral("Wrote **two** drafts."), w.account->model().mainDisplayName()));
        QCOMPARE(error->text(), QStringLiteral("The tool stopped."));
        QCOMPARE(error->color(), Color::red());
        QCOMPARE(fixesAskedFor, QStringList{QStringLiteral("j7")});
        QCOMPARE(view->findChild<QWidget*>("fix.proposal")->parentWidget(), slot);
        // The steps in the order received, each text over its time (empty when it does not read).
        QStringList steps;
        for (const QLText* text : view->findChild<QWidget*>("task.steps")->findChildren<QLText*>()) steps.append(text->text());
        QCOMPARE(steps.size(), 4);
        QCOMPARE(steps.at(0), QStringLiteral("Read the mail"));
        QCOMPARE(steps.at(2), QStringLiteral("Drafted"));
        QCOMPARE(steps.at(3), QString());
        // A read of the same failed run keeps the proposal it made.
        await(view->load());
        QCOMPARE(fixesAskedFor.size(), 1);
        // The proposal hides itself while the job has none: its row goes with it, no empty gap.
        auto* proposal = view->findChild<QWidget*>("fix.proposal");
        proposal->hide();
        QVERIFY(!shownIn(slot, view.get()));
        await(view->load());
        QVERIFY(!shownIn(slot, view.get()));
        proposal->show();
        QVERIFY(shownIn(slot, view.get()));
    }

    // A failed run whose job has no proposal to show leaves no row for it.
    void noFixNoRow() {
        InboxScreenWorld w;
        const QJsonObject run{{"jobId", "j7"}, {"state", "failed"}, {"error", "The tool stopped."}, {"steps", QJsonArray()}};
        w.service().on("GET", TaskStore::taskPath("t1"), FakeService::Response::json(detailJson(taskJson("t1"), run)));
        auto view = page(w, [](const QString&, QWidget*) -> QWidget* { return nullptr; });
        QTRY_VERIFY(view->detail());
        QVERIFY(shownIn(view->findChild<QWidget*>("task.runError"), view.get()));
        QVERIFY(!shownIn(view->findChild<QWidget*>("task.fixSlot"), view.get()));
    }

    // The approvals the run asked for, each with its status; a press goes to the Inbox's tab, and does
    // nothing there. None: no section.
    void approvalsRow() {
        InboxScreenWorld w;
        const QJsonArray approvals{QJsonObject{{"id", "a1"}, {"title", "Pay the roaster"}, {"status", "pending"}, {"createdAt", ""}}};
        w.service().on("GET", TaskStore::taskPath("t1"), FakeService::Response::json(detailJson(taskJson("t1"), QJsonValue(), approvals)));
        Router& router = w.window->router();
        router.setTab(Router::TabID::home);
        auto view = page(w);
        QTRY_VERIFY(view->detail());
        auto* row = view->findChild<QAbstractButton*>("task.approval.a1");
        QVERIFY(shownIn(row, view.get()));
        QCOMPARE(valueOf(row), QStringLiteral("Pending"));
        QCOMPARE(row->findChildren<QLText*>().first()->text(), QStringLiteral("Pay the roaster"));
        row->click();
        QCOMPARE(router.tab(), Router::TabID::inbox);
        row->click();
        QCOMPARE(router.tab(), Router::TabID::inbox);

        w.service().on("GET", TaskStore::taskPath("t1"), FakeService::Response::json(detailJson(taskJson("t1"))));
        await(view->load());
        QVERIFY(!shownIn(view->findChild<QWidget*>("task.approvals"), view.get()));
    }

    // A first read that fails says why in place of the spinner, in the secondary tone; the next read
    // brings the task.
    void firstLoadFailure() {
        InboxScreenWorld w;
        w.service().on("GET", TaskStore::taskPath("t1"), FakeService::Response::json(R"({"error":"The task is not there."})", 404));
        auto view = page(w);
        auto* failure = view->findChild<QLText*>("task.loadError");
        QTRY_VERIFY(shownIn(failure, view.get()));
        QVERIFY(!failure->text().isEmpty());
        QCOMPARE(failure->text(), *view->error());
        QCOMPARE(failure->color(), Color::secondary());
        QVERIFY(!shownIn(view->findChild<QWidget*>("task.title"), view.get()));
        QVERIFY(!shownIn(view->findChild<QWidget*>("task.error"), view.get()));

        w.service().on("GET", TaskStore::taskPath("t1"), FakeService::Response::json(detailJson(taskJson("t1"))));
        await(view->load());
        QVERIFY(view->detail());
        QVERIFY(!shownIn(failure, view.get()));
        QCOMPARE(view->findChild<QLText*>("task.title")->text(), QStringLiteral("Task t1"));
        QCOMPARE(view->findChild<QLText*>("task.title")->textFont(), QLFont::title3(QFont::DemiBold));
    }

    // A history of thousands opens with the rows of a screenful or two; an entry that comes in above the
    // reader leaves the entry they read where it stands.
    void longLogOpensFastAndKeepsTheReadersPlace() {
        InboxScreenWorld w;
        w.service().on("GET", TaskStore::taskPath("t1"), FakeService::Response::json(detailJson(taskJson("t1", {{"log", history(3000)}}))));
        auto view = page(w);
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        QTRY_VERIFY(view->detail());
        auto* log = view->findChild<VirtualColumn*>("task.log");
        QVERIFY(log);
        QCOMPARE(log->count(), 3000);
        QCOMPARE(log->nameAt(0), QStringLiteral("Entry 2999"));  // newest first
        QTRY_VERIFY(!log->madeRows().isEmpty());
        QVERIFY(log->madeRows().size() < 200);

        auto* scroll = view->findChild<QScrollArea*>("task.form");
        QScrollBar* bar = scroll->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 10000);
        bar->setValue(bar->maximum() / 2);
        QTRY_VERIFY(!log->madeRows().isEmpty() && log->madeRows().first()->mapTo(scroll->viewport(), QPoint()).y() < 0);
        // The entry at the top of the view, and where it stands.
        const auto entryAt = [&](const QString& text) -> int {
            for (QWidget* row : log->madeRows())
                if (row->isVisible() && row->findChild<QLText*>("task.timed.text")->text() == text) return row->mapTo(scroll->viewport(), QPoint()).y();
            return std::numeric_limits<int>::min();
        };
        // The column measures the rows it makes where the view jumped to and places them again: read
        // where the view stands once that has settled.
        const auto where = [&] {
            QList<std::pair<QString, int>> rows;
            for (QWidget* row : log->madeRows())
                rows.append({row->findChild<QLText*>("task.timed.text")->text(), row->mapTo(scroll->viewport(), QPoint()).y()});
            return rows;
        };
        QList<std::pair<QString, int>> last;
        QTRY_VERIFY([&] {
            const auto now = where();
            const bool same = !now.isEmpty() && now == last;
            last = now;
            return same;
        }());
        QString read;
        for (QWidget* row : log->madeRows())
            if (row->mapTo(scroll->viewport(), QPoint()).y() >= 0) {
                read = row->findChild<QLText*>("task.timed.text")->text();
                break;
            }
        QVERIFY(!read.isEmpty());
        const int at = entryAt(read);

        w.service().on("GET", TaskStore::taskPath("t1"), FakeService::Response::json(detailJson(taskJson("t1", {{"log", history(3001)}}))));
        await(view->load());
        QCOMPARE(log->count(), 3001);
        QCOMPARE(log->nameAt(0), QStringLiteral("Entry 3000"));
        QTRY_COMPARE(entryAt(read), at);
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        QCOMPARE(entryAt(read), at);
    }
};

QL_TEST(TestTaskPage)
#include "tst_TaskPage.moc"
