#include "Quorlith/BotFace/UiKit.h"
#include "Quorlith/Design/NumbersStrip.h"
#include "Quorlith/Design/QLRow.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/Transitions.h"
#include "Quorlith/Home/HomePages.h"
#include "Quorlith/Home/HomeView.h"
#include "Quorlith/Platform/LowPower.h"
#include "Quorlith/Shell/WindowController.h"
#include "Quorlith/Stores/AccountSession.h"
#include "Quorlith/Stores/AppContext.h"
#include "Quorlith/Stores/Work/HomeModel.h"
#include "tests/Home/HomeFixture.h"
#include "tests/support/AppWorld.h"
#include "tests/support/Await.h"
#include "tests/support/TestMain.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

namespace {

struct World {
    AppWorld world;
    AccountSession* account = nullptr;
    std::unique_ptr<WindowController> window;

    World() {
        world.service().on("GET", "/api/world/ops-tasks", FakeService::Response::json(HomeJson::ops({"Roasting the Huila lot"})));
        world.service().on("GET", "/api/world/businesses", FakeService::Response::json(HomeJson::businesses("b1")));
        world.service().on("GET", "/api/world/setup", FakeService::Response::json("{}"));
        account = world.signIn();
        window = std::make_unique<WindowController>(world.context(), world.screenParts());
    }
    HomeNeeds needs() {
        ApprovalCardNeeds cards{window->kit(), account->model(), window->router(), account->approvals(), account->clock(), [](QUrl) {}};
        AppContext& context = world.context();
        return HomeNeeds{*window, window->kit(), account->model(), window->router(), account->home(), account->api(), cards,
                         context.yourName(), context.notices(), context.preferences(), account->markdown(), nullptr};
    }
    void serveHome(const QJsonArray& events, const QJsonObject& brief = {}) {
        QJsonObject home = HomeJson::home({}, events, brief);
        home.insert("events", events);
        world.service().on("GET", "/api/world/home", FakeService::Response::json(HomeJson::bytes(home)));
    }
};

}  // namespace

