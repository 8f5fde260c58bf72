/*
 * Runs the bots list screen against a fake web service and checks what it shows, opens and keeps.
 * A test first lays down the service's answers, then shows the view, whose load reads the bots and
 * their threads, and waits for loadFinished before it looks at the rows. Later steps change an
 * answer and load again, or push pages on the view's stack through the router or the new-bot form.
 * The order matters: an answer laid down after a request has gone out comes too late for it. Three
 * small tests check the pure rules behind a row: its status, its maker and its description.
 */
#include "Quorlith/BotFace/BotStage.h"
#include "Quorlith/Bots/AgentRow.h"
#include "Quorlith/Bots/AgentsView.h"
#include "Quorlith/Bots/NewBotPage.h"
#include "Quorlith/Bots/StatusDot.h"
#include "Quorlith/Design/DesktopSettings.h"
#include "Quorlith/Design/NavStack.h"
#include "Quorlith/Design/QLActionButton.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Wire/Json.h"
#include "tests/Bots/BotsListWorld.h"
#include "tests/support/AppearanceSwitch.h"
#include "tests/support/Await.h"
#include "tests/support/TestMain.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QPointer>
#include <QTest>
#include <QToolButton>

#include <atomic>

namespace {

const QString get = QStringLiteral("GET");

// Sets just the id, the name and the kind, so a test sees the effect of the fields it fills in
// itself. With no kind given the optional stays empty, which is not the same as a kind that fails
// to match.
Agent bot(const QString& id, std::optional<QString> kind = std::nullopt) {
    Agent agent;
    agent.id = id;
    agent.name = QStringLiteral("Name");
    agent.kind = std::move(kind);
    return agent;
}

}

// Qt Test uses one object of this class for all the test functions, so whatever a test needs fresh
// is rebuilt in init().
class TestBotsList : public QObject {
    Q_OBJECT
    std::unique_ptr<BotsListWorld> bots;
    // Built from parts of bots, so it is declared after it: members are destroyed in reverse
    // order, and the view goes before the world it was given.
    std::unique_ptr<AgentsView> view;

    // Shows the screen and waits for its first load.
    void open() {
        view = std::make_unique<AgentsView>(bots->kit(), *bots->account, bots->router);
        // The spy has to exist before show(), because it records just the signals sent after it
        // was made, and showing the view is what starts the first load.
        QSignalSpy loaded(view.get(), &AgentsView::loadFinished);
        view->resize(700, 600);
        view->show();
        QVERIFY(loaded.wait(QLTest::waitMs));
    }
    // Looks the row up anew on every call, so "b1" finds whatever is named "agents.row.b1" at that
    // moment. The result is null when the list has no such bot, and several tests use that as
    // their check.
    QWidget* row(const QString& id) { return view->findChild<QWidget*>(QStringLiteral("agents.row.") + id); }

private Q_SLOTS:
    // Runs before each test function and again before each data row. When a check fails here, Qt
    // skips the test itself, so no test has to ask again whether the account exists.
    void init() {
        bots = std::make_unique<BotsListWorld>();
        QVERIFY(bots->account);
    }
    // Takes the view down before the world it was built from. Qt calls this after a failed test
    // too, so a broken test leaves no open view to the next one.
    void cleanup() {
        view.reset();
        bots.reset();
    }

    // Three exact words have a tone of their own, and any other word here falls back to gray. The
    // tone travels as an int, which needs no metatype registration, and is cast back in
    // statusWords().
    void statusWords_data() {
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("userMade");
        QTest::addColumn<int>("tone");
        QTest::addColumn<QString>("label");
        using T = StatusDot::Tone;
        QTest::newRow("on") << "on" << true << int(T::green) << "On";
        QTest::newRow("error") << "error" << false << int(T::red) << "Needs a look";
        QTest::newRow("paused") << "paused" << true << int(T::orange) << "Paused";
        // The comparison respects case: "On" misses the "on" rule, lands in the gray fallback and,
        // for a bot the user did not make, reads "Off".
        QTest::newRow("capital On is another word") << "On" << false << int(T::gray) << "Off";
        QTest::newRow("empty, service bot") << "" << false << int(T::gray) << "Off";
        // Who made the bot changes the label of the fallback but not its tone: both this row and
        // the one before are gray, yet this one reads "Not running yet".
        QTest::newRow("other, made by the user") << "idle" << true << int(T::gray) << "Not running yet";
    }
    void statusWords() {
        QFETCH(QString, status);
        QFETCH(bool, userMade);
        QFETCH(int, tone);
        QFETCH(QString, label);
        // The rule is checked twice, first as a plain function and then through the label of a
        // real widget. The extra parentheses keep the comma inside the braces from splitting the
        // macro's arguments.
        QCOMPARE(StatusDot::state(status, userMade), (StatusDot::State{StatusDot::Tone(tone), label}));
        const StatusDot dot(status, userMade);
        QCOMPARE(dot.findChild<QLText*>(QStringLiteral("status.label"))->text(), label);
    }

