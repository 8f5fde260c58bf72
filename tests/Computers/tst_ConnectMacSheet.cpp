/*
 * Walks the connect sheet through its steps by button and by key, and checks where it stands, what
 * it says and what it leaves behind. Each test that needs a sheet gets it from open(), which sets
 * up the service, signs in and shows the sheet with a clock that moves only when the test moves
 * it. The sheet deletes itself on closing, so a null `sheet` is the sign that it has finished, and
 * asked() tells whether it wrote down that the user has been asked.
 */
#include "Quorlith/Computers/ConnectMacSheet.h"
#include "Quorlith/Computers/DeskBadge.h"
#include "Quorlith/Design/DesktopSettings.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/Transitions.h"
#include "tests/Computers/DeskScreensWorld.h"
#include "tests/support/TestMain.h"

#include <QAbstractButton>
#include <QStackedWidget>
#include <QTest>
#include <atomic>

namespace {

QString text(const QObject* parent, const QString& name) {
    auto* label = parent->findChild<QLText*>(name);
    return label ? label->text() : QStringLiteral("<none>");
}

using Step = ConnectMacSheet::Step;

}

// The connect sheet: its steps and how they move, the wait of a permission row, the keys, and the
// finish check that decides whether the AI step shows.
class TestConnectMacSheet : public QObject {
    Q_OBJECT
    std::unique_ptr<DeskScreensWorld> world;
    // Shared with the clock given to the sheet, so the sheet can go on reading the time for as
    // long as it keeps that clock, even once open() has put a new counter here. Counts
    // milliseconds.
    std::shared_ptr<std::atomic<qint64>> now;
    QPointer<ConnectMacSheet> sheet;

    // `workspaceAI`: the workspace's models answer with an AI that can run (a signed-in tool on one of
    // its computers).
    void open(std::optional<QString> connectedAs = std::nullopt, bool workspaceAI = false) {
        world = std::make_unique<DeskScreensWorld>(connectedAs);
        FakeService& service = world->service();
        service.on("GET", "/api/world/models/providers", FakeService::Response::json(R"({"providers":[]})"));
        service.on("GET", "/api/world/models", FakeService::Response::json(R"({"routes":[],"jobs":[]})"));
        service.on("GET", "/api/world/machines", FakeService::Response::json(R"({"machines":[]})"));
        // The two cases differ in two answers. With an AI, the home base lists an engine that is
        // ready; without one, its status is empty and the engines' answer says needsAi.
        if (workspaceAI) {
            service.on("GET", "/api/world/home-base",
                       FakeService::Response::json(R"({"engines":[{"id":"sub:claude-code@Desk","name":"Claude Code","state":"ready"}]})"));
            service.on("GET", "/api/world/engines", FakeService::Response::json(R"({"engines":[]})"));
        } else {
            service.on("GET", "/api/world/home-base", FakeService::Response::json("{}"));
            service.on("GET", "/api/world/engines", FakeService::Response::json(R"({"engines":[],"needsAi":true})"));
        }
        QVERIFY(world->signIn());
        now = std::make_shared<std::atomic<qint64>>(50000);
        // The lambda keeps its own share of the counter instead of reaching for the member, which
        // a second open() replaces.
        auto clock = [now = now] { return now->load(); };
        sheet = new ConnectMacSheet(world->needs(), clock);
        // Makes closing the same as finishing for the tests: the QPointer turns null as soon as
        // the sheet is deleted.
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        sheet->show();
        QVERIFY(QTest::qWaitForWindowExposed(sheet));
    }
    [[nodiscard]] bool asked() const {
        // A flag that was never written counts as not asked. Each new world removes the key, so an
        // earlier test cannot have set it.
        return world->context().standardPreferences().flag(ConnectMacSheet::askedKey).value_or(false);
    }

private Q_SLOTS:
    // A command left in this folder by one test or data row would otherwise still be there for the
    // next; theAIStepShowsOnlyWithoutAnyAI counts the tools found and expects exactly one.
    void init() { QDir(QDir::homePath() + QStringLiteral("/.local/bin")).removeRecursively(); }
    void cleanup() {
        // The sheet goes before the world whose models and window it was built on. If it has
        // already closed itself, the pointer is null and the delete does nothing.
        delete sheet;
        world.reset();
    }

