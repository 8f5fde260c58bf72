/*
 * Drives the live work card, the step list, the step page, the background tasks sheet and the
 * thinking word, and reads back what they show. Where a job is needed, CardFixture joins a local
 * service to a LiveJobs follower: each answer is merged into a LiveJob, and the card or sheet over
 * that job changes with it. The next poll comes when the test advances the manual clock, so a test
 * first waits for an alarm to be set. Animations run on real time instead and are awaited with the
 * QTRY macros. Other tests build a sheet or page straight from Step values and need no service.
 */
#include "Quorlith/BotFace/UiKit.h"
#include "Quorlith/Design/DesktopSettings.h"
#include "Quorlith/Design/Motion.h"
#include "Quorlith/Design/Transitions.h"
#include "Quorlith/Design/QLIconButton.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/QLTextButton.h"
#include "Quorlith/Platform/Haptics.h"
#include "Quorlith/Stores/Work/LiveJobs.h"
#include "Quorlith/VoiceCore/Thinking/ThinkingOrb.h"
#include "Quorlith/Work/BackgroundTasksSheet.h"
#include "Quorlith/Work/DiffText.h"
#include "Quorlith/Design/Transitions.h"
#include "Quorlith/Work/LiveWorkCard.h"
#include "Quorlith/Work/StepDetailView.h"
#include "Quorlith/Work/StepIcon.h"
#include "Quorlith/Work/StepListSheet.h"
#include "Quorlith/Work/StepRows.h"
#include "Quorlith/Work/ThinkingOrbs.h"
#include "Quorlith/Work/ThinkingVerb.h"
#include "tests/Chat/ManualClock.h"
#include "tests/support/AppWorld.h"
#include "tests/support/Await.h"
#include "tests/support/FakeService.h"
#include "tests/support/FixedTokens.h"
#include "tests/support/ModelSpies.h"
#include "tests/support/PaintCount.h"
#include "tests/support/RouteRecorder.h"
#include "tests/support/TestMain.h"
#include "tests/support/TestNet.h"

#include <QAbstractButton>
#include <QVariantAnimation>
#include <QAbstractItemModelTester>
#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include "Quorlith/Design/Typography.h"
#include <QListView>
#include <QMenu>
#include <QTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTextBlock>
#include <QAbstractTextDocumentLayout>
#include <QTextDocument>
#include <QTest>

namespace {

using Step = HomeJobLive::Step;
// Answers are registered and requests counted under this bare path, although the follower's own
// requests add a ?since= query to it.
const QString jobPath = QStringLiteral("/api/world/home-jobs/job-1");

// Makes one job answer. steps is a whole JSON array as text; extra lands just before the closing
// brace and so must bring its own leading comma, as in ,"error":"x". One arg call fills all three
// places, so a %1 inside a step's text is left alone. The texts are taken as Latin-1, so they
// should stay ASCII.
QByteArray record(const char* state, const char* steps = "[]", const char* extra = "") {
    return QStringLiteral(R"({"id":"job-1","kind":"machine.task","title":"Tidy","state":"%1","cursor":0,"steps":%2%3})")
        .arg(QLatin1String(state), QLatin1String(steps), QLatin1String(extra))
        .toUtf8();
}

// A null kind or status leaves the optional unset, which differs from an empty text. n is the
// number that the merge and a child's parent field refer to.
Step step(qint64 n, const char* text, const char* kind = nullptr, const char* status = nullptr) {
    Step made;
    made.n = n;
    made.text = QString::fromLatin1(text);
    if (kind) made.kind = QString::fromLatin1(kind);
    if (status) made.status = QString::fromLatin1(status);
    return made;
}

// A card over a local service, in a shown window, with a manual clock and a recording navigator.
struct CardFixture {
    // The order of the fields matters. jobs is built from net, service, tokens and clock, and
    // navigator from world, so those stand before them; C++ builds fields in this order and
    // destroys them in reverse, so what is referred to outlives what refers to it.
    AppWorld world;
    FakeService service;
    TestNet net;
    FixedTokens tokens;
    ManualClock clock;
    LiveJobs jobs{net.api(service.base(), &tokens), clock};
    RouteRecorder navigator{world.context(), world.kit(), nullptr};
    QWidget window;
    // The window is the card's Qt parent, but the destructor below deletes the card by hand. A
    // test that deletes the card itself must set this back to null, or it would be deleted twice.
    LiveWorkCard* card = nullptr;

    // Register the service's answers before calling this, because from here on the card follows
    // job-1 by itself. reply is the answer text that the card compares with a failure before it
    // shows the error.
    void show(const QString& reply = {}) {
        card = new LiveWorkCard(world.kit(), jobs, clock, navigator, QStringLiteral("job-1"), reply, QStringLiteral("Juno"), &window);
        window.resize(480, 120);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }
    // The card goes first, while the jobs, clock and navigator it was given still exist. Deleting
    // a null pointer does nothing, which covers the tests that never call show. Requests still
    // open are ended before the fields go.
    ~CardFixture() {
        delete card;
        net.endOpenRequests();
    }
};

}  // namespace

// The live card's phases as the follower's answers arrive, its menu and sheets, the step list and the
// step page, the background tasks, and the thinking word.
class TestLiveWorkCard : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void waitsThenFinishes() {
        CardFixture f;
        // One answer is handed out for each GET. The second repeats the first, to show that a poll
        // without news redraws nothing. The third brings step 1 again with the status done and
        // carries no tasks, which is why the tasks button goes at the end.
        f.service.onSequence("GET", jobPath,
                             {FakeService::Response::json(record("claimed", R"([{"n":1,"at":"","text":"Read the menu","kind":"read"}])",
                                                                 R"(,"tasks":[{"n":1,"title":"Check"},{"n":2,"title":"Ask","state":"running"}])")),
                              FakeService::Response::json(record("claimed", R"([{"n":1,"at":"","text":"Read the menu","kind":"read"}])",
                                                                 R"(,"tasks":[{"n":1,"title":"Check"},{"n":2,"title":"Ask","state":"running"}])")),
                              FakeService::Response::json(record("done", R"([{"n":1,"at":"","text":"Read the menu","kind":"read","status":"done"}])"))});
        f.show();
        QVERIFY(waitUntil([&] { return f.card->following(); }));
        QVERIFY(f.card->orbs()->isVisible());
        QVERIFY(waitUntil([&] { return f.card->lineText() == QLatin1String("Reading"); }));
        QCOMPARE(f.card->row()->accessibleName(), QStringLiteral("Reading"));
        QVERIFY(f.card->tasksButton()->isVisible());
        // "Check" has no state and "Ask" says running; a task without a state counts as running,
        // so the button says 2.
        QCOMPARE(f.card->tasksButton()->text(), QStringLiteral("2 running tasks"));
        QCOMPARE(f.card->menuItems().size(), 1);
        QCOMPARE(f.card->menuItems().first().text, QStringLiteral("Stop this run"));

        // A poll that brings nothing new shows nothing again.
        QVERIFY(waitUntil([&] { return f.clock.nextAlarmDelay() > 0; }));
        // Taken only after the first answer is in and the follower sleeps, so that a late refresh
        // from that answer is not counted against the second poll.
        const int shown = f.card->refreshes();
        f.clock.advance(LiveJobs::pollMs);
        // Both halves are needed. A count of 2 says that the second request reached the service;
        // the new alarm says that its answer has been taken in.
        QVERIFY(waitUntil([&] { return f.service.count("GET", jobPath) == 2 && f.clock.nextAlarmDelay() > 0; }));
        QCOMPARE(f.card->refreshes(), shown);

