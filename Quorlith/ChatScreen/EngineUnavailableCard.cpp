/*
 * Builds a pending LiveCard that says an engine cannot run and offers two buttons. The engine's
 * optional machine decides the wording in both title() and choices(), so the heading and the first
 * button agree. The callbacks are wrapped by chatCardAction() from ConnectAICard, and the row's
 * outcome callback does nothing.
 */
#include "Quorlith/ChatScreen/EngineUnavailableCard.h"

#include "Quorlith/ChatScreen/ConnectAICard.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Views/ApprovalActionsRow.h"
#include "Quorlith/Work/LiveCard.h"

#include <QVBoxLayout>

QString EngineUnavailableCard::title(const EngineChoice& engine) {
    // The product's name wins, with the maker's name as the fallback. With product "Alpha" and
    // machine "Studio" the title reads "Alpha cannot run on Studio right now"; without a machine
    // it is "Alpha cannot run right now".
    const QString name = engine.product ? *engine.product : engine.makerName();
    if (engine.machine) return name + QStringLiteral(" cannot run on ") + *engine.machine + QStringLiteral(" right now");
    return name + QStringLiteral(" cannot run right now");
}

QList<ApprovalChoice> EngineUnavailableCard::choices(const EngineChoice& engine, std::function<void()> howTo,
                                                     std::function<void()> other) {
    // Only the first button's label depends on the machine. Its id, rank and callback stay the
    // same, so code that looks for "engine-howto" finds it in both cases.
    return {
        ApprovalChoice{QStringLiteral("engine-howto"), engine.machine ? QStringLiteral("Open the computer") : QStringLiteral("Fix it"),
                       ApprovalChoice::Rank::primary, std::nullopt, ApprovalOutcome::approved(), false,
                       chatCardAction(std::move(howTo))},
        ApprovalChoice{QStringLiteral("engine-other"), QStringLiteral("Use another AI"), ApprovalChoice::Rank::secondary,
                       std::nullopt, ApprovalOutcome::deferred(), false, chatCardAction(std::move(other))},
    };
}

EngineUnavailableCard::EngineUnavailableCard(UiKit& kit, ChatClock& clock, EngineChoice engine, QString words, QString botName,
                                             BotLook botLook, QString botKey, std::function<void()> howTo,
                                             std::function<void()> other, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("chat.engineUnavailable"));
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    // The fixed sentence is appended after a space, so the words should bring their own full stop:
    // "It is offline." becomes "It is offline. Your words stay in the box."
    auto* text = new QLText(words + QStringLiteral(" Your words stay in the box."), QLFont::subheadline(), QLText::Tone::secondary, 0);
    text->setObjectName(QStringLiteral("chat.engineUnavailable.words"));
    column->addWidget(text);
    // The engine is passed by reference and not moved, because title() still reads it below.
    column->addWidget(new ApprovalActionsRow(clock, choices(engine, std::move(howTo), std::move(other)), std::nullopt,
                                             std::nullopt, false, [](ApprovalOutcome) {}));

    LiveCard::Look look;
    look.state = LiveCardState::pending;
    look.botName = std::move(botName);
    look.botLook = std::move(botLook);
    look.botKey = std::move(botKey);
    look.title = title(engine);
    card_ = new LiveCard(kit, std::move(look), content, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(card_);
}

#include "moc_EngineUnavailableCard.cpp"
