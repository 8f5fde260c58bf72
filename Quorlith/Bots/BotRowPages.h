#pragma once

#include <QString>
#include <functional>
#include <optional>

class AccountSession;
class UiKit;
class Router;
class QWidget;

// What a row page of a bot's page needs from its opener. `close` is the opener's way of closing this
// page: on the right of the book it closes the right page only, pushed it pops.
struct BotRowPageNeeds {
    AccountSession& account;
    UiKit& kit;
    QString botId;
    std::function<void()> close;
    QString botName;  // the bot's shown name (the voice sample speaks it)
    QString workId;   // the work item the work page shows
    Router* router = nullptr;  // the window's navigation (the pages that hand over to the chat need it)
    // Opens a note in Mind by its note id (the learned page); an absent id opens nothing.
    std::function<void(const std::optional<QString>&)> openNote;
    // Opens the tool belt over the given page (the tools row's "Tools it can use"); none: no link.
    std::function<void(QWidget* host)> openToolBelt;
};

// The row pages of a bot's page, made by kind. Returns nullptr for a kind this build does not have.
namespace BotRowPages {
enum class Kind { purpose, learned, work, history, schedules, tools, askLevel, dailyLimit, computer, voice };
[[nodiscard]] QWidget* make(Kind kind, BotRowPageNeeds needs, QWidget* parent);
}  // namespace BotRowPages
