/*
 * Builds the application's menu bar and carries out its commands. Navigation and chat entries post
 * notices for other parts to act on, while quitting and settings call the hooks handed in by the
 * caller. The clipboard entries work on whichever text widget has the focus at that moment, and
 * one check decides both whether an entry is enabled and whether its command runs. The menu
 * actions keep a reference to the notices object, so it must outlive the menu bar.
 */
#include "Quorlith/Shell/QuorlithCommands.h"

#include "Quorlith/Platform/InfoPlist.h"
#include "Quorlith/Platform/Notices.h"
#include "Quorlith/Shell/MacUpdater.h"
#include "Quorlith/Wire/ServerText.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTimer>

namespace {

// Both are posted by chatCommand, after the notice that switches to the chat.
const QString newChatNotice = QStringLiteral("quorlith.newChat");
const QString searchChatsNotice = QStringLiteral("quorlith.searchChats");

// The action is also the connection's context, so the stored function goes away with it. Empty
// keys, as for the help entry, leave the action without a shortcut.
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
    // Laid out as the Linux desktop's applications are: File ends with Quit, Edit holds the clipboard
    // commands and Settings, Help the help and the updates.
    QMenu* file = bar.addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("menu.file"));
    addCommand(file, QStringLiteral("New Chat"), QKeySequence(Qt::CTRL | Qt::Key_N), QStringLiteral("menu.newChat"),
               [&notices] { chatCommand(notices, newChatNotice); });
    file->addSeparator();
    // The hook is copied into the action, so the caller's struct needn't live on. An empty hook
    // leaves an entry that does nothing.
    QAction* quit = addCommand(file, QStringLiteral("Quit quorlith"), QKeySequence(Qt::CTRL | Qt::Key_Q),
                               QStringLiteral("menu.quit"), [quit = hooks.requestQuit] {
                                   if (quit) quit();
                               });
    // With its default role Qt may recognise the entry by its title and move it to the application
    // menu on macOS; this keeps it where it was added. Settings gets the same.
    quit->setMenuRole(QAction::NoRole);

    QMenu* edit = bar.addMenu(QStringLiteral("&Edit"));
    edit->setObjectName(QStringLiteral("menu.edit"));
    addEditCommands(*edit);
    edit->addSeparator();
    addCommand(edit, QStringLiteral("Search Chats"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F),
               QStringLiteral("menu.searchChats"), [&notices] { chatCommand(notices, searchChatsNotice); });
    edit->addSeparator();
    QAction* settings = addCommand(edit, QStringLiteral("Settings…"), QKeySequence(Qt::CTRL | Qt::Key_Comma),
                                   QStringLiteral("menu.settings"), [open = hooks.openSettings] {
                                       if (open) open();
                                   });
    settings->setMenuRole(QAction::NoRole);

    QMenu* go = bar.addMenu(QStringLiteral("&Go"));
    go->setObjectName(QStringLiteral("menu.go"));
    addCommand(go, QStringLiteral("Go to Anything"), QKeySequence(Qt::CTRL | Qt::Key_K), QStringLiteral("menu.palette"),
               [&notices] { openPalette(notices); });
    go->addSeparator();
    // Settings is left out because the Edit menu has it, and a place without a shortcut gets no
    // entry here. The place is captured by value, since the loop variable is gone when the entry
    // is chosen.
    for (MacPlace place : MacPlaces::all()) {
        if (place == MacPlace::settings || !MacPlaces::shortcut(place)) continue;
        addCommand(go, MacPlaces::menuTitle(place), MacPlaces::keySequence(place),
                   QStringLiteral("menu.go.") + MacPlaces::rawValue(place), [&notices, place] { goTo(notices, place); });
    }

    QMenu* help = bar.addMenu(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("menu.help"));
    // The address is worked out at each click, not when the menu is built.
    addCommand(help, QStringLiteral("quorlith Help"), {}, QStringLiteral("menu.help.link"),
               [] { QDesktopServices::openUrl(helpURL()); });
    help->addSeparator();
    help->addAction(new CheckForUpdatesButton(updater, help));
}

// One table gives each entry its title, keys, object name and command; a new edit command also
// needs its case in canRunEditCommand and runEditCommand.
void QuorlithCommands::addEditCommands(QMenu& edit) {
    struct Command {
        const char* title;
        QKeySequence::StandardKey keys;
        const char* name;
        EditCommand command;
    };
    const Command commands[] = {{"Cut", QKeySequence::Cut, "menu.cut", EditCommand::cut},
                                {"Copy", QKeySequence::Copy, "menu.copy", EditCommand::copy},
                                {"Paste", QKeySequence::Paste, "menu.paste", EditCommand::paste},
                                {"Select All", QKeySequence::SelectAll, "menu.selectAll", EditCommand::selectAll}};
    QList<std::pair<QAction*, EditCommand>> made;
    for (const Command& c : commands) {
        // The focus is looked up when the entry is triggered, as it changes long after the menu is
        // built.
        QAction* action = addCommand(&edit, QString::fromLatin1(c.title), QKeySequence(c.keys), QString::fromLatin1(c.name),
                                     [command = c.command] { runEditCommand(QApplication::focusWidget(), command); });
        // Kept so that both menu handlers can reach the actions; each handler holds its own copy
        // of the list.
        made.append({action, c.command});
    }
    // While the menu is open its entries show what the focused field allows; closed, their keys stay
    // live (a field takes its own keys first, so they reach these only from elsewhere).
    QObject::connect(&edit, &QMenu::aboutToShow, &edit, [made] {
        QWidget* focus = QApplication::focusWidget();
        for (const auto& [action, command] : made) action->setEnabled(canRunEditCommand(focus, command));
    });
    QObject::connect(&edit, &QMenu::aboutToHide, &edit, [made] {
        // A disabled action doesn't answer its shortcut. Without this, a Copy greyed out because
        // nothing was selected would stay dead after the menu closed.
        for (const auto& entry : made) entry.first->setEnabled(true);
    });
}

