/*
 * Builds a chat card from a line of text and a row of two buttons, placed in a LiveCard that stays
 * in the pending state. The caller's two callbacks go through choices(), where chatCardAction()
 * turns each into the Run its button carries. The row's own outcome callback is empty, so those
 * two callbacks are the only way a click reaches the host.
 */
#include "Quorlith/ChatScreen/ConnectAICard.h"

#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Views/ApprovalActionsRow.h"
#include "Quorlith/Work/LiveCard.h"

#include <QVBoxLayout>

namespace {

// Takes the function by value, so the coroutine keeps its own copy and does not depend on the
// lambda that started it. An empty action is skipped, and the result is a default one either way.
QCoro::Task<ApprovalChoice::Result> callHost(std::function<void()> action) {
    if (action) action();
    co_return ApprovalChoice::Result{};
}

}  // namespace

ApprovalChoice::Run chatCardAction(std::function<void()> action) {
    return [action] { return callHost(action); };
}

// The outcomes differ although both buttons just run a callback: connecting counts as approved,
// "Not now" as deferred.
QList<ApprovalChoice> ConnectAICard::choices(std::function<void()> connect, std::function<void()> dismiss) {
    return {
        ApprovalChoice{QStringLiteral("connect-ai"), QStringLiteral("Connect an AI"), ApprovalChoice::Rank::primary, std::nullopt,
                       ApprovalOutcome::approved(), false, chatCardAction(std::move(connect))},
        ApprovalChoice{QStringLiteral("connect-ai-later"), QStringLiteral("Not now"), ApprovalChoice::Rank::secondary, std::nullopt,
                       ApprovalOutcome::deferred(), false, chatCardAction(std::move(dismiss))},
    };
}

ConnectAICard::ConnectAICard(UiKit& kit, ChatClock& clock, QString botName, BotLook botLook, QString botKey,
                             std::function<void()> connect, std::function<void()> dismiss, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("chat.connectAI"));
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(new QLText(QStringLiteral("Add an API key, or sign in a subscription you already pay for, such as ChatGPT, "
                                                "Claude, SuperGrok or Gemini. Your words stay in the box."),
                                 QLFont::subheadline(), QLText::Tone::secondary, 0));
    // Both callbacks are moved from here, so the rest of the constructor must not use them.
    column->addWidget(new ApprovalActionsRow(clock, choices(std::move(connect), std::move(dismiss)), std::nullopt, std::nullopt,
                                             false, [](ApprovalOutcome) {}));

    LiveCard::Look look;
    look.state = LiveCardState::pending;
    look.botName = std::move(botName);
    look.botLook = std::move(botLook);
    look.botKey = std::move(botKey);
    look.title = title;
    // Made as a child of this widget, which therefore deletes it; card_ is a plain pointer to it.
    card_ = new LiveCard(kit, std::move(look), content, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(card_);
}

#include "moc_ConnectAICard.cpp"
