/*
 * Builds the Automations page with its job pages, forms and sheets over a scripted service, and
 * drives them by clicks, keys and menu actions on widgets found by object name. Many tests go
 * through Place, which scripts the first answers before the page exists, because the page reads
 * them as it comes up. A test then changes an answer, a store or the appearance, waits with the
 * QTRY macros for the widgets to catch up, and checks the shown state along with the number of
 * requests. Several tests keep a pointer to a widget across an update, to prove that it was
 * changed in place and not made anew.
 */
#include "Quorlith/Automations/AutomationsView.h"
#include "Quorlith/Automations/NewAutomationSheet.h"
#include "Quorlith/Automations/RepeatJobDetailView.h"
#include "Quorlith/Automations/RoutinesSection.h"
#include "Quorlith/Automations/RepeatJobsSection.h"
#include "Quorlith/Automations/RunningNowList.h"
#include "Quorlith/Automations/RunningNowPanel.h"
#include "Quorlith/Automations/SavedRunView.h"
#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/KeyedRows.h"
#include "Quorlith/Design/QLForm.h"
#include "Quorlith/Design/QLButton.h"
#include "Quorlith/Stores/Computers/HomeBaseLoader.h"
#include "Quorlith/Home/HomeView.h"
#include "Quorlith/Design/NavStack.h"
#include "Quorlith/Design/QLSheetCard.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/Motion.h"
#include "Quorlith/Design/QLRow.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Design/Transitions.h"
#include "Quorlith/Design/DesktopSettings.h"
#include "Quorlith/BotFace/UiKit.h"
#include "Quorlith/Platform/Haptics.h"
#include "Quorlith/Navigation/Router.h"
#include "Quorlith/Service/ServerFeatures.h"
#include "Quorlith/Shell/ScreenRegistry.h"
#include "Quorlith/Shell/WindowController.h"
#include "Quorlith/Stores/AccountSession.h"
#include "Quorlith/Stores/AppModel.h"
#include "Quorlith/Stores/Automations/RepeatJobsStore.h"
#include "Quorlith/Stores/Models/ModelStore.h"
#include "Quorlith/Wire/Json.h"
#include "Quorlith/Wire/ModelRecords.h"
#include "tests/Automations/AutomationFixture.h"
#include "tests/support/AppWorld.h"
#include "tests/support/Await.h"
#include "tests/support/RequestBarrier.h"
#include "tests/support/TestMain.h"
#include "tests/support/Waits.h"

#include <QAbstractButton>
#include <QImage>
#include <QToolButton>
#include <QApplication>
#include <QComboBox>
#include <QScrollBar>
#include <QJsonArray>
#include <QLabel>
#include <QDialog>
#include <QLineEdit>
#include <QAction>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>
#include <QVariantAnimation>
#include <QToolButton>

namespace {

const QString list = QStringLiteral("/api/world/saved-jobs");
const QString schedules = QStringLiteral("/api/world/schedules");
const QString opsTasks = QStringLiteral("/api/world/ops-tasks");

// `count` repeat jobs with three runs each; `round` marks the names, so a round can differ from the last.
QByteArray manyJobs(int count, int round = 0) {
    QByteArray jobs;
    for (int i = 0; i < count; ++i) {
        const QByteArray id = "j" + QByteArray::number(i);
        const QByteArray name = "Job " + QByteArray::number(i) + " (" + QByteArray::number(round) + ")";
        // Run ids are built from the job's id, as rj0a and rj0b for job j0, so no two jobs share
        // one.
        const QByteArray runs = R"(,"runs":[{"id":"r)" + id + R"(a","at":"2025-01-01T00:00:00Z","trigger":"manual","status":"ok","steps":[],"log":[]},)"
                                R"({"id":"r)" + id + R"(b","at":"2025-01-02T00:00:00Z","trigger":"schedule","status":"failed","steps":[],"log":[]}])";
        // The comma goes in front of every job but the first, which keeps the array valid JSON
        // even for a count of 0. The flag is false for j0, j3, j6 and so on, so a longer list
        // holds both kinds.
        jobs += (i ? "," : "") + savedJob(id.constData(), name.constData(), i % 3 != 0, runs.constData());
    }
    // The frame is nine characters in front of the jobs and two behind them. A test further down
    // cuts exactly that much off to get a job on its own, so a change here has to be made there
    // too.
    return "{\"jobs\":[" + jobs + "]}";
}

// Routines r0, r4, r8 and so on are switched off, and `round` lands in the name, as in "Routine 3
// (2)". The raw string has the delimiter x because its text holds a closing bracket followed by a
// quote, which would end a plain raw string early.
QByteArray manyRoutines(int count, int round = 0) {
    QByteArray jobs;
    for (int i = 0; i < count; ++i)
        jobs += (i ? "," : "") + QStringLiteral(R"x({"id":"r%1","name":"Routine %1 (%2)","cadence":"Weekdays","nextLine":"Next: 8:00","enabled":%3})x")
                                     .arg(i).arg(round).arg(i % 4 ? "true" : "false").toUtf8();
    return R"({"state":"ok","jobs":[)" + jobs + "]}";
}

// The widgets alive once what was let go is deleted.
qsizetype liveWidgets() {
    // deleteLater() merely posts an event, so a plain count would still include widgets already
    // let go. Delivering those events first makes two counts comparable.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return QApplication::allWidgets().size();
}

// Looks through all descendants of `root`, and returns null when none has both the type and the
// name. Widgets that are built after an answer lands are therefore looked up inside a wait.
template <class T = QWidget>
T* find(QWidget* root, const QString& name) {
    return root->findChild<T*>(name);
}

// The Automations place of a signed-in window over a scripted service.
struct Place {
    // Declared first so that it is destroyed last: the window is built from this world's context,
    // and members go in the reverse order of their declaration.
    AppWorld world;
    std::unique_ptr<WindowController> window;
    // Guarded, because a test may delete the page itself; the destructor then finds null.
    QPointer<AutomationsView> page;

    // The answers have to be scripted before the page is made, since it reads them as it comes up.
    // A failed sign-in or a screen of another type returns early and leaves `page` null, which is
    // why tests check the page or the window first.
    explicit Place(const QByteArray& jobs = "{\"jobs\":[]}", const QByteArray& routines = "{\"state\":\"ok\",\"jobs\":[]}") {
        world.service().on(QStringLiteral("GET"), list, FakeService::Response::json(jobs));
        world.service().on(QStringLiteral("GET"), schedules, FakeService::Response::json(routines));
        world.service().on(QStringLiteral("GET"), QStringLiteral("/api/world/skills"), FakeService::Response::json("{\"skills\":[]}"));
        registerScreens(world.screens());
        if (!world.signIn()) return;
        window = std::make_unique<WindowController>(world.context(), world.screenParts());
        // Made with no parent, so Place owns the page and has to delete it.
        page = qobject_cast<AutomationsView*>(world.screens().makeScreen(MacPlace::automations, *window, nullptr));
        if (!page) return;
        page->resize(700, 800);
        page->show();
    }
    // A destructor's body runs before the members go, so the page is deleted while the window and
    // the world it was made from are still there.
    ~Place() { delete page; }
    [[nodiscard]] int reads(const QString& path) { return world.service().count(QStringLiteral("GET"), path); }
};

}  // namespace

