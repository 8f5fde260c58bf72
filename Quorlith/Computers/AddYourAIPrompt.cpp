/*
 * Stacks a headline, an explanation and one button whose click calls the given function; the block
 * keeps no state of its own, and its children are deleted with it.
 */
#include "Quorlith/Computers/AddYourAIPrompt.h"

#include "Quorlith/Design/QLCapsuleButton.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/Typography.h"

#include <QVBoxLayout>

AddYourAIPrompt::AddYourAIPrompt(std::function<void()> onAdd, QWidget* parent) : QWidget(parent) {
    setAccessibleName(QStringLiteral("Connect an AI"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(new QLText(QStringLiteral("Connect an AI"), QLFont::headline(), QLText::Tone::primary, 0, this));
    column->addWidget(new QLText(QStringLiteral("No AI is connected yet. Add an API key, or sign in a subscription you already pay "
                                                "for, such as ChatGPT, Claude, SuperGrok, Gemini, Muse or OpenRouter."),
                                 QLFont::subheadline(), QLText::Tone::secondary, 0, this));
    auto* button = new QLInkCapsuleButton(QStringLiteral("Connect an AI"), this);
    button->setObjectName(QStringLiteral("models.addAI"));
    button->setSymbol(SymbolName("plus"));
    // The lambda holds its own copy of onAdd, so the caller need not keep one; with an empty
    // function a click does nothing.
    connect(button, &QAbstractButton::clicked, this, [onAdd] {
        if (onAdd) onAdd();
    });
    // Left alignment keeps the button at its own width; without it the column would offer it the
    // full width.
    column->addWidget(button, 0, Qt::AlignLeft);
}

#include "moc_AddYourAIPrompt.cpp"
