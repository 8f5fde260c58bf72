// A bot's detail view against a real local server: loading and marking seen, the not-found and failed
// states, the menu, renaming and removing, notes for people, the approval history and the events opener.

#include "Quorlith/Bots/AgentApprovalsPane.h"
#include "Quorlith/Bots/AgentDetailView.h"
#include "Quorlith/Bots/AgentFiguresGrid.h"
#include "Quorlith/Bots/AgentHistoryModel.h"
#include "Quorlith/Bots/AgentLogModel.h"
#include "Quorlith/Bots/AgentLogsPane.h"
#include "Quorlith/Bots/AgentNotesPane.h"
#include "Quorlith/Bots/BotLookSheet.h"
#include "Quorlith/Bots/EventOpener.h"
#include "Quorlith/Bots/FullHeightListView.h"
#include "Quorlith/Bots/NoticeDetailView.h"
#include "Quorlith/Bots/PaneUnavailable.h"
#include "Quorlith/Bots/StatusDot.h"
#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/KeyedRows.h"
#include "Quorlith/Design/QLCapsuleButton.h"
#include "Quorlith/Design/QLIconButton.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Navigation/Router.h"
#include "Quorlith/Platform/Preferences.h"
#include "Quorlith/Service/ServerFeatures.h"
#include "Quorlith/Shell/Routes/AreaRoutes.h"
#include "Quorlith/Shell/ScreenRegistry.h"
#include "Quorlith/Stores/AccountSession.h"
#include "Quorlith/Stores/AppContext.h"
#include "Quorlith/Stores/AppModel.h"
#include "Quorlith/Views/ErrorRow.h"
#include "Quorlith/Views/QLTips.h"
#include "Quorlith/Views/SpiritPane.h"
#include "tests/Bots/AgentDetailFixture.h"
#include "tests/support/RouteRecorder.h"
#include "tests/support/AppWorld.h"
#include "tests/support/Await.h"
#include "tests/support/TestMain.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QToolButton>
#include <QDialog>
#include <QSignalSpy>
#include <QTest>

#include <atomic>

using namespace AgentDetailFixture;

namespace {

// The first three paths hold the id "finance", so a test about another bot has to spell out its
// own. The identity path names no bot: the body of that request says which one is meant, in its
// "key" member.
const QString threadPath = QStringLiteral("/api/world/threads/finance");
const QString seen = QStringLiteral("/api/world/threads/finance/seen");
const QString notes = QStringLiteral("/api/world/threads/finance/notes");
const QString identity = QStringLiteral("/api/world/agent-identity");

// good() and good({}) differ: the first sends two events, the second an empty list, which the logs
// pane answers with its "empty" note. Both count as a loaded detail.
FakeService::Response good(const QJsonArray& events = {eventJson("e1"), eventJson("e2")}, const QJsonArray& approvals = {},
                           const QJsonArray& staffNotes = {}) {
    return FakeService::Response::json(detailBody(events, approvals, staffNotes));
}
// A refusal in the service's JSON form. The views show its words, alone or after a lead-in of
// their own, as in "The bot was not removed. Still busy." The status matters too: a thread refused
// with 404 makes the bot missing, while the default 422 is an error that can be tried again.
FakeService::Response refused(const QString& words, int status = 422) {
    return FakeService::Response::json(QJsonDocument(QJsonObject{{"error", words}}).toJson(QJsonDocument::Compact), status);
}

// Hidden entries are left out, so the result is the menu as its user would see it, in order. An
// entry that does not apply to a bot may still exist as an action.
QStringList menuTexts(const AgentDetailView& view) {
    QStringList texts;
    for (QAction* action : view.menu()->actions())
        if (action->isVisible()) texts << action->text();
    return texts;
}
// Gives null when no visible entry has exactly this text. Callers that trigger the result at once
// rely on the entry being offered at that moment.
QAction* menuItem(const AgentDetailView& view, const QString& text) {
    for (QAction* action : view.menu()->actions())
        if (action->isVisible() && action->text() == text) return action;
    return nullptr;
}

// Writes into the temporary folder and replaces a picture of the same name from an earlier run.
// False means the file could not be written; nothing is said about what the picture shows.
bool savePicture(QWidget& widget, const QString& name) {
    widget.show();
    return widget.grab().toImage().save(QDir::temp().filePath(name));
}

}  // namespace

// A signed-in account over the local server with a window's router; the bots are set by each test.
struct DetailWorld {
    // The order of these members matters. They are made from top to bottom, and account is filled
    // by world.signIn(), so world has to come first. They go in reverse, so world outlives the
    // router, and a view declared after the DetailWorld in a test goes before all of them.
    AppWorld world;
    AccountSession* account = world.signIn();
    Router router;

    FakeService& service() { return world.service(); }
    AppModel& model() { return account->model(); }
    // Hands the bots straight to the model, so no answer for the world state has to be prepared
    // and the change is there as soon as the call returns. Views already open follow it.
    void list(const QList<Agent>& agents) { model().setAgents(agents); }
};

