/*
 * Drives the Computer screen against a fake service and checks its widgets, found by object name.
 * A test first sets the service's answers with script(), then builds a ComputerView from the
 * world's needs, and from there on the screen loads by itself. The answers arrive through the
 * event loop, so what depends on a load is waited for with the QTRY macros, while what the screen
 * changes at once is compared directly. A signed-in world is made before each test and dropped
 * after it, so no answers or request counts carry over.
 */
#include "Quorlith/Computers/ComputerLiveView.h"
#include "Quorlith/Computers/ComputerView.h"
#include "Quorlith/Computers/ConnectWindowsSheet.h"
#include "Quorlith/Computers/DeskBadge.h"
#include "Quorlith/Computers/MachineSettingsView.h"
#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/DesktopSettings.h"
#include "Quorlith/Design/KeyedRows.h"
#include "Quorlith/Design/QLForm.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Platform/Notices.h"
#include "Quorlith/Service/ServerFeatures.h"
#include "Quorlith/Shell/ScreenRegistry.h"
#include "Quorlith/Stores/AccountSession.h"
#include "Quorlith/Stores/Computers/HomeBaseLoader.h"
#include "tests/Computers/DeskScreensWorld.h"
#include "tests/support/AppearanceSwitch.h"
#include "tests/support/TestMain.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVariantAnimation>

#include <algorithm>

namespace {

// An answer with no task in it. Beside it computer.waiting reads 0, while the 2 of
// computer.working in statusComputersAndJobs comes with queue.running in the status.
const QByteArray tasks = R"({"working":[],"needsYou":[],"done":[],"needsYouCount":0})";

// Looks through all levels beneath `root`. A missing widget gives a null string, which compares
// equal to an empty one: comparing with a non-empty text fails cleanly when the widget is absent,
// but a comparison with "" could not tell the two apart.
QString shown(QWidget* root, const QString& objectName) {
    const auto* text = root->findChild<QLText*>(objectName);
    return text ? text->text() : QString();
}

// The headers of the sections the screen shows now.
QStringList sectionHeaders(QLForm* form) {
    QStringList headers;
    // isVisibleTo asks whether the section would show if the form did, so this also works before
    // the window is shown. A visible section without a header label adds nothing to the list.
    for (QWidget* section : form->sections())
        if (!section->isVisibleTo(form)) continue;
        else if (auto* header = section->findChild<QLabel*>(QStringLiteral("sectionHeader"))) headers.append(header->text());
    return headers;
}

}

// The Computer screen against a scripted service: what it shows before, without and with a status.
class TestComputerView final : public QObject {
    Q_OBJECT
    std::unique_ptr<DeskScreensWorld> world;

    // Only the home base's status differs between tests; the other four answers are fixed. Call it
    // before the view is built, and again after replacing the world, because the answers belong to
    // that world's service. A second call on the same world changes what the next load gets, which
    // aPollChangesThePageInPlace relies on.
    void script(const QByteArray& status) {
        FakeService& s = world->service();
        s.on("GET", QStringLiteral("/api/world/home-base"), FakeService::Response::json(status));
        s.on("GET", QStringLiteral("/api/world/ops-tasks"), FakeService::Response::json(tasks));
        s.on("GET", QStringLiteral("/api/world/sessions"), FakeService::Response::json("{}"));
        // This computer is in no other list. Its expired install is what gives
        // statusComputersAndJobs a "Get a new line" button to press.
        s.on("GET", QStringLiteral("/api/world/home-base/machines"),
             FakeService::Response::json(R"({"machines":[{"id":"c1","machine":"Office PC","install":"expired"}]})"));
        s.on("GET", QStringLiteral("/api/world/machines"),
             FakeService::Response::json(R"({"machines":[{"name":"Studio","online":true,"platform":"mac","preferred":true},
                                                         {"name":"box","online":true,"platform":"linux"}]})"));
    }

