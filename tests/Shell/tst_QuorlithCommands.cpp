/*
 * Drives the desktop menus, and the notices they send, through a signed-in world with a faked
 * service. QuorlithCommands::install fills a menu bar; depending on the entry, a hook is called,
 * the focused field is acted on, or something is posted on Notices, where the main view and a
 * NoticeLog can hear it. The shortcut tests show a main window and wait until it is active before
 * pressing keys. Qt Test calls init() and cleanup() around each test function, so counts and
 * navigation state start afresh. The later tests follow the window's answer: its place, the
 * sidebar's dot, the palette, the dimming behind a sheet.
 */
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

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QElapsedTimer>
#include <QListWidget>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>

namespace {

// Every notice with its object and when it came, from the moment the log is made.
struct NoticeLog {
    struct Seen {
        QString name;
        QVariant object;
        // Milliseconds since the log was made. A log made just before a key press therefore gives
        // the delay from the press to the notice.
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
    // The connection has no receiver object to end it, and its lambda holds this; left in place, a
    // notice posted after the log is gone would write to a dead object.
    ~NoticeLog() { QObject::disconnect(connection); }
    // Gives a copy of the first notice with that name, or none. A later notice with the same name
    // is not reported, so a test needing the second one has to read seen itself.
    [[nodiscard]] std::optional<Seen> find(const QString& name) const {
        for (const Seen& one : seen)
            if (one.name == name) return one;
        return std::nullopt;
    }
};

// A menu by its title as shown (its mnemonic's "&" left out).
QMenu* menuTitled(QMenuBar& bar, const QString& title) {
    for (QAction* action : bar.actions())
        if (action->menu() && QString(action->text()).remove(QLatin1Char('&')) == title) return action->menu();
    return nullptr;
}

// Separators are kept as "-" so that a position here is also the position in menu->actions(): in
// "New Chat", "-", "Quit quorlith" the last is at(2).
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

    // The hooks are filled by position: the first answers Settings, the second Quit. Both only
    // count, so triggering Quit in a test does not end the program.
    QuorlithCommands::Hooks hooks() {
        return {[this] { ++settingsOpened; }, [this] { ++quitAsked; }};
    }

    // The signed-in main view in `window`, with the application's menus on it, shown.
    MacMainView* showMainView(QMainWindow& window) {
        // The window owns the view as its central widget. Callers keep the window as a local, so
        // the view is destroyed before cleanup() resets the controller and the world it was built
        // from.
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
    // Undoes init() in reverse, so that the controller is gone before the world whose context and
    // screen parts it was given.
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
        // The desktop's layout, each menu reached with Alt and its letter; no application menu.
        QCOMPARE(menus, (QStringList{"&File", "&Edit", "&Go", "&Help"}));

        QMenu* file = menuTitled(bar, "File");
        QCOMPARE(titles(file), (QStringList{"New Chat", "-", "Quit quorlith"}));
        QCOMPARE(file->actions().at(0)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_N));
        QCOMPARE(file->actions().at(2)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
        // trigger() runs the entry directly, so the bar needs no window and no key press here;
        // quitAsked goes from 0 to 1.
        file->actions().at(2)->trigger();
        QCOMPARE(quitAsked, 1);

        QMenu* edit = menuTitled(bar, "Edit");
        QCOMPARE(titles(edit), (QStringList{"Cut", "Copy", "Paste", "Select All", "-", "Search Chats", "-", "Settings…"}));
        QCOMPARE(edit->actions().at(0)->shortcut(), QKeySequence(QKeySequence::Cut));
        QCOMPARE(edit->actions().at(3)->shortcut(), QKeySequence(QKeySequence::SelectAll));
        QCOMPARE(edit->actions().at(5)->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F));
        QCOMPARE(edit->actions().at(7)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Comma));
        edit->actions().at(7)->trigger();
        QCOMPARE(settingsOpened, 1);