// Home's rows and sections take new answers in place.
class TestHomeInPlace : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A done row keeps its widget when its event fails or its meta line comes and goes: the row takes
    // its red dot and its line in place.
    void doneRowTakesItsNewStateInPlace() {
        World w;
        w.serveHome({HomeJson::event("e1", "ops", "done", HomeJson::isoAgo(1)), HomeJson::event("e2", "finance", "done", HomeJson::isoAgo(2))});
        auto host = std::make_unique<QWidget>();
        host->resize(700, 900);
        auto* view = new HomeView(w.needs(), host.get());
        view->resize(700, 900);
        host->show();
        QTRY_VERIFY(view->findChild<QWidget*>("home.done.e1"));
        QPointer<QWidget> row = view->findChild<QWidget*>("home.done.e1");
        QVERIFY(!row->findChild<QLDot*>());

        w.serveHome({HomeJson::event("e1", "ops", "failed", HomeJson::isoAgo(1), "Could not sign in")});
        await(w.account->home().refresh());
        QTRY_VERIFY(row && row->findChild<QLRow*>()->metaText() && row->findChild<QLRow*>()->metaText()->text() == "Failed, click to see why");
        QCOMPARE(view->findChild<QWidget*>("home.done.e1"), row.data());
        QTRY_VERIFY(row->findChild<QLDot*>());
    }

    // While the computer saves power, a figure of the strip that changes takes its new value at once
    // in its own cell; once power is back, the next change rolls.
    void stripFiguresFollowThePowerState() {
        World w;
        const auto collected = [](int cents) {
            return QJsonObject{{"date", "x"}, {"stripe", QJsonObject{{"state", "read"}, {"label", "Shop sales"}, {"chargesCents", cents}, {"mrrCents", 0}}}};
        };
        w.serveHome({}, collected(482300));
        auto host = std::make_unique<QWidget>();
        host->resize(700, 900);
        auto* view = new HomeView(w.needs(), host.get());
        view->resize(700, 900);
        host->show();
        QTRY_VERIFY(view->findChild<NumbersStrip*>());
        auto* strip = view->findChild<NumbersStrip*>();
        QTRY_VERIFY(strip->isVisible() && !strip->rolling());
        QLText* figure = strip->cells().first()->findChild<QLText*>(QStringLiteral("numbersValue"));
        const QString before = figure->text();

        w.window->kit().lowPower().setOverride(true);
        w.serveHome({}, collected(512300));
        await(w.account->home().refresh());
        QTRY_VERIFY(figure->text() != before);
        const QString saving = figure->text();
        QVERIFY(QLTransition::lastRun(figure)->atOnce);
        QVERIFY(!strip->rolling());

        w.window->kit().lowPower().setOverride(false);
        w.serveHome({}, collected(612300));
        await(w.account->home().refresh());
        QTRY_VERIFY(figure->text() != saving);
        QVERIFY(!QLTransition::lastRun(figure)->atOnce);
        QCOMPARE(view->findChild<NumbersStrip*>(), strip);
    }

    // After the first paint, a section that a later network answer brings counts as shown at once and
    // fades in on the answer's spring; a launch snapshot or a section that stays runs nothing.
    void aLaterAnswerBringsItsSectionOnTheSpring() {
        World w;
        w.serveHome({});
        auto host = std::make_unique<QWidget>();
        host->resize(700, 900);
        auto* view = new HomeView(w.needs(), host.get());
        view->resize(700, 900);
        host->show();
        QTRY_VERIFY(w.account->home().home().has_value() && w.account->home().loading() == 0);
        QTRY_VERIFY(!view->firstPaint());
        auto* insights = view->findChild<QWidget*>("home.insights");
        QVERIFY(insights && insights->isHidden());
        QVERIFY(!QLTransition::lastRun(insights));

        const QJsonObject brief{{"date", "x"},
                                {"insights", QJsonArray{QJsonObject{{"id", "in1"}, {"mood", "win"}, {"title", "Sales are up"}, {"why", "w"}}}}};
        w.serveHome({}, brief);
        await(w.account->home().refresh());
        QVERIFY(insights->isVisible());
        const std::optional<QLTransition::Run> run = QLTransition::lastRun(insights);
        QVERIFY(run);
        QCOMPARE(run->transition, QLTransition::Transition::arrival);
        QVERIFY(!run->atOnce);
        QVERIFY(run->animation.isSpring);
        QCOMPARE(run->animation.response, 0.5);
        QCOMPARE(run->animation.dampingFraction, 1.0);

        // The section that stays takes the next answer where it is; one the answer drops is gone at
        // once while its picture fades out on the same spring, and then goes too.
        QTRY_VERIFY(!QLTransition::running(insights));
        await(w.account->home().refresh());
        QVERIFY(!QLTransition::running(insights));
        w.serveHome({});
        await(w.account->home().refresh());
        QVERIFY(insights->isHidden());
        QPointer<QWidget> leaving = view->findChild<QWidget*>("home.leaving");
        QVERIFY(leaving);
        const std::optional<QLTransition::Run> left = QLTransition::lastRun(leaving);
        QVERIFY(left && left->transition == QLTransition::Transition::leave && !left->atOnce);
        QCOMPARE(left->animation.response, 0.5);
        QCOMPARE(left->animation.dampingFraction, 1.0);
        QTRY_VERIFY(!leaving);
    }

    // The working-now page makes the shell's section once and hands it each later answer, so what a
    // person typed or pressed in it stays.
    void workingNowKeepsItsSection() {
        World w;
        int made = 0;
        QStringList updates;
        WorkingNowView working(w.account->api(),
                               {[&made](const OpsTasksView&, QWidget* parent) -> QWidget* {
                                    ++made;
                                    auto* section = new QLineEdit(parent);
                                    section->setObjectName(QStringLiteral("shell.section"));
                                    return section;
                                },
                                [&updates](QWidget*, const OpsTasksView& ops) { updates << ops.working.value(0).title; }});
        QSignalSpy loaded(&working, &WorkingNowView::loaded);
        working.show();
        QVERIFY(loaded.wait(QLTest::waitMs));
        QPointer<QLineEdit> section = working.content()->findChild<QLineEdit*>("shell.section");
        QVERIFY(section);
        section->setFocus();
        QTest::keyClicks(section, "typed");
        w.world.service().on("GET", "/api/world/ops-tasks", FakeService::Response::json(HomeJson::ops({"Roasting the Geisha lot"})));
        working.load();
        QVERIFY(loaded.wait(QLTest::waitMs));
        QCOMPARE(made, 1);
        QVERIFY(section && section->isVisible());
        QCOMPARE(section->text(), QStringLiteral("typed"));
        QCOMPARE(updates, QStringList{"Roasting the Geisha lot"});
    }
};

QL_TEST(TestHomeInPlace)
#include "tst_HomeInPlace.moc"
