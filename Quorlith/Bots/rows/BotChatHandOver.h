#pragma once

#include <QString>

class AppModel;
class Notices;
class Router;

// Hands a request over to the chat: shows the chat, has it select the bot ("quorlith.openBot", with
// no object for the main bot) and, 0.35 s later, puts the start of a sentence into its composer. The
// delay runs on the router, so it ends the same when the page that asked has closed.
struct BotChatHandOver {
    Router& router;
    Notices& notices;
    const AppModel& model;

    static constexpr int draftDelayMs = 350;
    static inline const QString openBotNotice = QStringLiteral("quorlith.openBot");

    void talk(const QString& botID, const QString& text) const;
};
