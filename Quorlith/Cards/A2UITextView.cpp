/*
 * Shows one text component in a look chosen once, at construction, and keeps its words current.
 * The constructor creates either heading_ or text_, never both, and shownText and refresh work on
 * whichever is set. Each dataChanged from the context leads to refresh, which resolves the words
 * again and touches the label only if they differ.
 */
#include "Quorlith/Cards/A2UITextView.h"

#include "Quorlith/Cards/A2UIContext.h"
#include "Quorlith/Design/QLForm.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Design/Transitions.h"

#include <QLabel>
#include <QVBoxLayout>

A2UITextView::A2UITextView(A2UIContext* ctx, A2UIComponent component, QWidget* parent)
    : QWidget(parent), ctx_(ctx), component_(std::move(component)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    const QJsonValue variant = component_.props.value(QStringLiteral("variant"));
    const QString words = ctx_->textOf(component_, "text");
    if (variant == QJsonValue(QStringLiteral("heading"))) {
        heading_ = new QLSectionHeader(words, std::nullopt, {}, this);
        heading_->setObjectName(ctx_->prefix() + QLatin1Char('.') + component_.id);
        layout->setContentsMargins(0, 0, 0, 4);
        layout->addWidget(heading_);
    } else if (variant == QJsonValue(QStringLiteral("caption"))) {
        text_ = new QLText(words, QLFont::footnote(), QLText::Tone::secondary, 0, this);
        layout->addWidget(text_);
    } else {
        // A missing, unknown or non-string variant lands here too and shows as body text.
        text_ = new QLText(words, QLFont::body(), QLText::Tone::primary, 0, this);
        layout->addWidget(text_);
    }
    connect(ctx_, &A2UIContext::dataChanged, this, &A2UITextView::refresh);
}

QString A2UITextView::shownText() const { return heading_ ? heading_->titleLabel()->text() : text_->text(); }

void A2UITextView::refresh() {
    const QString words = ctx_->textOf(component_, "text");
    // A data change that leaves these words alone ends here, with no fade.
    if (words == shownText()) return;
    // Holds its own copy of the words, so they stay valid even if the transition runs it after
    // refresh has returned.
    const auto show = [this, words] {
        if (heading_)
            heading_->titleLabel()->setText(words);
        else
            text_->setText(words);
    };
    // Words that follow a pick cross-fade on the pick's spring.
    QWidget* shown = heading_ ? static_cast<QWidget*>(heading_->titleLabel()) : static_cast<QWidget*>(text_);
    if (ctx_->picking()) QLTransition::swap(shown, show, A2UIContext::pickMotion(), nullptr);
    else show();
}

#include "moc_A2UITextView.cpp"
