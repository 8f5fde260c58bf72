#include "Quorlith/Automations/AutomationsView.h"
#include "Quorlith/Automations/NewAutomationSheet.h"
#include "Quorlith/Automations/RepeatJobDetailView.h"
#include "Quorlith/Automations/RoutinesSection.h"
#include "Quorlith/Automations/RunningNowList.h"
#include "Quorlith/Home/HomeView.h"
#include "Quorlith/Design/NavStack.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Navigation/Router.h"
#include "Quorlith/Service/ServerFeatures.h"
#include "Quorlith/Shell/ScreenRegistry.h"
#include "Quorlith/Shell/WindowController.h"
#include "Quorlith/Stores/AccountSession.h"
#include "Quorlith/Stores/Automations/RepeatJobsStore.h"
#include "Quorlith/Wire/Json.h"
#include "tests/Automations/AutomationFixture.h"
#include "tests/support/AppWorld.h"
#include "tests/support/Await.h"
#include "tests/support/TestMain.h"

#include <QAbstractButton>
#include <QJsonArray>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

namespace {

const QString list = QStringLiteral("/api/world/saved-jobs");
const QString schedules = QStringLiteral("/api/world/schedules");

template <class T = QWidget>
T* find(QWidget* root, const QString& name) {
    return root->findChild<T*>(name);
}

// The Automations place of a signed-in window over a scripted service.
struct Place {
    AppWorld world;
    std::unique_ptr<WindowController> window;
    QPointer<AutomationsView> page;

    explicit Place(const QByteArray& jobs = "{\"jobs\":[]}", const QByteArray& routines = "{\"state\":\"ok\",\"jobs\":[]}") {
        world.service().on(QStringLiteral("GET"), list, FakeService::Response::json(jobs));
        world.service().on(QStringLiteral("GET"), schedules, FakeService::Response::json(routines));
        world.service().on(QStringLiteral("GET"), QStringLiteral("/api/world/skills"), FakeService::Response::json("{\"skills\":[]}"));
        registerScreens(world.screens());
        if (!world.signIn()) return;
        window = std::make_unique<WindowController>(world.context(), world.screenParts());
        page = qobject_cast<AutomationsView*>(world.screens().makeScreen(MacPlace::automations, *window, nullptr));
        if (!page) return;
        page->resize(700, 800);
        page->show();
    }
    ~Place() { delete page; }
    [[nodiscard]] int reads(const QString& path) { return world.service().count(QStringLiteral("GET"), path); }
};

}  // namespace