    // Each step comes in through the kit's content swap on a spring of 0.5 s, damping 1; under reduced
    // motion on the 0.18 s ease-in-out.
    void aNewStepComesInOnItsSpring_data() {
        QTest::addColumn<bool>("reduce");
        QTest::newRow("spring") << false;
        QTest::newRow("reduced") << true;
    }

    void aNewStepComesInOnItsSpring() {
        QFETCH(bool, reduce);
        open();
        // Set before the click, because the click starts the transition. The override also keeps
        // the desktop's real setting out of the result.
        world->kit().desktop().setReduceMotionOverride(reduce);
        auto* body = sheet->findChild<QStackedWidget*>();
        QVERIFY(body);
        sheet->findChild<QAbstractButton*>(QStringLiteral("connectMac.notNow"))->click();
        QCOMPARE(sheet->step(), Step::permissions);
        const std::optional<QLTransition::Run> run = QLTransition::lastRun(body);
        // Reduced motion still has to run a transition: `atOnce` must be false in both rows, and
        // only the curve differs.
        QVERIFY(run && run->transition == QLTransition::Transition::swap && !run->atOnce);
        if (reduce) {
            QVERIFY(!run->animation.isSpring);
            QCOMPARE(run->animation.durationMs, 180);
        } else {
            QVERIFY(run->animation.isSpring);
            QCOMPARE(run->animation.response, 0.5);
            QCOMPARE(run->animation.dampingFraction, 1.0);
        }
        world->kit().desktop().setReduceMotionOverride(std::nullopt);
    }

    // "Not now" on every step passes through all of them without connecting or granting anything; with
    // no AI anywhere the AI step shows, and only its end sets the flag.
    void notNowWalksEveryStep() {
        open();
        QCOMPARE(sheet->size(), QSize(560, 520));
        struct Shown {
            Step step;
            QString title, subtitle, primary;
        };
        const QList<Shown> expected{
            {Step::connect, QStringLiteral("Connect this computer"), QStringLiteral("Step 1 of 3"), QStringLiteral("Connect this computer")},
            {Step::permissions, QStringLiteral("Permissions"), QStringLiteral("Step 2 of 3"), QStringLiteral("Next")},
            {Step::folders, QStringLiteral("Folders and apps"), QStringLiteral("Step 3 of 3"), QStringLiteral("Done")},
            {Step::ai, QStringLiteral("Add your AI"), QStringLiteral("Last step"), QStringLiteral("Done")},
        };
        QSignalSpy checked(sheet.data(), &ConnectMacSheet::finishChecked);
        // Each round checks one step and leaves it with "Not now", so the fourth click ends the
        // sheet. The step is waited for because leaving the folders step first runs the finish
        // check. The flag is read before every click, so it must still be unset while the AI step
        // is showing.
        for (const Shown& shown : expected) {
            QTRY_COMPARE(sheet->step(), shown.step);
            QCOMPARE(sheet->title(), shown.title);
            QCOMPARE(text(sheet, QStringLiteral("connectMac.subtitle")), shown.subtitle);
            QCOMPARE(sheet->primaryButton()->text(), shown.primary);
            QVERIFY(!asked());
            sheet->notNowButton()->click();
        }
        QTRY_VERIFY(!sheet);
        QVERIFY(asked());
        QVERIFY(!world->desk().connected());
        QCOMPARE(world->service().count("POST", QStringLiteral("/api/world/home-base/machines")), 0);
    }

    void theFoldersStepListsTheGrants() {
        open();
        // Two clicks go past the connect and permissions steps to the folders.
        sheet->notNowButton()->click();
        sheet->notNowButton()->click();
        QCOMPARE(text(sheet, QStringLiteral("connectMac.folders")), QStringLiteral("No folders yet. I cannot read or write files here."));
        QCOMPARE(text(sheet, QStringLiteral("connectMac.apps")), QStringLiteral("No apps yet."));
        for (const char* name : {"Projects", "Notes"}) {
            const QString path = QDir::homePath() + QLatin1Char('/') + QLatin1String(name);
            QDir().mkpath(path);
            // Granted behind the sheet's back, directly on the model; the label has to follow at
            // once, as the comparison below does not wait. It shows only the last part of each
            // path, in the order granted: sorted by name, Notes would come first.
            world->desk().grantFolder(path);
        }
        QCOMPARE(text(sheet, QStringLiteral("connectMac.folders")), QStringLiteral("Projects, Notes"));
    }