private Q_SLOTS:
    // Qt Test runs this before every test function and skips the function when a check in here
    // fails, so no test runs without an account.
    void init() {
        world = std::make_unique<DeskScreensWorld>();
        QVERIFY(world->signIn());
    }
    // Runs after the test function has returned, failed or not, so views on its stack are already
    // gone. The world's destructor then also carries out deletions still queued with deleteLater.
    void cleanup() { world.reset(); }

    void emptyStateAfterAFirstLoadWithoutStatus() {
        // An array where the other tests send an object: the load ends, but with no status in it.
        // The screen has to tell this from a load that has not ended yet.
        script("[]");
        ComputerView view(world->needs());
        view.resize(700, 900);
        // No answer can have arrived, as the event loop has not run since the view was built. The
        // view is still hidden, so isVisible() would be false here whatever the spinner's own
        // state.
        QVERIFY(view.findChild<QWidget*>(QStringLiteral("computer.spinner"))->isVisibleTo(&view));
        view.show();
        QTRY_VERIFY(view.findChild<QWidget*>(QStringLiteral("computer.empty"))->isVisible());
        QCOMPARE(shown(&view, QStringLiteral("desktop.title")), QStringLiteral("Computer"));
        QVERIFY(!view.findChild<QWidget*>(QStringLiteral("computer.spinner"))->isVisible());
        // The screen's own rows and the ways to connect do not need a status; the list of finished
        // jobs does.
        const QStringList headers = sectionHeaders(view.form());
        QVERIFY(headers.contains(QStringLiteral("Screen")) && headers.contains(QStringLiteral("Connect a computer")));
        QVERIFY(!headers.contains(QStringLiteral("Just did")));
    }

    void statusComputersAndJobs() {
        // Each odd value has its counterpart below: the machine's name becomes the title,
        // needs_login reads "Needs Login", and r1 with its empty title is shown as "A job". The
        // status has no "online" field, and the health line reads "Not answering".
        script(R"({"health":{"machine":"Ada MacBook","claudeLogin":"needs_login"},"queue":{"running":2},
                   "runs":[{"id":"r1","title":"","state":"failed","error":"Disk full"},{"id":"r2","title":"Backup","state":"done"}]})");
        // The last argument is the poll interval in milliseconds. At a minute, no second poll
        // falls into the test and changes the page between two checks.
        ComputerView view(world->needs(), nullptr, 60000);
        view.resize(700, 1400);
        view.show();
        QTRY_COMPARE(shown(&view, QStringLiteral("computer.title")), QStringLiteral("Ada MacBook"));
        QVERIFY(view.findChild<QWidget*>(QStringLiteral("computer.symbol.mac")));
        QCOMPARE(shown(&view, QStringLiteral("computer.health")), QStringLiteral("Not answering"));
        {
            // The orange of "Not answering" is the one of the appearance in force, also after a switch.
            auto* health = view.findChild<QLText*>(QStringLiteral("computer.health"));
            // Compared with the color in force, not with a fixed value, so the test does not
            // depend on the appearance it starts in. Only after a switch is the exact orange
            // known.
            QCOMPARE(health->color(), Color::caution());
            DesktopSettings settings(QStringList{QStringLiteral("Quorlith")});
            switchDesktopTo(settings, true);
            QTRY_COMPARE(health->color().name(), QStringLiteral("#ff9f0a"));
            switchDesktopTo(settings, false);
            QTRY_COMPARE(health->color().name(), QStringLiteral("#ff9500"));
        }
        QCOMPARE(shown(&view, QStringLiteral("computer.working")), QStringLiteral("2"));
        QCOMPARE(shown(&view, QStringLiteral("computer.waiting")), QStringLiteral("0"));
        QCOMPARE(shown(&view, QStringLiteral("computer.claude")), QStringLiteral("Needs Login"));
        QCOMPARE(shown(&view, QStringLiteral("run.title")), QStringLiteral("A job"));
        QCOMPARE(shown(&view, QStringLiteral("run.error")), QStringLiteral("Disk full"));

        // The computers: the default first, the home base made from the status, the expired line.
        QTRY_VERIFY(view.findChildren<QAbstractButton*>(QStringLiteral("machine.row")).size() == 4);
        // Four rows out of three answers: Studio and box from the machines, Ada MacBook from the
        // status, Office PC from the home base's machines. Comparing the whole list checks the
        // order as well as the names.
        QStringList rows;
        for (QLText* name : view.findChildren<QLText*>(QStringLiteral("machine.name"))) rows.append(name->text());
        QCOMPARE(rows, (QStringList{"Studio", "box", "Ada MacBook", "Office PC"}));
        // One element to assistive technology: the default's mark is part of what it reads.
        QVERIFY(view.findChildren<QAbstractButton*>(QStringLiteral("machine.row")).first()->accessibleName().startsWith(QStringLiteral("Studio, Default, ")));
        // Several sections can have a footer, so all of them are read and one match is enough. The
        // sentence is made from the machines' answer: Studio is the preferred one, and box is the
        // other one online.
        bool footer = false;
        for (QLText* note : view.form()->findChildren<QLText*>(QStringLiteral("sectionFooter")))
            footer |= note->text() == QStringLiteral("Work goes to Studio. When it is offline, it goes to box instead.");
        QVERIFY(footer);

        // "Get a new line" opens the Windows sheet; a row opens the computer's page.
        view.findChild<QAbstractButton*>(QStringLiteral("machine.newLine"))->click();
        QTRY_VERIFY(view.findChild<ConnectWindowsSheet*>());
        // click() acts on the button itself and sends no mouse event, so the sheet opened just
        // before does not get in its way.
        view.findChildren<QAbstractButton*>(QStringLiteral("machine.row")).first()->click();
        QTRY_VERIFY(view.findChild<MachineSettingsView*>());
        QCOMPARE(view.findChild<MachineSettingsView*>()->machine().name, QStringLiteral("Studio"));

        // Nothing compares the picture; it is left in the temporary folder to be looked at. Only
        // failing to make that folder fails the test.
        QVERIFY(QDir().mkpath(QDir::tempPath() + QStringLiteral("/ql-grabs")));
        view.grab().save(QDir::tempPath() + QStringLiteral("/ql-grabs/computer-view.png"));
    }

    void connectRowsFollowThisComputer() {
        script("{}");
        ComputerView view(world->needs());
        // The connect rows exist as soon as the view is built, so this test neither shows the view
        // nor waits for a load.
        QVERIFY(view.findChild<QAbstractButton*>(QStringLiteral("connect.thisMac"))->isVisibleTo(&view));
        QSignalSpy posted(&world->context().notices(), &Notices::posted);
        view.findChild<QAbstractButton*>(QStringLiteral("connect.thisMac"))->click();
        // The row only posts a notice by name; opening the sheet is left to whoever listens.
        // contains() lets other notices be posted beside it.
        QVERIFY(posted.contains(QVariantList{QStringLiteral("quorlith.connectThisMac")}));

        // This computer now counts as connected from the start. The new world has its own service
        // and no account yet, so the sign-in and the answers have to be set up again.
        world = std::make_unique<DeskScreensWorld>(QStringLiteral("Studio"));
        QVERIFY(world->signIn());
        script("{}");
        ComputerView connected(world->needs());
        QVERIFY(!connected.findChild<QAbstractButton*>(QStringLiteral("connect.thisMac"))->isVisibleTo(&connected));
        QVERIFY(connected.findChild<QAbstractButton*>(QStringLiteral("connect.anotherMac"))->isVisibleTo(&connected));
    }

    void rowsTakeClicksAcrossTheirWidth() {
        script(R"({"name":"box"})");
        ComputerView view(world->needs(), nullptr, 60000);
        // Tall enough for the rows asked below to lie inside the view without scrolling: childAt
        // gives null for a point outside it, and the row would seem not to take the click.
        view.resize(700, 1400);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QTRY_VERIFY(view.findChildren<QAbstractButton*>(QStringLiteral("machine.row")).size() >= 2);
        // Near the far end of each row, well past its words (asked again until a rebuild under way
        // has laid its rows out).
        const auto takesFarEnd = [&view](const QString& name) {
            // Found by name on every try, so that a row made anew in the meantime is the one
            // asked.
            auto* row = view.findChild<QAbstractButton*>(name);
            if (!row || !row->isVisible()) return false;
            QWidget* line = row->parentWidget();
            const QPoint farEnd = line->mapTo(&view, QPoint(line->width() * 9 / 10, row->geometry().center().y()));
            return view.childAt(farEnd) == row;
        };
        for (const QString& name : {QStringLiteral("computer.watch"), QStringLiteral("computer.desktop"),
                                    QStringLiteral("connect.server"), QStringLiteral("machine.row")})
            QTRY_VERIFY2(takesFarEnd(name), qPrintable(name));
    }

    void aRebuildKeepsTheReadersPlace() {
        script(R"({"name":"box","runs":[{"id":"r1","title":"One"},{"id":"r2","title":"Two"},{"id":"r3","title":"Three"}]})");
        ComputerView view(world->needs(), nullptr, 60000);
        // Low on purpose, so that the form is taller than the view and has something to scroll.
        view.resize(700, 500);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QTRY_VERIFY(view.findChildren<QAbstractButton*>(QStringLiteral("machine.row")).size() >= 2);
        // setValue cuts a value down to the bar's maximum, so 300 can be set only once the range
        // reaches beyond it.
        QTRY_VERIFY(view.form()->verticalScrollBar()->maximum() > 300);
        view.form()->verticalScrollBar()->setValue(300);
        // Two in a row: the second comes before the first form grew tall enough.
        view.rebuild();
        view.rebuild();
        // The place has to outlast a range that is too short for it for a while. A value read back
        // from the bar at such a moment would be smaller than 300 and would lose the reader's
        // place.
        QTRY_COMPARE(view.form()->verticalScrollBar()->value(), 300);
    }

    // The keyboard's place survives an update: the same row keeps the keys, says what it is, and
    // opens its computer from the keyboard.
    void aRebuildKeepsTheKeyboardsPlace() {
        script(R"({"name":"box"})");
        ComputerView view(world->needs(), nullptr, 60000);
        view.resize(700, 900);
        view.show();
        // focusWidget() reports a widget only in the active window, so being exposed is not enough
        // here.
        QVERIFY(QTest::qWaitForWindowActive(&view));
        QTRY_VERIFY(view.findChildren<QAbstractButton*>(QStringLiteral("machine.row")).size() >= 2);
        auto* desktop = view.findChild<QAbstractButton*>(QStringLiteral("computer.desktop"));
        QCOMPARE(QAccessible::queryAccessibleInterface(desktop)->text(QAccessible::Name), QStringLiteral("box"));
        // The second row, so that focus falling back to the first one would not pass for focus
        // being kept.
        view.findChildren<QAbstractButton*>(QStringLiteral("machine.row")).at(1)->setFocus(Qt::TabFocusReason);
        // A QPointer turns null when its widget is deleted. Checking it together with the focus
        // tells a row that was kept from a new one put in the same place.
        QPointer<QWidget> held = QApplication::focusWidget();
        QPointer<QLForm> before = view.form();
        view.rebuild();
        QCOMPARE(view.form(), before.data());
        QWidget* focused = QApplication::focusWidget();
        QVERIFY(held && focused == held);
        const QString name = focused->findChild<QLText*>(QStringLiteral("machine.name"))->text();
        // The expected name is put together from the row's own labels, so the check holds for
        // whichever computer comes second in the list.
        QCOMPARE(QAccessible::queryAccessibleInterface(focused)->text(QAccessible::Name),
                 name + QStringLiteral(", ") + focused->findChild<QLText*>(QStringLiteral("machine.status"))->text());
        QTest::keyClick(focused, Qt::Key_Space);
        QTRY_VERIFY(view.findChild<MachineSettingsView*>());
        QCOMPARE(view.findChild<MachineSettingsView*>()->machine().name, name);
    }

    // A poll that brings new jobs, new counts and new words changes the page in place: the same form,
    // rows kept by job, the scroll and the keyboard where the reader left them; the symbol breathes
    // only while jobs run. F5 and "Refresh" load at once.
    void aPollChangesThePageInPlace() {
        script(R"({"name":"box","online":true,"queue":{"running":2},
                   "runs":[{"id":"r1","title":"One","state":"failed","error":"Disk full"},{"id":"r2","title":"Two"},{"id":"r3","title":"Three"}]})");
        ComputerView view(world->needs(), nullptr, 60000);
        view.resize(700, 500);
        view.show();
        QVERIFY(QTest::qWaitForWindowActive(&view));
        QTRY_VERIFY(view.findChildren<QAbstractButton*>(QStringLiteral("machine.row")).size() >= 2);
        auto* runs = view.findChild<KeyedRows*>(QStringLiteral("computer.runs"));
        // Rows are known by the job's id behind "run:", not by position or title; this is what
        // lets a renamed or moved job keep its widget.
        QCOMPARE(runs->keys(), (QStringList{"run:r1", "run:r2", "run:r3"}));
        QWidget* symbol = view.findChild<QWidget*>(QStringLiteral("computer.symbol.server"));
        QVERIFY(symbolPulses(symbol));
        QTRY_VERIFY(view.form()->verticalScrollBar()->maximum() > 200);
        view.form()->verticalScrollBar()->setValue(200);
        // Held by QPointer like the form and r2's row below, so a deleted widget shows up as null
        // instead of leaving a dangling pointer to compare.
        QPointer<QWidget> held = view.findChildren<QAbstractButton*>(QStringLiteral("machine.row")).at(1);
        held->setFocus(Qt::TabFocusReason);
        QPointer<QLForm> form = view.form();
        QPointer<QWidget> second = runs->row(QStringLiteral("run:r2"));
        // The rows made and the loads sent so far. The checks after the update count from these
        // two, whatever it took to open the page.
        const qsizetype made = runs->madeCount();
        const int loads = world->service().count("GET", QStringLiteral("/api/world/home-base"));

        // One update with every kind of change: r3 leaves, r4 arrives in front, r1 goes from
        // failed to done, r2 gets a new title, and the running count falls from 2 to 0.
        script(R"({"name":"box","online":true,"queue":{"running":0},
                   "runs":[{"id":"r4","title":"Four","state":"done"},{"id":"r1","title":"One","state":"done"},{"id":"r2","title":"Two again"}]})");
        // The key goes to the focused row, not to the view, so it must work from wherever the
        // keyboard is. With the next poll a minute away, only F5 can bring the new answer.
        QTest::keyClick(held, Qt::Key_F5);
        QTRY_COMPARE(runs->keys(), (QStringList{"run:r4", "run:r1", "run:r2"}));
        QCOMPARE(world->service().count("GET", QStringLiteral("/api/world/home-base")), loads + 1);
        QCOMPARE(view.form(), form.data());
        // r2 moved from second to third place and changed its title, yet it is the same widget.
        QCOMPARE(runs->row(QStringLiteral("run:r2")), second.data());
        // Of the three jobs now listed only r4 is new, so exactly one row was made.
        QCOMPARE(runs->madeCount(), made + 1);
        QVERIFY(second->findChild<QLText*>(QStringLiteral("run.title"))->text() == QStringLiteral("Two again"));
        // The run that is no longer failed lost its error line.
        QVERIFY(!runs->row(QStringLiteral("run:r1"))->findChild<QLText*>(QStringLiteral("run.error"))->isVisibleTo(runs));
        QVERIFY(!symbolPulses(symbol));
        QCOMPARE(QApplication::focusWidget(), held.data());
        QCOMPARE(view.form()->verticalScrollBar()->value(), 200);

        view.findChild<QAbstractButton*>(QStringLiteral("computer.refresh"))->click();
        // The answer is the same as last time, so nothing on the page would show the load; the
        // request count does.
        QTRY_COMPARE(world->service().count("GET", QStringLiteral("/api/world/home-base")), loads + 2);
    }

    // With a status: what runs now, the computers, the routines, the tools and the jobs, in that order;
    // the tools link goes while the service lacks tools. What runs now is handed the page's own reader
    // of the home base.
    void statusSectionsInOrderAndTheToolsFeature() {
        script(R"({"name":"box"})");
        DeskNeeds needs = world->needs();
        HomeBaseLoader* handed = nullptr;
        // Plain labels take the place of both sections, since the test needs only something to
        // find by name. `handed` is set when the view calls this, which has to happen while it is
        // being built, as it is checked before show().
        needs.runningNow = [&handed](QWidget* parent, HomeBaseLoader* loader) -> QWidget* {
            handed = loader;
            auto* widget = new QLabel(QStringLiteral("running"), parent);
            widget->setObjectName(QStringLiteral("stand.runningNow"));
            return widget;
        };
        needs.routines = [](QWidget* parent) -> QWidget* {
            auto* widget = new QLabel(QStringLiteral("routines"), parent);
            widget->setObjectName(QStringLiteral("stand.routines"));
            return widget;
        };
        ComputerView view(needs, nullptr, 60000);
        view.resize(700, 900);
        QVERIFY(handed);
        // With one reader for both, the home base is polled once and the two parts of the page
        // cannot show different statuses.
        QCOMPARE(handed, view.loader());
        auto* routines = view.findChild<QWidget*>(QStringLiteral("stand.routines"));
        // Made with the page but kept hidden until a status has arrived.
        QVERIFY(routines && !routines->isVisibleTo(&view));
        view.show();
        QTRY_VERIFY(routines->isVisible());
        // The rows of computers come from requests of their own, so the status being in does not
        // mean that they are there.
        QTRY_VERIFY(view.findChild<QWidget*>(QStringLiteral("machine.row")));
        // Gives the place of the first section that holds the named widget, hidden sections
        // counted too, or -1 when none does.
        auto sectionOf = [&](const QString& name) {
            const QList<QWidget*> sections = view.form()->sections();
            for (qsizetype i = 0; i < sections.size(); ++i)
                if (sections.at(i)->findChild<QWidget*>(name)) return i;
            return qsizetype(-1);
        };
        const QList<qsizetype> order{sectionOf("computer.outcome"), sectionOf("stand.runningNow"), sectionOf("machine.row"),
                                     sectionOf("stand.routines"), sectionOf("computer.toolBelt"), sectionOf("computer.runs")};
        // The two conditions together also catch a missing section. Its -1 would break the order
        // anywhere but in front, as in 0, 1, -1, and in front the check on first() finds it.
        QVERIFY2(std::is_sorted(order.begin(), order.end()) && order.first() >= 0, qPrintable(QDebug::toString(order)));
        // is_sorted accepts equal numbers, such as 0, 1, 1 for two parts sharing one section. In a
        // sorted list equal numbers are neighbours, so finding none proves that each part has its
        // own.
        QVERIFY(std::adjacent_find(order.begin(), order.end()) == order.end());

        // The tools link shows until the service is seen without tools (only the page behind it reads
        // them), and comes back once they are seen offered.
        auto* tools = view.findChild<QWidget*>(QStringLiteral("computer.toolBelt"));
        QVERIFY(tools->isVisible());
        // Recorded directly on the account, with no request or reload: the page has to follow the
        // change of the feature itself.
        world->context().account()->features().record(ServerFeatures::Feature::tools, false);
        QTRY_VERIFY(!tools->isVisible());
        world->context().account()->features().record(ServerFeatures::Feature::tools, true);
        QTRY_VERIFY(tools->isVisible());
        // The screen carries its settings gear, also where it is pushed without its place around it.
        auto* gear = view.findChild<QAbstractButton*>(QStringLiteral("computer.settings"));
        QVERIFY(gear && gear->isVisible());
        QCOMPARE(gear->accessibleName(), QStringLiteral("Settings for this screen"));
    }

    void liveScreenShowsThisScreenUnderMachinesAndRuns() {
        script("{}");
        // Needed before the live screen is opened, as the registry is where the screens shown
        // inside it are registered.
        registerScreens(world->screens());
        ComputerView view(world->needs(), nullptr, 60000);
        view.openLiveScreen();
        auto* live = view.findChild<ComputerLiveView*>();
        QVERIFY(live);
        QCOMPARE(live->window()->windowTitle(), QStringLiteral("Computer"));
        // The list of computers is not built with the live screen, only when "machines" is
        // pressed. Without this check the last one could pass before the click did anything.
        QVERIFY(!live->findChild<ComputerView*>());
        live->findChild<QAbstractButton*>(QStringLiteral("live.machines"))->click();
        QVERIFY(live->findChild<ComputerView*>());
    }

    // The desktop row asks the window for the desk bot's remote desktop; the row's words follow the
    // session once the sheet closes.
    void desktopRowPresentsTheBotsDeskSession() {
        script("{}");
        QList<Route> presented;
        // Takes the place of the real remote desktop sheet: it notes the route it was asked for
        // and returns an empty dialog, so no session is started.
        world->screens().addSheet(Route::Kind::deskSession, [&presented](Navigator&, const Route& route,
                                                                       std::function<void(const QString&)>, QWidget* parent) -> QDialog* {
            presented.append(route);
            return new QDialog(parent);
        });
        ComputerView view(world->needs(), nullptr, 60000);
        view.show();
        QAbstractButton* row = nullptr;
        // The inner parentheses hold an assignment, repeated on every try; the wait ends once the
        // row is found, and `row` then points to it.
        QTRY_VERIFY((row = view.findChild<QAbstractButton*>(QStringLiteral("computer.desktop"))));
        row->click();
        const auto [key, name] = view.deskBot();
        QCOMPARE(presented, QList<Route>{Route::of(Route::Kind::deskSession, key, name)});
        // Without this, the comparison above would also pass if the row and deskBot() both gave an
        // empty key.
        QVERIFY(!key.isEmpty());
        QPointer<QDialog> sheet = view.findChild<QDialog*>();
        QVERIFY(sheet && sheet->isVisible());
        sheet->close();
        // Closing must also delete the sheet, not just hide it; the QPointer turning null shows
        // that.
        QTRY_VERIFY(!sheet);
    }

    void chatLiveScreenShowsTheComputerScreen() {
        script("{}");
        registerScreens(world->screens());
        // The test owns this screen and drops it on return, before cleanup() takes away the world
        // it was built on.
        std::unique_ptr<QWidget> chat(world->screens().makeScreen(MacPlace::chat, world->window(), nullptr));
        QVERIFY(chat);
        chat->findChild<QAbstractButton*>(QStringLiteral("chat.header.computer"))->click();
        ComputerLiveView* live = nullptr;
        QTRY_VERIFY((live = chat->findChild<ComputerLiveView*>()));
        live->findChild<QAbstractButton*>(QStringLiteral("live.machines"))->click();
        QVERIFY(live->findChild<ComputerView*>());
    }

    void pollStopsWhenHidden() {
        script("{}");
        ComputerView view(world->needs(), nullptr, 30);
        view.show();
        // Two loads, because one would also come from a screen that loads on opening and never
        // polls.
        QTRY_VERIFY(world->service().count("GET", QStringLiteral("/api/world/home-base")) >= 2);
        view.hide();
        QTRY_VERIFY(!view.loader()->polling());
        // At most the load under way ends; none starts after it. A loader on the same interval, started
        // now against a service of its own, ends three loads in the time the hidden screen's poll would
        // have started at least two.
        QSignalSpy finished(view.loader(), &HomeBaseLoader::loadFinished);
        FakeService other;
        // Everything but the address is taken from the signed-in account. The pace loader's
        // requests go to `other`, so they do not add to the counts read from the world's service.
        const API account = world->context().account()->api();
        HomeBaseLoader pace(API(other.base(), account.tokens(), account.links()));
        QSignalSpy paced(&pace, &HomeBaseLoader::loadFinished);
        pace.start(30);
        QTRY_VERIFY(paced.size() >= 3);
        // One is allowed, for the load that was already on its way when the view was hidden.
        QVERIFY(finished.size() <= 1);
        const int sent = world->service().count("GET", QStringLiteral("/api/world/home-base"));
        // Starts a second stretch of three paced loads. By now the last load has had time to end,
        // so the request count may not move at all.
        paced.clear();
        QTRY_VERIFY(paced.size() >= 3);
        QCOMPARE(world->service().count("GET", QStringLiteral("/api/world/home-base")), sent);
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so its moc code has to be included after it;
// without that the program does not link.
QL_TEST(TestComputerView)
#include "tst_ComputerView.moc"
