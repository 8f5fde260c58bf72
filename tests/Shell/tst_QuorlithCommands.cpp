#include "Quorlith/Navigation/Route.h"
#include "Quorlith/Navigation/Router.h"
#include "Quorlith/Platform/Notices.h"
#include "Quorlith/Service/Session.h"
#include "Quorlith/Service/TokenStore.h"
#include "Quorlith/Shell/CommandPalette.h"
#include "Quorlith/Shell/MacMainView.h"
#include "Quorlith/Shell/MacSidebar.h"
#include "Quorlith/Shell/MacUpdater.h"
#include "Quorlith/Shell/QuorlithCommands.h"
#include "Quorlith/Shell/ScreenRegistry.h"
#include "Quorlith/Shell/WindowController.h"
#include "Quorlith/Stores/AppModel.h"
#include "Quorlith/Stores/DeskStatus.h"
#include "tests/support/AppWorld.h"
#include "tests/support/FakeService.h"
#include "tests/support/FakeSignIn.h"
#include "tests/support/TestMain.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QListWidget>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTest>

namespace {

// Every notice with its object and when it came, from the moment the log is made.
struct NoticeLog {
    struct Seen {
        QString name;
        QVariant object;
        qint64 atMs;
    };
    QList<Seen> seen;
    QElapsedTimer clock;
    QMetaObject::Connection connection;
    explicit NoticeLog(Notices& notices) {
        clock.start();
        connection = QObject::connect(&notices, &Notices::postedObject,
                                      [this](const QString& name, const QVariant& object) {
                                          seen.append({name, object, clock.elapsed()});
                                      });
    }
    ~NoticeLog() { QObject::disconnect(connection); }
    [[nodiscard]] std::optional<Seen> find(const QString& name) const {
        for (const Seen& one : seen)
            if (one.name == name) return one;
        return std::nullopt;
    }
};

QMenu* menuTitled(QMenuBar& bar, const QString& title) {
    for (QAction* action : bar.actions())
        if (action->menu() && action->text() == title) return action->menu();
    return nullptr;
}

QStringList titles(const QMenu* menu) {
    QStringList found;
    for (QAction* action : menu->actions()) found << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return found;
}

}

class QuorlithCommandsTest : public QObject {
    Q_OBJECT
    std::unique_ptr<AppWorld> world;
    std::unique_ptr<WindowController> controller;
    std::unique_ptr<MacUpdater> updater;
    Notices& notices() { return world->context().notices(); }
    int settingsOpened = 0;
    int quitAsked = 0;

    QuorlithCommands::Hooks hooks() {
        return {[this] { ++settingsOpened; }, [this] { ++quitAsked; }};
    }

    // The signed-in main view in `window`, with the application's menus on it, shown.
    MacMainView* showMainView(QMainWindow& window) {
        auto* view = new MacMainView(*controller, *world->account(), &window);
        window.setCentralWidget(view);
        QuorlithCommands::install(*window.menuBar(), *updater, notices(), hooks());
        window.resize(1000, 700);
        window.show();
        return view;
    }

private Q_SLOTS:
    void init() {
        world = std::make_unique<AppWorld>();
        world->service().on("GET", "/api/world/state", FakeService::Response::json(R"({"enabled":true,"agents":[]})"));
        world->service().on("GET", "/api/world/agent-identity", FakeService::Response::json("{}"));
        QVERIFY(world->signIn());
        controller = std::make_unique<WindowController>(world->context(), world->screenParts());
        updater = std::make_unique<MacUpdater>(nullptr, [] { return std::optional<QString>(); });
        settingsOpened = quitAsked = 0;
    }
    void cleanup() {
        updater.reset();
        controller.reset();
        world.reset();
    }