        f.clock.advance(LiveJobs::pollMs);
        QVERIFY(waitUntil([&] { return !f.card->waiting(); }));
        QCOMPARE(f.card->statusSymbol(), QStringLiteral("checkmark.circle"));
        // While the step runs the headline names it in the present, "Reading"; once the job is
        // done it counts what was done. One step of kind read gives "Read 1 file".
        QCOMPARE(f.card->lineText(), QStringLiteral("Read 1 file"));
        // The orb turned into the check on the row's spring.
        const std::optional<QLTransition::Run> turned = QLTransition::lastRun(f.card->statusIcon());
        QVERIFY(turned && turned->transition == QLTransition::Transition::symbol && !turned->atOnce);
        QVERIFY(turned->animation.isSpring && turned->animation.response == 0.24 && turned->animation.dampingFraction == 0.82);
        QCOMPARE(f.card->row()->accessibleDescription(), QStringLiteral("1 step. Shows each step"));
        // The headline and the going tasks button change on the row's spring too.
        const std::optional<QLTransition::Run> headline = QLTransition::lastRun(f.card->lineLabel());
        QVERIFY(headline && headline->transition == QLTransition::Transition::swap && headline->animation.response == 0.24);
        // The leaving is run on the widget around the button and not on the button, so the record
        // of it is asked of the parent.
        const std::optional<QLTransition::Run> tasksGo = QLTransition::lastRun(f.card->tasksButton()->parentWidget());
        QVERIFY(tasksGo && tasksGo->transition == QLTransition::Transition::leave && tasksGo->animation.response == 0.24);
        // The button stays visible until the leaving animation is over, which takes real time
        // whatever the manual clock says.
        QTRY_VERIFY(!f.card->tasksButton()->isVisible());
        // The end symbol is drawn at the footnote size.
        QCOMPARE(LiveWorkCard::endSymbolSize(), qreal(QLFont::footnote(QFont::DemiBold).pixelSize()));
        // A finished job cannot be stopped, and this record has no session to copy from, so the
        // menu would be empty and its button goes.
        QVERIFY(!f.card->menuButton()->isVisible());
        QVERIFY(!f.card->following());

