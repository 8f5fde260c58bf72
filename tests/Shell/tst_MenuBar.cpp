#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/QLConfirmSheet.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Navigation/Router.h"
#include "Quorlith/Platform/Notices.h"
#include "Quorlith/Platform/Preferences.h"
#include "Quorlith/Runner/ControlWatch.h"
#include "Quorlith/Runner/MacRunner.h"
#include "Quorlith/Runner/RunnerClock.h"
#include "Quorlith/Service/Session.h"
#include "Quorlith/Service/TokenStore.h"
#include "Quorlith/Shell/MacMainView.h"
#include "Quorlith/Shell/MacMainWindow.h"
#include "Quorlith/Shell/MacStatusItem.h"
#include "Quorlith/Shell/MacUpdater.h"
#include "Quorlith/Shell/MenuBarView.h"
#include "Quorlith/Shell/QuickAsk.h"
#include "Quorlith/Shell/QuorlithMacApp.h"
#include "Quorlith/Shell/ScreenRegistry.h"
#include "Quorlith/Stores/AppModel.h"
#include "Quorlith/Stores/DeskStatus.h"
#include "tests/support/AppWorld.h"
#include "tests/support/FakeService.h"
#include "tests/support/FakeSignIn.h"
#include "tests/support/TestMain.h"
#include "tests/support/TestNet.h"

#include <QAbstractButton>
#include <QAction>
#include <QMenuBar>
#include <QSystemTrayIcon>
#include <QTest>
#include <QFile>
#include <QImage>

using Phase = DeskStatus::Phase;

class MenuBarTest : public QObject {
    Q_OBJECT
    std::unique_ptr<AppWorld> world;
    DeskStatus* desk = nullptr;
    std::unique_ptr<MacUpdater> updater;
    Preferences& standard() { return world->context().standardPreferences(); }
    QStringList called;

    MenuBarView::Hooks hooks() {
        MenuBarView::Hooks made;
        made.openMainWindow = [this] { called << QStringLiteral("open"); };
        made.quickAsk = [this] { called << QStringLiteral("quickAsk"); };
        made.requestQuit = [this] { called << QStringLiteral("quit"); };
        made.refreshPermissions = [this] { called << QStringLiteral("permissions"); };
        return made;
    }
    static QStringList entries(const QMenu& menu) {
        QStringList found;
        for (QAction* action : menu.actions())
            if (action->isVisible()) found << (action->isSeparator() ? QStringLiteral("-") : action->text());
        return found;
    }

private Q_SLOTS:
    void init() {
        {
            auto before = Preferences::openStandard();
            before->remove(QStringLiteral("ql.mac.machine"));
            before->remove(MenuBarView::pausedKey);
        }
        world = std::make_unique<AppWorld>();
        desk = &world->context().desk();
        updater = std::make_unique<MacUpdater>(nullptr, [] { return std::optional<QString>(); });
        called.clear();
    }
    void cleanup() {
        updater.reset();
        world.reset();
    }

    void statusLine_data() {
        QTest::addColumn<int>("phase");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("machine");  // empty: never connected
        QTest::addColumn<QString>("line");
        QTest::newRow("never connected") << int(Phase::notConnected) << "" << "" << "Desk-7: Not connected";
        QTest::newRow("lost connection") << int(Phase::notConnected) << "" << "Studio" << "Studio: Offline";
        QTest::newRow("revoked") << int(Phase::revoked) << "" << "Studio" << "Studio: Offline";
        QTest::newRow("revoked, never named") << int(Phase::revoked) << "" << "" << "Desk-7: Not connected";
        QTest::newRow("connecting") << int(Phase::connecting) << "" << "Studio" << "Studio: Connecting";
        QTest::newRow("online") << int(Phase::online) << "" << "Studio" << "Studio: Online";
        QTest::newRow("paused") << int(Phase::paused) << "" << "" << "Desk-7: Paused";
        QTest::newRow("working") << int(Phase::working) << "Weekly report" << "Studio" << "Working on “Weekly report”";
    }
    void statusLine() {
        QFETCH(int, phase);
        QFETCH(QString, title);
        QFETCH(QString, machine);
        QFETCH(QString, line);
        const std::optional<QString> name = machine.isEmpty() ? std::nullopt : std::optional<QString>(machine);
        QCOMPARE(MenuBarView::statusLine(Phase(phase), title, name, QStringLiteral("Desk-7")), line);
    }