// Every test builds its own DetailWorld, so answers, counts and preferences are set up afresh.
// Work whose task the test holds is finished with await; work begun by a click or by showing a
// view has no such handle and is waited for with the QTRY macros.
class TestAgentDetail : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs before each test. Texts with money, dates or numbers would otherwise follow the locale
    // of the machine.
    void init() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void goodLoadsMarkSeenOnceFailedReloadKeepsPanes() {
        DetailWorld w;
        QVERIFY(w.account);
        w.list({agentOf("finance", {{"role", "finance"}, {"kind", "user"}})});
        const QJsonArray events{eventJson("e1", {{"summary", "Matched 6 invoices to their orders"}, {"estimatedCostUsd", 0.12},
                                                 {"detail", QJsonArray{"Northwind, Mill Street Dairy and Paper & Co", "Nothing overdue"}}}),
                                eventJson("e2", {{"summary", "Could not read the bank feed"}, {"outcome", "failed"}}),
                                eventJson("e3", {{"summary", "Handed a question to Scout"}, {"actionClass", "handoff"}, {"estimatedCostUsd", 0.004}}),
                                eventJson("e4", {{"summary", "Waiting to send replies"}, {"outcome", "pending"}})};
        // The answers are used up in the order of the requests: the first load gets four events,
        // the second the refusal, and the click on the stale line gets e3 alone. An additional
        // load anywhere in between would shift them all.
        w.service().onSequence("GET", threadPath, {good(events), refused("The service is resting."), good({eventJson("e3")})});
        w.service().on("POST", seen, FakeService::Response::json("{}"));
        // The view is left unshown on purpose of the sequence above: a shown view loads without
        // being asked, as keyboardAndScreenReader depends on, and would take an answer meant for a
        // later step.
        AgentDetailView view(*w.account, w.world.kit(), w.router, "finance");

        await(view.load());
        QCOMPARE(view.detail()->events.size(), 4);
        QCOMPARE(w.service().count("POST", seen), 1);
        QCOMPARE(w.service().requests("POST", seen).first().body, QByteArray("{}"));
        QCOMPARE(view.logsPane()->model()->rowCount(), 4);
        QVERIFY(!view.logsPane()->list()->isHidden());
        QVERIFY(view.errorArea()->isHidden());

        await(view.load());
        QCOMPARE(view.error(), std::optional<QString>("The service is resting."));
        QCOMPARE(view.detail()->events.size(), 4);  // what was shown stays
        QCOMPARE(view.logsPane()->model()->rowCount(), 4);
        QCOMPARE(w.service().count("POST", seen), 1);  // a failed load never marks seen
        // What a failure looks like depends on what is already on screen. With a detail loaded,
        // one quiet line says that it is old; the full ErrorRow belongs to a first load that has
        // nothing to show, as in notFoundAndFirstFailure.
        QVERIFY(!view.errorArea()->findChild<ErrorRow*>());
        auto* stale = view.errorArea()->findChild<QToolButton*>("bot.staleLine");
        QVERIFY(stale);
        QCOMPARE(stale->text(), AgentDetailView::staleLine);

        stale->click();
        // The click starts a load the test has no task for, so the second "seen" request serves as
        // its sign. By the time that request arrives the error is cleared and the one new row is
        // in place, which is why the next two lines check without waiting.
        QTRY_COMPARE(w.service().count("POST", seen), 2);
        QVERIFY(!view.error());
        QCOMPARE(view.logsPane()->model()->rowCount(), 1);
        QTRY_VERIFY(view.errorArea()->isHidden());
    }

    void notFoundAndFirstFailure() {
        DetailWorld w;
        // A 404 is a state of its own and not an error: missing() turns true, error() stays empty,
        // and the logs pane explains it. The words "Gone." are therefore not shown in an error
        // row.
        w.service().on("GET", threadPath, refused("Gone.", 404));
        AgentDetailView missing(*w.account, w.world.kit(), w.router, "finance");
        await(missing.load());
        QVERIFY(missing.missing());
        QVERIFY(!missing.error());
        QVERIFY(missing.logsPane()->note());
        QCOMPARE(missing.logsPane()->note()->title(), AgentLogsPane::missingTitle);
        QCOMPARE(missing.logsPane()->note()->description(), AgentLogsPane::missingDescription);
        QVERIFY(!missing.errorArea()->findChild<ErrorRow*>());
        QCOMPARE(w.service().count("POST", seen), 0);

        // Setting the path again replaces the 404 for the second view. Its three answers go to the
        // first load, the second load and the click on the row's button; the last one has no
        // events, so the detail exists but the pane shows its empty note.
        w.service().onSequence("GET", threadPath, {refused("The service is resting."), refused("Still resting."), good({})});
        w.service().on("POST", seen, FakeService::Response::json("{}"));
        AgentDetailView failed(*w.account, w.world.kit(), w.router, "finance");
        await(failed.load());
        QVERIFY(!failed.logsPane()->note());  // no detail, not missing: the pane shows nothing
        QVERIFY(failed.logsPane()->list()->isHidden());
        auto* row = failed.errorArea()->findChild<ErrorRow*>();
        QVERIFY(row);
        bool saysWords = false;
        // The row is made of several texts, so all of them are searched and a single match is
        // enough. The service's own words have to be there unchanged.
        for (QLText* text : row->findChildren<QLText*>()) saysWords = saysWords || text->text() == "The service is resting.";
        QVERIFY(saysWords);
        // A second failure keeps the row (and its button, which may have the keyboard) and says the new words.
        await(failed.load());
        QCOMPARE(failed.errorArea()->findChild<ErrorRow*>(), row);
        QCOMPARE(row->words(), QStringLiteral("Still resting."));
        // The button is found by the name the ErrorRow gives it, which speaks of approvals
        // although this row belongs to a bot's detail. Pressing it starts a load of the same
        // thread.
        row->findChild<QAbstractButton*>("approvals.retry")->click();
        QTRY_VERIFY(failed.detail().has_value());
        QCOMPARE(failed.logsPane()->note()->title(), AgentLogsPane::emptyTitle);  // no events yet
        QTRY_COMPARE(w.service().count("POST", seen), 1);
    }

    void anOlderLoadEndingLateTakesNothingBack() {
        DetailWorld w;
        w.service().on("POST", seen, FakeService::Response::json("{}"));
        // The first load's answer is held; a second load answers at once; then the first ends.
        auto gate = w.service().gate();
        // The handler blocks in gate->wait() while the test goes on, so it runs on another thread.
        // That is why the counter is atomic and held by a shared pointer, and why both answers are
        // built beforehand and captured by value.
        auto calls = std::make_shared<std::atomic<int>>(0);
        const FakeService::Response first = good({eventJson("e1"), eventJson("e2"), eventJson("e3")});
        const FakeService::Response second = good({eventJson("e1")});
        w.service().on("GET", threadPath, [gate, calls, first, second](const FakeService::Request&) {
            // The count is raised after it is read: the first request sees 0 and goes on to wait
            // at the gate, the second sees 1 and is answered at once.
            if ((*calls)++ > 0) return second;
            gate->wait();
            return first;
        });
        AgentDetailView view(*w.account, w.world.kit(), w.router, "finance");
        // A QCoro task starts running when it is called, so the request is on its way before
        // anything awaits it. The task is kept so that its end can be awaited further down.
        QCoro::Task<> older = view.load();
        // The first request must have reached the handler before the second load starts. Otherwise
        // the second load could be the one that is held, and awaiting it would wait for a gate
        // that opens only later.
        QTRY_COMPARE(calls->load(), 1);
        await(view.load());
        QCOMPARE(view.detail()->events.size(), 1);
        gate->open();
        // Awaiting the older task to its end makes sure its three events have arrived and been
        // dealt with; checking earlier would pass without proving anything. Tasks can be moved but
        // not copied, hence the move.
        await(std::move(older));
        // The answer to the load asked first landed last: the newer one stays.
        QCOMPARE(view.detail()->events.size(), 1);
        QCOMPARE(view.logsPane()->model()->rowCount(), 1);
    }

    void aBotThatIsNotListed() {
        DetailWorld w;
        w.list({agentOf("ops", {{"role", "ops"}})});
        // The body still names "finance" as its thread's bot; the load is for the id in the path.
        w.service().on("GET", "/api/world/threads/hire-9", good());
        AgentDetailView view(*w.account, w.world.kit(), w.router, "hire-9");
        QCOMPARE(view.title(), QStringLiteral("Bot"));
        QVERIFY(view.figures()->isHidden());
        // isVisibleTo asks whether the button would show if the view did. The view is not on
        // screen, so isVisible would be false in any case, and isHidden would miss a button that
        // is hidden through its parent.
        QVERIFY(!view.findChild<QWidget*>("bot.rename")->isVisibleTo(&view));
        QVERIFY(!menuTexts(view).contains("Remove bot"));
        await(view.load());
        QVERIFY(view.detail().has_value());  // the thread still loads

        // The tab is first moved to agents, so arriving at ops can only come from the menu entry.
        // Without a listed name the draft is "@bot " with a small b, although the title reads
        // "Bot"; a listed bot gives its name, as "@Atlas " in the next test. The space at the end
        // lets the user type on.
        w.router.setTab(Router::TabID::agents);
        menuItem(view, "Talk to this bot")->trigger();
        QCOMPARE(w.router.askDraft(), std::optional<QString>("@bot "));
        QCOMPARE(w.router.tab(), Router::TabID::ops);
        await(view.saveRename("Anything"));  // Save does nothing for a bot that is not listed
        QCOMPARE(w.service().count("PUT", identity), 0);
    }

    void menuAndHeaderOfListedBots() {
        DetailWorld w;
        // This bot states no kind and can be removed; the one below has the kind "team" and
        // cannot. The same pair decides whether the "bot.setUp" text shows.
        Agent made = agentOf("hire-1", {{"name", "Atlas"}, {"job", "Finds leads"}, {"budgetMonthlyUsd", 50}, {"spentMonthUsd", 46},
                                        {"spendKnown", true}, {"schedule", "Weekdays"}});
        Agent team = agentOf("ops", {{"name", "Runner"}, {"kind", "team"}, {"role", "ops"}});
        w.list({made, team});
        AgentDetailView mine(*w.account, w.world.kit(), w.router, "hire-1", AgentDetailView::Pane::notes);
        QCOMPARE(mine.pane(), AgentDetailView::Pane::notes);
        QVERIFY(mine.paneButton(AgentDetailView::Pane::notes)->isChecked());
        QCOMPARE(menuTexts(mine), (QStringList{"Talk to this bot", "Make main bot", "Show tips again", "Remove bot"}));
        QVERIFY(!mine.findChild<QLText*>("bot.setUp")->isHidden());
        // 46 spent of a budget of 50 is 92 percent, and the tint is expected to be red before the
        // budget is used up. The test gives spendKnown as well, so the amount counts as a known
        // one.
        QCOMPARE(mine.figures()->spend().tint, AgentFigures::Tint::red);
        QCOMPARE(mine.figures()->scheduleText(), QStringLiteral("Weekdays"));
        QVERIFY(!mine.figures()->isHidden());
        // Value and placeholder ("Not tracked" here) both in digits of one width; the whole schedule
        // label, its clock too, in the secondary colour.
        const QList<QLText*> values = mine.figures()->findChildren<QLText*>("bot.figure.value");
        QCOMPARE(values.size(), 2);
        for (const QLText* value : values) {
            // Of the two values, one is a real figure and one the placeholder, and their sizes
            // differ: headline for the placeholder, title 2 in demi-bold for the figure. The
            // expected font is therefore chosen by the text, with digits of one width in both
            // cases.
            const bool placeholder = value->text() == QStringLiteral("Not tracked");
            QCOMPARE(value->textFont(),
                     QLFont::monospacedDigits(placeholder ? QLFont::headline() : QLFont::title2(QFont::DemiBold)));
        }
        // Makes sure that the placeholder branch in the loop above was taken at all. With two real
        // figures the loop would pass without having looked at a placeholder.
        QVERIFY(std::any_of(values.begin(), values.end(), [](const QLText* v) { return v->text() == QStringLiteral("Not tracked"); }));
        QWidget* schedule = mine.figures()->findChild<QWidget*>("bot.figures.schedule");
        // The clock is drawn in the secondary colour: no pixel of it is darker than that colour laid
        // over the background (ink would be), and some are drawn.
        const QImage clock = schedule->findChild<QLGlyph*>()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        // The corner pixel stands for the background, which holds as long as the glyph does not
        // reach into its top left corner.
        const QColor background = clock.pixelColor(0, 0);
        // The secondary ink is laid over the background first, because a translucent colour has no
        // lightness of its own on screen. Softened edges lie between ink and background, so the
        // darkest pixel is the one nearest to the true ink. On a background of 255 with a floor of
        // 120, the darkest must be under 235, which proves something was drawn, and at least 116,
        // where the 4 leaves room for rounding.
        const int floor = Color::laidOver(Color::inkSecondary(), background).lightness();
        int darkest = 255;
        for (int y = 0; y < clock.height(); ++y)
            for (int x = 0; x < clock.width(); ++x) darkest = qMin(darkest, clock.pixelColor(x, y).lightness());
        QVERIFY2(darkest < background.lightness() - 20, qPrintable(QString::number(darkest)));
        QVERIFY2(darkest >= floor - 4, qPrintable(QStringLiteral("%1 against %2").arg(darkest).arg(floor)));

        // The entries are kept as the model changes (the menu may be open): the same entry now says so.
        const QPointer<QAction> talk = menuItem(mine, "Talk to this bot");
        const QPointer<QAction> makeMain = menuItem(mine, "Make main bot");
        makeMain->trigger();
        QCOMPARE(w.model().mainBotID(), std::optional<QString>("hire-1"));
        QCOMPARE(menuItem(mine, "Talk to this bot"), talk.data());
        QCOMPARE(menuItem(mine, "Your main bot"), makeMain.data());
        // The main bot is kept in two places, the model and the account's preferences. A change
        // has to reach both, and removalClearsTheMainBotThenLeaves checks the same pair in the
        // other direction.
        QCOMPARE(w.account->context().preferences().string(AppModel::mainBotPreference), std::optional<QString>("hire-1"));
        QAction* main = menuItem(mine, "Your main bot");
        QVERIFY(main && !main->isEnabled());
        menuItem(mine, "Talk to this bot")->trigger();
        QCOMPARE(w.router.askDraft(), std::optional<QString>("@Atlas "));

        QCOMPARE(mine.findChild<StatusDot*>()->shown().label, QStringLiteral("On"));
        menuItem(mine, "Show tips again")->trigger();
        // Both flags are compared with an optional that holds true, so a flag that was not written
        // fails as clearly as one written as false.
        QCOMPARE(w.account->context().preferences().flag(QLTips::showKey), std::optional<bool>(true));
        QCOMPARE(w.account->context().preferences().flag(QLTips::resetNextLaunchKey), std::optional<bool>(true));
        // Rename and Change look are glass capsules at the small control size.
        for (const char* name : {"bot.rename", "bot.changeLook"}) {
            auto* button = mine.findChild<QLCapsuleButton*>(name);
            QVERIFY(button && button->look() == QLCapsuleButton::Look::glass && button->controlSize() == QLControlSize::small);
        }
        mine.findChild<QAbstractButton*>("bot.changeLook")->click();
        // The sheet is looked for among the view's own children, and waited for because it need
        // not exist when the click returns.
        QTRY_VERIFY(mine.findChild<BotLookSheet*>());

        AgentDetailView teamView(*w.account, w.world.kit(), w.router, "ops");
        QVERIFY(!menuTexts(teamView).contains("Remove bot"));
        QVERIFY(teamView.findChild<QLText*>("bot.setUp")->isHidden());
        QCOMPARE(teamView.paneButton(AgentDetailView::Pane::logs)->text(), QStringLiteral("Logs"));
        QCOMPARE(teamView.offeredPanes().size(), 4);
    }

    // The remembered facts follow each read in place: the fact with the keyboard on its "Forget" keeps
    // it when another fact goes, and a kept fact takes its new words.
    void spiritFactsStayAcrossReads() {
        DetailWorld w;
        w.service().on("GET", "/api/world/spirit", FakeService::Response::json(R"({"agentId":"finance","text":"","max":500})"));
        // The pane takes the first answer by itself once it is shown; the explicit load() further
        // down takes the second. In between, fact "a" goes and "b" changes its name but keeps its
        // slug, which is the key of its row.
        w.service().onSequence(
            "GET", "/api/world/memory",
            {FakeService::Response::json(R"({"on":true,"facts":[{"slug":"a","name":"Pricing"},{"slug":"b","name":"Hours"}]})"),
             FakeService::Response::json(R"({"on":true,"facts":[{"slug":"b","name":"Opening hours"}]})")});
        SpiritPane pane(w.account->api(), QStringLiteral("finance"), QStringLiteral("Ledger"), w.account->context().preferences());
        pane.show();
        // QApplication::focusWidget() is null unless a window of the application is active, so the
        // check of the focus below depends on this wait.
        QVERIFY(QTest::qWaitForWindowActive(&pane));
        QTRY_COMPARE(pane.factRows()->count(), 2);
        QWidget* hours = pane.factRows()->row(QStringLiteral("b"));
        auto* forget = hours->findChild<QAbstractButton*>(QStringLiteral("memory.forget"));
        forget->setFocus(Qt::TabFocusReason);
        QVERIFY(await(pane.load()).ok());
        QCOMPARE(pane.factRows()->keys(), QStringList{QStringLiteral("b")});
        // Fact "b" has moved from the second place to the first and has a new name. Its row is
        // still the same widget, because rows are matched by slug and not by place or words.
        QCOMPARE(pane.factRows()->row(QStringLiteral("b")), hours);
        QCOMPARE(QApplication::focusWidget(), forget);
        QCOMPARE(hours->findChild<QLText*>(QStringLiteral("memory.name"))->text(), QStringLiteral("Opening hours"));
        // Two rows were made for the first read and none for the second. Had "b" been rebuilt, the
        // count would be 3.
        QCOMPARE(pane.factRows()->madeCount(), 2);
    }

    // Offered while the service is not known to lack the spirit; the pane is named after the bot, and the
    // segment leaves (and comes back) with the service's record.
    void spiritSegmentFollowsWhatTheServiceOffers() {
        using Pane = AgentDetailView::Pane;
        DetailWorld w;
        w.list({agentOf("finance")});
        w.service().on("GET", threadPath, good());
        w.service().on("POST", seen, FakeService::Response::json("{}"));
        w.service().on("GET", "/api/world/spirit", FakeService::Response::json(R"({"agentId":"finance","text":"","max":500})"));
        w.service().on("GET", "/api/world/memory", FakeService::Response::json(R"({"on":true,"facts":[]})"));
        AgentDetailView view(*w.account, w.world.kit(), w.router, "finance");
        QCOMPARE(view.offeredPanes(), (QList<Pane>{Pane::logs, Pane::approvals, Pane::notes, Pane::spirit}));
        QCOMPARE(view.paneButton(Pane::spirit)->text(), QStringLiteral("Spirit"));
        view.show();
        QVERIFY(view.spiritPane()->isHidden());  // not loaded until picked
        QCOMPARE(w.service().count("GET", "/api/world/spirit"), 0);

        view.paneButton(Pane::spirit)->click();
        QCOMPARE(view.pane(), Pane::spirit);
        QVERIFY(view.logsPane()->isHidden());
        QTRY_VERIFY(view.spiritPane()->memory().has_value());
        // The local server finds an answer, and counts requests, by the path without its query,
        // while the recorded request keeps the query. So the lookup leaves out "?agent=finance"
        // and the comparison includes it.
        QCOMPARE(w.service().requests("GET", "/api/world/spirit").first().path, QStringLiteral("/api/world/spirit?agent=finance"));
        auto* empty = view.spiritPane()->findChild<QLText*>("spirit.empty");
        QCOMPARE(empty->text(), QStringLiteral("No Spirit yet. Write a few lines on how Ledger should sound and what it should keep in mind."));
        w.list({});  // removed elsewhere: the pane speaks of "This bot"
        QCOMPARE(empty->text(), QStringLiteral("No Spirit yet. Write a few lines on how This bot should sound and what it should keep in mind."));

        // The service answers the spirit with its web page: recorded missing, the segment and the pane go.
        w.service().on("GET", "/api/world/spirit", FakeService::Response::html(404));
        // The pane's own load is what notices the web page. It records the spirit as missing in
        // the account's features, and the view follows that record, so the segment goes without
        // the view having loaded anything.
        await(view.spiritPane()->load());
        QVERIFY(w.account->features().isMissing(ServerFeatures::Feature::spirit));
        QCOMPARE(view.offeredPanes(), (QList<Pane>{Pane::logs, Pane::approvals, Pane::notes}));
        QVERIFY(view.paneButton(Pane::spirit)->isHidden());
        QVERIFY(view.spiritPane()->isHidden());
        QVERIFY(view.logsPane()->isHidden());  // the pane area stays empty on a spirit that is not offered

        // The chosen pane was not changed when the spirit went, and neither was another one
        // opened. That is why recording it as offered brings back both the segment and the pane
        // without a click.
        w.account->features().record(ServerFeatures::Feature::spirit, true);
        QVERIFY(!view.paneButton(Pane::spirit)->isHidden());
        QVERIFY(!view.spiritPane()->isHidden());

        // A screen opened while the spirit is recorded missing offers three segments.
        w.account->features().record(ServerFeatures::Feature::spirit, false);
        // The earlier view reacted to a change of the record. This one has no change to react to
        // and must read the record while it is being made.
        AgentDetailView later(*w.account, w.world.kit(), w.router, "finance");
        QCOMPARE(later.offeredPanes().size(), 3);
        QVERIFY(later.paneButton(Pane::spirit)->isHidden());
    }

    void renameIsOptimisticAndSendsTheLookItShows() {
        DetailWorld w;
        w.list({agentOf("finance", {{"role", "Finance"}})});
        AgentIdentityOverride look;
        look.color = "teal";
        look.shape = "cloud";
        // The head is part of the look before the rename and is gone after it. The request carries
        // key, name, color and shape but no head, and the override kept in the model matches what
        // was sent.
        look.head = "cat";
        w.model().setOverrides({{"finance", look}});
        AgentDetailView view(*w.account, w.world.kit(), w.router, "finance");

        // 25 letters is one more than allowed. The name is refused in the view, before any
        // request, and the model is left alone.
        await(view.saveRename(QString(25, 'a')));
        QCOMPARE(view.renameProblem(), std::optional<QString>("Use 1 to 24 letters, numbers or spaces."));
        QCOMPARE(w.service().count("PUT", identity), 0);

        w.service().on("PUT", identity, FakeService::Response::json("{}"));
        // The blanks and the line break around the name are trimmed first, so "Penny" is what is
        // sent, stored and shown.
        await(view.saveRename("  Penny \n"));
        QVERIFY(!view.renameProblem());
        QCOMPARE(bodyOf(w.service().requests("PUT", identity).last().body),
                 (QJsonObject{{"key", "finance"}, {"name", "Penny"}, {"color", "teal"}, {"shape", "cloud"}}));
        const AgentIdentityOverride renamed = w.model().overrides().value("finance");
        QCOMPARE(renamed.name, std::optional<QString>("Penny"));
        QCOMPARE(renamed.color, std::optional<QString>("teal"));
        QCOMPARE(renamed.shape, std::optional<QString>("cloud"));
        QVERIFY(!renamed.head);
        QCOMPARE(view.title(), QStringLiteral("Penny"));

        w.service().on("PUT", identity, refused("Names must be kind."));
        await(view.saveRename("Grumpy"));
        // The new name is put into the model before the answer comes, so a refusal has to take it
        // back. The whole override is compared: bringing back the name but losing the colour or
        // shape would fail here.
        QCOMPARE(w.model().overrides().value("finance"), renamed);  // the name before this save
        QCOMPARE(view.renameProblem(), std::optional<QString>("The new name was not saved. Names must be kind."));
        QCOMPARE(view.title(), QStringLiteral("Penny"));
    }

    void aLateFailedRenameUndoesNothingNewer() {
        DetailWorld w;
        w.list({agentOf("finance")});
        AgentDetailView view(*w.account, w.world.kit(), w.router, "finance");
        // Requests answered through this hold pile up until release(), and waiting() tells how
        // many have arrived. It allows something to happen in the model while both renames are
        // under way.
        const auto renaming = FakeService::hold();
        w.service().on("PUT", identity, refused("Try later.", 503).held(renaming));
        // The returned task is dropped and the save goes on by itself; renameRunning() is how its
        // progress is followed from here.
        view.saveRename("First");
        QVERIFY(view.renameRunning());
        QTRY_COMPARE(renaming->waiting(), 1);
        view.saveRename("Second");  // sent too, while the first runs
        QTRY_COMPARE(renaming->waiting(), 2);
        AgentIdentityOverride newer;
        newer.name = "Chosen elsewhere";
        // Now neither rename finds its own name in the model any more. Each of them would put back
        // an older state, no name for "First" and "First" for "Second", so a failed rename may
        // undo its own change but not one that came after it.
        w.model().setOverrides({{"finance", newer}});
        QVERIFY(view.renameRunning());
        renaming->release();
        QTRY_VERIFY(!view.renameRunning());
        QCOMPARE(w.service().count("PUT", identity), 2);
        QCOMPARE(w.model().overrides().value("finance"), newer);
        // The failure is still reported, even though nothing was put back. The lead-in comes first
        // and the service's words follow it, hence startsWith.
        QVERIFY(view.renameProblem()->startsWith(AgentDetailView::renameFailed));
    }

    void removalClearsTheMainBotThenLeaves() {
        DetailWorld w;
        // The slash in the id must go out as %2F. Sent as it is, it would split the id into two
        // parts of the path and the request would not match the one expected here.
        w.list({agentOf("a/b", {{"kind", "user"}})});
        w.model().setMainBotID(QStringLiteral("a/b"));
        const QString letGo = QStringLiteral("/api/world/hires/a%2Fb/let-go");
        w.service().on("POST", letGo, FakeService::Response::json("{}"));
        w.service().on("GET", "/api/world/state", FakeService::Response::json(R"({"enabled":true,"agents":[]})"));
        AgentDetailView view(*w.account, w.world.kit(), w.router, "a/b");
        QSignalSpy closed(&view, &AgentDetailView::closeRequested);
        // Signing in and opening the view may have asked for things already. Clearing the record
        // leaves the requests made by remove() alone, so their order can be read off.
        w.service().clearRequests();
        await(view.remove());
        QCOMPARE(closed.count(), 1);
        QVERIFY(!view.removeBusy());
        QVERIFY(!w.model().mainBotID());
        QVERIFY(!w.account->context().preferences().contains(AppModel::mainBotPreference));
        QCOMPARE(w.service().requests("POST", letGo).first().body, QByteArray("{}"));
        QStringList order;
        for (const auto& request : w.service().requests()) order << request.path;
        // indexOf gives -1 for a path that was not asked for. The first half is needed because -1
        // would count as being before anything; a world state that was not asked for fails the
        // second half. The expected case is letting go first and reading the list again after it.
        QVERIFY(order.indexOf(letGo) >= 0 && order.indexOf(letGo) < order.indexOf("/api/world/state"));
    }

    void removalFailureStaysAndACoveredViewIsNotDismissed() {
        DetailWorld w;
        w.list({agentOf("hire-2")});
        w.model().setMainBotID(QStringLiteral("hire-2"));
        w.service().on("POST", "/api/world/hires/hire-2/let-go", refused("Still busy."));
        AgentDetailView view(*w.account, w.world.kit(), w.router, "hire-2");
        QSignalSpy closed(&view, &AgentDetailView::closeRequested);
        await(view.remove());
        QCOMPARE(view.removeProblem(), std::optional<QString>("The bot was not removed. Still busy."));
        QCOMPARE(closed.count(), 0);
        // After a refusal the bot still exists, so it must still be the main bot. The choice is
        // given up once the service has agreed, not when the removal is started.
        QCOMPARE(w.model().mainBotID(), std::optional<QString>("hire-2"));
        QVERIFY(!view.findChild<QLText*>("bot.removeProblem")->isHidden());

        w.service().on("POST", "/api/world/hires/hire-2/let-go", FakeService::Response::json("{}"));
        QStackedWidget stack;
        // Made with new because the stack becomes its owner in addWidget and deletes it; an object
        // on the test's own stack would be deleted twice.
        auto* covered = new AgentDetailView(*w.account, w.world.kit(), w.router, "hire-2");
        QSignalSpy coveredClosed(covered, &AgentDetailView::closeRequested);
        stack.addWidget(covered);
        stack.addWidget(new QWidget);
        // Neither this view nor the one in removalClearsTheMainBotThenLeaves is ever on screen, so
        // visibility alone cannot decide whether to ask for closing. What counts is that this page
        // is not the current one of its stack: closing now would take away the page the user has
        // moved on to.
        stack.setCurrentIndex(1);  // the owner opened another page meanwhile
        await(covered->remove());
        QCOMPARE(coveredClosed.count(), 0);
    }

    void notesForPeople() {
        DetailWorld w;
        w.list({agentOf("finance")});
        w.service().on("GET", threadPath, good({}, {}, {QJsonObject{{"id", "n1"}, {"by", "Sam"}, {"at", "2026-03-01T09:00:00Z"}, {"text", "Pay on the 28th"}}}));
        w.service().on("POST", seen, FakeService::Response::json("{}"));
        AgentDetailView view(*w.account, w.world.kit(), w.router, "finance", AgentDetailView::Pane::notes);
        AgentNotesPane* pane = view.notesPane();
        QVERIFY(!pane->canSave());
        QCOMPARE(pane->saveButton()->symbolPointSize(), qreal(QLFont::title2().pixelSize()));  // the title 2 size
        await(view.load());
        QCOMPARE(pane->shownNotes(), QStringList{"Pay on the 28th"});

        // Spaces and tabs alone leave Save switched off, unlike the line breaks tried next. Both
        // would be trimmed to nothing, so the rule for the button and the trimming of the text are
        // separate things.
        pane->setEntry(QStringLiteral("   \t"));
        QVERIFY(!pane->saveButton()->isEnabled());
        // Line breaks alone count as something written; what goes out is trimmed, so empty.
        w.service().on("POST", notes, FakeService::Response::json("{}"));
        pane->setEntry(QStringLiteral(" \n\n"));
        QVERIFY(pane->saveButton()->isEnabled());
        await(pane->save());
        QCOMPARE(bodyOf(w.service().requests("POST", notes).last().body), (QJsonObject{{"text", ""}}));
        QCOMPARE(pane->entry(), QString());
        // 1500 letters go in and 1000 are kept. The counter shows the length after the cut, so it
        // does not go past the limit.
        pane->setEntry(QString(1500, 'x'));
        QCOMPARE(pane->entry().size(), AgentNotesPane::limit);  // input stops at the limit
        QCOMPARE(pane->counter()->text(), QStringLiteral("1000/1000"));

        w.service().on("POST", notes, refused("Too long for us."));
        pane->setEntry("  Call Sam \n");
        QVERIFY(pane->saveButton()->isEnabled());
        await(pane->save());
        QCOMPARE(pane->problem(), std::optional<QString>("The note was not saved. Too long for us."));
        // A refused note stays in the field exactly as typed, with its blanks and line break. Only
        // the text that is sent is trimmed, so nothing has to be written again.
        QCOMPARE(pane->entry(), QStringLiteral("  Call Sam \n"));

        const auto saving = FakeService::hold();
        w.service().on("POST", notes, FakeService::Response::json("{}").held(saving));
        // Counted beforehand because loads have already taken place; what matters is that the
        // saved note causes exactly one more.
        const int loads = w.service().count("GET", threadPath);
        pane->save();
        QTRY_COMPARE(saving->waiting(), 1);
        QVERIFY(pane->saving());
        QVERIFY(!pane->saveButton()->isEnabled());
        QVERIFY(pane->problem().has_value());  // the old problem stays until the answer
        // The field can still be edited while a save runs. The request has taken its text already,
        // so it carries "Call Sam" and not the added words.
        pane->setEntry("  Call Sam \n and Ana");  // typed while the note is on its way
        QVERIFY(pane->saving());
        saving->release();
        QTRY_VERIFY(!pane->saving());
        QCOMPARE(bodyOf(w.service().requests("POST", notes).last().body), (QJsonObject{{"text", "Call Sam"}}));
        // The field is emptied only if it still holds what was sent. Here it has changed, so all
        // of it stays, the part that was saved included; "Done" below is unchanged and is cleared.
        QCOMPARE(pane->entry(), QStringLiteral("  Call Sam \n and Ana"));
        QVERIFY(!pane->problem());
        // No wait is needed: the load that fetches the saved note has been sent by the time
        // saving() turns false.
        QCOMPARE(w.service().count("GET", threadPath), loads + 1);

        w.service().on("POST", notes, FakeService::Response::json("{}"));
        pane->setEntry("Done");
        await(pane->save());
        QCOMPARE(pane->entry(), QString());  // unchanged since sent: emptied
    }

    // A reload tells the logs and the settled approvals only what changed: nothing for the same answer,
    // one row for one changed record, one insert for one new record, and never a reset after the first.
    void reloadsTellOnlyWhatChanged() {
        DetailWorld w;
        w.list({agentOf("finance")});
        AgentDetailView view(*w.account, w.world.kit(), w.router, "finance", AgentDetailView::Pane::logs);
        w.service().on("POST", seen, FakeService::Response::json("{}"));
        // The two arguments steer one difference each: the summary of the second event, which is
        // row 1, and a fourth event, which becomes row 3. The remaining members are the same on
        // each call, the time too, so an unchanged record compares as equal.
        const auto events = [](const char* secondSummary, bool more) {
            QJsonArray list{eventJson("e1"), eventJson("e2", {{"summary", secondSummary}}), eventJson("e3")};
            if (more) list.append(eventJson("e4"));
            return list;
        };
        // The same pattern for approvals. None of them is pending, because a pending one would
        // become a card and not a row of the settled model.
        const auto approvals = [](const char* secondStatus, bool more) {
            QJsonArray list{approvalJson("a1", "approved"), approvalJson("a2", secondStatus), approvalJson("a3", "approved")};
            if (more) list.append(approvalJson("a4", "rejected"));
            return list;
        };
        const auto load = [&](const char* summary, const char* status, bool more) {
            w.service().on("GET", threadPath, good(events(summary, more), approvals(status, more)));
            await(view.load());
        };
        // Fills both models before any signal is watched, since this first load may reset them.
        load("Read the bank feed", "approved", false);
        QAbstractItemModel* logs = view.logsPane()->model();
        QAbstractItemModel* settled = view.approvalsPane()->settled();
        QCOMPARE(logs->rowCount(), 3);
        QCOMPARE(settled->rowCount(), 3);
        // One answer feeds both models, but the signals of one are watched at a time. Each pass
        // changes just the record that belongs to its model and ends where it began, so the second
        // pass starts from the same three rows.
        for (QAbstractItemModel* model : {logs, settled}) {
            QSignalSpy reset(model, &QAbstractItemModel::modelReset), inserted(model, &QAbstractItemModel::rowsInserted),
                removed(model, &QAbstractItemModel::rowsRemoved), changed(model, &QAbstractItemModel::dataChanged);
            const bool isLogs = model == logs;
            load("Read the bank feed", "approved", false);
            QCOMPARE(reset.size() + inserted.size() + removed.size() + changed.size(), 0);

            load(isLogs ? "Could not read the bank feed" : "Read the bank feed", isLogs ? "approved" : "rejected", false);
            QCOMPARE(changed.size(), 1);
            // dataChanged carries the first and the last changed index. Both at row 1 means that a
            // single row was announced and not the whole list.
            QCOMPARE(changed.first().at(0).toModelIndex().row(), 1);
            QCOMPARE(changed.first().at(1).toModelIndex().row(), 1);
            QCOMPARE(reset.size() + inserted.size() + removed.size(), 0);

            load(isLogs ? "Could not read the bank feed" : "Read the bank feed", isLogs ? "approved" : "rejected", true);
            QCOMPARE(inserted.size(), 1);
            // The arguments of rowsInserted are the parent, the first row and the last row, so
            // at(1) is where the insertion starts: row 3, after the three known ones. The changed
            // count is still 1 from the step before, which shows the insertion changed no old row.
            QCOMPARE(inserted.first().at(1).toInt(), 3);
            QCOMPARE(reset.size() + removed.size(), 0);
            QCOMPARE(changed.size(), 1);
            // Back to where the next model starts.
            load("Read the bank feed", "approved", false);
        }
    }

    void approvalHistory() {
        DetailWorld w;
        w.list({agentOf("finance")});
        AgentDetailView view(*w.account, w.world.kit(), w.router, "finance", AgentDetailView::Pane::approvals);
        QVERIFY(!view.approvalsPane()->note()->isHidden());  // no detail yet
        QCOMPARE(view.approvalsPane()->note()->title(), AgentApprovalsPane::emptyTitle);

        // Pending and settled approvals are mixed so that the split is seen to keep the service's
        // order on both sides: p1 and p2 as cards, a1 and r1 as rows. A rejected one reads
        // "Skipped".
        w.service().on("GET", threadPath, good({}, {approvalJson("p1", "pending"), approvalJson("a1", "approved"), approvalJson("p2", "pending"),
                                                approvalJson("r1", "rejected")}));
        w.service().on("POST", seen, FakeService::Response::json("{}"));
        await(view.load());
        QStringList cards;
        for (ApprovalCardView* card : view.approvalsPane()->cards()) cards << card->approval().id;
        QCOMPARE(cards, (QStringList{"p1", "p2"}));
        AgentHistoryModel* settled = view.approvalsPane()->settled();
        QCOMPARE(settled->rowCount(), 2);
        QCOMPARE(settled->index(0).data(AgentHistoryModel::WordRole).toString(), QStringLiteral("Approved"));
        QCOMPARE(settled->index(1).data(AgentHistoryModel::WordRole).toString(), QStringLiteral("Skipped"));
        QVERIFY(view.approvalsPane()->note()->isHidden());

        // A card that still waits after a reload is the same card; an answered one moves to the rows.
        ApprovalCardView* second = view.approvalsPane()->cards().last();
        w.service().on("GET", threadPath, good({}, {approvalJson("p1", "approved"), approvalJson("a1", "approved"), approvalJson("p2", "pending"),
                                                    approvalJson("r1", "rejected")}));
        await(view.load());
        // Comparing the pointers shows that the card of p2 was kept and not made again. p1 has
        // left the cards and joined a1 and r1, which makes three rows.
        QCOMPARE(view.approvalsPane()->cards(), QList<ApprovalCardView*>{second});
        QCOMPARE(settled->rowCount(), 3);
    }

    // The view from the keyboard and a screen reader: every pane's tab in the Tab chain, saying which
    // one shows and chosen with Return; the logs list named, read row by row with the arrows.
    void keyboardAndScreenReader() {
        using Pane = AgentDetailView::Pane;
        DetailWorld w;
        w.list({agentOf("finance")});
        w.service().on("GET", threadPath, good({eventJson("e1", {{"summary", "Matched invoices"}, {"detail", QJsonArray{"Nothing overdue"}}}),
                                                eventJson("e2", {{"summary", "Could not read the bank feed"}})}));
        w.service().on("POST", seen, FakeService::Response::json("{}"));
        AgentDetailView view(*w.account, w.world.kit(), w.router, "finance");
        view.resize(560, 500);
        // No load() is called in this test: showing the view starts it, and the wait for the
        // detail below covers its end. The window must be active for the focus and the keys to
        // arrive.
        view.show();
        QVERIFY(QTest::qWaitForWindowActive(&view));
        QTRY_VERIFY(view.detail().has_value());

        for (Pane pane : view.offeredPanes()) {
            QAbstractButton* tab = view.paneButton(pane);
            QVERIFY2(tab->focusPolicy() & Qt::TabFocus, qPrintable(tab->text()));
            QAccessibleInterface* face = QAccessible::queryAccessibleInterface(tab);
            QCOMPARE(face->role(), QAccessible::PageTab);
            QCOMPARE(face->text(QAccessible::Name), AgentDetailView::paneTitle(pane));
            // The accessible state is made of bit fields, so selected is turned into a bool to be
            // compared with one.
            QCOMPARE(bool(face->state().selected), pane == Pane::logs);
        }
        QAbstractButton* notesTab = view.paneButton(Pane::notes);
        notesTab->setFocus(Qt::TabFocusReason);
        QTest::keyClick(notesTab, Qt::Key_Return);
        QCOMPARE(view.pane(), Pane::notes);
        QVERIFY(QAccessible::queryAccessibleInterface(notesTab)->state().selected);
        QVERIFY(!QAccessible::queryAccessibleInterface(view.paneButton(Pane::logs))->state().selected);
        view.paneButton(Pane::logs)->click();
        QCOMPARE(view.pane(), Pane::logs);
        QVERIFY(view.paneButton(Pane::logs)->isChecked());  // a second press keeps the tab chosen

        FullHeightListView* list = view.logsPane()->list();
        QCOMPARE(QAccessible::queryAccessibleInterface(list)->text(QAccessible::Name), QStringLiteral("Logs"));
        QVERIFY(list->focusPolicy() & Qt::TabFocus);
        list->setFocus(Qt::TabFocusReason);
        // Taking the focus makes the first row current, so one press of Down lands on row 1.
        // Without a current row a screen reader would have nothing to read on entering the list.
        QTRY_COMPARE(list->currentIndex().row(), 0);
        QTest::keyClick(list, Qt::Key_Down);
        QCOMPARE(list->currentIndex().row(), 1);
        const QModelIndex first = list->model()->index(0, 0);
        QCOMPARE(first.data(Qt::AccessibleTextRole).toString(), QStringLiteral("Matched invoices"));
        // The detail lines come first in the description and more text may follow them, so just
        // the beginning is compared.
        QVERIFY(first.data(Qt::AccessibleDescriptionRole).toString().startsWith(QStringLiteral("Nothing overdue")));
    }

    // Pictures of the three panes, looked at by hand (not compared).
    void picturesOfThePanes() {
        DetailWorld w;
        w.list({agentOf("finance", {{"name", "Ledger"}, {"role", "finance"}, {"kind", "user"}, {"job", "Books, invoices and payments"},
                                    {"verifiedToday", 8}, {"verifiedRecorded", true}, {"budgetMonthlyUsd", 40}, {"spentMonthUsd", 31.5},
                                    {"spendKnown", true}, {"schedule", "Weekdays, 7:00 to 19:00"},
                                    {"guard", QJsonObject{{"tripped", "Stopped for today: 30 of 30 actions"}}}})});
        // Despite its name this is an hour ago, in UTC. Events e1 and e2 and the note use it,
        // while e3 and e4 keep the fixed time of the fixture, so the picture has both a recent and
        // a fixed time.
        const QString now = QDateTime::currentDateTimeUtc().addSecs(-3600).toString(Qt::ISODate);
        w.service().on("GET", threadPath,
                       good({eventJson("e1", {{"summary", "Matched 6 invoices to their orders"}, {"estimatedCostUsd", 0.12}, {"at", now},
                                              {"detail", QJsonArray{"Northwind, Mill Street Dairy and Paper & Co", "Nothing overdue"}}}),
                             eventJson("e2", {{"summary", "Could not read the bank feed"}, {"outcome", "failed"}, {"at", now}}),
                             eventJson("e3", {{"summary", "Handed a question to Scout"}, {"actionClass", "handoff"}, {"estimatedCostUsd", 0.004}}),
                             eventJson("e4", {{"summary", "Waiting to send replies"}, {"outcome", "pending"}})},
                            {approvalJson("p1", "pending"), approvalJson("a1", "approved"), approvalJson("r1", "rejected")},
                            {QJsonObject{{"id", "n1"}, {"by", "Sam"}, {"at", now}, {"text", "The dairy bills on the 28th; never pay it early."}}}));
        w.service().on("POST", seen, FakeService::Response::json("{}"));
        AgentDetailView view(*w.account, w.world.kit(), w.router, "finance");
        view.resize(560, 1000);
        view.show();
        QTRY_VERIFY(view.detail().has_value());
        QVERIFY(savePicture(view, "bot-detail-logs.png"));
        view.setPane(AgentDetailView::Pane::approvals);
        QVERIFY(savePicture(view, "bot-detail-approvals.png"));
        view.setPane(AgentDetailView::Pane::notes);
        view.notesPane()->setEntry("Remind Ledger about the dairy");
        QVERIFY(savePicture(view, "bot-detail-notes.png"));
        // These answers must be in place before the next setPane, because the spirit is first
        // asked for when its pane is picked. The wait on memory() then keeps the picture from
        // being taken too early.
        w.service().on("GET", "/api/world/spirit",
                       FakeService::Response::json(R"({"agentId":"finance","text":"Plain words, numbers first.","max":500})"));
        w.service().on("GET", "/api/world/memory",
                       FakeService::Response::json(R"({"on":true,"facts":[{"slug":"pricing","name":"Pricing","description":"A bag is 14."}]})"));
        view.setPane(AgentDetailView::Pane::spirit);
        QTRY_VERIFY(view.spiritPane()->memory().has_value());
        QVERIFY(savePicture(view, "bot-detail-spirit.png"));
    }

    // The event route: a listed bot's event opens its detail view, one of no bot the notice; either
    // page, shown on its own in a sheet, closes that sheet when it asks to leave.
    void eventRouteOpensTheBotOrTheNotice() {
        DetailWorld w;
        w.list({agentOf("finance")});
        ScreenRegistry registry;
        registerBotRoutes(registry);
        RouteRecorder navigator(w.world.context(), w.world.kit(), w.account);
        // The event travels in the route's record as a QVariant, and its agentId alone decides
        // which page is made.
        const auto routeOf = [](const QString& agentId) {
            Route route = Route::of(Route::Kind::event);
            route.record = QVariant::fromValue(eventOf({{"agentId", agentId}}));
            return route;
        };
        QDialog botSheet;
        // qobject_cast gives null for a page of another class, so the check that follows proves
        // the kind of page as well as its existence.
        auto* detail = qobject_cast<AgentDetailView*>(registry.makePage(navigator, routeOf("finance"), &botSheet));
        QVERIFY(detail);
        QCOMPARE(detail->agentId(), QStringLiteral("finance"));
        QCOMPARE(detail->pane(), AgentDetailView::Pane::logs);
        botSheet.show();
        // The signal is sent by hand, since the page's own ways of leaving are tested elsewhere.
        // What is checked is that the route has tied it to closing the sheet.
        Q_EMIT detail->closeRequested();
        QVERIFY(!botSheet.isVisible());

        QDialog noticeSheet;
        auto* notice = qobject_cast<NoticeDetailView*>(registry.makePage(navigator, routeOf("Hire-5"), &noticeSheet));
        QVERIFY(notice);
        // Alone in its sheet beside Back, the notice's words are a stop of the keyboard, read whole.
        auto* words = notice->findChild<QWidget*>(QStringLiteral("notice.body"));
        QVERIFY(words->focusPolicy() & Qt::TabFocus);
        // The accessible name holds the whole notice as sentences, and section() takes what stands
        // before the first ". ": "Matched invoices. More" would give "Matched invoices".
        QCOMPARE(QAccessible::queryAccessibleInterface(words)->text(QAccessible::Name).section(QStringLiteral(". "), 0, 0),
                 QStringLiteral("Matched invoices"));
        noticeSheet.show();
        Q_EMIT notice->closeRequested();
        QVERIFY(!noticeSheet.isVisible());
        // A route without its event makes nothing.
        QVERIFY(!registry.makePage(navigator, Route::of(Route::Kind::event), &noticeSheet));
    }

    void eventOpenerRoutes() {
        DetailWorld w;
        w.list({agentOf("finance")});
        const auto opened = [&](const QString& agentId) {
            // The page is made without a parent, so the pointer owns it and deletes it before the
            // lambda returns. The outcome is therefore handed back as words and not as a widget.
            std::unique_ptr<QWidget> page(EventOpener::open(*w.account, w.world.kit(), w.router, eventOf({{"agentId", agentId}})));
            if (auto* detail = qobject_cast<AgentDetailView*>(page.get())) {
                if (detail->pane() != AgentDetailView::Pane::logs) return QStringLiteral("wrong pane");
                return QString(QStringLiteral("detail ") + detail->agentId());
            }
            return qobject_cast<NoticeDetailView*>(page.get()) ? QStringLiteral("notice") : QStringLiteral("nothing");
        };
        QCOMPARE(opened("finance"), QStringLiteral("detail finance"));
        // A bot need not be listed to get its detail view: this id and the long one below open it
        // although the list holds just "finance". Capitals make a difference, as "Hire-5" opens
        // the notice instead, and so does an empty id.
        QCOMPARE(opened("hire-5"), QStringLiteral("detail hire-5"));
        QCOMPARE(opened("3F2504E0-4F89-11D3-9A0C-0305E82C3301"), QStringLiteral("detail 3F2504E0-4F89-11D3-9A0C-0305E82C3301"));
        QCOMPARE(opened("Hire-5"), QStringLiteral("notice"));
        QCOMPARE(opened(""), QStringLiteral("notice"));

        QList<QUrl> links;
        // The link goes to the function passed in, which here collects it, so no browser is
        // opened. The button exists because the event has an evidenceUrl.
        NoticeDetailView notice(eventOf({{"agentId", ""}, {"outcome", "failed"}, {"evidenceUrl", "https://example.com/r"},
                                         {"detail", QJsonArray{"body: The mailbox refused the password"}}}),
                                "quorlith", [&links](QUrl url) { links << url; });
        QVERIFY(notice.sourceButton());
        notice.sourceButton()->click();
        QCOMPARE(links, QList<QUrl>{QUrl("https://example.com/r")});
        QCOMPARE(notice.findChild<QLGlyph*>("notice.mark")->name().toString(), QStringLiteral("exclamationmark.circle.fill"));
        // "Failed" with a capital is not taken as a failure, so the mark is the bell and not the
        // exclamation mark. This event has no link and no detail either, which leaves out the
        // button and the lines, and the empty function is not called.
        NoticeDetailView plain(eventOf({{"agentId", ""}, {"outcome", "Failed"}}), "quorlith", {});
        QVERIFY(!plain.sourceButton());
        QCOMPARE(plain.findChild<QLGlyph*>("notice.mark")->name().toString(), QStringLiteral("bell.fill"));
        QVERIFY(plain.findChildren<QLText*>("notice.line").isEmpty());
        notice.resize(420, 300);
        QVERIFY(savePicture(notice, "bot-notice.png"));
    }
};

// The class with Q_OBJECT is declared in a source file and not in a header, so the include of its
// .moc file below has to stay for the class to build.
QL_TEST(TestAgentDetail)
#include "tst_AgentDetail.moc"