    // Either sign is enough: the kind "user", or an id that starts with "hire-", even when the
    // kind says "system". Both are matched with case, so "Hire-9" without a kind and "b1" with the
    // kind "User" count as not made by the user.
    void madeByUser() {
        QVERIFY(StatusDot::madeByUser(bot(QStringLiteral("b1"), QStringLiteral("user"))));
        QVERIFY(StatusDot::madeByUser(bot(QStringLiteral("hire-9"), QStringLiteral("system"))));
        QVERIFY(!StatusDot::madeByUser(bot(QStringLiteral("Hire-9"))));
        QVERIFY(!StatusDot::madeByUser(bot(QStringLiteral("b1"), QStringLiteral("User"))));
    }

    // Fills the fields from the weakest source to the strongest and leaves the earlier ones in
    // place, so each step proves that the new source wins: the name, then the job, then the last
    // run's summary, then the summary of the thread's last event.
    void descriptionLine() {
        Agent agent = bot(QStringLiteral("b1"));
        QCOMPARE(AgentRow::description(agent, std::nullopt), QStringLiteral("Name"));
        agent.job = QStringLiteral("Books");
        QCOMPARE(AgentRow::description(agent, std::nullopt), QStringLiteral("Books"));
        agent.lastRunSummary = QStringLiteral("Matched 4 payments");
        // A thread without a last event must not blank the line: the row still falls back to the
        // last run's summary.
        AgentThread quiet{QStringLiteral("b1"), std::nullopt, 0, false};
        QCOMPARE(AgentRow::description(agent, quiet), QStringLiteral("Matched 4 payments"));
        AgentEvent event;
        event.summary = QStringLiteral("Sent the reminders");
        const AgentThread busy{QStringLiteral("b1"), event, 2, false};
        QCOMPARE(AgentRow::description(agent, busy), QStringLiteral("Sent the reminders"));
    }

    void noBotsShowsTheStageAfterTheLoad() {
        // Does the steps of open() by hand, because the check that no stage exists yet has to run
        // between show() and the end of the load.
        view = std::make_unique<AgentsView>(bots->kit(), *bots->account, bots->router);
        QSignalSpy loaded(view.get(), &AgentsView::loadFinished);
        view->show();
        QVERIFY(!view->stage());  // never the stage before the first load ended
        QVERIFY(loaded.wait(QLTest::waitMs));
        QVERIFY(view->stage());
        QVERIFY(view->stage()->isVisible());
        // The stage brings its own "Make a bot" button, so the plus button stays hidden while the
        // list is empty.
        QVERIFY(!view->plusButton()->isVisible());
        QStringList words;
        // Collects the text of every label on the stage and looks for the words by content, so the
        // check does not depend on how the labels are named or ordered.
        for (QLabel* text : view->stage()->findChildren<QLabel*>()) words << text->text();
        QVERIFY(words.contains(AgentsView::emptyLine));
        QVERIFY(words.contains(AgentsView::emptyDetail));

        // A failed reload of the bots puts its words in place of the detail.
        bots->service().on(get, QStringLiteral("/api/world/state"),
                           FakeService::Response::json(R"({"error":"The world is asleep right now."})", 409));
        // The 409 does not make the load itself fail: ok() still holds, and the failure reaches
        // the user as words on the stage.
        QVERIFY(await(view->load()).ok());
        words.clear();
        for (QLabel* text : view->stage()->findChildren<QLabel*>()) words << text->text();
        QVERIFY(words.contains(QStringLiteral("The world is asleep right now.")));

        // "Make a bot" on the stage opens the form.
        QLActionButton* make = view->stage()->actionButton();
        make->button()->click();
        QTRY_VERIFY(view->stack()->isTop<NewBotRoute>());
        // The button's own success mark runs out before the screen goes.
        QTRY_VERIFY(make->phase().is(QLButtonPhase::Case::idle));
    }

