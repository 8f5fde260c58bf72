#pragma once

#include <QString>

#include <optional>

class AppModel;
class Preferences;

// Remembers the bot picked on the chat screen ("ql.mac.chat.bot", one key for every bot and business)
// and picks it again when the chat screen is shown with no bot picked, provided the bot list holds it
// at that moment. The chat screen calls `remember` on every change of its picked bot and
// `botToReopen` each time it is shown.
class ReopenLastChat final {
public:
    ReopenLastChat(Preferences& preferences, const AppModel& model);

    // The picked bot changed: its id is stored, or the key removed when the main chat is back.
    void remember(const std::optional<QString>& agentId);
    // The bot to pick now: none while a bot is picked, when nothing is stored, or when the stored id
    // names no bot of the list (the key then stays).
    [[nodiscard]] std::optional<QString> botToReopen(const std::optional<QString>& picked) const;

    static inline const QString key = QStringLiteral("ql.mac.chat.bot");

private:
    Preferences& preferences_;
    const AppModel& model_;
};
