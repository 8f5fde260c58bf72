#include "Quorlith/Bots/rows/BotLimitValueText.h"

#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/Motion.h"
#include "Quorlith/Design/Typography.h"

#include <QEvent>
#include <QPainter>
#include <QVariantAnimation>
#include <algorithm>

namespace {
const QString prefix = QStringLiteral("Up to ");
const QString suffix = QStringLiteral(" actions a day");

// The widest digit: every digit is drawn centred in a cell of this width, so numbers never jitter.
int digitWidth(const QFontMetrics& metrics) {
    int widest = 0;
    for (char digit = '0'; digit <= '9'; ++digit) widest = std::max(widest, metrics.horizontalAdvance(QChar(digit)));
    return widest;
}
}  // namespace

BotLimitValueText::BotLimitValueText(QWidget* parent) : QWidget(parent) {
    setFont(QLFont::body());
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setAccessibleName(text());
}

QString BotLimitValueText::textOf(qint64 value) { return prefix + QString::number(value) + suffix; }

QString BotLimitValueText::text() const { return textOf(value_); }

void BotLimitValueText::setValue(qint64 value, bool animated) {
    if (value == value_ && progress_ == 1.0) return;
    const qint64 shown = value_;
    const bool animate = animated && isVisible() && value != value_;
    value_ = value;
    setAccessibleName(text());
    updateGeometry();
    if (motion_) {
        motion_->disconnect();
        motion_->stop();
    }
    if (!animate) {
        setProgress(1.0);
        return;
    }
    from_ = shown;
    rolls_ = !QLMotion::reduceMotion();
    const QLMotion::Animation animation =
        rolls_ ? QLMotion::animation(QLMotion::Kind::tap) : QLMotion::easeInOut(QLMotion::reducedSeconds);
    setProgress(0.0);
    motion_ = QLMotion::run(this, 0.0, 1.0, animation, [this](const QVariant& step) { setProgress(step.toDouble()); });
}

void BotLimitValueText::setProgress(double progress) {
    progress_ = progress;
    update();
}

QSize BotLimitValueText::sizeHint() const {
    const QFontMetrics metrics(font());
    const int digits = int(QString::number(value_).size());
    return {metrics.horizontalAdvance(prefix) + digits * digitWidth(metrics) + metrics.horizontalAdvance(suffix),
            metrics.height()};
}

void BotLimitValueText::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange) updateGeometry();
}

//   "Up to " | d | d | d | " actions a day"      cells of the widest digit's width, units on the right
//   A changing digit: the old one at offset -dir * p * rise, the new one at dir * (1 - p) * rise, where
//   dir is +1 when the number grows (new from below) and p the progress; their opacities p and 1 - p.
void BotLimitValueText::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font());
    painter.setPen(Color::primary());
    const QFontMetrics metrics(font());
    const int cell = digitWidth(metrics);
    const int top = (height() - metrics.height()) / 2;
    const int baseline = top + metrics.ascent();
    int x = 0;
    painter.drawText(x, baseline, prefix);
    x += metrics.horizontalAdvance(prefix);

    const QString digits = QString::number(value_);
    const QString before = QString::number(from_);
    const bool moving = progress_ != 1.0;  // a spring may pass 1 before it settles
    const double p = std::clamp(progress_, 0.0, 1.0);
    const double direction = value_ >= from_ ? 1.0 : -1.0;
    const double rise = rolls_ ? metrics.height() * 0.6 : 0.0;
    for (qsizetype i = 0; i < digits.size(); ++i) {
        const qsizetype fromRight = digits.size() - 1 - i;
        const QChar now = digits.at(i);
        const QChar was = fromRight < before.size() ? before.at(before.size() - 1 - fromRight) : QChar();
        const int cellX = x + int(i) * cell;
        auto drawDigit = [&](QChar digit, double offset, double opacity) {
            painter.setOpacity(opacity);
            const int left = cellX + (cell - metrics.horizontalAdvance(digit)) / 2;
            painter.drawText(QPointF(left, baseline + offset), QString(digit));
        };
        if (!moving || now == was) {
            drawDigit(now, 0, 1);
            continue;
        }
        if (!was.isNull()) drawDigit(was, -direction * progress_ * rise, 1 - p);
        drawDigit(now, direction * (1 - progress_) * rise, p);
    }
    painter.setOpacity(1);
    x += int(digits.size()) * cell;
    painter.drawText(x, baseline, suffix);
}