class TestAutomationScreens : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void aJobOpensItsPageAndRunsAndDeletes() {
        Place p(QByteArray("{\"jobs\":[") + savedJob("a", "Inbox") + "]}");
        QVERIFY(p.page);
        QAbstractButton* row = nullptr;
        QTRY_VERIFY((row = find<QAbstractButton>(p.page, QStringLiteral("repeatJob.a"))));
        row->click();
        auto* detail = qobject_cast<RepeatJobDetailView*>(p.page->stack()->top());
        QVERIFY(detail);
        p.world.service().on(QStringLiteral("POST"), list + QStringLiteral("/a"),
                             FakeService::Response::json(savedJob("a", "Inbox", true,
                                                                  R"(,"runs":[{"id":"r1","at":"2025-01-01T00:00:00Z","trigger":"manual","status":"ok","steps":[],"log":[]}])")));
        QAbstractButton* runNow = nullptr;
        QTRY_VERIFY((runNow = find<QAbstractButton>(detail, QStringLiteral("repeatJob.runNow"))));
        runNow->click();
        QTRY_VERIFY(find<QAbstractButton>(detail, QStringLiteral("repeatJob.run.r1")));
        QCOMPARE(p.world.service().count(QStringLiteral("POST"), list + QStringLiteral("/a")), 1);
        // Deleting: a 204 removes the job and the page leaves.
        p.world.service().on(QStringLiteral("POST"), list + QStringLiteral("/a"), FakeService::Response::empty(204));
        // The list reads again when the page leaves; the service no longer has the job either.
        p.world.service().on(QStringLiteral("GET"), list, FakeService::Response::json("{\"jobs\":[]}"));
        detail->deleteJob();
        // The question is open without holding the test up; its "Delete" sends.
        QCOMPARE(p.world.service().count(QStringLiteral("POST"), list + QStringLiteral("/a")), 1);
        auto* confirm = detail->findChild<QAbstractButton*>(QStringLiteral("repeatJob.deleteQuestion.delete"));
        QVERIFY(confirm);
        confirm->click();
        QTRY_COMPARE(p.page->stack()->depth(), 0);
        QVERIFY(p.world.account()->repeatJobs().jobs().isEmpty());
    }

    void aJobThatIsGoneSaysSo() {
        Place p(QByteArray("{\"jobs\":[") + savedJob("a", "Inbox") + "]}");
        QVERIFY(p.page);
        QTRY_VERIFY(p.world.account()->repeatJobs().loaded());
        p.page->stack()->push(RepeatJobPage{QStringLiteral("gone")});
        QLText* why = nullptr;
        QTRY_VERIFY((why = find<QLText>(p.page->stack()->top(), QStringLiteral("repeatJob.gone"))));
        QCOMPARE(why->text(), QStringLiteral("This repeat job is gone."));
    }

    void createIsOnlyForAWholeForm() {
        Place p;
        QVERIFY(p.page);
        p.page->addAutomation();
        auto* form = qobject_cast<NewAutomationSheet*>(p.page->stack()->top());
        QVERIFY(form);
        auto* name = find<QLineEdit>(form, QStringLiteral("newAutomation.name"));
        auto* instructions = find<QPlainTextEdit>(form, QStringLiteral("newAutomation.instructions"));
        QCOMPARE(form->time().time(), QTime(9, 0));
        QCOMPARE(form->time().date(), QDate::currentDate());
        name->setText(QStringLiteral(" \t "));
        instructions->setPlainText(QStringLiteral("Check the inbox"));
        form->chooseTrigger(AutomationTrigger::daily);
        QVERIFY(!form->canCreate());
        name->setText(QStringLiteral("Morning"));
        QVERIFY(form->canCreate());
        instructions->setPlainText(QStringLiteral(" \n\n "));
        QVERIFY(!form->canCreate());
        // Past what the service keeps, Create waits until the text is shorter.
        instructions->setPlainText(QString(4001, u'x'));
        QVERIFY(!form->canCreate());
        instructions->setPlainText(QStringLiteral("Check the inbox"));
        QVERIFY(form->canCreate());
    }

    void aSavedAutomationReloadsTheRoutines() {
        Place p;
        QVERIFY(p.page);
        QTRY_COMPARE(p.reads(schedules), 1);
        p.world.service().on(QStringLiteral("POST"), list, FakeService::Response::json("{}"));
        p.page->addAutomation();
        auto* form = qobject_cast<NewAutomationSheet*>(p.page->stack()->top());
        find<QLineEdit>(form, QStringLiteral("newAutomation.name"))->setText(QStringLiteral("Morning"));
        find<QPlainTextEdit>(form, QStringLiteral("newAutomation.instructions"))->setPlainText(QStringLiteral("Check the inbox"));
        form->chooseTrigger(AutomationTrigger::weekdays);
        form->create();
        QTRY_COMPARE(p.page->stack()->depth(), 0);
        QCOMPARE(p.page->reloads(), 1);
        QTRY_COMPARE(p.reads(schedules), 2);
        const QJsonObject sent = QJsonDocument::fromJson(p.world.service().requests(QStringLiteral("POST"), list).first().body).object();
        const QStringList cron = sent.value(QStringLiteral("cron")).toString().split(u' ');
        QCOMPARE(cron.size(), 5);
        QCOMPARE(sent.value(QStringLiteral("steps")).toArray().first().toObject().value(QStringLiteral("kind")).toString(), QStringLiteral("judge"));
    }

    void aServiceWithoutSavedJobsGetsAChatMessage() {
        Place p;
        QVERIFY(p.page);
        p.world.service().on(QStringLiteral("POST"), list, FakeService::Response::json(R"({"error":"Not found."})", 404));
        p.page->addAutomation();
        auto* form = qobject_cast<NewAutomationSheet*>(p.page->stack()->top());
        find<QLineEdit>(form, QStringLiteral("newAutomation.name"))->setText(QStringLiteral("Morning"));
        find<QPlainTextEdit>(form, QStringLiteral("newAutomation.instructions"))->setPlainText(QStringLiteral("Check the inbox"));
        form->chooseTrigger(AutomationTrigger::daily);
        form->create();
        QTRY_COMPARE(p.page->stack()->depth(), 0);
        QVERIFY(p.window->router().askDraft().value_or(QString()).startsWith(QStringLiteral("Set up an automation called Morning. It runs every day at ")));
        QCOMPARE(p.window->router().tab(), Router::TabID::ops);
        QCOMPARE(p.page->reloads(), 0);
    }

    void routineTexts() {
        Place p(QByteArray("{\"jobs\":[]}"),
                R"({"state":"ok","jobs":[{"id":"r1","name":"Backup","cadence":"Nightly","nextLine":""},{"id":"r2"}]})");
        QVERIFY(p.page);
        RoutinesSection* routines = p.page->routines();
        QTRY_COMPARE(routines->jobs().size(), 1);  // the routine without a name is left out
        QCOMPARE(RoutinesSection::secondaryLine(routines->jobs().first()), QStringLiteral("Nightly"));
        p.world.service().on(QStringLiteral("POST"), schedules + QStringLiteral("/r1"), FakeService::Response::json(R"({"error":"Busy."})", 409));
        routines->act(routines->jobs().first(), QStringLiteral("run"));
        QVERIFY(routines->busy());
        QTRY_VERIFY(routines->actProblem());
        QVERIFY(routines->actProblem()->startsWith(QStringLiteral("Backup did not start. ")));
        QTRY_COMPARE(p.reads(schedules), 2);
    }

    void runningNowLists_data() {
        QTest::addColumn<bool>("signInFine");
        QTest::addColumn<int>("needsYou");
        QTest::addColumn<int>("failed");
        QTest::newRow("sign-in not known") << false << 2 << 3;
        QTest::newRow("sign-in fine") << true << 1 << 3;
    }
    void runningNowLists() {
        QFETCH(bool, signInFine);
        QFETCH(int, needsYou);
        QFETCH(int, failed);
        const QByteArray json = R"({"working":[{"id":"w1","group":"g","source":"job","title":"Tidy","kindWords":"Job","state":"waiting","homeJobId":"j/1"}],
            "needsYou":[{"id":"n1","group":"g","source":"request","title":"Ledger CANNOT sign in on your computer","kindWords":"Ask","state":"open"},
                        {"id":"n2","group":"g","source":"approval","title":"Send the quote","kindWords":"Approval","state":"open","approvalId":"ap1"}],
            "done":[{"id":"d1","group":"g","source":"job","title":"A","kindWords":"Job","state":"failed","homeJobId":"h1"},
                    {"id":"d2","group":"g","source":"job","title":"B","kindWords":"Job","state":"failed"},
                    {"id":"d3","group":"g","source":"job","title":"C","kindWords":"Job","state":"failed","homeJobId":"h3"},
                    {"id":"d4","group":"g","source":"job","title":"D","kindWords":"Job","state":"done","homeJobId":"h4"},
                    {"id":"d5","group":"g","source":"job","title":"E","kindWords":"Job","state":"failed","homeJobId":"h5"},
                    {"id":"d6","group":"g","source":"job","title":"F","kindWords":"Job","state":"failed","homeJobId":"h6"}],
            "needsYouCount":2})";
        const OpsTasksView ops = OpsTasksView::fromJson(Json::parse(json));
        QCOMPARE(RunningNowList::needsYou(ops, {}, signInFine).size(), needsYou);
        const QList<OpsTaskItem> shown = RunningNowList::failed(ops, {});
        QCOMPARE(shown.size(), failed);
        QCOMPARE(shown.last().id, QStringLiteral("d5"));
        QCOMPARE(RunningNowList::running(ops, {QStringLiteral("w1")}).size(), 0);
        QCOMPARE(RunningNowList::footer(std::nullopt, ops), RunningNowList::cancelHint);
        QCOMPARE(RunningNowList::footer(QStringLiteral("Nope."), ops), QStringLiteral("Nope."));
    }

    void cancellingAWaitingJobHidesItsRow() {
        AppWorld world;
        QVERIFY(world.signIn());
        const QString path = QStringLiteral("/api/world/home-jobs/j%2F1");
        world.service().on(QStringLiteral("POST"), path, FakeService::Response::empty(204));
        int changed = 0;
        RunningNowList::Needs needs{world.account()->api(), world.account()->approvals(),
                                    [&changed]() -> QCoro::Task<> {
                                        ++changed;
                                        co_return;
                                    },
                                    false, {}, {}};
        const OpsTasksView ops = OpsTasksView::fromJson(Json::parse(
            R"({"working":[{"id":"w1","group":"g","source":"job","title":"Tidy","kindWords":"Job","state":"waiting","homeJobId":"j/1"}],"needsYou":[],"done":[],"needsYouCount":0})"));
        RunningNowList view(std::move(needs), ops);
        view.cancel(ops.working.first());
        QTRY_VERIFY(view.gone().contains(QStringLiteral("w1")));
        QTRY_COMPARE(changed, 1);
        QCOMPARE(world.service().count(QStringLiteral("POST"), path), 1);
        QCOMPARE(QJsonDocument::fromJson(world.service().requests(QStringLiteral("POST"), path).first().body).object(),
                 QJsonObject({{"action", "cancel"}}));
        QVERIFY(find<QLText>(&view, QStringLiteral("runningNow.nothing")) == nullptr);
    }

    // Home's working-now page shows the automations' running-now section, not a list of its own.
    void homeShowsTheRunningNowSection() {
        Place place;
        QVERIFY(place.window);
        place.world.service().on(QStringLiteral("GET"), QStringLiteral("/api/world/ops-tasks"), FakeService::Response::json(
            R"({"working":[{"id":"w1","group":"g","source":"job","title":"Tidy","kindWords":"Job","state":"waiting","homeJobId":"j1"}],"needsYou":[],"done":[],"needsYouCount":0})"));
        QPointer<HomeView> home = qobject_cast<HomeView*>(place.world.screens().makeScreen(MacPlace::home, *place.window, nullptr));
        QVERIFY(home);
        home->resize(700, 800);
        home->show();
        home->push(HomePush{HomePush::Kind::working});
        QTRY_VERIFY(home->findChild<QWidget*>(QStringLiteral("runningNow.item.w1")));
        QVERIFY(home->findChild<RunningNowList*>());
        QVERIFY(!home->findChild<QWidget*>(QStringLiteral("running.section")));
        delete home;
    }
};

QL_TEST(TestAutomationScreens)
#include "tst_AutomationScreens.moc"