    void statusLabel_data() {
        QTest::addColumn<int>("phase");
        QTest::addColumn<bool>("paired");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<int>("tint");
        QTest::addColumn<bool>("pulses");
        using Tint = MacStatusLabel::Tint;
        QTest::newRow("offline") << int(Phase::notConnected) << true << "Offline" << "circle" << int(Tint::secondary) << false;
        QTest::newRow("not connected") << int(Phase::revoked) << false << "Not connected" << "circle" << int(Tint::secondary) << false;
        QTest::newRow("connecting") << int(Phase::connecting) << true << "Connecting" << "hourglass" << int(Tint::secondary) << false;
        QTest::newRow("online") << int(Phase::online) << true << "Online" << "circle.fill" << int(Tint::green) << false;
        QTest::newRow("paused") << int(Phase::paused) << true << "Paused" << "pause.circle" << int(Tint::secondary) << false;
        QTest::newRow("working") << int(Phase::working) << true << "Working" << "bolt.fill" << int(Tint::accent) << true;
    }
    void statusLabel() {
        QFETCH(int, phase);
        QFETCH(bool, paired);
        QFETCH(QString, title);
        QFETCH(QString, symbol);
        QFETCH(int, tint);
        QFETCH(bool, pulses);
        const MacStatusLabel label = MacStatusLabel::make(Phase(phase), paired);
        QCOMPARE(label.title, title);
        QCOMPARE(label.symbol.toString(), symbol);
        QCOMPARE(int(label.tint), tint);
        QCOMPARE(label.pulses, pulses);
    }

    // Never connected: the computer's own name, no pause switch and no gap for it.
    void neverConnectedHasNoPauseSwitch() {
        MenuBarView menu(*desk, *updater, hooks());
        QCOMPARE(entries(menu), (QStringList{MenuBarView::computerName() + ": Not connected", "-", "Open quorlith",
                                              "Quick ask", "Check for Updates…", "-", "Quit quorlith"}));
        QVERIFY(!menu.header()->isEnabled());
        // A status line too long for the panel is cut by the style; hovering shows it whole.
        QVERIFY(menu.toolTipsVisible());
        QCOMPARE(menu.header()->toolTip(), menu.header()->text());
        for (QAction* action : menu.actions()) QVERIFY(action->shortcut().isEmpty());
        QVERIFY(!menu.findChild<CheckForUpdatesButton*>()->isEnabled());
    }

    void statusFollowsTheDeskWhileOpen() {
        desk->setMachineName(QStringLiteral("Studio"));
        MenuBarView menu(*desk, *updater, hooks());
        QCOMPARE(menu.header()->text(), QStringLiteral("Studio: Offline"));
        QVERIFY(menu.pauseToggle()->isVisible());
        menu.popup(QPoint(10, 10));
        QVERIFY(QTest::qWaitForWindowExposed(&menu));
        desk->setPhase(Phase::working, QStringLiteral("Weekly report"));
        QCOMPARE(menu.header()->text(), QStringLiteral("Working on “Weekly report”"));
        QCOMPARE(menu.header()->iconText(), QStringLiteral("Working"));
        desk->setPhase(Phase::online);
        QCOMPARE(menu.header()->text(), QStringLiteral("Studio: Online"));
        // The line in the headline style, on two lines at most: a long one wraps, then ends cut.
        auto* line = menu.findChild<QLText*>(QStringLiteral("menubar.status.line"));
        QVERIFY(line);
        QCOMPARE(line->text(), QStringLiteral("Studio: Online"));
        QCOMPARE(line->textFont(), QLFont::headline());
        desk->setPhase(Phase::working, QStringLiteral("Weekly report for the board with every open invoice of the spring quarter"));
        QTRY_VERIFY(line->isVisible() && line->width() > 0 && line->width() < MenuBarView::panelWidth);
        QCOMPARE(line->shownLines(line->width()).size(), 2);
        // The menu gives the header's row the height of both lines.
        QTRY_VERIFY(line->height() >= 2 * QFontMetrics(QLFont::headline()).lineSpacing());
        desk->setPhase(Phase::working, QString(60, QLatin1Char('x')).replace(QLatin1Char('x'), QStringLiteral("word ")));
        QCOMPARE(line->shownLines(line->width()).size(), 2);
        QVERIFY(line->isTruncated(line->width()));
        menu.hide();
    }

    // The switch shows the stored value at once both ways; the phase changes only when the runner says.
    void pauseSwitchKeepsTheStoredValue() {
        desk->setMachineName(QStringLiteral("Studio"));
        desk->setPhase(Phase::working, QStringLiteral("Invoices"));
        MenuBarView menu(*desk, *updater, hooks());
        QVERIFY(!menu.pauseToggle()->isChecked());
        menu.pauseToggle()->trigger();
        QCOMPARE(standard().flag(MenuBarView::pausedKey), std::optional<bool>(true));
        QCOMPARE(desk->phase(), Phase::working);
        // Changed elsewhere (the This Mac page): the switch follows.
        standard().setFlag(MenuBarView::pausedKey, false);
        QVERIFY(!menu.pauseToggle()->isChecked());
    }

    // The desk mirrors the job runner: its phases, the pause switch, the runner's stop; with no job
    // running, the quit path's stop settles at once.
    void followsTheRunner() {
        ControlWatch watch;
        SystemRunnerClock systemClock;
        MacRunner runner(MacRunner::Needs{systemClock, standard(), watch, std::nullopt});
        desk->follow(runner);
        desk->setPhase(Phase::online);
        runner.stop();
        QCOMPARE(desk->phase(), Phase::notConnected);
        standard().setFlag(MenuBarView::pausedKey, true);
        QVERIFY(runner.paused());
        standard().setFlag(MenuBarView::pausedKey, false);
        QVERIFY(!runner.paused());
        bool settled = false;
        desk->jobStopper()([&settled] { settled = true; });
        QVERIFY(settled);
    }