    // The orange of the waiting mark and the grey of the main bot's star are those of the appearance in
    // force, also after a switch while the row shows.
    void waitingMarkAndStarFollowTheAppearance() {
        // The bot, its thread and the main bot's id are all in place before open(), so one load
        // brings up both the waiting mark and the star.
        bots->serveBots(R"([{"id":"b1","name":"Nova","status":"on"}])", true);
        bots->service().on(get, AgentsView::threadsPath, FakeService::Response::json(R"([{"agentId":"b1","pendingApprovals":2,"unread":false}])"));
        bots->model().setMainBotID(QStringLiteral("b1"));
        open();
        // The waiting count arrives with the threads, which may answer after the list on a busy machine.
        const auto part = [this](const char* name) { return row("b1") ? row("b1")->findChild<QWidget*>(QLatin1String(name)) : nullptr; };
        // Asks for the parts again on each try, since the row may not exist at first; part()
        // answers null until then.
        QTRY_VERIFY(part("agents.waiting.count") && part("agents.waiting.dot") && part("agents.mainStar") &&
                    part("agents.mainStar")->isVisible() && part("agents.waiting.dot")->isVisible());
        // These pointers are taken once and used through both switches below, so the row's widgets
        // have to take the new colours in place and not be built again.
        auto* count = qobject_cast<QLText*>(part("agents.waiting.count"));
        QWidget* dot = part("agents.waiting.dot");
        QWidget* star = part("agents.mainStar");
        QVERIFY(count);
        // Reads the colour from what the widget really paints, not from a property, so a dot that
        // kept its old paint after a switch would be caught.
        const auto centre = [](QWidget* widget) { return widget->grab().toImage().pixelColor(widget->width() / 2, widget->height() / 2); };
        // The star's lightness range over its box: dark marks on a light page, light ones on a dark page.
        const auto starRange = [star] {
            const QImage image = star->grab().toImage();
            // Both ends start at the opposite extreme of the 0 to 255 scale, so the first pixel
            // sets them both and later ones can just widen the range.
            int darkest = 255, lightest = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x) {
                    darkest = std::min(darkest, image.pixelColor(x, y).lightness());
                    lightest = std::max(lightest, image.pixelColor(x, y).lightness());
                }
            return std::pair{darkest, lightest};
        };
        QCOMPARE(count->color().name(), QStringLiteral("#ff9500"));
        QCOMPARE(centre(dot).name(), QStringLiteral("#ff9500"));
        // On a light page it is the darkest pixel that gives the star away, so that one has to
        // fall below 180. After the switch to dark the lightest one does, and it has to rise above
        // 100.
        QVERIFY(starRange().first < 180);
        auto* plus = view->findChild<QToolButton*>(QStringLiteral("agents.plus"));
        QVERIFY(plus);
        // Kept as the picture to compare with, so it has to be taken before the switch.
        const QImage lightPlus = plus->icon().pixmap(16).toImage();