    // A successful connect on the first step moves on by itself; opened while connected, the first step
    // says so and waits for "Next".
    void aConnectMovesOnByItself() {
        open();
        // Has to come after open(), which makes the service this answer belongs to.
        world->service().on("POST", QStringLiteral("/api/world/home-base/machines"),
                            FakeService::Response::json(R"({"machine":{"id":"machine-7","machine":"Studio"},"token":"qlm_x"})", 201));
        // Return works as the primary button, here "Connect this computer".
        QTest::keyClick(sheet, Qt::Key_Return);
        QTRY_COMPARE(sheet->step(), Step::permissions);
        QVERIFY(world->desk().connected());
        QCOMPARE(world->service().count("POST", QStringLiteral("/api/world/home-base/machines")), 1);

        // open() replaces the world, so the first sheet, which was built on it, has to go before
        // that.
        delete sheet;
        open(QStringLiteral("Studio"));
        QCOMPARE(sheet->findChild<DeskBadge*>(QStringLiteral("connectMac.connected"))->text(), QStringLiteral("Connected as Studio"));
        QCOMPARE(sheet->primaryButton()->text(), QStringLiteral("Next"));
        // What the sheet queued while opening has run: it still stays on this step.
        QCoreApplication::processEvents();
        // Being connected is not enough to move on: only a connect made in this sheet does that.
        // Otherwise the user would never see the badge.
        QCOMPARE(sheet->step(), Step::connect);
        QTest::keyClick(sheet, Qt::Key_Return);
        QCOMPARE(sheet->step(), Step::permissions);
    }

    void aFailedConnectStaysWithItsProblem() {
        open();
        world->service().on("POST", QStringLiteral("/api/world/home-base/machines"), FakeService::Response::json("{}", 403));
        sheet->primaryButton()->click();
        QTRY_COMPARE(text(sheet, QStringLiteral("connectMac.problem")),
                     QStringLiteral("Only the workspace owner can connect a computer right now."));
        QCOMPARE(sheet->step(), Step::connect);
        // The button has to come back with its first wording, so that the user can try again from
        // the same step.
        QTRY_VERIFY(sheet->primaryButton()->isEnabled());
        QCOMPARE(sheet->primaryButton()->text(), QStringLiteral("Connect this computer"));
    }

    // "Allow" that the desktop does not grant: waiting for 12 seconds, then refused with the way to the
    // desktop's settings; a permission granted meanwhile turns the row to "Allowed".
    void allowWaitsTwelveSeconds() {
        open();
        // Escape works as "Not now" and leads past the connect step.
        QTest::keyClick(sheet, Qt::Key_Escape);
        QCOMPARE(sheet->step(), Step::permissions);
        QCOMPARE(sheet->permissionState(QStringLiteral("screen")), QStringLiteral("Allow"));
        auto* screenRow = sheet->findChild<QWidget*>(QStringLiteral("connectMac.screen"));
        // The scripted desktop has screen capture off, so the request stays unanswered and the row
        // has to wait.
        screenRow->findChild<QAbstractButton*>(QStringLiteral("allow"))->click();
        QCOMPARE(sheet->permissionState(QStringLiteral("screen")), QStringLiteral("Waiting for your desktop"));
        QVERIFY(sheet->findChild<QWidget*>(QStringLiteral("connectMac.reopen"))->isVisible());
        // Eleven of the twelve seconds, without really waiting: only the sheet's clock jumps.
        now->fetch_add(11000);
        // Its re-read at eleven seconds on the sheet's clock has run, and still waits.
        QCoreApplication::processEvents();
        QCOMPARE(sheet->permissionState(QStringLiteral("screen")), QStringLiteral("Waiting for your desktop"));
        // Makes exactly 12000 milliseconds since "Allow", so the limit itself already counts as
        // refused.
        now->fetch_add(1000);
        QTRY_COMPARE(sheet->permissionState(QStringLiteral("screen")), QStringLiteral("Not allowed"));
        QVERIFY(screenRow->findChild<QAbstractButton*>(QStringLiteral("open"))->isVisible());
        screenRow->findChild<QAbstractButton*>(QStringLiteral("open"))->click();
        QCOMPARE(world->permissions().opened, QStringList{QStringLiteral("Privacy_ScreenCapture")});

        // The second-by-second reading picks up a grant made outside.
        world->permissions().screen = true;
        QTRY_COMPARE(sheet->permissionState(QStringLiteral("screen")), QStringLiteral("Allowed"));
        QVERIFY(!sheet->findChild<QWidget*>(QStringLiteral("connectMac.reopen"))->isVisible());
        // The other permission was never asked for, so neither the wait nor the grant may have
        // changed its row.
        QCOMPARE(sheet->permissionState(QStringLiteral("ax")), QStringLiteral("Allow"));
    }