        // Exactly nine places, in order, Ctrl+1 to Ctrl+9; settings has no entry.
        QMenu* go = menuTitled(bar, "Go");
        QCOMPARE(titles(go), (QStringList{"Go to Anything", "-", "Chat", "Home", "Inbox", "Mind", "Leads", "Bots",
                                          "Automations", "Computer", "Connectors"}));
        QCOMPARE(go->actions().at(0)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_K));
        // The places start at index 2, after "Go to Anything" and the separator. With i = 0, Chat
        // at index 2 has Ctrl+1; with i = 8, Connectors at index 10 has Ctrl+9, since Qt's digit
        // keys have consecutive codes.
        for (int i = 0; i < 9; ++i)
            QCOMPARE(go->actions().at(2 + i)->shortcut(), QKeySequence(Qt::CTRL | (Qt::Key_1 + i)));

        QMenu* help = menuTitled(bar, "Help");
        QCOMPARE(titles(help), (QStringList{"quorlith Help", "-", "Check for Updates…"}));
        QVERIFY(help->actions().at(0)->shortcut().isEmpty());
        QVERIFY(!help->actions().at(2)->isEnabled());  // this build has no update key
        QCOMPARE(QuorlithCommands::helpURL().scheme(), QStringLiteral("https"));
    }

    // Edit's clipboard entries act on the focused field, follow what it allows while the menu is open,
    // and never copy a masked field.
    void editCommandsActOnTheFocusedField() {
        QMainWindow window;
        auto* column = new QWidget(&window);
        auto* line = new QLineEdit(QStringLiteral("harbor"), column);
        auto* secret = new QLineEdit(QStringLiteral("sk_live"), column);
        secret->move(0, 40);
        secret->setEchoMode(QLineEdit::Password);
        auto* notes = new QPlainTextEdit(column);
        notes->move(0, 80);
        notes->setReadOnly(true);
        notes->setPlainText(QStringLiteral("read only"));
        window.setCentralWidget(column);
        QuorlithCommands::install(*window.menuBar(), *updater, notices(), hooks());
        window.show();
        // hasFocus() is true only in the active window, so without this wait the focus checks
        // below could time out.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QMenu* edit = menuTitled(*window.menuBar(), "Edit");
        const auto entry = [&](const char* name) { return window.menuBar()->findChild<QAction*>(QLatin1String(name)); };
        // Sends the menu's signals by hand instead of opening a popup, and reads the enabled
        // states between the two, while the menu counts as open. mid(5) drops "menu.", so
        // "menu.selectAll" is listed as "selectAll".
        const auto enabledWhileOpen = [&] {
            Q_EMIT edit->aboutToShow();
            QStringList on;
            for (const char* name : {"menu.cut", "menu.copy", "menu.paste", "menu.selectAll"})
                if (entry(name)->isEnabled()) on << QLatin1String(name).mid(5);
            Q_EMIT edit->aboutToHide();
            return on;
        };

        line->setFocus();
        QTRY_VERIFY(line->hasFocus());
        line->deselect();
        QCOMPARE(enabledWhileOpen(), (QStringList{"paste", "selectAll"}));
        entry("menu.selectAll")->trigger();
        QCOMPARE(line->selectedText(), QStringLiteral("harbor"));
        QCOMPARE(enabledWhileOpen(), (QStringList{"cut", "copy", "paste", "selectAll"}));
        entry("menu.copy")->trigger();
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("harbor"));
        entry("menu.cut")->trigger();
        QCOMPARE(line->text(), QString());
        // The cut emptied the field but left "harbor" on the clipboard. The caret ends up after
        // the pasted text, so the second paste adds to the first instead of replacing it.
        entry("menu.paste")->trigger();
        entry("menu.paste")->trigger();
        QCOMPARE(line->text(), QStringLiteral("harborharbor"));

        secret->setFocus();
        QTRY_VERIFY(secret->hasFocus());
        secret->selectAll();
        QCOMPARE(enabledWhileOpen(), (QStringList{"paste", "selectAll"}));
        entry("menu.copy")->trigger();
        // The clipboard still holds the word cut from the first field, which shows that the
        // trigger copied nothing.
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("harbor"));

        notes->setFocus();
        QTRY_VERIFY(notes->hasFocus());
        entry("menu.selectAll")->trigger();
        QCOMPARE(notes->textCursor().selectedText(), QStringLiteral("read only"));
        QCOMPARE(enabledWhileOpen(), (QStringList{"copy", "selectAll"}));
        entry("menu.cut")->trigger();
        QCOMPARE(notes->toPlainText(), QStringLiteral("read only"));
    }

    void commandsPostTheirNotices() {
        NoticeLog log(notices());
        QuorlithCommands::goTo(notices(), MacPlace::connectors);
        QuorlithCommands::openPalette(notices());
        // Read straight after the calls, with no wait: both notices are delivered before the calls
        // return.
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
        // The place has already changed, but the notice must not have come yet; posting it
        // together with the move would fail here.
        QVERIFY(!log.find("quorlith.newChat"));
        QTRY_VERIFY(log.find("quorlith.newChat"));
        // The bound is 100 ms, well under the expected 150, so a timer that fires a little early
        // still passes. The clock started before the key press, so the time read here includes the
        // whole delay.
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
        // Looks the row and its dot up anew on each call, so no pointer is kept to a widget that a
        // change may have replaced.
        auto dot = [&] { return sidebar->rowWidget("place:mind")->findChild<QWidget*>(QStringLiteral("sidebar.dot")); };
        QVERIFY(!dot());
        controller->router().setMindDot(true);
        QVERIFY(dot());
        QCOMPARE(sidebar->list().item(sidebar->list().row(sidebar->itemForLink("place:mind")))->data(Qt::AccessibleDescriptionRole).toString(),
                 QStringLiteral("New"));
        view->setPlace(MacPlace::inbox);
        QVERIFY(dot());
        view->setPlace(MacPlace::mind);
        // Opening Mind clears the router's flag itself, and the dot goes with it.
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
        // Checked without waiting: once Return is handled the palette is closed and the place is
        // the chat. The notice alone comes later.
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
        // Lightness runs from 0 to 255; from 240 it would have to fall below 220. grab() draws the
        // window and its child widgets but not the separate sheet window, so the darker pixel
        // comes from the window itself. The check is repeated until the dimming has been drawn.
        QTRY_VERIFY(window.grab().toImage().pixelColor(sidebar).lightness() < before.lightness() - 20);
        // Closes the sheet while its window and controller still exist.
        sheet->done(QDialog::Rejected);
    }
};

QL_TEST(QuorlithCommandsTest)
#include "tst_QuorlithCommands.moc"