        // The navigator records the route instead of opening a page, so the click can be checked
        // by its kind and job id.
        f.card->row()->click();
        QCOMPARE(f.navigator.presented.size(), 1);
        QCOMPARE(f.navigator.presented.first(), Route::of(Route::Kind::jobSteps, QStringLiteral("job-1")));
    }

    // A job that drives the screen says what it is under its row; another job says nothing of it.
    void aJobThatDrivesTheScreenSaysSo() {
        CardFixture f;
        // The two answers differ in what decides the line: first a read step only, then a second
        // step of kind "computer". Step 1 is done by then and step 2 has no status, so the
        // headline moves on to step 2 as the one in progress.
        f.service.onSequence("GET", jobPath,
                             {FakeService::Response::json(record("claimed", R"([{"n":1,"at":"","text":"Read the menu","kind":"read"}])")),
                              FakeService::Response::json(record("claimed", R"([{"n":1,"at":"","text":"Read the menu","kind":"read","status":"done"},
                                                                 {"n":2,"at":"","text":"Clicked at 150, 160","kind":"computer"}])"))});
        f.show();
        QVERIFY(waitUntil([&] { return f.card->lineText() == QLatin1String("Reading"); }));
        // The line is already there as a widget but hidden, so the same pointer can be asked
        // before and after the screen step arrives.
        QVERIFY(!f.card->screenLine()->isVisible());
        QVERIFY(waitUntil([&] { return f.clock.nextAlarmDelay() > 0; }));
        f.clock.advance(LiveJobs::pollMs);
        QVERIFY(waitUntil([&] { return f.card->lineText() == QLatin1String("Working on the screen"); }));
        const QString said = QStringLiteral("This job drives the screen. It runs with the desktop's sockets, so it can do what you can on "
                                            "that computer.");
        QVERIFY(f.card->screenLine()->isVisible());
        QCOMPARE(f.card->screenLine()->text(), said);
        // The accessible name repeats the full sentence, so a screen reader gets the same warning
        // as the eye.
        QCOMPARE(f.card->screenLine()->accessibleName(), said);
    }

    // error is the text the card must show beneath its headline; an empty one means that the error
    // line stays hidden. Whatever the cause, each row must end with the stop symbol and "Stopped".
    void endsStopped_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("error");
        // The reply "All set." says nothing of the failure, so the card has to show the record's
        // error itself.
        QTest::newRow("failed, not said") << record("failed", "[]", R"(,"error":"Build failed: missing key")") << 200
                                          << "All set." << "Build failed: missing key";
        // The reply already tells of the failure, though in other words: "The build failed -
        // missing key." against "Build failed: missing key". An exact text search would miss that,
        // yet the card must not say it a second time.
        QTest::newRow("failed, said") << record("failed", "[]", R"(,"error":"Build failed: missing key")") << 200
                                      << "The build failed - missing key." << "";
        // A 404 ends the following without a record ever arriving; the line then shows the error
        // text from the answer's body.
        QTest::newRow("gone") << QByteArray(R"({"error":"No such job."})") << 404 << "" << "No such job.";
        // "paused" is neither a running nor a done state here: the card stops waiting and shows
        // "Stopped" with no error.
        QTest::newRow("other word") << record("paused") << 200 << "" << "";
    }
    void endsStopped() {
        QFETCH(QByteArray, answer);
        QFETCH(int, status);
        QFETCH(QString, reply);
        QFETCH(QString, error);
        CardFixture f;
        f.service.on("GET", jobPath, FakeService::Response::json(answer, status));
        f.show(reply);
        QVERIFY(waitUntil([&] { return !f.card->waiting(); }));
        QCOMPARE(f.card->statusSymbol(), QStringLiteral("stop.circle"));
        QCOMPARE(f.card->lineText(), QStringLiteral("Stopped"));
        QCOMPARE(f.card->errorLine()->isVisible(), !error.isEmpty());
        if (!error.isEmpty()) QCOMPARE(f.card->errorLine()->text(), error);
        // Nothing shows and the job waits no more: the row opens nothing and says no hint.
        QCOMPARE(f.card->row()->accessibleDescription(), QString());
        f.card->row()->click();
        QVERIFY(f.navigator.presented.isEmpty());
        QCOMPARE(f.service.count("GET", jobPath), 1);
    }

    void menuFollowsTheSession() {
        CardFixture f;
        // The job is done, so "Stop this run" is not offered; the two entries come from the
        // session's id and its folder.
        f.service.on("GET", jobPath, FakeService::Response::json(record("done", "[]", R"(,"session":{"id":"sess-1","folder":"/home/a/job"})")));
        f.show();
        QVERIFY(waitUntil([&] { return !f.card->waiting(); }));
        QVERIFY(f.card->menuButton()->isVisible());
        const QList<LiveWorkRules::MenuItem> items = f.card->menuItems();
        QCOMPARE(items.size(), 2);
        QCOMPARE(items.at(0).text, QStringLiteral("Copy session id"));
        QCOMPARE(items.at(1).text, QStringLiteral("Copy folder path"));
        // The clipboard is shared by the whole process, so it gets a known text first. Otherwise a
        // path left there earlier could pass for the one copied here.
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        f.card->runMenuItem(items.at(1));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("/home/a/job"));
        QCOMPARE(f.card->menuButton()->accessibleName(), QStringLiteral("More for this run"));
    }

    void stopDisablesTheMenuUntilTheCancelEnds() {
        CardFixture f;
        f.service.on("GET", jobPath, FakeService::Response::json(record("claimed")));
        // The held answer keeps the cancel in flight until release, which lets the test look at
        // the card in between. It is a 500 on purpose: a cancel that fails has to give the menu
        // back as well.
        const auto cancelling = FakeService::hold();
        f.service.on("POST", jobPath, FakeService::Response::json("{}", 500).held(cancelling));
        f.show();
        QVERIFY(waitUntil([&] { return f.service.count("GET", jobPath) == 1 && f.clock.nextAlarmDelay() > 0; }));
        f.card->runMenuItem(f.card->menuItems().first());
        // The menu is disabled as soon as the entry runs, before the request has reached the
        // service; the same check after the wait shows that it stays so while the service holds
        // the answer.
        QVERIFY(!f.card->menuButton()->isEnabled());
        QVERIFY(waitUntil([&] { return cancelling->waiting() == 1; }));
        QVERIFY(!f.card->menuButton()->isEnabled());
        cancelling->release();
        // The second GET comes without advancing the clock, because a stop reads the job once more
        // when its cancel has ended, taken or not.
        QVERIFY(waitUntil([&] { return f.service.count("GET", jobPath) == 2; }));
        QVERIFY(waitUntil([&] { return f.card->menuButton()->isEnabled(); }));
        QCOMPARE(f.service.count("POST", jobPath), 1);
    }

    void theMenuOutlivesItsCard() {
        // The chat makes a reply's pieces again as the reply changes; a menu opened on the card must
        // still stop the run when the card it came from is gone.
        CardFixture f;
        f.service.on("GET", jobPath, FakeService::Response::json(record("claimed")));
        f.service.on("POST", jobPath, FakeService::Response::json(R"({"ok":true,"state":"canceled"})"));
        f.show();
        QVERIFY(waitUntil([&] { return f.card->menuButton()->isVisible(); }));
        f.card->menuButton()->click();
        QMenu* menu = nullptr;
        // The menu is a popup window of its own, so it is looked up through the application and
        // not among the card's children.
        QVERIFY(waitUntil([&] { return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) != nullptr; }));
        // A QPointer turns null when its object is destroyed, so the check after the delete tells
        // whether the menu went down with its card.
        QPointer<QMenu> open(menu);
        delete f.card;
        // Cleared so that the fixture's destructor does not delete the card again.
        f.card = nullptr;
        QVERIFY(open);
        QCOMPARE(open->actions().size(), 1);
        QCOMPARE(open->actions().first()->text(), QStringLiteral("Stop this run"));
        // With the card gone, the action has to reach the jobs without it. The POST that the
        // service then counts is the proof.
        open->actions().first()->trigger();
        open->close();
        QVERIFY(waitUntil([&] { return f.service.count("POST", jobPath) == 1; }));
        QCOMPARE(QJsonDocument::fromJson(f.service.requests("POST", jobPath).first().body).object().value("action").toString(),
                 QStringLiteral("cancel"));
    }

    // A title longer than the sheet's bar ends in an ellipsis (never cut off with nothing to say so) and
    // shows whole in its tooltip; a short one stands whole.
    void stepListTitleEndsInAnEllipsis() {
        AppWorld world;
        const QString longTitle = QStringLiteral("Scout ran 1 command, read 4 files, searched the web twice and edited the menu");
        StepListSheet sheet(world.kit(), longTitle, {step(1, "Read the menu", "read", "done")}, QString(), QStringLiteral("Juno"));
        sheet.resize(StepListSheet::leastWidth, StepListSheet::leastHeight);
        sheet.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));
        QLText* title = sheet.titleText();
        QVERIFY(title);
        // This is a precondition for the rest: the title must really be too long for its place in
        // the font in use. In a bar wide enough for it, nothing would be cut.
        QVERIFY(title->width() < QFontMetrics(title->textFont()).horizontalAdvance(longTitle));
        const QStringList painted = title->paintedLines();
        QCOMPARE(painted.size(), 1);
        QVERIFY2(painted.first().endsWith(QChar(0x2026)), qPrintable(painted.first()));
        // Without the ellipsis and any blank before it, the painted line must be the beginning of
        // the full title. That rules out a cut in the middle or at the front.
        QVERIFY(longTitle.startsWith(painted.first().chopped(1).trimmed()));
        QVERIFY(title->isCut());
        QCOMPARE(title->toolTip(), longTitle);

        StepListSheet shortOne(world.kit(), QStringLiteral("Ran 1 command"), {step(1, "Read the menu", "read", "done")}, QString(), QStringLiteral("Juno"));
        shortOne.resize(StepListSheet::leastWidth, StepListSheet::leastHeight);
        shortOne.show();
        QVERIFY(QTest::qWaitForWindowExposed(&shortOne));
        QCOMPARE(shortOne.titleText()->paintedLines(), QStringList{QStringLiteral("Ran 1 command")});
        QVERIFY(!shortOne.titleText()->isCut());
    }

    void stepList() {
        AppWorld world;
        // Five steps go in and only two rows come out, so a row's number is not an index into this
        // list. "Working" with no kind makes no row, as the sheet at the end shows with that step
        // alone.
        QList<Step> steps{step(1, "Working"), step(2, "Read the menu", "read", "done"), step(3, "Planning", "think"),
                          step(4, "npm test", "bash", "running")};
        Step child = step(5, "Read a child", "read");
        child.parent = 1;
        steps.append(child);
        // Index 1 is the step numbered 2, which becomes row 0. Its diff is why the page opened
        // from that row must hold a DiffText.
        steps[1].diff = HomeJobLive::Step::Diff{QStringLiteral("menu/menu.md"), 3, 1, QStringLiteral("+x")};
        StepListSheet sheet(world.kit(), QStringLiteral("Steps"), steps, QStringLiteral("Claude, Studio"), QStringLiteral("Juno"));
        QCOMPARE(sheet.objectName(), QStringLiteral("steps.sheet"));
        QVERIFY(sheet.minimumWidth() >= 460 && sheet.minimumHeight() >= 420);
        QCOMPARE(sheet.rows(), 2);
        // Step 4 still has the status running, but a sheet made from a plain list of steps marks
        // no row as live, and none reads "Working".
        QCOMPARE(sheet.liveRow(), -1);  // a finished answer runs no more
        // The row's title comes from the step's kind, not from its text: "Read the menu" with kind
        // read shows as "Read a file".
        QCOMPARE(sheet.list()->model()->index(0, 0).data().toString(), QStringLiteral("Read a file"));
        QCOMPARE(sheet.list()->model()->index(1, 0).data(Qt::AccessibleDescriptionRole).toString(), QStringLiteral("Done"));
        QVERIFY(sheet.findChild<QWidget*>(QStringLiteral("steps.ranOn")));
        sheet.show();
        QTest::keyClick(sheet.list(), Qt::Key_Down);
        sheet.openRow(0);
        QVERIFY(sheet.detail());
        QCOMPARE(sheet.detail()->title(), QStringLiteral("Read a file"));
        QVERIFY(sheet.detail()->findChild<DiffText*>());
        sheet.back();
        QVERIFY(!sheet.detail());

        // With nothing to list, a finished run says that it took no steps, while the sheet over a
        // live job says "No steps yet." The empty fourth argument also leaves out the steps.ranOn
        // widget.
        StepListSheet empty(world.kit(), QString(), {step(1, "Working")}, QString(), QStringLiteral("Juno"));
        QCOMPARE(empty.emptyText(), QStringLiteral("This run took no steps."));
        QVERIFY(!empty.findChild<QWidget*>(QStringLiteral("steps.ranOn")));
    }

    void liveStepListFollowsTheJob() {
        CardFixture f;
        f.service.on("GET", jobPath, FakeService::Response::json(record("claimed")));
        LiveJob* job = f.jobs.job(QStringLiteral("job-1"));
        StepListSheet sheet(f.world.kit(), *job, QStringLiteral("Juno"));
        QCOMPARE(sheet.emptyText(), QStringLiteral("No steps yet."));
        QCOMPARE(sheet.title(), QStringLiteral("Working"));
        f.service.on("GET", jobPath,
                     FakeService::Response::json(record("claimed", R"([{"n":1,"at":"","text":"Read a","kind":"read","status":"done"},
                                                                       {"n":2,"at":"","text":"","kind":"bash","input":"npm test"}])")));
        // The stop serves here as a way to get one read without a follower or the clock: after the
        // cancel the job is read once, whether the cancel was taken or not.
        f.jobs.stop(QStringLiteral("job-1"));
        QVERIFY(waitUntil([&] { return sheet.rows() == 2; }));
        // Step 2 has no status, but it is the last step of a job that still runs, so its row is
        // the live one and reads "Working".
        QCOMPARE(sheet.liveRow(), 1);
        QCOMPARE(sheet.list()->model()->index(1, 0).data().toString(), QStringLiteral("Running a command"));
        QCOMPARE(sheet.list()->model()->index(1, 0).data(Qt::AccessibleDescriptionRole).toString(), QStringLiteral("Working"));
        // The title counts the command that still runs as well, while its own row keeps the
        // present form "Running a command".
        QCOMPARE(sheet.title(), QStringLiteral("Read 1 file, ran 1 command"));
    }

    // A poll that brings a step keeps the list's current row (no reset), and an open page of a running
    // step takes its new output in place: the same page, at the same scroll.
    void stepListKeepsItsPlaceAcrossPolls() {
        CardFixture f;
        QStringList lines;
        for (int i = 1; i <= 40; ++i) lines << QStringLiteral("line %1").arg(i);
        // The lines are joined by a backslash and an n, two characters, because the text goes
        // inside a JSON string. The parser turns the pair into a line break; a raw line break
        // there would not be valid JSON.
        const QString input = lines.join(QLatin1String("\\n"));
        // Step 2 keeps its 40 lines of input in both answers. Its output grows from the same 40
        // lines to 41 by "more", and the second answer also adds step 3, so one poll changes an
        // open page and inserts a row together.
        const auto answer = [&input](const QString& output, bool third) {
            QString steps = QStringLiteral(R"([{"n":1,"at":"","text":"Read a","kind":"read","status":"done"},
                {"n":2,"at":"","text":"","kind":"bash","status":"running","input":"%1","output":"%2"})").arg(input, output);
            if (third) steps += QStringLiteral(R"(,{"n":3,"at":"","text":"Read b","kind":"read","status":"running"})");
            // The bytes behind constData belong to a temporary that lives until the end of this
            // statement, which is long enough because record copies them into its answer before it
            // returns.
            return FakeService::Response::json(record("claimed", (steps + QLatin1Char(']')).toUtf8().constData()));
        };
        f.service.onSequence("GET", jobPath, {answer(input, false), answer(input + QStringLiteral("\\nmore"), true)});
        LiveJob* job = f.jobs.job(QStringLiteral("job-1"));
        StepListSheet sheet(f.world.kit(), *job, QStringLiteral("Juno"));
        sheet.resize(StepListSheet::leastWidth, StepListSheet::leastHeight);
        sheet.show();
        // The window only stands for a follower here; no card is made. Without a follower the job
        // would not be polled.
        f.jobs.follow(QStringLiteral("job-1"), &f.window);
        QVERIFY(waitUntil([&] { return sheet.rows() == 2; }));
        QListView* list = sheet.list();
        list->setCurrentIndex(list->model()->index(0, 0));
        // The spy starts after the first two rows are in, so it sees only what the next poll does
        // to the model.
        QSignalSpy resets(list->model(), &QAbstractItemModel::modelReset);

        sheet.openRow(1);
        // A page made anew would leave this pointer null, so the later comparison proves that the
        // very same page took the new output.
        const QPointer<StepDetailView> page = sheet.detail();
        QVERIFY(page);
        auto* scroll = page->findChild<QScrollArea*>();
        // The scroll range is known only after the layout. Setting 40 before the range reaches
        // that far would be clamped to a smaller value, and the check after the poll would fail.
        QVERIFY(waitUntil([&] { return scroll->verticalScrollBar()->maximum() > 40; }));
        scroll->verticalScrollBar()->setValue(40);

        QVERIFY(waitUntil([&] { return f.clock.nextAlarmDelay() > 0; }));
        f.clock.advance(LiveJobs::pollMs);
        QVERIFY(waitUntil([&] { return sheet.rows() == 3; }));
        QCOMPARE(resets.size(), 0);
        QCOMPARE(list->currentIndex().row(), 0);
        QCOMPARE(sheet.detail(), page.data());
        QCOMPARE(scroll->verticalScrollBar()->value(), 40);
        QList<QTextEdit*> blocks = page->findChildren<QTextEdit*>();
        QVERIFY(std::any_of(blocks.cbegin(), blocks.cend(), [](QTextEdit* block) {
            return block->toPlainText().endsWith(QLatin1String("line 40\nmore"));
        }));
    }

    // The step list over polls: an answer that brings nothing new, or news only of other parts of the
    // record, leaves the rows silent; a changed step is one row changed, a new step one row inserted
    // (and the row before it, no longer the last nor running, changed).
    void stepListReportsOnlyWhatChanged() {
        CardFixture f;
        const auto answer = [](const char* firstText, bool third, const char* tasks = "") {
            QString steps = QStringLiteral(R"([{"n":1,"at":"","text":"%1","kind":"read","status":"done"},
                {"n":2,"at":"","text":"","kind":"bash","status":"running","input":"npm test"})").arg(QLatin1String(firstText));
            if (third) steps += QStringLiteral(R"(,{"n":3,"at":"","text":"Read b","kind":"read","status":"running"})");
            return FakeService::Response::json(record("claimed", (steps + QLatin1Char(']')).toUtf8().constData(), tasks));
        };
        // Each answer differs from the one before it in one thing at most: nothing, then a task,
        // then the text of step 1, then a third step. Every poll below can so be tied to one
        // cause.
        f.service.onSequence("GET", jobPath,
                             {answer("Read a", false), answer("Read a", false),
                              answer("Read a", false, R"(,"tasks":[{"n":1,"title":"Check","state":"running"}])"),
                              answer("Read the menu", false, R"(,"tasks":[{"n":1,"title":"Check","state":"running"}])"),
                              answer("Read the menu", true, R"(,"tasks":[{"n":1,"title":"Check","state":"running"}])")});
        LiveJob* job = f.jobs.job(QStringLiteral("job-1"));
        StepListSheet sheet(f.world.kit(), *job, QStringLiteral("Juno"));
        QAbstractItemModel* model = sheet.list()->model();
        // The tester follows the model through the polls and turns a breach of Qt's model rules,
        // such as an insertion not announced properly, into a test failure.
        QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        ModelSpies spies(model);
        QSignalSpy jobChanged(job, &LiveJob::changed);
        f.jobs.follow(QStringLiteral("job-1"), &f.window);
        QVERIFY(waitUntil([&] { return sheet.rows() == 2; }));
        QCOMPARE(sheet.liveRow(), 1);
        int reads = 1;
        // Runs one poll from rest to rest. It waits until the answer so far is taken in, clears
        // the spies, fires the alarm and waits for the next rest. Clearing after the first wait
        // keeps signals of the earlier answer out of the counts. reads starts at 1 for the request
        // that follow made, and goes up before the second wait.
        const auto poll = [&] {
            QVERIFY(waitUntil([&] { return f.service.count("GET", jobPath) == reads && f.clock.nextAlarmDelay() > 0; }));
            spies.clear();
            jobChanged.clear();
            f.clock.advance(f.clock.nextAlarmDelay());
            ++reads;
            QVERIFY(waitUntil([&] { return f.service.count("GET", jobPath) == reads && f.clock.nextAlarmDelay() > 0; }));
        };

        poll();  // the same answer
        QCOMPARE(spies.total(), 0);

        poll();  // a background task came; the steps are the same
        // The job did announce a change, so the silence of the rows on the next line is a choice
        // and not a poll that never arrived.
        QCOMPARE(jobChanged.size(), 1);
        QCOMPARE(spies.total(), 0);

        poll();  // the first step's text changed
        QCOMPARE(spies.total(), 1);
        QCOMPARE(spies.changed.size(), 1);
        QCOMPARE(ModelSpies::rows(spies.changed.first(), true), qMakePair(0, 0));

        poll();  // a third step
        QCOMPARE(spies.reset.size() + spies.removed.size() + spies.moved.size() + spies.layout.size(), 0);
        QCOMPARE(spies.inserted.size(), 1);
        // The pair is the first and last row inserted, so (2, 2) is the single new row at the end.
        QCOMPARE(ModelSpies::rows(spies.inserted.first(), false), qMakePair(2, 2));
        QCOMPARE(spies.changed.size(), 1);
        QCOMPARE(ModelSpies::rows(spies.changed.first(), true), qMakePair(1, 1));
        QCOMPARE(sheet.rows(), 3);
        QCOMPARE(sheet.liveRow(), 2);
        QCOMPARE(model->index(2, 0).data(Qt::AccessibleDescriptionRole).toString(), QStringLiteral("Working"));
        // Step 2 still says running in this answer. What takes "Working" away from it is the row
        // that now stands behind it.
        QVERIFY(model->index(1, 0).data(Qt::AccessibleDescriptionRole).toString() != QLatin1String("Working"));
    }

    // An empty input, output or result means that the page has no such part. The durations lie
    // around the change of unit: 999 stays in milliseconds, 1000 becomes "1.0 s", and 61500 stays
    // in seconds as "61.5 s" and does not turn into minutes.
    void stepDetail_data() {
        QTest::addColumn<Step>("step");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("result");
        Step bash = step(1, "", "bash");
        bash.input = QStringLiteral("npm test");
        bash.durationMs = 999;
        QTest::newRow("command 999 ms") << bash << "Command" << "" << "Done in 999 ms.";
        Step read = step(1, "", "read", "error");
        // The title depends on the kind: the input of a bash step is a "Command", that of a read
        // step plain "Input". The status error turns "Done in" into "Failed in".
        read.input = QStringLiteral("menu.md");
        read.durationMs = 1000;
        QTest::newRow("input 1 s") << read << "Input" << "" << "Failed in 1.0 s.";
        Step task = step(1, "", "task");
        task.output = QStringLiteral("Hi Ledger");
        task.durationMs = 61500;
        QTest::newRow("message 61.5 s") << task << "" << "Message" << "Done in 61.5 s.";
        Step running = step(1, "", "bash", "running");
        running.output = QStringLiteral("so far");
        // A running step ignores its duration: 500 ms is set, yet the line says only "Still
        // running."
        running.durationMs = 500;
        QTest::newRow("running") << running << "" << "Output so far" << "Still running.";
        // With neither a status nor a duration there is nothing to report, so the result line is
        // left out.
        QTest::newRow("nothing to say") << step(1, "Read", "read") << "" << "" << "";
    }
    void stepDetail() {
        QFETCH(Step, step);
        QFETCH(QString, input);
        QFETCH(QString, output);
        QFETCH(QString, result);
        if (!input.isEmpty()) QCOMPARE(StepDetailView::inputTitle(step), input);
        if (!output.isEmpty()) QCOMPARE(StepDetailView::outputTitle(step), output);
        QCOMPARE(StepDetailView::showsResult(step), !result.isEmpty());
        if (!result.isEmpty()) QCOMPARE(StepDetailView::resultLine(step), result);
        AppWorld world;
        StepDetailView page(world.kit(), step, QStringLiteral("Juno"));
        // The page is never shown in this test, so isVisible would be false for every button.
        // isVisibleTo asks whether the button would show together with the page; a button that
        // does not exist counts as not shown.
        const auto shows = [&page](const char* name) {
            const auto* button = page.findChild<QAbstractButton*>(QLatin1String(name));
            return button && button->isVisibleTo(&page);
        };
        // The button keeps the name steps.copy.command even when the section is titled "Input".
        QCOMPARE(shows("steps.copy.command"), !input.isEmpty());
        QCOMPARE(shows("steps.copy.output"), !output.isEmpty());
        const auto* line = page.findChild<QLabel*>(QStringLiteral("steps.result"));
        // A missing label gives a null QString, which compares equal to the empty result of the
        // last row.
        QCOMPARE(line ? line->text() : QString(), result);
    }

    // A long output and a long patch show every line on the page, which scrolls; the blocks scroll
    // only sideways.
    void blocksShowEveryLine() {
        AppWorld world;
        Step edit = step(1, "", "bash", "done");
        QStringList lines;
        for (int i = 0; i < 100; ++i) lines << QStringLiteral("+line %1").arg(i);
        edit.output = lines.join(u'\n');
        edit.diff = HomeJobLive::Step::Diff{QStringLiteral("a.txt"), 100, 0, lines.join(u'\n')};
        StepDetailView page(world.kit(), edit, QStringLiteral("Juno"));
        page.resize(500, 600);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QList<QTextEdit*> blocks = page.findChildren<QTextEdit*>();
        // Blocks that the page holds but keeps hidden are taken out, as they are no part of what
        // the reader sees.
        blocks.removeIf([&page](const QTextEdit* block) { return !block->isVisibleTo(&page); });
        QCOMPARE(blocks.size(), 2);  // the output and the patch
        for (QTextEdit* block : blocks) {
            // A maximum of 0 means that the block has nothing to scroll vertically. The height
            // check that follows makes sure this is because all 100 lines fit, and not because the
            // rest was dropped.
            QCOMPARE(block->verticalScrollBar()->maximum(), 0);
            QVERIFY(block->height() >= 100 * QFontMetrics(block->font()).lineSpacing());
        }
    }

    void longOutputIsCutButCopiedWhole() {
        AppWorld world;
        Step bash = step(1, "", "bash", "done");
        // One character more than a block shows, the smallest output that is cut.
        bash.output = QString(20001, u'x');
        bash.input = QString();  // present and empty: no section, no detail line
        StepDetailView page(world.kit(), bash, QStringLiteral("Juno"));
        QVERIFY(!page.findChild<QAbstractButton*>(QStringLiteral("steps.copy.command"))->isVisibleTo(&page));
        const QString shown = StepDetailView::codeBlockText(*bash.output);
        // 20000 characters of the output and the four of the mark, a line break and three dots,
        // make 20004. The Copy button works from the step and not from the shown text, so the
        // clipboard gets all 20001.
        QCOMPARE(shown.size(), 20000 + 4);
        QVERIFY(shown.endsWith(QStringLiteral("\n...")));
        page.findChild<QAbstractButton*>(QStringLiteral("steps.copy.output"))->click();
        QCOMPARE(QGuiApplication::clipboard()->text().size(), 20001);
        QCOMPARE(page.copied(), 1);
        QCOMPARE(world.kit().haptics().successCount(), 1);
    }

    // A step whose change grows shows the new change in the same section: its Copy button and patch
    // field stay (the keyboard on the button too) and both carry the new change.
    void aNewChangeKeepsItsSection() {
        AppWorld world;
        Step edit = step(1, "", "edit", "running");
        edit.diff = HomeJobLive::Step::Diff{QStringLiteral("src/menu.md"), 1, std::nullopt, QStringLiteral("+one")};
        StepDetailView page(world.kit(), edit, QStringLiteral("Juno"));
        // Looks the button up afresh each time by its description, so that the button found after
        // the change can be compared with the one from before.
        const auto copyOfChange = [&page]() -> QAbstractButton* {
            for (auto* button : page.findChildren<QAbstractButton*>())
                if (button->accessibleDescription() == QLatin1String("Change")) return button;
            return nullptr;
        };
        const QPointer<QAbstractButton> copy = copyOfChange();
        const QPointer<DiffText> text = page.findChild<DiffText*>(QStringLiteral("steps.diff"));
        QVERIFY(copy && text);
        edit.diff = HomeJobLive::Step::Diff{QStringLiteral("src/menu.md"), 2, std::nullopt, QStringLiteral("+one\n+two")};
        page.setStep(edit);
        // Objects given to deleteLater are destroyed only when this event is handled. Sending it
        // by hand makes sure that a section thrown away by setStep is really gone before the two
        // pointers are checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(copy && text);
        QCOMPARE(copyOfChange(), copy.data());
        QCOMPARE(page.findChildren<DiffText*>().size(), 1);
        QCOMPARE(text->toPlainText(), QStringLiteral("+one\n+two"));
        // The count of removed lines is unset, so there is no "-" part at all, and of the path
        // src/menu.md only the file name is shown.
        QCOMPARE(page.findChild<DiffSummary*>()->parts(), (QStringList{"+2", "menu.md"}));
        QCOMPARE(page.findChild<DiffSummary*>()->accessibleName(), QStringLiteral("+2 menu.md"));
        copy->click();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("+one\n+two"));
    }

    void diffLines() {
        QString patch;
        for (int i = 0; i < 1000; ++i) patch += QStringLiteral("+line\n");
        // A thousand lines go in and the first four hundred at most come out; the cap counts
        // lines, not characters.
        QCOMPARE(DiffText::lines(patch).size(), 400);
        // An empty line comes out as one space, so it keeps its place between "a" and "b".
        QCOMPARE(DiffText::lines(QStringLiteral("a\n\nb")), (QStringList{"a", " ", "b"}));
        QCOMPARE(DiffText::tone(QStringLiteral("+x")), DiffText::Tone::added);
        // The tone goes by how the line starts, with no special case for file headers: "+++ b/x"
        // is toned as added and "--- a/x" as removed.
        QCOMPARE(DiffText::tone(QStringLiteral("+++ b/x")), DiffText::Tone::added);
        QCOMPARE(DiffText::tone(QStringLiteral("-x")), DiffText::Tone::removed);
        QCOMPARE(DiffText::tone(QStringLiteral("--- a/x")), DiffText::Tone::removed);
        QCOMPARE(DiffText::tone(QStringLiteral("@@ -1,2 +1,2 @@")), DiffText::Tone::hunk);
        QCOMPARE(DiffText::tone(QStringLiteral(" x")), DiffText::Tone::plain);
        QCOMPARE(DiffText::tone(QStringLiteral(" ")), DiffText::Tone::plain);
        QCOMPARE(DiffText::color(DiffText::Tone::added, true), QColor::fromRgbF(0.45f, 0.86f, 0.55f));
        QCOMPARE(DiffText::color(DiffText::Tone::added, false), QColor::fromRgbF(0.08f, 0.45f, 0.20f));
        AppWorld world;
        const DiffSummary summary(world.kit().desktop(), HomeJobLive::Step::Diff{QStringLiteral("src/a/menu.md"), 3, 1, {}});
        QCOMPARE(summary.parts(), (QStringList{"+3", "-1", "menu.md"}));
        // Each line 1 below the one before it: the face's own line height and one more.
        DiffText text(world.kit().desktop(), QStringLiteral("@@ -1 +1 @@\n-old\n+new"));
        // A plain document with the same font and text gives the normal line pitch, so the
        // expected distance needs no number that depends on the machine's fonts.
        QTextDocument plain;
        plain.setDefaultFont(text.font());
        plain.setPlainText(QStringLiteral("@@ -1 +1 @@\n-old\n+new"));
        // The pitch is the distance between the tops of the first two lines, so the height of a
        // line and any gap after it are both in it.
        const auto pitch = [](QTextDocument* document) {
            const QTextBlock first = document->firstBlock();
            return document->documentLayout()->blockBoundingRect(first.next()).top() - document->documentLayout()->blockBoundingRect(first).top();
        };
        QVERIFY2(qAbs(pitch(text.document()) - (pitch(&plain) + 1)) < 0.01, "the diff's lines are not 1 apart");
    }

    void stepIcons() {
        AppWorld world;
        // The tool name decides which orb a running step shows; the kind is left unset on purpose.
        Step searching = step(1, "", nullptr, "running");
        searching.tool = QStringLiteral("web_search");
        StepIcon live(world.kit(), searching, true);
        QCOMPARE(live.shows(), StepIcon::Shows::orb);
        QCOMPARE(live.orbs()->orb()->state(), OrbState::searching);
        // The running step's orb follows the step as it changes: a tool of no search is "connecting".
        searching.tool = QStringLiteral("notes_write");
        live.setStep(searching);
        QCOMPARE(live.orbs()->orb()->state(), OrbState::connecting);
        Step drive = step(1, "", "mcp", "done");
        drive.tool = QStringLiteral("mcp__shared_drive__search");
        // Steps that are not live show a still picture: a logo for this drive tool, a symbol for a
        // step without a tool.
        QCOMPARE(StepIcon(world.kit(), drive, false).shows(), StepIcon::Shows::logo);
        QCOMPARE(StepIcon(world.kit(), step(1, "Ran x"), false).shows(), StepIcon::Shows::symbol);
        // Reduced motion reaches every orb, now and when it changes.
        world.kit().desktop().setReduceMotionOverride(true);
        QVERIFY(live.orbs()->orb()->reduceMotion());
        QVERIFY(ThinkingOrbs(world.kit(), OrbState::solving, 16).orb()->reduceMotion());
        world.kit().desktop().setReduceMotionOverride(false);
    }

    void backgroundTasks() {
        // The moment is fixed once and handed to metaLine, so the times do not depend on how long
        // the test takes. ISODate drops the milliseconds: 12 seconds back can read as up to
        // 12.999, which is still shown as 12 s.
        const QDateTime now = QDateTime::currentDateTimeUtc();
        HomeJobLive live = HomeJobLive::fromJson(Json::parse(record("claimed", "[]", R"(,"tasks":[{"n":2,"title":"Ask Ledger"},
                                                      {"n":3,"title":"Check","state":"failed"}])")));
        // Without a title and without a session the first item falls back to "This run".
        live.title.clear();
        live.claimedAt = now.addSecs(-12).toString(Qt::ISODate);
        QList<Step> steps{step(1, "Read a", "read"), step(2, "Ran b", "bash"), step(3, "Working")};
        Step child = step(4, "Asked", "task");
        // The parent moves this step from the run to task 2. The run counts steps 1 and 2 only,
        // since "Working" is not counted, and the task counts this one; its at, 65 seconds back,
        // gives "1 min 5 s".
        child.parent = 2;
        child.at = now.addSecs(-65).toString(Qt::ISODate);
        steps.append(child);
        const QList<BackgroundTasksSheet::Item> items = BackgroundTasksSheet::items(live, steps);
        QCOMPARE(items.size(), 3);
        QCOMPARE(items.at(0).title, QStringLiteral("This run"));
        QVERIFY(items.at(0).stoppable);
        QCOMPARE(BackgroundTasksSheet::metaLine(items.at(0), now), QStringLiteral("Bot job, 12 s, 2 steps"));
        QCOMPARE(items.at(1).id, QStringLiteral("task-2"));
        // Task 2 has no state and so counts as running, but only the run itself can be stopped.
        // Task 3 has no steps, hence neither a time nor a count in its line.
        QVERIFY(items.at(1).running && !items.at(1).stoppable);
        QCOMPARE(BackgroundTasksSheet::metaLine(items.at(1), now), QStringLiteral("Bot, 1 min 5 s, 1 step"));
        QVERIFY(!items.at(2).running && items.at(2).failed);
        QCOMPARE(BackgroundTasksSheet::metaLine(items.at(2), now), QStringLiteral("Bot"));
        BackgroundTasksSheet::Item future = items.at(0);
        // A start that lies ahead of now, as with two clocks that disagree, is shown as 0 s and
        // not as a negative time.
        future.since = now.addSecs(30);
        QCOMPARE(BackgroundTasksSheet::metaLine(future, now), QStringLiteral("Bot job, 0 s, 2 steps"));
        // An empty text in the session is used as the title as it stands; only an unset one falls
        // back to "This run".
        live.session = HomeJobLive::Session{std::nullopt, QStringLiteral(""), std::nullopt, std::nullopt};
        QCOMPARE(BackgroundTasksSheet::items(live, steps).at(0).title, QString());
        QVERIFY(BackgroundTasksSheet::items(std::nullopt, steps).isEmpty());

        // The sheet itself: Stop calls the stop once; the finished list opens from its header.
        CardFixture f;
        f.service.on("GET", jobPath, FakeService::Response::json(record("claimed", "[]", R"(,"tasks":[{"n":3,"title":"Check","state":"done"}])")));
        LiveJob* job = f.jobs.job(QStringLiteral("job-1"));
        int stops = 0;
        // The sheet gets the stop as a callback, so the test can count the calls without a cancel
        // going out.
        BackgroundTasksSheet sheet(f.world.kit(), *job, [&stops] { ++stops; }, QStringLiteral("Juno"));
        QCOMPARE(sheet.objectName(), QStringLiteral("tasks.sheet"));
        QVERIFY(sheet.findChild<QLabel*>() != nullptr);
        f.jobs.follow(QStringLiteral("job-1"), &f.window);
        QVERIFY(waitUntil([&] { return sheet.shownItems().size() == 2; }));
        sheet.findChild<QAbstractButton*>(QStringLiteral("tasks.stop"))->click();
        QCOMPARE(stops, 1);
        auto* finished = sheet.findChild<QAbstractButton*>(QStringLiteral("tasks.finished"));
        QVERIFY(finished);
        QVERIFY(finished->sizeHint().height() >= 44);
        QCOMPARE(sheet.findChild<QLText*>(QStringLiteral("tasks.finished.count"))->text(), QStringLiteral("1"));
        auto* chevron = sheet.findChild<QWidget*>(QStringLiteral("tasks.finished.chevron"));
        QCOMPARE(chevron->property("turn").toInt(), 0);
        // The rows of the finished list are not made until the list is opened, so the row is
        // missing here and not just hidden.
        QVERIFY(!sheet.findChild<QWidget*>(QStringLiteral("tasks.row.task-3")));
        finished->click();
        QVERIFY(sheet.finishedOpen());
        QCOMPARE(chevron->property("turn").toInt(), 90);
        QVERIFY(sheet.findChild<QWidget*>(QStringLiteral("tasks.row.task-3")));
        // No task has this number. The item's page still opens under the id and lists no steps.
        sheet.openItem(QStringLiteral("task-9"));
        QCOMPARE(sheet.openItemId(), QStringLiteral("task-9"));
        QVERIFY(sheet.stepRows().isEmpty());
    }

    // A row's Details lists its steps as step rows that the keyboard reaches and opens; a poll that
    // brings a step keeps the rows there were and moves the last and live marks to the new one, and an
    // open step's page takes the step's new value in place.
    // The finished list's chevron turns a quarter on the list's spring, or on the 0.18 s curve under
    // reduced motion.
    void finishedListTurnsOnItsCurve_data() {
        QTest::addColumn<bool>("reduced");
        QTest::newRow("spring") << false;
        QTest::newRow("reduced motion") << true;
    }
    void finishedListTurnsOnItsCurve() {
        QFETCH(bool, reduced);
        CardFixture f;
        f.world.kit().desktop().setReduceMotionOverride(reduced);
        // The job is already done, so the one item shown is the run itself, and it belongs to the
        // finished list.
        f.service.on("GET", jobPath, FakeService::Response::json(record("done", "[]")));
        LiveJob* job = f.jobs.job(QStringLiteral("job-1"));
        BackgroundTasksSheet sheet(f.world.kit(), *job, [] {}, QStringLiteral("Juno"));
        f.jobs.follow(QStringLiteral("job-1"), &f.window);
        QVERIFY(waitUntil([&] { return sheet.shownItems().size() == 1; }));
        sheet.show();
        QVERIFY(!sheet.chevronTurn());
        sheet.findChild<QAbstractButton*>(QStringLiteral("tasks.finished"))->click();
        QVariantAnimation* turn = sheet.chevronTurn();
        QVERIFY(turn);
        QCOMPARE(turn->endValue().toReal(), 90.0);
        if (reduced) {
            QCOMPARE(turn->duration(), 180);
            QCOMPARE(turn->easingCurve().type(), QEasingCurve::InOutQuad);
        } else {
            // The expected length comes from the same spring helper and not from a fixed number of
            // milliseconds.
            QCOMPARE(turn->duration(), QLMotion::springAnimation(0.25, 1.0).durationMs);
        }
        // The finished rows come in on the same curve.
        const std::optional<QLTransition::Run> rows = QLTransition::lastRun(sheet.findChild<QWidget*>(QStringLiteral("tasks.row.run"))->parentWidget());
        QVERIFY(rows);
        QCOMPARE(rows->transition, QLTransition::Transition::arrival);
        QCOMPARE(rows->animation.durationMs, turn->duration());
        auto* chevron = sheet.findChild<QWidget*>(QStringLiteral("tasks.finished.chevron"));
        QTRY_COMPARE(chevron->property("turn").toReal(), 90.0);
        // Closing, the rows leave on the same curve, and go once they have left.
        QTRY_VERIFY(!QLTransition::running(sheet.findChild<QWidget*>(QStringLiteral("tasks.row.run"))->parentWidget()));
        QWidget* rowsBox = sheet.findChild<QWidget*>(QStringLiteral("tasks.row.run"))->parentWidget();
        sheet.findChild<QAbstractButton*>(QStringLiteral("tasks.finished"))->click();
        QCOMPARE(QLTransition::lastRun(rowsBox)->transition, QLTransition::Transition::leave);
        QCOMPARE(QLTransition::lastRun(rowsBox)->animation.durationMs, QLMotion::spring(0.25, 1.0).durationMs);
        // The row must outlive its leaving animation and be destroyed after it, so this waits
        // instead of checking at once.
        QTRY_VERIFY(!sheet.findChild<QWidget*>(QStringLiteral("tasks.row.run")));
        f.world.kit().desktop().setReduceMotionOverride(false);
    }

    void backgroundTaskSteps() {
        CardFixture f;
        // Step 3 names task 7 as its parent and is there in both answers, to show that it never
        // joins the run's own rows. third is put inside the array and must bring its own leading
        // comma.
        const auto answer = [](const char* second, const char* third) {
            QString steps = QStringLiteral(R"([{"n":1,"at":"","text":"Read a","kind":"read","status":"done"},
                {"n":2,"at":"","text":"","kind":"bash","input":"npm test","status":"%1"},
                {"n":3,"at":"","text":"Read c","kind":"read","status":"done","parent":7}%2])").arg(QLatin1String(second), QLatin1String(third));
            return FakeService::Response::json(record("claimed", steps.toUtf8().constData(), R"(,"tasks":[{"n":7,"title":"Check","state":"done"}])"));
        };
        f.service.onSequence("GET", jobPath,
                             {answer("running", ""), answer("done", R"(,{"n":4,"at":"","text":"","kind":"bash","input":"npm run build"})")});
        LiveJob* job = f.jobs.job(QStringLiteral("job-1"));
        BackgroundTasksSheet sheet(f.world.kit(), *job, [] {}, QStringLiteral("Juno"));
        sheet.show();
        // The keyboard part below needs a window that can take the focus.
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));
        f.jobs.follow(QStringLiteral("job-1"), &f.window);
        QVERIFY(waitUntil([&] { return sheet.shownItems().size() == 2; }));

        sheet.findChild<QAbstractButton*>(QStringLiteral("tasks.details.run"))->click();
        QList<StepRowButton*> rows = sheet.stepRows();
        QCOMPARE(rows.size(), 2);  // the sub-task's step is the sub-task's
        QCOMPARE(rows.at(0)->face().title, QStringLiteral("Read a file"));
        QVERIFY(!rows.at(0)->face().last && !rows.at(0)->face().live);
        QVERIFY(rows.at(1)->face().last && rows.at(1)->face().live);
        QCOMPARE(rows.at(1)->accessibleName(), QStringLiteral("Running a command, npm test"));
        QCOMPARE(rows.at(1)->accessibleDescription(), QStringLiteral("Working"));

        // Tab reaches the steps from the way back; Return opens the step's page.
        sheet.findChild<QWidget*>(QStringLiteral("tasks.back"))->setFocus(Qt::TabFocusReason);
        // The key goes to whichever widget has the focus, so the tab order itself is tested and
        // not just the rows.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), rows.at(0));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), rows.at(1));
        QTest::keyClick(rows.at(1), Qt::Key_Return);
        const QPointer<StepDetailView> page = sheet.stepDetail();
        QVERIFY(page && page->isVisible());
        QCOMPARE(page->step().n, 2);

        QVERIFY(waitUntil([&] { return f.clock.nextAlarmDelay() > 0; }));
        f.clock.advance(LiveJobs::pollMs);
        // The run's rows are now steps 1, 2 and 4; step 3 still belongs to the task.
        QVERIFY(waitUntil([&] { return sheet.stepRows().size() == 3; }));
        const QList<StepRowButton*> after = sheet.stepRows();
        // The same pointers mean that the rows were changed in place. That is what later lets the
        // way back put the focus on the row the page was opened from.
        QCOMPARE(after.at(0), rows.at(0));
        QCOMPARE(after.at(1), rows.at(1));
        QVERIFY(!after.at(1)->face().last && !after.at(1)->face().live);
        QVERIFY(after.at(2)->face().last && after.at(2)->face().live);
        QCOMPARE(sheet.stepDetail(), page.data());
        QCOMPARE(page->step().status, QStringLiteral("done"));

        // Back from the step lands on its row; a finished sub-task's last step is not live.
        sheet.back();
        QVERIFY(!page);
        QCOMPARE(QApplication::focusWidget(), rows.at(1));
        sheet.back();
        sheet.setFinishedOpen(true);
        sheet.openItem(QStringLiteral("task-7"));
        QCOMPARE(sheet.stepRows().size(), 1);
        QVERIFY(sheet.stepRows().first()->face().last && !sheet.stepRows().first()->face().live);
    }

    void thinkingVerb() {
        ManualClock clock;
        QWidget window;
        // The window owns the word as its parent and is declared after the clock, so both are gone
        // before the clock is.
        auto* verb = new ThinkingVerb(clock, std::nullopt, 9, &window);
        window.show();
        QCOMPARE(verb->text(), QStringLiteral("Simmering..."));
        clock.advance(ThinkingVerb::changeMs);
        QCOMPARE(verb->text(), QStringLiteral("Percolating..."));
        // Hidden, it does not count; the wait cut short by hiding still takes its one step.
        window.hide();
        // The index began at 9, one full wait made it 10, and hiding takes the step of the wait it
        // cut short. The three waits that pass while hidden add nothing.
        QCOMPARE(verb->index(), 11);
        clock.advance(ThinkingVerb::changeMs * 3);
        QCOMPARE(verb->index(), 11);
        window.show();
        // A word from the service stays (the wait it cuts short steps once); an empty one shows the
        // built-in word at the index, still without cycling.
        verb->setServer(QStringLiteral("Roasting"));
        // Setting a service word cuts a wait short too, so the index goes from 11 to 12 and then
        // rests there while the service's word is shown.
        QCOMPARE(verb->index(), 12);
        clock.advance(ThinkingVerb::changeMs * 2);
        QCOMPARE(verb->text(), QStringLiteral("Roasting..."));
        // An empty word is not the same as none: it brings the built-in word back but keeps the
        // cycling off, whereas nullopt below starts it again.
        verb->setServer(QString());
        clock.advance(ThinkingVerb::changeMs * 2);
        QCOMPARE(verb->text(), QStringLiteral("Tinkering..."));
        // Without a word from the service it cycles again from where it stood.
        verb->setServer(std::nullopt);
        clock.advance(ThinkingVerb::changeMs);
        QCOMPARE(verb->text(), QStringLiteral("Untangling..."));
    }
};

QL_TEST(TestLiveWorkCard)
#include "tst_LiveWorkCard.moc"
