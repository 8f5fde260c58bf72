/*
 * Shows one design button whose title and enabled state are worked out from the card's context.
 * Each dataChanged runs refresh, which compares both with what the button shows and touches it
 * only on a difference. A click goes the other way, through the context's press with the component
 * and the current model.
 */
#include "Quorlith/Cards/A2UIButton.h"

#include "Quorlith/Cards/A2UIContext.h"
#include "Quorlith/Design/QLButton.h"
#include "Quorlith/Design/Transitions.h"

#include <QHBoxLayout>
#include <QPointer>

namespace {

QLButtonKind kindOf(const QJsonValue& variant) {
    // Compared as JSON values, so a missing or non-string variant equals neither name and gives
    // secondary.
    if (variant == QJsonValue(QStringLiteral("primary"))) return QLButtonKind::primary;
    if (variant == QJsonValue(QStringLiteral("borderless"))) return QLButtonKind::tertiary;
    return QLButtonKind::secondary;
}

}

A2UIButton::A2UIButton(A2UIContext* ctx, A2UIComponent component, QWidget* parent)
    : QWidget(parent), ctx_(ctx), component_(std::move(component)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    button_ = new QLButton(title(),
                           {kindOf(component_.props.value(QStringLiteral("variant"))), QLButtonSize::regular, false},
                           this);
    button_->setObjectName(ctx_->prefix() + QLatin1Char('.') + component_.id);
    layout->addWidget(button_);
    // The stretch takes the spare width, so the button isn't pulled across the card.
    layout->addStretch(1);
    connect(button_, &QAbstractButton::clicked, this, [this] {
        // Asked again at the click, so the current model decides and not the state last drawn.
        if (!isButtonEnabled()) return;
        // The press may settle the card and delete this button: it gets copies.
        const A2UIComponent component = component_;
        const A2UIDataModel model = ctx_->data();
        ctx_->press(component, model);
    });
    refresh();
    connect(ctx_, &A2UIContext::dataChanged, this, &A2UIButton::refresh);
}

QString A2UIButton::title() const {
    const QJsonValue child = component_.props.value(QStringLiteral("child"));
    // A child that isn't a string, or an id the surface doesn't have, leaves the title empty.
    if (!child.isString()) return {};
    const A2UIComponent* label = ctx_->surface().component(child.toString());
    return label ? ctx_->textOf(*label, "text") : QString();
}

bool A2UIButton::isButtonEnabled() const {
    if (!ctx_->interactive()) return false;
    // One failing check is enough to disable; a button without checks depends on interactive()
    // alone.
    for (const A2UICheck& check : component_.checks())
        if (!ctx_->data().passes(check)) return false;
    return true;
}

void A2UIButton::refresh() {
    const QString words = title();
    const bool enabled = isButtonEnabled();
    // Without this return, every unrelated model change during a pick would start a cross-fade.
    if (words == button_->text() && enabled == button_->isEnabled()) return;
    const auto show = [this, words, enabled] {
        button_->setText(words);
        button_->setEnabled(enabled);
    };
    // A title or a state that follows a pick cross-fades on the pick's spring.
    if (ctx_->picking()) QLTransition::swap(button_, show, A2UIContext::pickMotion(), nullptr);
    else show();
}

#include "moc_A2UIButton.cpp"
