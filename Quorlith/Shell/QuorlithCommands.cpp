#include "Quorlith/Shell/QuorlithCommands.h"

#include "Quorlith/Platform/InfoPlist.h"
#include "Quorlith/Platform/Notices.h"
#include "Quorlith/Shell/MacUpdater.h"
#include "Quorlith/Wire/ServerText.h"

#include <QAction>
#include <QDesktopServices>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>

namespace {

const QString newChatNotice = QStringLiteral("quorlith.newChat");
const QString searchChatsNotice = QStringLiteral("quorlith.searchChats");

QAction* addCommand(QMenu* menu, const QString& title, const QKeySequence& keys, const QString& name,
                    std::function<void()> run) {
    QAction* action = menu->addAction(title);
    action->setObjectName(name);
    if (!keys.isEmpty()) action->setShortcut(keys);
    QObject::connect(action, &QAction::triggered, action, [run = std::move(run)] { run(); });
    return action;
}

}

void QuorlithCommands::install(QMenuBar& bar, MacUpdater& updater, Notices& notices, Hooks hooks) {
    QMenu* app = bar.addMenu(QStringLiteral("quorlith"));
    app->setObjectName(QStringLiteral("menu.app"));
    app->addAction(new CheckForUpdatesButton(updater, app));
    app->addSeparator();
    addCommand(app, QStringLiteral("Settings…"), QKeySequence(Qt::CTRL | Qt::Key_Comma), QStringLiteral("menu.settings"),
               [open = hooks.openSettings] {
                   if (open) open();
               });
    app->addSeparator();
    QAction* quit = addCommand(app, QStringLiteral("Quit quorlith"), QKeySequence(Qt::CTRL | Qt::Key_Q),
                               QStringLiteral("menu.quit"), [quit = hooks.requestQuit] {
                                   if (quit) quit();
                               });
    quit->setMenuRole(QAction::NoRole);

    QMenu* file = bar.addMenu(QStringLiteral("File"));
    file->setObjectName(QStringLiteral("menu.file"));
    addCommand(file, QStringLiteral("New Chat"), QKeySequence(Qt::CTRL | Qt::Key_N), QStringLiteral("menu.newChat"),
               [&notices] { chatCommand(notices, newChatNotice); });

    QMenu* edit = bar.addMenu(QStringLiteral("Edit"));
    edit->setObjectName(QStringLiteral("menu.edit"));
    addCommand(edit, QStringLiteral("Search Chats"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F),
               QStringLiteral("menu.searchChats"), [&notices] { chatCommand(notices, searchChatsNotice); });

    QMenu* go = bar.addMenu(QStringLiteral("Go"));
    go->setObjectName(QStringLiteral("menu.go"));
    addCommand(go, QStringLiteral("Go to Anything"), QKeySequence(Qt::CTRL | Qt::Key_K), QStringLiteral("menu.palette"),
               [&notices] { openPalette(notices); });
    go->addSeparator();
    for (MacPlace place : MacPlaces::all()) {
        if (place == MacPlace::settings || !MacPlaces::shortcut(place)) continue;
        addCommand(go, MacPlaces::menuTitle(place), MacPlaces::keySequence(place),
                   QStringLiteral("menu.go.") + MacPlaces::rawValue(place), [&notices, place] { goTo(notices, place); });
    }

    QMenu* help = bar.addMenu(QStringLiteral("Help"));
    help->setObjectName(QStringLiteral("menu.help"));
    addCommand(help, QStringLiteral("quorlith Help"), {}, QStringLiteral("menu.help.link"),
               [] { QDesktopServices::openUrl(helpURL()); });
}

void QuorlithCommands::chatCommand(Notices& notices, const QString& notice) {
    notices.post(goNotice, QStringLiteral("chat"));
    // Nothing cancels the wait: the notice goes out whatever happens in between.
    notices.postLater(noticeDelayMs, notice);
}

void QuorlithCommands::goTo(Notices& notices, MacPlace place) { notices.post(goNotice, MacPlaces::rawValue(place)); }

void QuorlithCommands::openPalette(Notices& notices) { notices.post(paletteNotice); }

QUrl QuorlithCommands::helpURL() {
    // A setting of the build ("QLHelpURL"), else the application's web site; only web addresses.
    if (const auto configured = InfoPlist::value("QLHelpURL")) {
        const QUrl url(*configured);
        if (url.isValid() && url.scheme() == QLatin1String("https")) return url;
    }
    return appBaseURL();
}