    // The finish check: a signed-in tool on this computer (or the workspace's AI) closes the sheet after
    // the folders step; with none the AI step lists nothing.
    void theAIStepShowsOnlyWithoutAnyAI_data() {
        QTest::addColumn<bool>("toolSignedIn");
        QTest::addColumn<bool>("workspaceAI");
        QTest::addColumn<bool>("closes");
        // One AI from either side is enough to close the sheet; only with both missing does the AI
        // step come.
        QTest::newRow("signed-in tool") << true << false << true;
        QTest::newRow("workspace AI") << false << true << true;
        QTest::newRow("no AI") << false << false << false;
    }
    void theAIStepShowsOnlyWithoutAnyAI() {
        QFETCH(bool, toolSignedIn);
        QFETCH(bool, workspaceAI);
        QFETCH(bool, closes);
        // Puts a small shell script named claude in the tool's place, which answers `auth` with
        // the sign-in state. It is written in every row, so "no AI" means installed but signed
        // out. It has to be there before open(), so that the sheet's search can find it.
        RunnerTest::writeTool(QStringLiteral("claude"),
                              QStringLiteral("if [ \"$1\" = auth ]; then echo '{\"loggedIn\":%1}'; exit 0; fi\n")
                                  .arg(toolSignedIn ? QStringLiteral("true") : QStringLiteral("false")));
        open(std::nullopt, workspaceAI);
        // Escape leaves the connect step, Return presses "Next" on the permissions, and the
        // folders step is reached without connecting.
        QTest::keyClick(sheet, Qt::Key_Escape);
        QTest::keyClick(sheet, Qt::Key_Return);
        QCOMPARE(sheet->step(), Step::folders);
        QSignalSpy checked(sheet.data(), &ConnectMacSheet::finishChecked);
        QTest::keyClick(sheet, Qt::Key_Return);
        if (closes) {
            // The finish check has answers to wait for before it can decide, so the time allowed
            // is given here instead of the macro's default.
            QTRY_VERIFY_WITH_TIMEOUT(!sheet, QLTest::waitMs);
            QVERIFY(asked());
            return;
        }
        QTRY_COMPARE_WITH_TIMEOUT(sheet->step(), Step::ai, QLTest::waitMs);
        QCOMPARE(text(sheet, QStringLiteral("connectMac.signedIn")), QStringLiteral("Nothing yet."));
        // The tool is found but not signed in: it counts as an engine, while the list of signed-in
        // ones stays empty.
        QCOMPARE(sheet->cliEngines().size(), 1);
        QVERIFY(!asked());
        // Ending the AI step closes the sheet and only then sets the flag.
        QTest::keyClick(sheet, Qt::Key_Return);
        QTRY_VERIFY(!sheet);
        QVERIFY(asked());
    }

    void signedInNamesByTheirDisplayNames() {
        // The last value says whether the engine is signed in, and nullopt means not known. Only
        // true gets an engine listed, so gemini-cli is left out. someday-cli has no display name
        // and keeps its id, and the order is that of the list.
        const QList<Engine> engines{{QStringLiteral("codex-cli"), {}, true},
                                    {QStringLiteral("gemini-cli"), {}, std::nullopt},
                                    {QStringLiteral("someday-cli"), {}, true},
                                    {QStringLiteral("claude-code"), {}, true}};
        QCOMPARE(ConnectMacSheet::signedInNames(engines), QStringLiteral("Codex, someday-cli, Claude Code"));
        QCOMPARE(ConnectMacSheet::signedInNames({}), QStringLiteral("Nothing yet."));
    }
};

QL_TEST(TestConnectMacSheet)
#include "tst_ConnectMacSheet.moc"