    void entriesCallTheirActionsAndOpeningRefreshesPermissions() {
        MenuBarView menu(*desk, *updater, hooks());
        for (QAction* action : menu.actions())
            if (action->text() == QLatin1String("Open quorlith") || action->text() == QLatin1String("Quick ask") ||
                action->text() == QLatin1String("Quit quorlith"))
                action->trigger();
        QCOMPARE(called, (QStringList{"open", "quickAsk", "quit"}));
        called.clear();
        menu.popup(QPoint(10, 10));
        QVERIFY(QTest::qWaitForWindowExposed(&menu));
        menu.hide();
        menu.popup(QPoint(10, 10));
        QVERIFY(QTest::qWaitForWindowExposed(&menu));
        menu.hide();
        QCOMPARE(called, (QStringList{"permissions", "permissions"}));
    }

    void iconKeepsItsProportionsAt18High_data() {
        QTest::addColumn<QSizeF>("source");
        QTest::addColumn<QSize>("shown");
        QTest::newRow("square") << QSizeF(64, 64) << QSize(18, 18);
        QTest::newRow("wide") << QSizeF(40, 20) << QSize(36, 18);
        QTest::newRow("half rounds up") << QSizeF(1, 4) << QSize(5, 18);
        QTest::newRow("no height") << QSizeF(3, 0) << QSize(54, 18);
    }
    void iconKeepsItsProportionsAt18High() {
        QFETCH(QSizeF, source);
        QFETCH(QSize, shown);
        QCOMPARE(MacStatusItem::iconSize(source), shown);
        QVERIFY(!MacStatusItem::menuBarIcon().isNull());
    }

    // The tray draws the product's mark, not the fallback circle.
    void iconIsTheProductsMark() {
        QVERIFY(QFile::exists(QStringLiteral(":/MenuBarIcon.svg")));
        const QImage icon = MacStatusItem::menuBarIcon().pixmap(QSize(18, 18)).toImage();
        const QImage fallback = Glyphs::pixmap("circle", 18, Qt::black, 1).toImage().convertToFormat(icon.format());
        QVERIFY(!icon.isNull());
        QVERIFY(icon != fallback);
        // The mark's two eyes are holes: the middle of the left eye is clear, the face around it drawn.
        const auto alphaAt = [&icon](double x, double y) { return qAlpha(icon.pixel(int(x * icon.width()), int(y * icon.height()))); };
        QCOMPARE(alphaAt(0.36, 0.5), 0);
        QVERIFY(alphaAt(0.2, 0.5) > 128);
    }

    // The chrome on a whole application: the tray's Quit goes through the quit question, the menus sit
    // on the main window, and "--quick-ask" from a second start toggles the panel.
    void chromeOnTheApplication() {
        world->service().on("GET", "/api/world/ask/thread", FakeService::Response::json(R"({"stored":true,"messages":[],"cursor":0})"));
        QVERIFY(world->signIn());
        QuorlithMacApp app(world->context(), world->screenParts());
        registerScreens(world->screens());
        installShellChrome(app);

        QStringList menus;
        for (QAction* action : app.mainWindow().menuBar()->actions()) menus << action->text();
        QCOMPARE(menus, (QStringList{"&File", "&Edit", "&Go", "&Help"}));

        auto* item = app.findChild<MacStatusItem*>();
        QVERIFY(item);
        QCOMPARE(item->tray().toolTip(), QStringLiteral("quorlith"));
        desk->setPhase(Phase::working, QStringLiteral("Weekly report"));
        QAction* quit = item->menu().findChild<QAction*>(QStringLiteral("menubar.quit"));
        quit->trigger();
        QTRY_VERIFY(app.quitQuestion());
        QCOMPARE(app.quitQuestion()->titleText()->text(), QStringLiteral("A job is running on this computer. Quit anyway?"));
        app.quitQuestion()->findChild<QAbstractButton*>(QStringLiteral("quit.keepRunning"))->click();
        QTRY_VERIFY(!app.quitQuestion());
        // Ctrl+Q of the window's menu takes the same way.
        app.mainWindow().menuBar()->findChild<QAction*>(QStringLiteral("menu.quit"))->trigger();
        QTRY_VERIFY(app.quitQuestion());
        app.quitQuestion()->findChild<QAbstractButton*>(QStringLiteral("quit.keepRunning"))->click();
        QTRY_VERIFY(!app.quitQuestion());

        Q_EMIT app.quickAskRequested();
        QTRY_VERIFY(app.quickAsk().panel() && app.quickAsk().panel()->isVisible());
        Q_EMIT app.quickAskRequested();
        QTRY_VERIFY(!app.quickAsk().panel()->isVisible());
    }
};

QL_TEST(MenuBarTest)
#include "tst_MenuBar.moc"
