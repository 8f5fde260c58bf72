/*
 * Turns the optional makers into widgets the chat screen can open. Each make method calls its
 * maker when one is set and hands back the result untouched; otherwise it builds a placeholder
 * under a fixed object name. Placeholder sheets and the bot page's sheet share one path through
 * `pageSheet`, which supplies the dialog and its layout. Nothing is shown here: the caller opens
 * what it gets, and the parent passed in owns the fallbacks.
 */
#include "Quorlith/ChatScreen/ChatScreenPages.h"

#include "Quorlith/Shell/PlaceholderScreen.h"

#include <QDialog>
#include <QVBoxLayout>

ChatScreenPages ChatScreenPages::standard() { return {}; }

QWidget* ChatScreenPages::makeBotPage(const QString& agentId, QWidget* parent) const {
    if (botPage) return botPage(agentId, parent);
    auto* page = new PlaceholderScreen(QStringLiteral("Bot"), parent);
    // The id is part of the name, so bot "a1" gives "page.agent.a1"; a page from the maker keeps
    // its own name.
    page->setObjectName(QStringLiteral("page.agent.") + agentId);
    return page;
}

QWidget* ChatScreenPages::makeComputerPage(QWidget* parent) const {
    if (computerPage) return computerPage(parent);
    auto* page = new PlaceholderScreen(QStringLiteral("Computer"), parent);
    page->setObjectName(QStringLiteral("page.computer"));
    return page;
}

QDialog* ChatScreenPages::makeChatSettings(std::optional<QString> agentId, QWidget* parent) const {
    if (chatSettings) return chatSettings(std::move(agentId), parent);
    // The placeholder is the same for every bot, so `agentId` is dropped here.
    QDialog* sheet = placeholderSheet(QStringLiteral("Chat settings"), parent);
    sheet->setObjectName(QStringLiteral("sheet.chatSettings"));
    return sheet;
}

QDialog* ChatScreenPages::makeBotPageSheet(const QString& agentId, QWidget* parent) const {
    // The sheet is made empty first so that the page can be built with it as parent.
    auto* sheet = pageSheet(nullptr, parent);
    QWidget* page = makeBotPage(agentId, sheet);
    sheet->layout()->addWidget(page);
    sheet->setObjectName(QStringLiteral("sheet.botPage"));
    return sheet;
}

QDialog* ChatScreenPages::makeCreateBot(std::function<void(const QString&)> onMade, QWidget* parent) const {
    if (createBot) return createBot(std::move(onMade), parent);
    // `onMade` is never called on this path, as the placeholder makes no bot.
    QDialog* sheet = placeholderSheet(QStringLiteral("New bot"), parent, 560, 680);
    sheet->setObjectName(QStringLiteral("sheet.createBot"));
    return sheet;
}

QDialog* ChatScreenPages::makeComputerLive(QWidget* parent) const {
    if (computerLive) return computerLive(parent);
    QDialog* sheet = placeholderSheet(QStringLiteral("Computer"), parent);
    sheet->setObjectName(QStringLiteral("sheet.computerLive"));
    return sheet;
}

QDialog* ChatScreenPages::makeAddAI(std::function<void()> onChanged, QWidget* parent) const {
    if (addAI) return addAI(std::move(onChanged), parent);
    QDialog* sheet = placeholderSheet(QStringLiteral("Add your AI"), parent);
    sheet->setObjectName(QStringLiteral("sheet.addAI"));
    return sheet;
}

QDialog* ChatScreenPages::makeSearch(QWidget* parent) const {
    if (searchChats) return searchChats(parent);
    QDialog* sheet = placeholderSheet(QStringLiteral("Search your chats"), parent);
    sheet->setObjectName(QStringLiteral("sheet.search"));
    return sheet;
}

QDialog* ChatScreenPages::placeholderSheet(const QString& title, QWidget* parent, int width, int height) {
    QDialog* sheet = pageSheet(nullptr, parent);
    sheet->layout()->addWidget(new PlaceholderScreen(title, sheet));
    sheet->resize(width, height);
    // The opening size is also the minimum: the sheet can grow but not shrink.
    sheet->setMinimumSize(width, height);
    return sheet;
}

QDialog* ChatScreenPages::pageSheet(QWidget* page, QWidget* parent) {
    auto* sheet = new QDialog(parent);
    auto* layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    // Null leaves the layout empty but installed; callers add to `sheet->layout()` without
    // checking it.
    if (page) {
        page->setParent(sheet);
        layout->addWidget(page);
    }
    return sheet;
}
