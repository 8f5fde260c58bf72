#pragma once

#include <QString>

#include <functional>
#include <optional>

class QDialog;
class QWidget;

// The pages, sheets and cards of other areas that the chat screen opens. Each is a maker, so the chat
// screen never includes those areas; a maker left empty shows the area's placeholder (or, for the
// cards and the model picker, nothing).
struct ChatScreenPages {
    // Pages pushed over the chat: a bot's own page, the computer page.
    std::function<QWidget*(const QString& agentId, QWidget* parent)> botPage;
    std::function<QWidget*(QWidget* parent)> computerPage;
    // Sheets: the chat settings for a bot (none: the main bot), a new bot (its id once it exists), the
    // live screen of the connected computer, adding an AI (called back when one was added or changed),
    // the search of the chats.
    std::function<QDialog*(std::optional<QString> agentId, QWidget* parent)> chatSettings;
    std::function<QDialog*(std::function<void(const QString& agentId)> onMade, QWidget* parent)> createBot;
    std::function<QDialog*(QWidget* parent)> computerLive;
    std::function<QDialog*(std::function<void()> onChanged, QWidget* parent)> addAI;
    std::function<QDialog*(QWidget* parent)> searchChats;
    // The cards above the composer: no AI connected (connect, dismiss), the picked engine cannot run
    // (how to, other). Null: no card.
    std::function<QWidget*(std::function<void()> connect, std::function<void()> dismiss, QWidget* parent)> connectAICard;
    std::function<QWidget*(std::function<void()> howTo, std::function<void()> other, QWidget* parent)> engineUnavailableCard;
    // The model picker over the composer's model button (a popup; null: nothing opens).
    std::function<QWidget*(std::function<void()> close, QWidget* anchor)> modelPicker;

    // What this build offers: the placeholders of the areas still to come.
    [[nodiscard]] static ChatScreenPages standard();

    [[nodiscard]] QWidget* makeBotPage(const QString& agentId, QWidget* parent) const;
    [[nodiscard]] QWidget* makeComputerPage(QWidget* parent) const;
    [[nodiscard]] QDialog* makeChatSettings(std::optional<QString> agentId, QWidget* parent) const;
    [[nodiscard]] QDialog* makeBotPageSheet(const QString& agentId, QWidget* parent) const;
    [[nodiscard]] QDialog* makeCreateBot(std::function<void(const QString&)> onMade, QWidget* parent) const;
    [[nodiscard]] QDialog* makeComputerLive(QWidget* parent) const;
    [[nodiscard]] QDialog* makeAddAI(std::function<void()> onChanged, QWidget* parent) const;
    [[nodiscard]] QDialog* makeSearch(QWidget* parent) const;

    // A sheet that only holds a placeholder screen with the title.
    [[nodiscard]] static QDialog* placeholderSheet(const QString& title, QWidget* parent, int width = 560, int height = 560);
    // A sheet around a page.
    [[nodiscard]] static QDialog* pageSheet(QWidget* page, QWidget* parent);
};