        DesktopSettings settings(QStringList{QStringLiteral("Quorlith")});
        switchDesktopTo(settings, true);
        QVERIFY(settings.dark());
        QVERIFY(plus->icon().pixmap(16).toImage() != lightPlus);  // the bar's symbols take the dark ink
        QCOMPARE(count->color().name(), QStringLiteral("#ff9f0a"));
        QCOMPARE(centre(dot).name(), QStringLiteral("#ff9f0a"));
        QVERIFY(starRange().second > 100);
        // Going back proves that the colour follows in both directions, and leaves the light
        // appearance in force when the test ends.
        switchDesktopTo(settings, false);
        QCOMPARE(count->color().name(), QStringLiteral("#ff9500"));
    }

    void rowsShowThreadsAndStates() {
        bots->serveBots(R"([{"id":"b1","name":"Nova","status":"on","lastRunSummary":"Old news"},
                            {"id":"hire-2","name":"Atlas","status":"idle"}])",
                        false);
        // Each entry tests one rule. The first has an event that must win over "Old news"; the
        // second repeats b1 with a 9 that would show if the last entry counted; the third has a
        // text where a number belongs, and must drop out without taking the others with it.
        bots->service().on(get, AgentsView::threadsPath, FakeService::Response::json(R"([
            {"agentId":"b1","lastEvent":{"id":"e1","at":"2026-12-15T10:00:00Z","agentId":"b1","actionClass":"mail",
             "summary":"Sent the reminders","outcome":"done"},"pendingApprovals":3,"unread":true},
            {"agentId":"b1","pendingApprovals":9,"unread":false},
            {"agentId":"hire-2","pendingApprovals":"many","unread":false}])"));
        bots->model().setMainBotID(QStringLiteral("hire-2"));
        open();
        QVERIFY(!view->stage());
        QVERIFY(view->findChild<QWidget*>(QStringLiteral("agents.stopped"))->isVisible());
        QVERIFY(view->plusButton()->isVisible());
        QCOMPARE(view->rowButtons().size(), 2);
        // The first thread of an id counts; an unreadable one is dropped.
        QCOMPARE(textOf(row("b1"), QStringLiteral("agents.description")), QStringLiteral("Sent the reminders"));
        QCOMPARE(row("b1")->findChild<QWidget*>(QStringLiteral("agents.waiting"))->accessibleName(),
                 QStringLiteral("3 waiting on you"));
        // isHidden() asks about the widget's own state, whereas isVisible() would also be false
        // when just a parent is hidden.
        QVERIFY(row("hire-2")->findChild<QWidget*>(QStringLiteral("agents.waiting"))->isHidden());
        // "idle" is none of the known words and the id starts with "hire-", so the bot counts as
        // made by the user and gets that fallback label.
        QCOMPARE(textOf(row("hire-2"), QStringLiteral("status.label")), QStringLiteral("Not running yet"));
        // Only the main bot has the star.
        QVERIFY(!row("hire-2")->findChild<QWidget*>(QStringLiteral("agents.mainStar"))->isHidden());
        QVERIFY(row("b1")->findChild<QWidget*>(QStringLiteral("agents.mainStar"))->isHidden());

        // A failed read of the threads keeps what the rows showed.
        bots->service().on(get, AgentsView::threadsPath, FakeService::Response::json("{}", 500));
        // The bots are still served, so just the threads fail here. The load counts as ok and must
        // not let b1 fall back to "Old news".
        QVERIFY(await(view->load()).ok());
        QCOMPARE(textOf(row("b1"), QStringLiteral("agents.description")), QStringLiteral("Sent the reminders"));

        // A bot whose state, line and star change keeps its row and its face: each is set in place.
        const QPointer<QWidget> face = row("b1")->findChild<QWidget*>(QStringLiteral("agents.face"));
        // The QPointer turns null if the face is deleted. The comparison after the reload then
        // fails even if a new face were to land at the same address.
        QVERIFY(face);
        // No last event and nothing pending: the description has to fall back to the last run's
        // summary, and the waiting mark has to go.
        bots->service().on(get, AgentsView::threadsPath, FakeService::Response::json(R"([{"agentId":"b1","pendingApprovals":0,"unread":false}])"));
        bots->serveBots(R"([{"id":"b1","name":"Nova","status":"off","lastRunSummary":"New news"},
                            {"id":"hire-2","name":"Atlas","status":"idle"}])",
                        false);
        bots->model().setMainBotID(QStringLiteral("b1"));
        QVERIFY(await(view->load()).ok());
        QTRY_COMPARE(textOf(row("b1"), QStringLiteral("agents.description")), QStringLiteral("New news"));
        QCOMPARE(row("b1")->findChild<QWidget*>(QStringLiteral("agents.face")), face.data());
        QVERIFY(row("b1")->findChild<QWidget*>(QStringLiteral("agents.waiting"))->isHidden());
        QVERIFY(!row("b1")->findChild<QWidget*>(QStringLiteral("agents.mainStar"))->isHidden());

        // A row opens its bot on the screen's stack.
        view->rowButtons().first()->click();
        QCOMPARE(view->stack()->topRoute().toString(), QStringLiteral("b1"));
    }

    // The words give way to the state by the row's gap on both sides of the flexible space and its
    // own 4: a long description wraps that far from the state column.
    void longDescriptionKeepsItsDistanceFromTheState() {
        // Three copies of a 76 character phrase give 228 characters, too many for one line of the
        // 700 wide view, so the words need all the width they can get.
        const QString job = QStringLiteral("Reads every message of the shared inbox and answers what it can on its own, ").repeated(3);
        bots->serveBots(QStringLiteral(R"([{"id":"b1","name":"Nova","status":"on","job":"%1"}])").arg(job).toUtf8(), true);
        open();
        QTRY_VERIFY(row("b1") && row("b1")->isVisible());
        QWidget* shown = row("b1");
        auto* words = shown->findChild<QWidget*>(QStringLiteral("agents.description"));
        auto* state = shown->findChild<QWidget*>(QStringLiteral("status.dot"));
        QVERIFY(words && state);
        // A widget has no useful geometry until the layout has run, so the edges are measured
        // after this.
        QTRY_VERIFY(words->height() > 0);
        // Both edges are mapped to the row, because positions inside two different widgets cannot
        // be subtracted from each other.
        const int wordsEnd = words->mapTo(shown, QPoint(words->width(), 0)).x();
        const int stateStart = state->mapTo(shown, QPoint(0, 0)).x();
        QVERIFY2(stateStart - wordsEnd >= AgentRow::gap + 4 + AgentRow::gap,
                 qPrintable(QStringLiteral("%1 between the words and the state").arg(stateStart - wordsEnd)));
    }

    void openAgentIsServedOnShowAndCleared() {
        // Set before the view exists, so the view has to pick the request up when it is shown. No
        // bot called "ghost" is served, yet its page opens.
        bots->router.setOpenAgent(QStringLiteral("ghost"));
        open();
        QCOMPARE(view->stack()->depth(), 1);
        QCOMPARE(view->stack()->topRoute().toString(), QStringLiteral("ghost"));  // not looked up
        // Serving a request also clears it, otherwise the same bot would open again the next time
        // the router is read.
        QVERIFY(!bots->router.openAgent());
        // With the view already showing, a request is served within the setter, so the depth is
        // read without waiting. The page goes on top of the first one: 1 becomes 2.
        bots->router.setOpenAgent(QStringLiteral("b7"));
        QCOMPARE(view->stack()->depth(), 2);
        QVERIFY(!bots->router.openAgent());
    }

    void makingABotOpensIt() {
        open();
        view->startCreate();
        auto* form = qobject_cast<NewBotPage*>(view->stack()->top());
        QVERIFY(form);
        // The world state read after the create lists the new bot.
        bots->serveBots(R"([{"id":"hire-1","name":"Atlas","status":"idle"}])");
        bots->service().on(QStringLiteral("POST"), QStringLiteral("/api/world/hires"), FakeService::Response::json(R"({"id":"hire-1"})"));
        form->findChild<QLineEdit*>(QStringLiteral("newbot.name"))->setText(QStringLiteral("Atlas"));
        form->create();
        // Polled, because the create, the reload and the opening of the bot's page follow one
        // another after create() has returned.
        QTRY_COMPARE(view->stack()->topRoute().toString(), QStringLiteral("hire-1"));
        QCOMPARE(view->stack()->depth(), 1);  // the form went, the bot came
        QVERIFY(row("hire-1"));
    }

    void aPageOpenedMeanwhileGivesWayToTheMadeBot() {
        open();
        view->startCreate();
        auto* form = qobject_cast<NewBotPage*>(view->stack()->top());
        bots->serveBots(R"([{"id":"hire-1","name":"Atlas","status":"idle"},{"id":"b9","name":"Nova","status":"on"}])");
        bots->service().on(QStringLiteral("POST"), QStringLiteral("/api/world/hires"), FakeService::Response::json(R"({"id":"hire-1"})"));
        // The reload after the create waits on its threads; meanwhile the user opens another bot.
        auto threads = bots->service().stream(get, AgentsView::threadsPath, 200, "application/json");
        // Made after open(), so the screen's first load is not mistaken for the reload that
        // follows the create.
        QSignalSpy loaded(view.get(), &AgentsView::loadFinished);
        form->findChild<QLineEdit*>(QStringLiteral("newbot.name"))->setText(QStringLiteral("Atlas"));
        form->create();
        // Once the threads are asked for, the create has been answered, and the held stream keeps
        // the reload from ending.
        QTRY_VERIFY(threads->opened());
        QCOMPARE(view->stack()->depth(), 0);  // the form closed at once
        bots->router.setOpenAgent(QStringLiteral("b9"));
        QCOMPARE(view->stack()->depth(), 1);
        threads->push("[]");
        threads->finish();
        QVERIFY(loaded.wait(QLTest::waitMs));
        QTRY_COMPARE(view->stack()->topRoute().toString(), QStringLiteral("hire-1"));
        // The made bot takes the place of b9's page and does not stack on top of it, so the depth
        // stays 1, not 2.
        QCOMPARE(view->stack()->depth(), 1);
    }

    void aMadeBotMissingFromTheReloadLeavesTheList() {
        open();
        view->startCreate();
        auto* form = qobject_cast<NewBotPage*>(view->stack()->top());
        // The create will answer with hire-1, but this list does not have it, so there is no bot
        // to open and the user is left on the list.
        bots->serveBots(R"([{"id":"b9","name":"Nova","status":"on"}])");
        bots->service().on(QStringLiteral("POST"), QStringLiteral("/api/world/hires"), FakeService::Response::json(R"({"id":"hire-1"})"));
        QSignalSpy loaded(view.get(), &AgentsView::loadFinished);
        form->findChild<QLineEdit*>(QStringLiteral("newbot.name"))->setText(QStringLiteral("Atlas"));
        form->create();
        QVERIFY(loaded.wait(QLTest::waitMs));
        // Lets anything still queued at the end of the load run first, so a page pushed late would
        // show up in the depth check.
        QCoreApplication::processEvents();
        QCOMPARE(view->stack()->depth(), 0);
        QVERIFY(row("b9"));
    }

    void anOlderLoadEndingLateTakesNothingBack() {
        bots->serveBots(R"([{"id":"b1","name":"Nova","status":"on"}])");
        // Runs before the counting handler is installed, so the handler's first call belongs to
        // the first load() below.
        open();
        // The first load's threads are held; a second load answers at once; then the first ends.
        auto gate = bots->service().gate();
        // Shared by value with the handler, which the service keeps. The count is atomic because a
        // handler that waits on the gate cannot be running on the test's own thread.
        auto calls = std::make_shared<std::atomic<int>>(0);
        bots->service().on(get, AgentsView::threadsPath, [gate, calls](const FakeService::Request&) {
            // The old value decides: call 0 waits at the gate and then answers "Ended last", while
            // call 1 finds 1 and answers "Ended first" at once.
            if ((*calls)++ == 0) {
                gate->wait();
                return FakeService::Response::json(R"([{"agentId":"b1","lastEvent":{"id":"e1","at":"2026-12-15T10:00:00Z",
                    "agentId":"b1","actionClass":"mail","summary":"Ended last","outcome":"done"},"pendingApprovals":0,"unread":false}])");
            }
            return FakeService::Response::json(R"([{"agentId":"b1","lastEvent":{"id":"e2","at":"2026-12-15T11:00:00Z",
                "agentId":"b1","actionClass":"mail","summary":"Ended first","outcome":"done"},"pendingApprovals":0,"unread":false}])");
        });
        QSignalSpy loaded(view.get(), &AgentsView::loadFinished);
        view->load();
        // The second load may start just after the first one's request has arrived, or it could be
        // the one that gets held.
        QTRY_COMPARE(calls->load(), 1);
        view->load();
        QTRY_COMPARE(loaded.count(), 1);
        QCOMPARE(textOf(row("b1"), QStringLiteral("agents.description")), QStringLiteral("Ended first"));
        gate->open();
        // The overtaken load still reports its end, so the count reaches 2 and the test knows its
        // answer has been dealt with.
        QTRY_COMPARE(loaded.count(), 2);
        // The answer to the load asked first landed last: the newer one stays.
        QCOMPARE(textOf(row("b1"), QStringLiteral("agents.description")), QStringLiteral("Ended first"));
    }
};

// A class with Q_OBJECT that is declared in a .cpp file needs its moc file included after it, so
// the two lines below the class belong together.
QL_TEST(TestBotsList)
#include "tst_BotsList.moc"
