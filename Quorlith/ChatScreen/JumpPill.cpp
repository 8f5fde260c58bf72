#include "Quorlith/ChatScreen/JumpPill.h"
#include "Quorlith/ChatScreen/ChatKeys.h"

#include "Quorlith/Design/FocusRing.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/Typography.h"

#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

JumpPill::JumpPill(QWidget* parent) : QAbstractButton(parent) {
    setObjectName(QStringLiteral("chat.jump"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    pulseAnimation_ = new QVariantAnimation(this);
    pulseAnimation_->setStartValue(1.0);
    pulseAnimation_->setKeyValueAt(0.5, 0.45);
    pulseAnimation_->setEndValue(1.0);
    pulseAnimation_->setDuration(1200);
    pulseAnimation_->setLoopCount(-1);
    connect(pulseAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        pulse_ = v.toReal();
        update();
    });
    updateLook();
}

void JumpPill::setState(const State& state) {
    if (state == state_) return;
    state_ = state;
    updateLook();
}

void JumpPill::setDotColor(const QColor& color) {
    dot_ = color;
    update();
}

void JumpPill::setCalm(bool calm) {
    if (calm == calm_) return;
    calm_ = calm;
    updateLook();
}

bool JumpPill::pulsing() const { return hasNew() && !state_.arriving && !calm_; }

QString JumpPill::symbol() const { return state_.arriving ? QStringLiteral("arrow.down.to.line") : QStringLiteral("chevron.down"); }

QString JumpPill::countText() const { return showsCount() ? QString::number(state_.newBelow) + QStringLiteral(" new") : QString(); }

void JumpPill::updateLook() {
    const QString label = hasNew() ? newLabel : plainLabel;
    setAccessibleName(label);
    setToolTip(label);
    if (pulsing()) {
        if (pulseAnimation_->state() != QAbstractAnimation::Running) pulseAnimation_->start();
    } else {
        pulseAnimation_->stop();
        pulse_ = 1;
    }
    updateGeometry();
    if (parentWidget()) resize(sizeHint());
    update();
}

QSize JumpPill::sizeHint() const {
    // The capsule sits inside a hit area of at least 44 x 44.
    const int side = capsuleSide();
    int width = side;
    if (showsCount()) {
        const QFontMetrics caption(QLFont::caption(QFont::DemiBold));
        width = std::max(side, 12 + 14 + 4 + caption.horizontalAdvance(countText()) + 12);
    }
    return {std::max(44, width), 44};
}

void JumpPill::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int side = capsuleSide();
    const QSize hint = sizeHint();
    const int width = showsCount() ? hint.width() : side;
    const QRectF capsule((rect().width() - width) / 2.0, (rect().height() - side) / 2.0, width, side);
    const bool dark = palette().color(QPalette::Window).lightness() < 128;
    // Glass: a translucent fill with a hairline edge.
    p.setPen(QPen(dark ? QColor(255, 255, 255, 50) : QColor(0, 0, 0, 30), 0.5));
    p.setBrush(dark ? QColor(60, 60, 64, 215) : QColor(255, 255, 255, 225));
    p.drawRoundedRect(capsule, side / 2.0, side / 2.0);

    const QColor label = dark ? Qt::white : Qt::black;
    const qreal glyph = hasNew() ? 14 : 11;
    QColor tinted = label;
    tinted.setAlphaF(float(pulse_));
    const auto name = SymbolName::find(symbol());
    qreal x = showsCount() ? capsule.left() + 12 : capsule.center().x() - glyph / 2;
    if (name) Glyphs::paint(p, QRectF(x, capsule.center().y() - glyph / 2, glyph, glyph), *name, tinted);
    if (showsCount()) {
        p.setFont(QLFont::caption(QFont::DemiBold));
        p.setPen(label);
        p.drawText(QRectF(x + glyph + 4, capsule.top(), capsule.right() - x - glyph - 4, capsule.height()),
                   Qt::AlignVCenter | Qt::AlignLeft, countText());
    }
    if (showsDot()) {
        p.setPen(Qt::NoPen);
        p.setBrush(dot_);
        p.drawEllipse(QRectF(capsule.right() - 4 - 6 + 0, capsule.top() + 4 - 2, 6, 6));
    }
    if (hasFocus()) FocusRing::paint(p, capsule.adjusted(-2, -2, 2, 2), side / 2.0 + 2, palette());
}

void JumpPill::keyPressEvent(QKeyEvent* event) {
    if (ChatKeys::presses(event)) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

#include "moc_JumpPill.cpp"