namespace {
// The focused text, as a line field, a rich or a plain text view; none for any other widget.
struct FocusedText {
    QLineEdit* line = nullptr;
    QTextEdit* rich = nullptr;
    QPlainTextEdit* plain = nullptr;
};

// At most one pointer is set, as none of the three classes derives from another. Subclasses count
// too: a QTextBrowser is found as rich text. Without a focus all three stay null.
FocusedText focusedText(QWidget* focus) {
    FocusedText text;
    if (!focus) return text;
    text.line = qobject_cast<QLineEdit*>(focus);
    text.rich = qobject_cast<QTextEdit*>(focus);
    text.plain = qobject_cast<QPlainTextEdit*>(focus);
    return text;
}
}  // namespace

// Looks at the widget alone, not at the clipboard, so Paste is offered even when there is nothing
// to paste. For a password field with selected text, cut and copy give false, while paste and
// select all give true if it is editable.
bool QuorlithCommands::canRunEditCommand(QWidget* focus, EditCommand command) {
    const FocusedText text = focusedText(focus);
    if (text.line) {
        // A masked field's text never goes to the clipboard.
        const bool shown = text.line->echoMode() == QLineEdit::Normal;
        switch (command) {
        case EditCommand::cut: return shown && !text.line->isReadOnly() && text.line->hasSelectedText();
        case EditCommand::copy: return shown && text.line->hasSelectedText();
        case EditCommand::paste: return !text.line->isReadOnly();
        case EditCommand::selectAll: return !text.line->text().isEmpty();
        }
    }
    // Exactly one of the two is set here, so each choice below falls on a non-null pointer.
    if (text.rich || text.plain) {
        const bool readOnly = text.rich ? text.rich->isReadOnly() : text.plain->isReadOnly();
        const bool selected = text.rich ? text.rich->textCursor().hasSelection() : text.plain->textCursor().hasSelection();
        const bool empty = text.rich ? text.rich->document()->isEmpty() : text.plain->document()->isEmpty();
        switch (command) {
        case EditCommand::cut: return !readOnly && selected;
        case EditCommand::copy: return selected;
        case EditCommand::paste: return !readOnly;
        case EditCommand::selectAll: return !empty;
        }
    }
    // No focus, or a widget without editable text such as a button.
    return false;
}

// Checks again, because the shortcuts stay enabled while the menu is closed and may arrive when
// the focused widget can't do the command.
void QuorlithCommands::runEditCommand(QWidget* focus, EditCommand command) {
    if (!canRunEditCommand(focus, command)) return;
    const FocusedText text = focusedText(focus);
    // A generic lambda, since the three widget classes share these method names but no base class
    // that declares them.
    const auto run = [command](auto* edit) {
        switch (command) {
        case EditCommand::cut: edit->cut(); break;
        case EditCommand::copy: edit->copy(); break;
        case EditCommand::paste: edit->paste(); break;
        case EditCommand::selectAll: edit->selectAll(); break;
        }
    };
    if (text.line) run(text.line);
    else if (text.rich) run(text.rich);
    else if (text.plain) run(text.plain);
}

// The chat is asked for first and the command follows after a delay, so the chat has time to come
// up before it is told to start a new chat or search. Sent together, the second notice could come
// before anything listens for it.
void QuorlithCommands::chatCommand(Notices& notices, const QString& notice) {
    notices.post(goNotice, QStringLiteral("chat"));
    // Nothing cancels the wait: the notice goes out whatever happens in between.
    notices.postLater(noticeDelayMs, notice);
}

// Uses the same notice as chatCommand, with the place's raw value as its content.
void QuorlithCommands::goTo(Notices& notices, MacPlace place) { notices.post(goNotice, MacPlaces::rawValue(place)); }

void QuorlithCommands::openPalette(Notices& notices) { notices.post(paletteNotice); }

QUrl QuorlithCommands::helpURL() {
    // A setting of the build ("QLHelpURL"), else the application's web site; only web addresses.
    if (const auto configured = InfoPlist::value("QLHelpURL")) {
        const QUrl url(*configured);
        // A configured address counts only if it parses and uses https; one with http or file, or
        // a malformed one, falls through to the base address below, just as a missing setting
        // does.
        if (url.isValid() && url.scheme() == QLatin1String("https")) return url;
    }
    return appBaseURL();
}
