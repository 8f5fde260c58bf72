#pragma once

#include "Quorlith/BotFace/BotLook.h"
#include "Quorlith/Views/ApprovalChoice.h"
#include "Quorlith/Wire/EngineRecords.h"

#include <QWidget>
#include <functional>

class ChatClock;
class LiveCard;
class UiKit;

// The chat's card when the engine picked by hand cannot run: why (as the host words it), and two ways
// on. Like ConnectAICard its buttons only call the host's actions and never settle the card.
class EngineUnavailableCard final : public QWidget {
    Q_OBJECT
public:
    EngineUnavailableCard(UiKit& kit, ChatClock& clock, EngineChoice engine, QString words, QString botName, BotLook botLook,
                          QString botKey, std::function<void()> howTo, std::function<void()> other, QWidget* parent = nullptr);

    [[nodiscard]] LiveCard* card() const { return card_; }
    // "<name> cannot run on <computer> right now", or "<name> cannot run right now" without a computer.
    [[nodiscard]] static QString title(const EngineChoice& engine);
    // "Open the computer" (or "Fix it" without a computer) runs `howTo`; "Use another AI" runs `other`.
    [[nodiscard]] static QList<ApprovalChoice> choices(const EngineChoice& engine, std::function<void()> howTo,
                                                       std::function<void()> other);

private:
    LiveCard* card_;
};
