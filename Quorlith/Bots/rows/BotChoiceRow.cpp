#include "Quorlith/Bots/rows/BotChoiceRow.h"

#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/Spinner.h"
#include "Quorlith/Design/Text.h"
#include "Quorlith/Design/TextButton.h"
#include "Quorlith/Design/Typography.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

BotChoiceRow::BotChoiceRow(const QString& title, const std::optional<QString>& line, std::function<void()> action,
                           QWidget* parent)
    : QWidget(parent) {
    auto* label = new QWidget;
    auto* stack = new QHBoxLayout(label);
    stack->setContentsMargins(0, 12, 0, 12);
    stack->setSpacing(12);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* titleText = new QLText(title, QLFont::body(), QLText::Tone::primary, 0);
    titleText->setObjectName(QStringLiteral("botchoice.title"));
    texts->addWidget(titleText);
    line_ = new QLText(QString(), QLFont::footnote(), QLText::Tone::secondary, 0);
    line_->setObjectName(QStringLiteral("botchoice.line"));
    texts->addWidget(line_);
    stack->addLayout(texts, 1);
    // The mark area: 24 wide whether it holds a mark or not.
    auto* mark = new QWidget;
    mark->setFixedWidth(24);
    auto* markLayout = new QVBoxLayout(mark);
    markLayout->setContentsMargins(0, 0, 0, 0);
    check_ = new QLGlyph(SymbolName("checkmark"), 15, false);
    check_->setObjectName(QStringLiteral("botchoice.check"));
    spinner_ = new QLSpinner;
    spinner_->setObjectName(QStringLiteral("botchoice.spinner"));
    markLayout->addWidget(check_, 0, Qt::AlignHCenter | Qt::AlignTop);
    markLayout->addWidget(spinner_, 0, Qt::AlignHCenter | Qt::AlignTop);
    stack->addWidget(mark, 0, Qt::AlignTop);
    label->setMinimumHeight(52);

    button_ = new QLRowButton(label, this);
    button_->setObjectName(QStringLiteral("botchoice.button"));
    button_->setAccessibleName(title);
    connect(button_, &QAbstractButton::clicked, this, [action = std::move(action)] {
        if (action) action();
    });
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(button_);
    setLine(line);
    updateMark();
}

QWidget* BotChoiceRow::checkMark() const { return check_; }
QWidget* BotChoiceRow::spinner() const { return spinner_; }

void BotChoiceRow::setLine(const std::optional<QString>& line) {
    line_->setText(line.value_or(QString()));
    line_->setVisible(line.has_value());
}

void BotChoiceRow::setPicked(bool picked) {
    if (picked_ == picked) return;
    picked_ = picked;
    updateMark();
}

void BotChoiceRow::setBusy(bool busy) {
    if (busy_ == busy) return;
    busy_ = busy;
    updateMark();
}

void BotChoiceRow::updateMark() {
    // Busy wins over picked: a row being saved shows only the spinner.
    spinner_->setVisible(busy_);
    check_->setVisible(!busy_ && picked_);
    // The picked option reads as selected to assistive technology.
    button_->setAccessibleDescription(picked_ ? QStringLiteral("selected") : QString());
}
