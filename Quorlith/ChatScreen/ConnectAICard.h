#pragma once

#include "Quorlith/BotFace/BotLook.h"
#include "Quorlith/Views/ApprovalChoice.h"

#include <QWidget>
#include <functional>

class ChatClock;
class LiveCard;
class UiKit;

// The chat's card when the owner tried to send while no AI is connected: the words stay in the
// composer, and the card offers to connect one. Its buttons only call the host's actions; none settles
// the card, which stays until the host stops showing it.
class ConnectAICard final : public QWidget {
    Q_OBJECT
public:
    ConnectAICard(UiKit& kit, ChatClock& clock, QString botName, BotLook botLook, QString botKey, std::function<void()> connect,
                  std::function<void()> dismiss, QWidget* parent = nullptr);

    [[nodiscard]] LiveCard* card() const { return card_; }
    // "Connect an AI" (runs `connect`) and "Not now" (runs `dismiss`).
    [[nodiscard]] static QList<ApprovalChoice> choices(std::function<void()> connect, std::function<void()> dismiss);

    static inline const QString title = QStringLiteral("Connect an AI to start chatting");

private:
    LiveCard* card_;
};

// A chat card's choice that calls a host action on the GUI thread and reports no problem.
[[nodiscard]] ApprovalChoice::Run chatCardAction(std::function<void()> action);
