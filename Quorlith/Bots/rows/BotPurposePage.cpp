#include "Quorlith/Bots/rows/BotPurposePage.h"

#include "Quorlith/Bots/UnderlinedTextEdit.h"

#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/NavStack.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/QLTextButton.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Stores/Bots/BotPageStore.h"
#include "Quorlith/Wire/ServerText.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextBlock>
#include <QVBoxLayout>

BotPurposePage::BotPurposePage(BotPageStore& store, std::function<void()> close, QWidget* parent)
    : QWidget(parent), store_(store), close_(std::move(close)) {
    setWindowTitle(QStringLiteral("What I help with"));
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(20, 20, 20, 20);
    stack->setSpacing(12);

    // The confirmation action is the page's toolbar item: the bar above a pushed page, or the back row
    // of the book's right page, shows it; only a page shown alone keeps it at its own top corner.
    auto* bar = new QHBoxLayout;
    bar->addStretch(1);
    QLTextButtonStyle style;
    style.font = QLFont::body(QFont::DemiBold);
    save_ = new QLTextButton(QStringLiteral("Save"), style);
    save_->setObjectName(QStringLiteral("botpurpose.save"));
    connect(save_, &QAbstractButton::clicked, this, &BotPurposePage::save);
    bar->addWidget(save_);
    stack->addLayout(bar);
    setProperty(NavStack::toolbarItemProperty, QVariant::fromValue<QWidget*>(save_));

    stack->addWidget(new QLText(QStringLiteral("What should I help with? Say it in your own words."),
                                QLFont::subheadline(), QLText::Tone::secondary, 0));
    // Title 3, growing from one line to five, the text 10 from the top and the bottom edge, where
    // its divider lies.
    field_ = new UnderlinedTextEdit(1, 5);
    field_->setObjectName(QStringLiteral("botpurpose.field"));
    field_->setPlaceholderText(QStringLiteral("Say it in your own words"));
    field_->setAccessibleName(QStringLiteral("What should I help with?"));
    field_->setFont(QLFont::title3());
    field_->setTabChangesFocus(true);
    stack->addWidget(field_);
    counter_ = new QLText(QString(), QLFont::monospacedDigits(QLFont::caption()), QLText::Tone::secondary, 1);
    counter_->setObjectName(QStringLiteral("botpurpose.counter"));
    stack->addWidget(counter_);
    failure_ = new QLText(QString(), QLFont::footnote(), QLText::Tone::red, 0);
    failure_->setObjectName(QStringLiteral("botpurpose.failure"));
    failure_->hide();
    stack->addWidget(failure_);
    stack->addStretch(1);
    connect(field_, &QPlainTextEdit::textChanged, this, &BotPurposePage::textChanged);
    textChanged();
}

QAbstractButton* BotPurposePage::saveButton() const { return save_; }

void BotPurposePage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Filled from the stored purpose when first shown, not on later shows: the book moves a kept right
    // page between layouts, and that must not throw away what is being typed.
    if (filled_) return;
    filled_ = true;
    const auto& page = store_.page();
    field_->setPlainText(page && page->purpose ? *page->purpose : QString());
    field_->moveCursor(QTextCursor::End);
    field_->setFocus();
}

void BotPurposePage::textChanged() {
    const qsizetype count = graphemeCount(field_->toPlainText());
    counter_->setText(QString::number(count) + QStringLiteral(" of ") + QString::number(limit));
    counter_->setTone(count > limit ? QLText::Tone::red : QLText::Tone::secondary);
    save_->setEnabled(!saving_ && count <= limit);
}

void BotPurposePage::setSaving(bool saving) {
    saving_ = saving;
    save_->setText(saving ? QStringLiteral("Saving") : QStringLiteral("Save"));
    textChanged();
}

void BotPurposePage::save() {
    if (saving_ || graphemeCount(field_->toPlainText()) > limit) return;
    failure_->hide();
    setSaving(true);
    [](QPointer<BotPurposePage> self, QPointer<BotPageStore> store, QString text) -> QCoro::Task<> {
        std::optional<QString> words = BotPageStore::saveFailed;
        try {
            QList<BotChange> changes{BotChange::purpose(text)};
            if (store) words = co_await store->save(std::move(changes));
        } catch (...) {
        }
        if (self) self->finish(std::move(words));
    }(this, &store_, field_->toPlainText().trimmed());
}

void BotPurposePage::finish(std::optional<QString> words) {
    setSaving(false);
    if (words) {
        failure_->setText(*words);
        failure_->show();
        return;
    }
    if (close_) close_();
}

void BotPurposePage::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Color::paper());
}