    void menusHoldTheirEntries() {
        QMenuBar bar;
        QuorlithCommands::install(bar, *updater, notices(), hooks());
        QStringList menus;
        for (QAction* action : bar.actions()) menus << action->text();
        QCOMPARE(menus, (QStringList{"quorlith", "File", "Edit", "Go", "Help"}));

        QMenu* app = menuTitled(bar, "quorlith");
        QCOMPARE(titles(app), (QStringList{"Check for Updates…", "-", "Settings…", "-", "Quit quorlith"}));
        QVERIFY(!app->actions().at(0)->isEnabled());  // this build has no update key
        QCOMPARE(app->actions().at(2)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Comma));
        QCOMPARE(app->actions().at(4)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
        app->actions().at(2)->trigger();
        app->actions().at(4)->trigger();
        QCOMPARE(settingsOpened, 1);
        QCOMPARE(quitAsked, 1);

        QMenu* file = menuTitled(bar, "File");
        QCOMPARE(titles(file), QStringList{"New Chat"});
        QCOMPARE(file->actions().at(0)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_N));
        QMenu* edit = menuTitled(bar, "Edit");
        QCOMPARE(titles(edit), QStringList{"Search Chats"});
        QCOMPARE(edit->actions().at(0)->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F));

        // Exactly nine places, in order, Ctrl+1 to Ctrl+9; settings has no entry.
        QMenu* go = menuTitled(bar, "Go");
        QCOMPARE(titles(go), (QStringList{"Go to Anything", "-", "Chat", "Home", "Inbox", "Mind", "Leads", "Bots",
                                          "Automations", "Computer", "Connectors"}));
        QCOMPARE(go->actions().at(0)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_K));
        for (int i = 0; i < 9; ++i)
            QCOMPARE(go->actions().at(2 + i)->shortcut(), QKeySequence(Qt::CTRL | (Qt::Key_1 + i)));

        QMenu* help = menuTitled(bar, "Help");
        QCOMPARE(titles(help), QStringList{"quorlith Help"});
        QVERIFY(help->actions().at(0)->shortcut().isEmpty());
        QCOMPARE(QuorlithCommands::helpURL().scheme(), QStringLiteral("https"));
    }

    void commandsPostTheirNotices() {
        NoticeLog log(notices());
        QuorlithCommands::goTo(notices(), MacPlace::connectors);
        QuorlithCommands::openPalette(notices());
        QCOMPARE(log.seen.size(), 2);
        QCOMPARE(log.seen.at(0).name, QStringLiteral("quorlith.mac.go"));
        QCOMPARE(log.seen.at(0).object.toString(), QStringLiteral("connectors"));
        QCOMPARE(log.seen.at(1).name, QStringLiteral("quorlith.mac.palette"));
        QVERIFY(!log.seen.at(1).object.isValid());
    }

    // Ctrl+N from Home: the chat place at once, then, about 0.15 s later, the new chat. Shortcuts are
    // pressed on the window the menus belong to.
    void newChatFromHomeShowsTheChatThenStartsOne() {
        QMainWindow window;
        MacMainView* view = showMainView(window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        view->setPlace(MacPlace::home);

        NoticeLog log(notices());
        QTest::keyClick(&window, Qt::Key_N, Qt::ControlModifier);
        QCOMPARE(view->place(), std::optional<MacPlace>(MacPlace::chat));
        QVERIFY(!log.find("quorlith.newChat"));
        QTRY_VERIFY(log.find("quorlith.newChat"));
        QVERIFY(log.find("quorlith.newChat")->atMs >= 100);

        QTest::keyClick(&window, Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
        QTRY_VERIFY(log.find("quorlith.searchChats"));
        QTest::keyClick(&window, Qt::Key_9, Qt::ControlModifier);
        QCOMPARE(view->place(), std::optional<MacPlace>(MacPlace::connectors));
        QTest::keyClick(&window, Qt::Key_3, Qt::ControlModifier);
        QCOMPARE(view->place(), std::optional<MacPlace>(MacPlace::inbox));
    }

    // Ctrl+K opens the palette; choosing "New chat" closes it, shows the chat place, and the chat
    // screen hears "quorlith.newChat" about 0.15 s later.
    // Something put into Mind (an approved "Save 3 things I learned") dots its sidebar row until the
    // person opens Mind.
    void mindDotShowsUntilMindIsOpened() {
        QMainWindow window;
        MacMainView* view = showMainView(window);
        view->setPlace(MacPlace::home);
        MacSidebar* sidebar = view->findChild<MacSidebar*>();
        auto dot = [&] { return sidebar->rowWidget("place:mind")->findChild<QWidget*>(QStringLiteral("sidebar.dot")); };
        QVERIFY(!dot());
        controller->router().setMindDot(true);
        QVERIFY(dot());
        QCOMPARE(sidebar->list().item(sidebar->list().row(sidebar->itemForLink("place:mind")))->data(Qt::AccessibleDescriptionRole).toString(),
                 QStringLiteral("New"));
        view->setPlace(MacPlace::inbox);
        QVERIFY(dot());
        view->setPlace(MacPlace::mind);
        QVERIFY(!controller->router().mindDot());
        QVERIFY(!dot());
    }

    void paletteFromTheGoMenu() {
        registerScreens(world->screens());
        QMainWindow window;
        MacMainView* view = showMainView(window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        view->setPlace(MacPlace::leads);

        QTest::keyClick(&window, Qt::Key_K, Qt::ControlModifier);
        QTRY_VERIFY(view->paletteShown());
        auto* palette = qobject_cast<CommandPalette*>(view->paletteSheet());
        QVERIFY(palette);
        QTest::keyClick(palette->field(), Qt::Key_Escape);
        QTRY_VERIFY(!view->paletteShown());
        QCOMPARE(view->place(), std::optional<MacPlace>(MacPlace::leads));

        QuorlithCommands::openPalette(notices());
        QTRY_VERIFY(view->paletteSheet());
        palette = qobject_cast<CommandPalette*>(view->paletteSheet());
        NoticeLog log(notices());
        QTest::keyClicks(palette->field(), QStringLiteral("new"));
        QTest::keyClick(palette->field(), Qt::Key_Return);
        QVERIFY(!view->paletteShown());
        QCOMPARE(view->place(), std::optional<MacPlace>(MacPlace::chat));
        QTRY_VERIFY(log.find("quorlith.newChat"));
        QVERIFY(log.find("quorlith.newChat")->atMs >= 100);
    }

    // A sheet the window presents dims the whole window behind it, the sidebar included.
    void aSheetDimsTheWindow() {
        registerScreens(world->screens());
        QMainWindow window;
        MacMainView* view = showMainView(window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        controller->setHost(view);
        const QPoint sidebar(20, 600);
        const QColor before = window.grab().toImage().pixelColor(sidebar);
        QPointer<QDialog> sheet = controller->present(Route::of(Route::Kind::knew, QStringLiteral("message-1")), view);
        QVERIFY(sheet);
        QVERIFY(QTest::qWaitForWindowExposed(sheet));
        QTRY_VERIFY(window.grab().toImage().pixelColor(sidebar).lightness() < before.lightness() - 20);
        sheet->done(QDialog::Rejected);
    }
};

QL_TEST(QuorlithCommandsTest)
#include "tst_QuorlithCommands.moc"