// There is no init() or cleanup() here: each test builds its own world, through Place or directly,
// and shares no state with the others.
class TestAutomationScreens : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The icon tile's colour: a "#" text as it stands, a name of the shared table exactly as written,
    // the blue fallback for any other name.
    void tileColour_data() {
        QTest::addColumn<QString>("color");
        QTest::addColumn<QString>("hex");
        QTest::newRow("named") << "plum" << "#9C4F9E";
        QTest::newRow("hex as it stands") << "#22AA66" << "#22AA66";
        QTest::newRow("a name with a capital") << "Blue" << "#4F7FD9";
        QTest::newRow("not hex, kept for the reader") << "#zz" << "#zz";
    }
    void tileColour() {
        QFETCH(QString, color);
        QFETCH(QString, hex);
        QCOMPARE(NewAutomationSheet::tileHex(color), hex);
    }

    // The plus shows only while the service is on record as keeping saved jobs: not before any answer,
    // not once it is known to lack them, and again when they come back.
    void thePlusFollowsTheRecordOfSavedJobs() {
        Place p;
        QVERIFY(p.page);
        // No event loop has run since the page was made, so its first read cannot have been
        // answered and nothing is on record yet. isVisibleTo() asks whether the button would show
        // within the page, whatever the state of the window on the screen.
        QVERIFY(!p.page->plusButton()->isVisibleTo(p.page));
        ServerFeatures& features = p.world.account()->features();
        // The record is written directly, with no request, and the checks do not wait: the button
        // has to follow within the call.
        features.record(ServerFeatures::Feature::automations, false);
        QVERIFY(!p.page->plusButton()->isVisibleTo(p.page));
        features.record(ServerFeatures::Feature::automations, true);
        QVERIFY(p.page->plusButton()->isVisibleTo(p.page));
        features.record(ServerFeatures::Feature::automations, false);
        QVERIFY(!p.page->plusButton()->isVisibleTo(p.page));
    }

    // Pushed on another page's stack (Settings' Automations), the page shows one bar: the stack's,
    // naming it and holding Processes and the plus; its own title line gives way. As a place it keeps
    // its own line with both.
    void pushedOnAStackItShowsOneBar() {
        Place p;
        QVERIFY(p.page);
        // The answered read of the jobs is what puts saved jobs on record, so the plus appears a
        // little after the page does.
        QTRY_VERIFY_WITH_TIMEOUT(p.page->plusButton()->isVisibleTo(p.page), QLTest::waitMs);
        auto* actions = find<QWidget>(p.page, QStringLiteral("automations.actions"));
        QVERIFY(actions && actions->parentWidget()->isVisibleTo(p.page));
        // The guarded pointer turns null here, which keeps ~Place() from deleting the page twice.
        delete p.page;

        auto* settingsRoot = new QWidget;
        settingsRoot->setWindowTitle(QStringLiteral("Settings"));
        NavStack outer(settingsRoot);
        // The registry that made the page as a place makes it again for the stack. The callback
        // refers to `p`, so the stack must go first, which it does by being declared later.
        outer.addDestination<int>([&p](int) -> QWidget* { return p.world.screens().makeScreen(MacPlace::automations, *p.window, nullptr); });
        outer.resize(700, 800);
        outer.show();
        // The checks below use isVisible(), which is true only when the window itself is shown as
        // well.
        QVERIFY(QTest::qWaitForWindowExposed(&outer));
        QVERIFY(outer.push(1));
        auto* pushed = qobject_cast<AutomationsView*>(outer.top());
        QVERIFY(pushed);
        QVERIFY(outer.bar()->isVisible());
        // The plus is moved into the stack's bar: it is the page's own button, found there under
        // another parent.
        QVERIFY(outer.bar()->isAncestorOf(pushed->plusButton()));
        QVERIFY(pushed->plusButton()->isVisible());
        // The page's own title line is hidden: the only "Automations" shown is the bar's.
        int titles = 0;
        for (QLText* text : outer.findChildren<QLText*>())
            if (text->text() == QLatin1String("Automations") && text->isVisible()) ++titles;
        QCOMPARE(titles, 1);
    }

    // A live switch of the appearance reaches the plus's ink, the colour of each job's last status and
    // a routine's menu glyph: all are taken again from the kit's colours, and back on the way back.
    void thePlusAndTheStatusesFollowTheAppearance() {
        Place p("{\"jobs\":[" + savedJob("w", "Weekly order", true, R"(,"lastStatus":"waiting_judgment")") + "," +
                savedJob("f", "Nightly sync", true, R"(,"lastStatus":"failed")") + "]}",
                manyRoutines(1));
        QVERIFY(p.page);
        QLText* waiting = nullptr;
        QLText* failed = nullptr;
        // The rows are made once the answers land, so the search is run afresh on every try until
        // both texts are there.
        QTRY_VERIFY_WITH_TIMEOUT(([&] {
                                     for (QLText* text : p.page->findChildren<QLText*>()) {
                                         if (text->text() == QLatin1String("Waiting on the judgment step")) waiting = text;
                                         if (text->text() == QLatin1String("Failed")) failed = text;
                                     }
                                     return waiting && failed;
                                 }()),
                                 QLTest::waitMs);
        // A button shows its glyph drawn in the ink in force.
        const auto inkOf = [](QAbstractButton* button, SymbolName glyph, int side = 18) {
            // An icon does not tell its colour, so its pixels are compared with the same glyph
            // drawn in white and in black at the same size. Both sides are brought to one format
            // first, because QImage's comparison treats images of different formats as unequal.
            const QImage shown = button->icon().pixmap(QSize(side, side)).toImage().convertToFormat(QImage::Format_ARGB32);
            const QImage white = Glyphs::pixmap(glyph, side, Qt::white, 1).toImage().convertToFormat(QImage::Format_ARGB32);
            const QImage black = Glyphs::pixmap(glyph, side, Qt::black, 1).toImage().convertToFormat(QImage::Format_ARGB32);
            return shown == white ? QStringLiteral("white") : shown == black ? QStringLiteral("black") : QStringLiteral("other");
        };
        const auto plusInk = [&] { return inkOf(p.page->plusButton(), "plus"); };
        QAbstractButton* routineMenu = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((routineMenu = find<QAbstractButton>(p.page, QStringLiteral("routine.menu.r0"))), QLTest::waitMs);
        // This glyph is drawn at the title-3 size and not at 18, and the comparison has to use the
        // same side or no ink would match.
        const auto menuInk = [&] { return inkOf(routineMenu, "ellipsis.circle", QLFont::title3().pixelSize()); };
        QCOMPARE(menuInk(), QStringLiteral("black"));
        const QString lightPlus = plusInk();
        QCOMPARE(lightPlus, QStringLiteral("black"));
        const QColor lightWaiting = waiting->color();
        const QColor lightFailed = failed->color();
        p.world.kit().desktop().setDarkOverride(true);
        // Waiting on one text is enough: by the time its colour has changed, the other text and
        // both glyphs must have followed too, so they are checked without a wait.
        QTRY_VERIFY_WITH_TIMEOUT(waiting->color() != lightWaiting, QLTest::waitMs);
        QCOMPARE(waiting->color(), Color::secondary());
        QCOMPARE(failed->color(), Color::red());
        QVERIFY(failed->color() != lightFailed);
        QCOMPARE(plusInk(), QStringLiteral("white"));
        QCOMPARE(menuInk(), QStringLiteral("white"));
        p.world.kit().desktop().setDarkOverride(false);
        // Compared with the colours and inks noted before the switch, so a value stuck on the dark
        // one would show.
        QTRY_COMPARE_WITH_TIMEOUT(waiting->color(), lightWaiting, QLTest::waitMs);
        QCOMPARE(plusInk(), lightPlus);
        QCOMPARE(menuInk(), QStringLiteral("black"));
    }

    void aJobOpensItsPageAndRunsAndDeletes() {
        Place p(QByteArray("{\"jobs\":[") + savedJob("a", "Inbox") + "]}");
        QVERIFY(p.page);
        QAbstractButton* row = nullptr;
        QTRY_VERIFY((row = find<QAbstractButton>(p.page, QStringLiteral("repeatJob.a"))));
        row->click();
        // Read straight after the click, with no wait: the row pushes its page within the click.
        auto* detail = qobject_cast<RepeatJobDetailView*>(p.page->stack()->top());
        QVERIFY(detail);
        // The service answers a run with the whole job. Run r1 showing up on the page proves that
        // the answer was taken in, and not just that the request went out.
        p.world.service().on(QStringLiteral("POST"), list + QStringLiteral("/a"),
                             FakeService::Response::json(savedJob("a", "Inbox", true,
                                                                  R"(,"runs":[{"id":"r1","at":"2025-01-01T00:00:00Z","trigger":"manual","status":"ok","steps":[],"log":[]}])")));
        QAbstractButton* runNow = nullptr;
        QTRY_VERIFY((runNow = find<QAbstractButton>(detail, QStringLiteral("repeatJob.runNow"))));
        runNow->click();
        QTRY_VERIFY(find<QAbstractButton>(detail, QStringLiteral("repeatJob.run.r1")));
        QCOMPARE(p.world.service().count(QStringLiteral("POST"), list + QStringLiteral("/a")), 1);
        // Deleting: the service answers with the job, which leaves the list, and the page leaves.
        p.world.service().on(QStringLiteral("POST"), list + QStringLiteral("/a"), FakeService::Response::json(savedJob("a", "Inbox")));
        // The list reads again when the page leaves; the service no longer has the job either.
        p.world.service().on(QStringLiteral("GET"), list, FakeService::Response::json("{\"jobs\":[]}"));
        detail->deleteJob();
        // The question is open without holding the test up; its "Delete" sends.
        QCOMPARE(p.world.service().count(QStringLiteral("POST"), list + QStringLiteral("/a")), 1);
        // The question's buttons are found under the detail page, and the job is deleted through
        // them like any other press. Until then the count of 1 is the run from before.
        auto* confirm = detail->findChild<QAbstractButton*>(QStringLiteral("repeatJob.deleteQuestion.delete"));
        QVERIFY(confirm);
        confirm->click();
        QTRY_COMPARE(p.page->stack()->depth(), 0);
        QVERIFY(p.world.account()->repeatJobs().jobs().isEmpty());
    }

    // A past run: "Took" only where a time is known (cut towards zero), an output of at most 30 lines
    // that can be selected, an empty error still a red row, a fix only under a failed judgment step of
    // a run that names its judgment job, and the log's lines in order.
    void aPastRunShowsEachStep() {
        QStringList lines;
        for (int i = 1; i <= 35; ++i) lines << QStringLiteral("line %1").arg(i);
        QLSavedRun run;
        run.id = QStringLiteral("r1");
        run.at = QStringLiteral("2025-01-01T00:00:00Z");
        run.trigger = QStringLiteral("manual");
        run.status = QStringLiteral("failed");
        run.judgeJobId = QStringLiteral("judge-1");
        run.log = {QStringLiteral("started"), QStringLiteral("started")};
        // The last three values of a step are its time, its output and its error. Between them the
        // steps have an empty and an absent output, and an empty and an absent error, because the
        // page treats the two differently: an empty output has no row, while an empty error does.
        QLStepResult code{1, QStringLiteral("Fetch"), QStringLiteral("code"), QStringLiteral("ok"), 0.4, lines.join(u'\n'), QString()};
        QLStepResult silent{2, QStringLiteral("Wait"), QStringLiteral("code"), QStringLiteral("failed"), std::nullopt, QString(), std::nullopt};
        QLStepResult judge{3, QStringLiteral("Decide"), QStringLiteral("judge"), QStringLiteral("failed"), 1234.9, std::nullopt, QStringLiteral("No model")};
        run.steps = {code, silent, judge};
        QStringList fixesFor;
        // The page calls this for each step that may be fixed and passes the judgment job's id.
        // Noting the calls shows both how many fixes were offered and for which job.
        SavedRunView page(run, [&](const QString& job) -> QWidget* {
            fixesFor << job;
            return new QWidget;
        });
        QStringList names;
        // A value is found by the accessible name of its row, written as label, colon and value,
        // such as "Took: 0 ms" for 0.4.
        for (QWidget* widget : page.findChildren<QWidget*>()) names << widget->accessibleName();
        QVERIFY(names.contains(QStringLiteral("Took: 0 ms")));
        QVERIFY(names.contains(QStringLiteral("Took: 1234 ms")));
        // The code step and the judgment step failed; the first step is ok, and the status of the
        // run as a whole does not add a third.
        QCOMPARE(names.count(QStringLiteral("Status: Failed")), 2);
        QCOMPARE(names.filter(QStringLiteral("Took:")).size(), 2);  // none for the step without a time

        auto* output = page.findChild<QLabel*>(QStringLiteral("savedRun.output.1"));
        QVERIFY(output);
        QCOMPARE(output->text().split(u'\n').size(), SavedRunView::outputLineLimit);
        QVERIFY(output->text().endsWith(QStringLiteral("line 30")));
        QVERIFY(output->textInteractionFlags() & Qt::TextSelectableByMouse);
        QVERIFY(!page.findChild<QLabel*>(QStringLiteral("savedRun.output.2")));  // an empty output has no row

        QVERIFY(page.findChild<QLText*>(QStringLiteral("savedRun.error.1")));  // an empty error still shows
        QCOMPARE(page.findChild<QLText*>(QStringLiteral("savedRun.error.3"))->text(), QStringLiteral("No model"));
        QCOMPARE(fixesFor, QStringList{QStringLiteral("judge-1")});  // the failed code step has none

        QStringList logged;
        for (QLText* text : page.findChildren<QLText*>())
            if (text->text() == QLatin1String("started")) logged << text->text();
        QCOMPARE(logged.size(), 2);  // equal lines are each shown
    }

    void aJobThatIsGoneSaysSo() {
        Place p(QByteArray("{\"jobs\":[") + savedJob("a", "Inbox") + "]}");
        QVERIFY(p.page);
        // Whether a job is gone can be told only from a loaded list, so the page is pushed after
        // the first read has landed.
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
        // A new form starts at nine o'clock today, and this is the time a daily trigger takes
        // unless the user changes it.
        QCOMPARE(form->time().time(), QTime(9, 0));
        QCOMPARE(form->time().date(), QDate::currentDate());
        name->setText(QStringLiteral(" \t "));
        instructions->setPlainText(QStringLiteral("Check the inbox"));
        // With the trigger settled, the name and the instructions alone decide canCreate() from
        // here on.
        form->chooseTrigger(AutomationTrigger::daily);
        QVERIFY(!form->canCreate());
        name->setText(QStringLiteral("Morning"));
        QVERIFY(form->canCreate());
        // Line breaks and spaces do not count as instructions, just as a space and a tab do not
        // count as a name.
        instructions->setPlainText(QStringLiteral(" \n\n "));
        QVERIFY(!form->canCreate());
        // Long instructions can be created: the save cuts them to what the service keeps.
        instructions->setPlainText(QString(4001, u'x'));
        QVERIFY(form->canCreate());
    }

    // The form reads the models when it first shows, so its model label is the store's current one.
    void theFormReadsTheModelsWhenItShows() {
        Place p;
        QVERIFY(p.page);
        // Noted before the form opens, as the models may have been read by then; the form must add
        // exactly one read.
        const int before = p.reads(QStringLiteral("/api/world/models"));
        p.page->addAutomation();
        auto* form = qobject_cast<NewAutomationSheet*>(p.page->stack()->top());
        QVERIFY(form);
        QTRY_COMPARE(p.reads(QStringLiteral("/api/world/models")), before + 1);
        QTRY_COMPARE(find<QAbstractButton>(form, QStringLiteral("newAutomation.model"))->text(), p.world.account()->models().currentModelLabel());
    }

    // The "+" menu adds photos and files to the form's list by name; equal names are two chips, and
    // removing one takes only that one. Nothing of the list reaches the request.
    void attachmentsAreNamesInTheForm() {
        Place p;
        QVERIFY(p.page);
        p.page->addAutomation();
        auto* form = qobject_cast<NewAutomationSheet*>(p.page->stack()->top());
        QVERIFY(form);
        // A null name makes findChild() go by type alone, so this takes the menu under the add
        // button whatever it is called.
        QMenu* add = find<QMenu>(find<QWidget>(form, QStringLiteral("newAutomation.add")), QString());
        QVERIFY(add);
        QStringList titles;
        // Whether an entry is enabled is folded into its text, so one comparison covers the order,
        // the wording and the state of the menu.
        for (QAction* action : add->actions())
            if (!action->isSeparator()) titles << action->text() + (action->isEnabled() ? QString() : QStringLiteral(" (off)"));
        QCOMPARE(titles, (QStringList{"Camera (off)", "Photo or video", "Files", "Skills"}));
        auto* list = find<QWidget>(form, QStringLiteral("newAutomation.attachments.scroll"));
        QVERIFY(list->isHidden());
        // The flag says whether the paths are photos. Files are listed by their name without the
        // folder, so two paths give the same "report.pdf"; a photo is listed as "Photo or video"
        // whatever its name.
        form->attach({QStringLiteral("/home/a/report.pdf"), QStringLiteral("/tmp/x/report.pdf")}, false);
        form->attach({QStringLiteral("/home/a/beach.jpg")}, true);
        QCOMPARE(form->attachments(), (QStringList{"report.pdf", "report.pdf", "Photo or video"}));
        QVERIFY(!list->isHidden());
        QList<QAbstractButton*> removes = form->findChildren<QAbstractButton*>(QStringLiteral("newAutomation.attachment.remove"));
        QCOMPARE(removes.size(), 3);
        QCOMPARE(removes.first()->accessibleName(), QStringLiteral("Remove report.pdf"));
        // Each chip is led by the paperclip.
        for (QWidget* chip : form->findChildren<QWidget*>(QStringLiteral("newAutomation.attachment")))
            QCOMPARE(chip->findChild<QLGlyph*>(QStringLiteral("newAutomation.attachment.clip"))->name().toString(), QStringLiteral("paperclip"));
        // The remove mark: the caption-2 size, in the ink of the appearance in force.
        const int side = QLFont::caption2().pixelSize();
        // Compares pixels, as a button's icon does not tell its ink. The glyph has to be drawn at
        // the very side the icon is asked for.
        const auto removeIs = [&](const QColor& ink) {
            return removes.first()->icon().pixmap(QSize(side, side)).toImage().convertToFormat(QImage::Format_ARGB32) ==
                   Glyphs::pixmap("xmark", side, ink, 1).toImage().convertToFormat(QImage::Format_ARGB32);
        };
        QVERIFY(removeIs(Qt::black));
        p.world.kit().desktop().setDarkOverride(true);
        QTRY_VERIFY_WITH_TIMEOUT(removeIs(Qt::white), QLTest::waitMs);
        p.world.kit().desktop().setDarkOverride(false);
        QTRY_VERIFY_WITH_TIMEOUT(removeIs(Qt::black), QLTest::waitMs);
        // Removal goes by position, not by name, which is how one of two equal names can go while
        // the other stays.
        form->removeAttachment(0);
        QCOMPARE(form->attachments(), (QStringList{"report.pdf", "Photo or video"}));
        // Taken from the back, so that the first removal does not shift the entry meant by the
        // second.
        form->removeAttachment(1);
        form->removeAttachment(0);
        QVERIFY(form->attachments().isEmpty());
        QVERIFY(list->isHidden());
    }

    // The model menu: "Same as" the main bot (checked while nothing is picked), then one section per
    // provider that is connected, local, built in, signed in or on a subscription; a provider without
    // models is one row. A pick shows on the menu's face and gets the checkmark.
    void theModelMenuPicksInTheForm() {
        Place p;
        QVERIFY(p.page);
        // Scripted before the form opens, because opening it starts the read. The three providers
        // stand for one with models, one that is merely available, and a local one without models.
        p.world.service().on(QStringLiteral("GET"), QStringLiteral("/api/world/models/providers"), FakeService::Response::json(R"({"providers":[
            {"id":"openai","name":"OpenAI","state":"connected","route":"openai-key","models":[{"id":"gpt-4o","name":"GPT-4o"},{"id":"o3","name":"o3"}]},
            {"id":"mistral","name":"Mistral","state":"available"},
            {"id":"ollama","name":"Ollama","state":"local"}]})"));
        p.page->addAutomation();
        auto* form = qobject_cast<NewAutomationSheet*>(p.page->stack()->top());
        QVERIFY(form);
        const auto has = [&p](const char* id) {
            for (const ModelProviderRow& provider : p.world.account()->models().providers())
                if (provider.id == QLatin1String(id)) return true;
            return false;
        };
        // The menu is filled from the store, so wait for the last provider of the answer; filled
        // earlier, it would lack the sections checked below.
        QTRY_VERIFY(has("ollama"));
        QMenu* menu = form->modelMenu();
        // Emitting the signal makes the menu fill itself without a popup on the screen.
        Q_EMIT menu->aboutToShow();
        const auto shown = [menu] {
            QStringList texts;
            // A section's title is the text of a separator. The "# " in front keeps the title
            // "Ollama" apart from the row "Ollama" below it.
            for (QAction* action : menu->actions()) texts << (action->isSeparator() ? QStringLiteral("# ") : QString()) + action->text();
            return texts;
        };
        const auto action = [menu](const QString& text) -> QAction* {
            for (QAction* a : menu->actions())
                if (!a->isSeparator() && a->text() == text) return a;
            return nullptr;
        };
        const QString same = QStringLiteral("Same as ") + p.world.account()->model().mainDisplayName();
        const QStringList texts = shown();
        QCOMPARE(texts.first(), same);
        // The checkmark is the action's icon, so an empty icon means unchecked.
        QVERIFY(!action(same)->icon().isNull());  // checked while nothing is picked
        const qsizetype openai = texts.indexOf(QStringLiteral("# OpenAI"));
        // Greater than 0 covers two things: indexOf() gives -1 for a missing section, and position
        // 0 belongs to the "Same as" row.
        QVERIFY(openai > 0);
        QCOMPARE(texts.mid(openai, 3), (QStringList{"# OpenAI", "GPT-4o", "o3"}));
        const qsizetype ollama = texts.indexOf(QStringLiteral("# Ollama"));
        QVERIFY(ollama > 0);
        QCOMPARE(texts.at(ollama + 1), QStringLiteral("Ollama"));
        QVERIFY(!texts.contains(QStringLiteral("# Mistral")));  // only available: not offered
        action(QStringLiteral("o3"))->trigger();
        // The route comes from the provider's row, openai-key, and is not the provider's id,
        // openai, which the pick carries as well.
        QCOMPARE(form->modelPick(), std::optional(AutomationModelPick{QStringLiteral("openai-key"), QStringLiteral("o3"), QStringLiteral("o3"), QStringLiteral("openai")}));
        QCOMPARE(find<QAbstractButton>(form, QStringLiteral("newAutomation.model"))->text(), QStringLiteral("o3"));
        // The checkmark is set while the menu fills, so it has to fill again after a pick. Entries
        // are looked up by text each time and not kept as pointers, since filling may replace
        // them.
        Q_EMIT menu->aboutToShow();
        QVERIFY(!action(QStringLiteral("o3"))->icon().isNull());    // o3 is checked
        QVERIFY(action(QStringLiteral("GPT-4o"))->icon().isNull());  // GPT-4o is not
        // A provider without models: a pick without a model id, on the store's route for it.
        action(QStringLiteral("Ollama"))->trigger();
        QCOMPARE(form->modelPick()->model, std::optional<QString>());
        // This provider's row names no route, so the one the store works out for its id is
        // expected.
        QCOMPARE(form->modelPick()->route, p.world.account()->models().routeID(QStringLiteral("ollama")));
        // "Same as" gives the pick back to the chat's model.
        Q_EMIT menu->aboutToShow();
        action(same)->trigger();
        QVERIFY(!form->modelPick());
        QCOMPARE(find<QAbstractButton>(form, QStringLiteral("newAutomation.model"))->text(), p.world.account()->models().currentModelLabel());
    }

    // The skills sheet: "No skills yet." with none; a skill adds its sentence to the instructions. The
    // bot chips pick the bot, and the switches set how the owner is told.
    void skillsBotsAndSwitches() {
        Place p;
        QVERIFY(p.page);
        p.page->addAutomation();
        auto* form = qobject_cast<NewAutomationSheet*>(p.page->stack()->top());
        QVERIFY(form);
        form->openSkills();
        QDialog* sheet = nullptr;
        // The sheet may hang under the form's window or under the page, so both are searched on
        // each try. The assignment inside the condition keeps the one that was found.
        QTRY_VERIFY((sheet = form->window()->findChild<QDialog*>(QStringLiteral("newAutomation.skills"))) ||
                    (sheet = p.page->findChild<QDialog*>(QStringLiteral("newAutomation.skills"))));
        bool empty = false;
        bool titled = false;
        for (QLText* text : sheet->findChildren<QLText*>()) {
            empty = empty || text->text() == QStringLiteral("No skills yet.");
            titled = titled || text->text() == QStringLiteral("Skills");
        }
        QVERIFY(empty);
        // Titled, with its close button on the title's line, shown as every sheet is.
        QVERIFY(titled);
        QVERIFY(QLSheetCard::presented(*sheet));
        auto* close = sheet->findChild<QAbstractButton*>(QStringLiteral("newAutomation.skills.close"));
        QVERIFY(close);
        QCOMPARE(close->accessibleName(), QStringLiteral("Close"));
        // Closing may hide the sheet or delete it, and the guarded pointer lets the wait accept
        // either.
        const QPointer<QDialog> shown(sheet);
        close->click();
        QTRY_VERIFY(!shown || !shown->isVisible());
        auto* instructions = find<QPlainTextEdit>(form, QStringLiteral("newAutomation.instructions"));
        instructions->setPlainText(QStringLiteral("Check the inbox"));
        form->useSkill(SkillsList::Skill{QStringLiteral("triage"), QStringLiteral("Triage"), std::nullopt});
        // The skill's sentence starts a line of its own below the text already there.
        QCOMPARE(instructions->toPlainText(), QStringLiteral("Check the inbox\nUse the skill Triage."));
        auto* push = find<QAbstractButton>(form, QStringLiteral("newAutomation.push"));
        auto* email = find<QAbstractButton>(form, QStringLiteral("newAutomation.email"));
        // A new form tells the owner by push and not by email; one click on each switch then turns
        // that around.
        QVERIFY(push->isChecked() && !email->isChecked());
        push->click();
        email->click();
        QVERIFY(!form->draft().push && form->draft().email);
        // Each switch is led by its symbol; the hairline between them starts 34 in, where their texts do.
        for (const auto& [toggle, symbol] : {std::pair{push, "bell.badge"}, std::pair{email, "envelope"}}) {
            auto* glyph = toggle->parentWidget()->findChild<QLGlyph*>(QStringLiteral("symbol"));
            QVERIFY(glyph);
            QCOMPARE(glyph->name().toString(), QString::fromLatin1(symbol));
            QCOMPARE(toggle->geometry().left(), 34);
        }
        auto* between = find<QLRowDivider>(form, QStringLiteral("newAutomation.notify.divider"));
        QVERIFY(between);
        QCOMPARE(between->inset(), 34.0);
        // The divider has to lie wholly between the two rows, not just start at the right inset.
        QVERIFY(between->geometry().top() >= push->parentWidget()->geometry().bottom());
        QVERIFY(between->geometry().bottom() <= email->parentWidget()->geometry().top());
    }

    // A skill's row: its name, and under it when it is used, in the caption size and the secondary
    // colour; a skill without one shows its name alone.
    void skillRowsSayWhen() {
        Place p;
        QVERIFY(p.page);
        p.world.service().on(QStringLiteral("GET"), QStringLiteral("/api/world/skills"), FakeService::Response::json(
            R"({"skills":[{"id":"a","name":"Triage","when":"When mail piles up"},{"id":"b","name":"Invoices"}]})"));
        p.page->addAutomation();
        auto* form = qobject_cast<NewAutomationSheet*>(p.page->stack()->top());
        QVERIFY(form);
        // Wait for the skills to land before the sheet opens, so that its rows are there from the
        // start; the test after this one covers the other order.
        QTRY_COMPARE(form->skills().size(), 2);
        form->openSkills();
        QDialog* sheet = nullptr;
        QTRY_VERIFY((sheet = form->window()->findChild<QDialog*>(QStringLiteral("newAutomation.skills"))) ||
                    (sheet = p.page->findChild<QDialog*>(QStringLiteral("newAutomation.skills"))));
        const QList<QWidget*> rows = sheet->findChildren<QWidget*>(QStringLiteral("newAutomation.skill"));
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[0]->findChild<QLText*>(QStringLiteral("newAutomation.skill.name"))->text(), QStringLiteral("Triage"));
        auto* when = rows[0]->findChild<QLText*>(QStringLiteral("newAutomation.skill.when"));
        QVERIFY(when);
        QCOMPARE(when->text(), QStringLiteral("When mail piles up"));
        QCOMPARE(when->textFont().pointSizeF(), QLFont::caption().pointSizeF());
        QCOMPARE(when->color(), QLText::toneColor(QLText::Tone::secondary));
        QCOMPARE(rows[0]->findChild<QLText*>(QStringLiteral("newAutomation.skill.name"))->color(), QLText::toneColor(QLText::Tone::primary));
        auto* noWhen = rows[1]->findChild<QLText*>(QStringLiteral("newAutomation.skill.when"));
        // A skill without a `when` may have no such text at all or a hidden one. Both look the
        // same to the user, so both pass.
        QVERIFY(!noWhen || noWhen->isHidden());
        sheet->close();
    }

    // A skills sheet opened before the skills are read says there are none, then shows them once they
    // land; a row of it uses its skill.
    void skillsLandingInAnOpenSheet() {
        Place p;
        QVERIFY(p.page);
        const auto reading = FakeService::hold();
        p.world.service().on(QStringLiteral("GET"), QStringLiteral("/api/world/skills"), FakeService::Response::json(
            R"({"skills":[{"id":"a","name":"Triage","when":"When mail piles up"}]})").held(reading));
        p.page->addAutomation();
        auto* form = qobject_cast<NewAutomationSheet*>(p.page->stack()->top());
        QVERIFY(form);
        // The form has asked for the skills but has no answer, which is the state the sheet must
        // open in.
        QTRY_COMPARE(reading->waiting(), 1);
        form->openSkills();
        QDialog* sheet = nullptr;
        QTRY_VERIFY((sheet = form->window()->findChild<QDialog*>(QStringLiteral("newAutomation.skills"))) ||
                    (sheet = p.page->findChild<QDialog*>(QStringLiteral("newAutomation.skills"))));
        // The same label is looked at again after the release, so it has to be hidden then, not
        // deleted.
        auto* none = sheet->findChild<QLText*>(QStringLiteral("newAutomation.skills.none"));
        QVERIFY(none && !none->isHidden());
        QVERIFY(sheet->findChildren<QWidget*>(QStringLiteral("newAutomation.skill")).isEmpty());
        reading->release();
        QTRY_COMPARE(sheet->findChildren<QWidget*>(QStringLiteral("newAutomation.skill")).size(), 1);
        QVERIFY(none->isHidden());
        // The row's name carries the skill's id, so the click lands on this skill whatever the
        // order of the rows.
        auto* row = sheet->findChild<QAbstractButton*>(QStringLiteral("newAutomation.skillRow.a"));
        QVERIFY(row);
        const QPointer<QDialog> shown(sheet);
        row->click();
        // With nothing typed before, the sentence stands alone, without a line break in front.
        QCOMPARE(find<QPlainTextEdit>(form, QStringLiteral("newAutomation.instructions"))->toPlainText(), QStringLiteral("Use the skill Triage."));
        QTRY_VERIFY(!shown || !shown->isVisible());
    }

    // One pick of photos adds at most four entries; another pick adds more. Files have no cap.
    void aPhotoPickTakesFourAtMost() {
        Place p;
        QVERIFY(p.page);
        p.page->addAutomation();
        auto* form = qobject_cast<NewAutomationSheet*>(p.page->stack()->top());
        QVERIFY(form);
        const QStringList six{"/p/1.jpg", "/p/2.jpg", "/p/3.jpg", "/p/4.jpg", "/p/5.jpg", "/p/6.jpg"};
        form->attach(six, true);
        QCOMPARE(form->attachments(), QStringList(4, QStringLiteral("Photo or video")));
        // The limit holds for one pick and not for the list: 4 of six, then 2 more make 6, and six
        // files on top make 12.
        form->attach(six.mid(0, 2), true);
        QCOMPARE(form->attachments().size(), 6);
        form->attach(six, false);
        QCOMPARE(form->attachments().size(), 12);
    }

    // The Bot row: the main bot's chip, then one per bot in the model's order (the main bot again
    // among them); picking moves the frame, the bold name, the moving face and the checked state to
    // the chosen chip, on a spring of 0.2 s (damping 0.85), or the 0.18 s ease-in-out under reduced
    // motion.
    void botChipsPickOnASpring_data() {
        QTest::addColumn<bool>("reduced");
        QTest::newRow("spring") << false;
        QTest::newRow("reduced motion") << true;
    }
    void botChipsPickOnASpring() {
        QFETCH(bool, reduced);
        Place p;
        QVERIFY(p.page);
        // Set before the form is made, so that every motion in it starts under the setting being
        // tested.
        p.world.kit().desktop().setReduceMotionOverride(reduced);
        AppModel& model = p.world.account()->model();
        model.setAgents({Agent::fromJson(QJsonObject{{"id", "ops1"}, {"name", "Juno"}, {"role", "ops"}, {"status", "on"}}),
                         Agent::fromJson(QJsonObject{{"id", "fin"}, {"name", "Ledger"}, {"role", "finance"}, {"status", "on"}})});
        // Juno becomes the main bot, so the chips main and ops1 both carry that name while
        // remaining two separate chips.
        model.setMainBotID(QStringLiteral("ops1"));
        p.page->addAutomation();
        auto* form = qobject_cast<NewAutomationSheet*>(p.page->stack()->top());
        QVERIFY(form);
        QStringList names;
        QList<QAbstractButton*> chips;
        for (const QString& id : {QStringLiteral("main"), QStringLiteral("ops1"), QStringLiteral("fin")}) {
            auto* chip = find<QAbstractButton>(form, QStringLiteral("newAutomation.bot.") + id);
            QVERIFY2(chip, qPrintable(id));
            chips.append(chip);
            names.append(chip->accessibleName());
        }
        QCOMPARE(names, (QStringList{"Juno", "Juno", "Ledger"}));
        // Positions are mapped to the form, because x() is relative to a chip's own parent and
        // would not compare across chips. The wait leaves time for the layout to place them.
        QTRY_VERIFY(chips[0]->mapTo(form, QPoint()).x() < chips[1]->mapTo(form, QPoint()).x() &&
                    chips[1]->mapTo(form, QPoint()).x() < chips[2]->mapTo(form, QPoint()).x());
        // The frame is not inside the chip but beside it, so the search starts from the chip's
        // parent.
        const auto frameOf = [](QAbstractButton* chip) { return chip->parentWidget()->findChild<QWidget*>(QStringLiteral("newAutomation.bot.frame")); };
        const auto bold = [](QAbstractButton* chip) { return chip->findChild<QLText*>()->textFont().weight() == QFont::DemiBold; };
        QVERIFY(chips[0]->isChecked() && bold(chips[0]) && frameOf(chips[0]));
        QVERIFY(!chips[2]->isChecked() && !bold(chips[2]));

        // A base for the count: the pick must give exactly one selection tap.
        const int before = p.world.kit().haptics().selectionCount();
        chips[2]->click();
        QCOMPARE(form->draft().botName, std::optional<QString>(QStringLiteral("Ledger")));
        QCOMPARE(p.world.kit().haptics().selectionCount(), before + 1);
        QVERIFY(chips[2]->isChecked() && bold(chips[2]));
        QVERIFY(!chips[0]->isChecked() && !bold(chips[0]));
        // The frames move: in on the chosen chip, out on the one before, each on the pick's curve.
        for (QAbstractButton* chip : {chips[2], chips[0]}) {
            // The animation is a child of the frame it moves, so one found under each of the two
            // frames shows that both were set going.
            auto* slide = frameOf(chip)->findChild<QVariantAnimation*>();
            QVERIFY(slide);
            if (reduced) {
                QCOMPARE(slide->duration(), 180);
                QCOMPARE(slide->easingCurve().type(), QEasingCurve::InOutQuad);
            } else {
                // The length of a spring follows from its response and damping, so it is taken
                // from QLMotion and not written out as a number.
                QCOMPARE(slide->duration(), QLMotion::springAnimation(0.2, 0.85).durationMs);
            }
        }
        // A new trigger turns the trigger section on its own spring.
        form->chooseTrigger(AutomationTrigger::weekly);
        // lastRun() tells which transition was last run on a widget, so the turn can be checked
        // after the fact without catching it midway.
        const std::optional<QLTransition::Run> turned = QLTransition::lastRun(find<QWidget>(form, QStringLiteral("newAutomation.triggerArea")));
        QVERIFY(turned);
        QCOMPARE(turned->transition, QLTransition::Transition::swap);
        // Reduced motion gives the same 180 ms as for the chips, while the spring here is slower,
        // 0.5 against their 0.2.
        QCOMPARE(turned->animation.durationMs, reduced ? 180 : QLMotion::springAnimation(0.5, 0.85).durationMs);
        // Picking the main bot again moves the frame back.
        chips[0]->click();
        QVERIFY(form->draft().botName != std::optional<QString>(QStringLiteral("Ledger")));
        QVERIFY(chips[0]->isChecked() && !chips[2]->isChecked());
        p.world.kit().desktop().setReduceMotionOverride(false);
    }

    void aSavedAutomationReloadsTheRoutines() {
        Place p;
        QVERIFY(p.page);
        // Let the page's own first read arrive before anything is saved, so that the second read
        // can come only from the reload.
        QTRY_COMPARE(p.reads(schedules), 1);
        // An empty object with status 200 is enough to count as saved; the page learns of the new
        // job by reading the list again.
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
        // The cron's five fields are counted but not compared, because the form's nine o'clock is
        // local time and the hour sent depends on the machine's time zone.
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
        // The unsent sentence is left with the router as a draft for the chat. The text is
        // compared up to the time, whose wording depends on the machine's locale.
        QVERIFY(p.window->router().askDraft().value_or(QString()).startsWith(QStringLiteral("Set up an automation called Morning. It runs every day at ")));
        QCOMPARE(p.window->router().tab(), Router::TabID::ops);
        // Nothing was saved, so there is nothing new to read, although the form has closed just as
        // it does after a save.
        QCOMPARE(p.page->reloads(), 0);
    }

    void routineTexts() {
        Place p(QByteArray("{\"jobs\":[]}"),
                R"({"state":"ok","jobs":[{"id":"r1","name":"Backup","cadence":"Nightly","nextLine":""},{"id":"r2"}]})");
        QVERIFY(p.page);
        RoutinesSection* routines = p.page->routines();
        QTRY_COMPARE(routines->jobs().size(), 1);  // the routine without a name is left out
        // The next line is empty, so the cadence stands alone, with no separator left hanging
        // behind it.
        QCOMPARE(RoutinesSection::secondaryLine(routines->jobs().first()), QStringLiteral("Nightly"));
        p.world.service().on(QStringLiteral("POST"), schedules + QStringLiteral("/r1"), FakeService::Response::json(R"({"error":"Busy."})", 409));
        routines->act(routines->jobs().first(), QStringLiteral("run"));
        // The section is busy from the call on, not from the moment the request arrives.
        QVERIFY(routines->busy());
        QTRY_VERIFY(routines->actProblem());
        // The sentence names the routine and the failed action. What follows comes from the error
        // and is not pinned here.
        QVERIFY(routines->actProblem()->startsWith(QStringLiteral("Backup did not start. ")));
        // The list is read again after a refused action too: one read when the page came up and
        // one after the 409.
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
        // n1 says a bot cannot sign in, matched here despite its capitals. It is left out once the
        // sign-in is known to be fine, which takes the count from 2 to 1; while that is not known,
        // it stays.
        QCOMPARE(RunningNowList::needsYou(ops, {}, signInFine).size(), needsYou);
        // An item counts when its state is failed and it has a `homeJobId`, and at most three are
        // shown. d2 has no id and d4 is done, so d1, d3 and d5 remain, and d6 falls past the
        // limit.
        const QList<OpsTaskItem> shown = RunningNowList::failed(ops, {});
        QCOMPARE(shown.size(), failed);
        QCOMPARE(shown.last().id, QStringLiteral("d5"));
        // The set holds the ids already cancelled here; their items are left out even while the
        // service still lists them.
        QCOMPARE(RunningNowList::running(ops, {QStringLiteral("w1")}).size(), 0);
        QCOMPARE(RunningNowList::footer(std::nullopt, ops), RunningNowList::cancelHint);
        // A problem takes the footer's place; without one, the hint about cancelling stands there.
        QCOMPARE(RunningNowList::footer(QStringLiteral("Nope."), ops), QStringLiteral("Nope."));
    }

    void cancellingAWaitingJobHidesItsRow() {
        AppWorld world;
        QVERIFY(world.signIn());
        // The job's id is j/1, and its slash must be sent as %2F to stay within one path segment.
        const QString path = QStringLiteral("/api/world/home-jobs/j%2F1");
        world.service().on(QStringLiteral("POST"), path, FakeService::Response::empty(204));
        // Declared before the view, because the view's callback holds a reference to it.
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
        view.show();
        // Guarded, because the row is deleted after its leaving motion, while the test still holds
        // it.
        QPointer<QWidget> row = view.runningRows()->rows().first();
        // The waiting row's Cancel is destructive, and so is its menu's "Cancel before it starts",
        // which carries "xmark.circle".
        auto* cancel = qobject_cast<QLButton*>(row->findChild<QAbstractButton*>(QStringLiteral("runningNow.cancel.w1")));
        QVERIFY(cancel && cancel->destructiveRole());
        QCOMPARE(cancel->accessibleName(), QStringLiteral("Cancel before it starts"));
        // The custom menu may sit on any widget inside the row, so the loop looks for the one with
        // that policy. The first child is just a starting value, and the check below rejects it if
        // nothing was found.
        QWidget* target = row->findChildren<QWidget*>().value(0);
        for (QWidget* child : row->findChildren<QWidget*>())
            if (child->contextMenuPolicy() == Qt::CustomContextMenu) target = child;
        QVERIFY(target && target->contextMenuPolicy() == Qt::CustomContextMenu);
        // Stands in for a right click. The menu is made in answer to this signal, so it is looked
        // for afterwards.
        Q_EMIT target->customContextMenuRequested(QPoint(4, 4));
        QMenu* menu = nullptr;
        QTRY_VERIFY((menu = row->findChild<QMenu*>()) != nullptr);
        auto* entry = menu->findChild<QAction*>(QStringLiteral("runningNow.cancelBeforeStart"));
        QVERIFY(entry && !entry->icon().isNull());
        QCOMPARE(entry->text(), QStringLiteral("Cancel before it starts"));
        menu->close();
        view.cancel(ops.working.first());
        // Its row leaves on the 0.5 s spring before the item is gone.
        QTRY_VERIFY(row && QLTransition::lastRun(row));
        // Both values are read directly after the wait, without letting the event loop run again,
        // since the row may be deleted as soon as its motion ends.
        QCOMPARE(QLTransition::lastRun(row)->transition, QLTransition::Transition::leave);
        QCOMPARE(QLTransition::lastRun(row)->animation.durationMs, RunningNowList::goneMotion().durationMs);
        // The id goes into the set of gone items only after the motion. From then on the row is
        // out, although `ops` still holds the item.
        QTRY_VERIFY(view.gone().contains(QStringLiteral("w1")));
        QVERIFY(view.runningRows()->isEmpty());
        QTRY_COMPARE(changed, 1);
        QCOMPARE(world.service().count(QStringLiteral("POST"), path), 1);
        QCOMPARE(QJsonDocument::fromJson(world.service().requests(QStringLiteral("POST"), path).first().body).object(),
                 QJsonObject({{"action", "cancel"}}));
        // An emptied list does not bring up the "nothing" line here: the cancelled item has left
        // its row, but the view's tasks are still the ones it was given.
        QVERIFY(!find<QLText>(&view, QStringLiteral("runningNow.nothing"))->isVisibleTo(&view));
    }

    // Home's working-now page shows the automations' running-now section, not a list of its own.
    void homeShowsTheRunningNowSection() {
        Place place;
        QVERIFY(place.window);
        // Scripted before Home is made, so that whichever read comes first finds the task.
        place.world.service().on(QStringLiteral("GET"), QStringLiteral("/api/world/ops-tasks"), FakeService::Response::json(
            R"({"working":[{"id":"w1","group":"g","source":"job","title":"Tidy","kindWords":"Job","state":"waiting","homeJobId":"j1"}],"needsYou":[],"done":[],"needsYouCount":0})"));
        QPointer<HomeView> home = qobject_cast<HomeView*>(place.world.screens().makeScreen(MacPlace::home, *place.window, nullptr));
        QVERIFY(home);
        home->resize(700, 800);
        home->show();
        home->push(HomePush{HomePush::Kind::working});
        // The item's name belongs to the running-now list, so finding it proves that the shared
        // section is there and has taken in the tasks.
        QTRY_VERIFY(home->findChild<QWidget*>(QStringLiteral("runningNow.item.w1")));
        QVERIFY(home->findChild<RunningNowList*>());
        QVERIFY(!home->findChild<QWidget*>(QStringLiteral("running.section")));
        // Made without a parent, so it is deleted here, while the window and the world of `place`
        // still exist.
        delete home;
    }

    // A job's page made once: Run now flips the job busy and back, and the control holding the
    // keyboard, the scroll and every control stay; a spinner takes the label's place only while it runs.
    void aJobPageKeepsTheKeyboardAndScrollWhileItRuns() {
        Place p(manyJobs(1));
        QVERIFY(p.page);
        QTRY_VERIFY(p.world.account()->repeatJobs().loaded());
        // Small enough that the job's page has to scroll; the test needs a scroll bar with
        // somewhere to go.
        p.page->resize(500, 300);
        p.page->activateWindow();
        // QApplication::focusWidget() reports a widget only while its window is active, so the
        // focus checks below depend on this wait.
        QVERIFY(QTest::qWaitForWindowActive(p.page.data()));
        p.page->stack()->push(RepeatJobPage{QStringLiteral("j0")});
        auto* detail = qobject_cast<RepeatJobDetailView*>(p.page->stack()->top());
        QVERIFY(detail);
        auto* on = find<QAbstractButton>(detail, QStringLiteral("repeatJob.on"));
        auto* runNow = find<QLButton>(detail, QStringLiteral("repeatJob.runNow"));
        // The spinner and the faded label are checked together, because one without the other
        // would show both at once or neither.
        const auto running = [runNow] { return runNow->overlay() == QLButton::Overlay::spinner && runNow->labelOpacity() == 0; };
        const auto resting = [runNow] { return runNow->overlay() == QLButton::Overlay::none && runNow->labelOpacity() == 1; };
        QScrollBar* scroll = detail->findChild<QLForm*>()->verticalScrollBar();
        QTRY_VERIFY(runNow->isVisible() && scroll->maximum() > 0);
        // Halfway down, so that a jump to the top or to the bottom would both be noticed.
        scroll->setValue(scroll->maximum() / 2);
        const int place = scroll->value();
        runNow->setFocus();
        QCOMPARE(QApplication::focusWidget(), runNow);
        QVERIFY(resting());

        const auto running0 = FakeService::hold();
        // A run is answered with one bare job, so the nine characters in front and the two at the
        // end of the list's frame are cut off. Round 1 names the job "Job 0 (1)", by which the
        // last check sees that the answer reached the page.
        p.world.service().on(QStringLiteral("POST"), list + QStringLiteral("/j0"),
                             FakeService::Response::json(manyJobs(1, 1).mid(9).chopped(2)).held(running0));
        // The Space key goes to the focused button, so the run starts as it would for a keyboard
        // user. A mouse click would not test that the focus survives.
        QTest::keyClick(runNow, Qt::Key_Space);
        QTRY_COMPARE(running0->waiting(), 1);
        // The store's busy set holds the job's id while the request is out, and the button's
        // spinner and disabled state follow it.
        QVERIFY(p.world.account()->repeatJobs().busy().contains(QStringLiteral("j0")));
        QVERIFY(running());
        QVERIFY(!runNow->isEnabled());
        runNow->click();  // a second press while it runs sends nothing
        running0->release();
        QTRY_VERIFY(p.world.account()->repeatJobs().busy().isEmpty());
        QCOMPARE(p.world.service().count(QStringLiteral("POST"), list + QStringLiteral("/j0")), 1);
        QTRY_VERIFY(resting());
        QVERIFY(runNow->isEnabled());
        // The pointers are the same as before the run, so the controls were updated and not
        // rebuilt; a rebuilt one would have lost the keyboard.
        QCOMPARE(find<QAbstractButton>(detail, QStringLiteral("repeatJob.on")), on);
        QCOMPARE(find<QLButton>(detail, QStringLiteral("repeatJob.runNow")), runNow);
        QCOMPARE(QApplication::focusWidget(), runNow);
        QCOMPARE(scroll->value(), place);
        QCOMPARE(find<QLText>(detail, QStringLiteral("repeatJob.title"))->text(), QStringLiteral("Job 0 (1)"));
    }

    // The hour pickers are made once: choosing an hour with the keyboard keeps the keyboard on the
    // picker and the sentence follows.
    void anHourPickerKeepsTheKeyboard() {
        Place p;
        QVERIFY(p.page);
        p.page->activateWindow();
        // Without an active window the picker could not take the focus that this test is about.
        QVERIFY(QTest::qWaitForWindowActive(p.page.data()));
        p.page->addAutomation();
        auto* form = qobject_cast<NewAutomationSheet*>(p.page->stack()->top());
        QVERIFY(form);
        form->chooseTrigger(AutomationTrigger::hourly);
        auto* from = find<QComboBox>(form, QStringLiteral("newAutomation.from"));
        QTRY_VERIFY(from && from->isVisible());
        const QString before = find<QLText>(form, QStringLiteral("newAutomation.summary"))->text();
        from->setFocus();
        // Two steps down end at index 11, so the picker starts at 9. An entry's index is its hour,
        // which is why `fromHour` is 11 as well.
        QTest::keyClick(from, Qt::Key_Down);
        QTest::keyClick(from, Qt::Key_Down);
        QCOMPARE(find<QComboBox>(form, QStringLiteral("newAutomation.from")), from);
        QCOMPARE(QApplication::focusWidget(), from);
        QCOMPARE(from->currentIndex(), 11);
        QCOMPARE(form->draft().fromHour, 11);
        QVERIFY(find<QLText>(form, QStringLiteral("newAutomation.summary"))->text() != before);
        // Another trigger hides the pickers; coming back shows the same ones with the hours chosen.
        form->chooseTrigger(AutomationTrigger::daily);
        // A daily trigger has one time and no range of hours, so the time picker shows in place of
        // the two hour pickers.
        QVERIFY(!from->isVisible());
        QVERIFY(find<QWidget>(form, QStringLiteral("newAutomation.when"))->isVisible());
        form->chooseTrigger(AutomationTrigger::hourly);
        QCOMPARE(find<QComboBox>(form, QStringLiteral("newAutomation.from")), from);
        QCOMPARE(from->currentIndex(), 11);
    }

    // Reloads of the automations keep every row: an identical answer makes no widget, and rounds of
    // changed answers keep the count of live widgets flat.
    void reloadsKeepRowsAndTheWidgetCountFlat() {
        Place p(manyJobs(30), manyRoutines(15));
        QVERIFY(p.page);
        RepeatJobsSection* jobs = p.page->findChild<RepeatJobsSection*>();
        QTRY_COMPARE(jobs->rows()->count(), qsizetype(30));
        QTRY_COMPARE(p.page->routines()->rows()->count(), qsizetype(15));
        // Counts the rows ever made, not those now present. A row thrown away and built again
        // would leave count() at 30 but raise this.
        const qsizetype madeJobs = jobs->rows()->madeCount();
        const qsizetype madeRoutines = p.page->routines()->rows()->madeCount();
        QWidget* firstRow = jobs->rows()->row(QStringLiteral("j0"));
        // Taken after both lists have their rows; earlier, the rows still to come would look like
        // a leak.
        const qsizetype widgets = liveWidgets();

        auto reload = [&p] {
            const int before = p.reads(list);
            const int routinesBefore = p.reads(schedules);
            p.page->reloadAll();
            QTRY_COMPARE(p.reads(list), before + 1);
            QTRY_COMPARE(p.reads(schedules), routinesBefore + 1);
            QTRY_VERIFY(!p.page->findChild<RepeatJobsSection*>()->rows()->isEmpty());
            // The counts above rise when the service receives the requests, which is before the
            // page has dealt with the answers. The barrier comes last so that the checks after
            // reload() do not look too early.
            QVERIFY(requestBarrier(p.world.context().network(), p.world.service()));
        };
        // The scripted answers have not changed, so this first round must make nothing at all.
        reload();
        QCOMPARE(jobs->rows()->madeCount(), madeJobs);
        QCOMPARE(p.page->routines()->rows()->madeCount(), madeRoutines);
        QCOMPARE(liveWidgets(), widgets);
        // Several rounds, because a single leaked widget per reload is easier to tell from a
        // one-time cost when it adds up.
        for (int round = 1; round <= 5; ++round) {
            p.world.service().on(QStringLiteral("GET"), list, FakeService::Response::json(manyJobs(30, round)));
            p.world.service().on(QStringLiteral("GET"), schedules, FakeService::Response::json(manyRoutines(15, round)));
            reload();
            // The row's accessible name is a list with commas, and its first part is the job's
            // name, such as "Job 0 (3)" in round 3. It changing shows that the kept row took in
            // the new answer.
            QTRY_COMPARE(jobs->rows()->row(QStringLiteral("j0"))->findChild<QAbstractButton*>()->accessibleName().section(u',', 0, 0),
                         QStringLiteral("Job 0 (%1)").arg(round));
            QCOMPARE(liveWidgets(), widgets);
        }
        // After five changed answers the widget of j0 is still the one from the start.
        QCOMPARE(jobs->rows()->row(QStringLiteral("j0")), firstRow);
        QCOMPARE(jobs->rows()->madeCount(), madeJobs);
    }

    // Where the screen it stands on loads the tasks, the running-now panel shows each of that loader's
    // lists, reads nothing itself, and keeps the rows of items that stay.
    void runningNowFollowsTheScreensLoader() {
        Place place;
        QVERIFY(place.window);
        FakeService& service = place.world.service();
        // A home base whose AI sign-in works: the request saying it cannot sign in is left out.
        service.on(QStringLiteral("GET"), QStringLiteral("/api/world/home-base"),
                   FakeService::Response::json(R"({"online":true,"health":{"machine":"Box","claudeLogin":"ok"}})"));
        const QByteArray one = R"({"working":[{"id":"w1","group":"g","source":"job","title":"Tidy","kindWords":"Job","state":"claimed","homeJobId":"j1","step":"Reading"}],
            "needsYou":[{"id":"n1","group":"g","source":"request","title":"Box cannot sign in on your computer","kindWords":"Ask","state":"open"},
                        {"id":"n2","group":"g","source":"approval","title":"Send the quote","kindWords":"Approval","state":"open","approvalId":"ap1"}],
            "done":[],"needsYouCount":2})";
        service.on(QStringLiteral("GET"), opsTasks, FakeService::Response::json(one));
        // The loader handed over is followed wherever it lives; a loader that merely sits beside the panel
        // is not.
        QWidget host;
        // Placed under the same parent as the panel on purpose: a panel that searched its
        // surroundings for a loader would find this one.
        new HomeBaseLoader(place.world.account()->api(), &host);
        HomeBaseLoader loaderElsewhere(place.world.account()->api());
        HomeBaseLoader* loader = &loaderElsewhere;
        auto* panel = new RunningNowPanel(*place.window, place.world.account()->api(), loader, &host);
        QCOMPARE(panel->following(), loader);
        host.show();
        // The load is started by the test and not by the panel, so any read beyond the ones
        // counted here would be the panel's own.
        await(loader->load());
        QTRY_COMPARE(panel->list()->runningRows()->count(), qsizetype(1));
        QWidget* row = panel->list()->runningRows()->rows().first();
        QCOMPARE(service.count(QStringLiteral("GET"), opsTasks), 1);
        // Two items need the user, but n1 is the sign-in request and the home base reports a
        // working login, which leaves n2.
        QCOMPARE(panel->list()->needsRows()->count(), qsizetype(1));
        QVERIFY(panel->list()->findChild<QWidget*>(QStringLiteral("runningNow.item.n2")));

        // w1 comes back with another step and w2 is new, so one answer tests both an update in
        // place and an added row. The items that needed the user are gone.
        service.on(QStringLiteral("GET"), opsTasks, FakeService::Response::json(R"({"working":[
            {"id":"w1","group":"g","source":"job","title":"Tidy","kindWords":"Job","state":"claimed","homeJobId":"j1","step":"Writing"},
            {"id":"w2","group":"g","source":"job","title":"Send","kindWords":"Job","state":"claimed","homeJobId":"j2"}],
            "needsYou":[],"done":[],"needsYouCount":0})"));
        await(loader->load());
        QTRY_COMPARE(panel->list()->runningRows()->count(), qsizetype(2));
        // The same widget as before, so the row of w1 was kept; the next check shows that its text
        // was still brought up to date.
        QCOMPARE(panel->list()->runningRows()->rows().first(), row);
        QCOMPARE(find<QAbstractButton>(row, QStringLiteral("runningNow.item.w1"))->accessibleName(), QStringLiteral("Tidy, Writing"));
        QCOMPARE(service.count(QStringLiteral("GET"), opsTasks), 2);  // the loader's two reads, none of its own
        // F5 asks the loader.
        panel->load();
        // The third read is the loader's, asked for by the panel's load().
        QTRY_COMPARE(service.count(QStringLiteral("GET"), opsTasks), 3);
    }
};

QL_TEST(TestAutomationScreens)
#include "tst_AutomationScreens.moc"
