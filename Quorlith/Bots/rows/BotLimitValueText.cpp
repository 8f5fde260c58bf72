#include "Quorlith/Bots/rows/BotLimitValueText.h"

#include "Quorlith/Design/Motion.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/Transitions.h"
#include "Quorlith/Design/Typography.h"

#include <QFontMetrics>
#include <QHBoxLayout>

#include <algorithm>

namespace {
const QString prefix = QStringLiteral("Up to ");
const QString suffix = QStringLiteral(" actions a day");

// The widest digit: the number's cell holds that many of them, so the words after it never move.
int digitWidth(const QFontMetrics& metrics) {
    int widest = 0;
    for (char digit = '0'; digit <= '9'; ++digit) widest = std::max(widest, metrics.horizontalAdvance(QChar(digit)));
    return widest;
}
}  // namespace

BotLimitValueText::BotLimitValueText(QWidget* parent)
    : QWidget(parent), number_(new QLText(QStringLiteral("0"), QLFont::monospacedDigits(QLFont::body()), QLText::Tone::primary, 1)) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // The words are the stepper's label as a whole; only the number inside them rolls.
    auto* before = new QLText(prefix, QLFont::body(), QLText::Tone::primary, 1);
    auto* after = new QLText(suffix, QLFont::body(), QLText::Tone::primary, 1);
    number_->setObjectName(QStringLiteral("botlimit.number"));
    number_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    row->addWidget(before);
    row->addWidget(number_);
    row->addWidget(after);
    row->addStretch(1);
    fitNumber();
    setAccessibleName(text());
}

QString BotLimitValueText::textOf(qint64 value) { return prefix + QString::number(value) + suffix; }

QString BotLimitValueText::text() const { return textOf(value_); }

bool BotLimitValueText::rolling() const { return QLTransition::running(number_); }

void BotLimitValueText::setValue(qint64 value, bool animated) {
    if (value == value_) return;
    const bool countsDown = value < value_;
    value_ = value;
    setAccessibleName(text());
    const QString digits = QString::number(value);
    // Not animated, the kit still takes the number, so a roll under way ends on it (an empty animation
    // is one taken at once).
    QLTransition::rollTo(number_, digits, animated ? QLMotion::animation(QLMotion::Kind::tap) : QLMotion::Animation{}, nullptr, countsDown);
    fitNumber();
}

void BotLimitValueText::fitNumber() {
    const QFontMetrics metrics(number_->textFont());
    const int cell = int(QString::number(value_).size()) * digitWidth(metrics);
    number_->setFixedWidth(std::max(cell, number_->sizeHint().width()));
}
