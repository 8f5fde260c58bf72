#include "Quorlith/ChatScreen/JumpPill.h"
#include "Quorlith/ChatScreen/ChatKeys.h"

#include "Quorlith/Design/ContinuousShapes.h"
#include "Quorlith/Design/FocusRing.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/PressScale.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/Transitions.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Platform/LowPower.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVariantAnimation>

#include <cmath>

// What the pill shows, drawn through the press response as one piece: the capsule (painted by the
// pill) with the symbol, the count and the dot on it. The pill itself takes the clicks.
class JumpPillFace final : public QWidget {
public:
    JumpPillFace(std::function<void(QPainter&)> paint, QWidget* parent) : QWidget(parent), paint_(std::move(paint)) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        paint_(painter);
    }

private:
    std::function<void(QPainter&)> paint_;
};

JumpPill::JumpPill(QWidget* parent) : QAbstractButton(parent) {
    setObjectName(QStringLiteral("chat.jump"));
    // Pressed, the whole face shrinks to 0.92 and dims to 0.85, as icon buttons do.
    face_ = new JumpPillFace([this](QPainter& painter) { paintFace(painter); }, this);
    press_ = new PressScale(this, QLIconPressStyle::feel);
    face_->setGraphicsEffect(new PressEffect(press_, face_));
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
        tintSymbol();
    });
    // The symbol and the dot are marks of their own, so they change with their own motion.
    glyph_ = new QLGlyph(SymbolName("chevron.down"), QLFont::caption(QFont::DemiBold).pixelSize(), false, face_);
    glyph_->setObjectName(QStringLiteral("chat.jump.symbol"));
    dotMark_ = new QLabel(face_);
    dotMark_->setObjectName(QStringLiteral("chat.jump.dot"));
    dotMark_->setAttribute(Qt::WA_TransparentForMouseEvents);
    dotMark_->setFixedSize(6, 6);
    dotMark_->hide();
    setDotColor(dot_);
    // "<n> new": a figure of its own, so a new count rolls in place.
    count_ = new QLText(QString(), QLFont::monospacedDigits(QLFont::caption(QFont::DemiBold)), QLText::Tone::primary, 1, face_);
    count_->setObjectName(QStringLiteral("chat.jump.count"));
    count_->setAttribute(Qt::WA_TransparentForMouseEvents);
    count_->hide();
    updateLook();
}

void JumpPill::setShown(bool shown, const LowPower* power) {
    if (power != power_) {
        if (power_) disconnect(power_, nullptr, this, nullptr);
        // The pulse stops while the computer saves power, and comes back after; the pill's changes
        // themselves follow reduced motion alone, so they are given no power to read.
        if (power) connect(power, &LowPower::changed, this, &JumpPill::updateLook);
        power_ = power;
        updateLook();
    }
    if (shown == wanted_) return;
    wanted_ = shown;
    const QLTransition::Far far{0.4, Qt::AlignBottom | Qt::AlignHCenter, {0, 14}, std::nullopt, 6};
    const QLMotion::Animation curve = QLMotion::spring(shortResponse, shortDamping);
    if (shown) {
        setVisible(true);
        QLTransition::arrive(this, far, curve, nullptr);
    } else {
        QLTransition::leave(this, far, curve, nullptr, [self = QPointer<JumpPill>(this)] {
            if (self && !self->wanted_) self->hide();
        });
    }
}

void JumpPill::setState(const State& state) {
    if (state == state_) return;
    const bool countWasShown = showsCount();
    const int before = state_.newBelow;
    state_ = state;
    const QString text = countText();
    const QLMotion::Animation curve = QLMotion::spring(shortResponse, shortDamping);
    // A jump on its way: the chevron gives way to the arrow with the symbol's replace, down-up.
    const std::optional<SymbolName> symbolName = SymbolName::find(symbol());
    if (symbolName && glyph_->name() != *symbolName)
        QLTransition::replaceSymbol(glyph_, [this, name = *symbolName] { glyph_->setName(name); }, curve, nullptr,
                                    QLTransition::SymbolMove::downUp);
    // The dot grows out of its centre as it fades in, and goes the same way.
    const bool dotWasShown = !dotMark_->isHidden() && !(QLTransition::lastRun(dotMark_) &&
                                                         QLTransition::lastRun(dotMark_)->transition == QLTransition::Transition::leave);
    const QLTransition::Far dotFar{dotScaleFrom, Qt::AlignCenter, {}, std::nullopt};
    const QLTransition::Far countFar{0.8, Qt::AlignLeft | Qt::AlignVCenter, {}, std::nullopt};
    if (showsDot() && !dotWasShown) {
        dotMark_->show();
        QLTransition::arrive(dotMark_, dotFar, curve, nullptr);
    } else if (!showsDot() && dotWasShown) {
        QLTransition::leave(dotMark_, dotFar, curve, nullptr, [self = QPointer<JumpPill>(this)] {
            if (self && !self->showsDot()) self->dotMark_->hide();
        });
    }
    if (!showsCount()) {
        // The count goes the way it came: down to 0.8 at its leading edge as it fades out, while the
        // capsule narrows.
        if (countWasShown) {
            QLTransition::leave(count_, countFar, curve, nullptr, [self = QPointer<JumpPill>(this)] {
                if (self && !self->showsCount()) self->count_->hide();
            });
            if (const std::optional<QLTransition::Run> went = QLTransition::lastRun(count_); went && went->atOnce) count_->hide();
        }
    } else if (!countWasShown) {
        // The count comes in from 0.8 at its leading edge as it fades in.
        count_->setText(text);
        count_->show();
        placeParts();
        QLTransition::arrive(count_, countFar, curve, nullptr);
    } else if (count_->text() != text) {
        QLTransition::rollTo(count_, text, curve, nullptr, state_.newBelow < before);
    }
    updateLook();
}

void JumpPill::setDotColor(const QColor& color) {
    dot_ = color;
    dotMark_->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 3px; }").arg(color.name()));
}

void JumpPill::setCalm(bool calm) {
    if (calm == calm_) return;
    calm_ = calm;
    updateLook();
}

bool JumpPill::pulsing() const { return hasNew() && !state_.arriving && !calm_ && !(power_ && power_->enabled()); }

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
    tintSymbol();
    reshape();
    refit();
}

JumpPill::Shape JumpPill::shapeWanted() const {
    // The symbol centred, or 12 in from the leading end with the count after it and 4 of space, and
    // 12 after the count.
    Shape shape;
    shape.side = capsuleSide();
    // The symbol at the subheadline's size while something is new, else at the caption's.
    const qreal glyph = hasNew() ? QLFont::subheadline(QFont::DemiBold).pixelSize() : QLFont::caption(QFont::DemiBold).pixelSize();
    shape.glyph = glyph;
    shape.width = shape.side;
    shape.symbolAt = (shape.side - glyph) / 2;
    if (showsCount()) {
        const QFontMetrics caption(count_->textFont());
        shape.width = std::max<qreal>(shape.side, 12 + glyph + 4 + caption.horizontalAdvance(countText()) + 12);
        shape.symbolAt = 12;
    }
    return shape;
}

void JumpPill::reshape() {
    const Shape to = shapeWanted();
    if (to == shapeTo_) return;
    shapeTo_ = to;
    // A change mid-way runs on from the capsule drawn now.
    const Shape from = shape_;
    const auto mix = [](qreal a, qreal b, qreal p) { return a + (b - a) * p; };
    QLTransition::drive(this, QLTransition::Transition::size, QLMotion::spring(shortResponse, shortDamping), nullptr, true,
                        [self = QPointer<JumpPill>(this), from, to, mix](qreal p, bool done) {
                            if (!self) return;
                            self->shape_ = done ? to
                                                : Shape{mix(from.side, to.side, p), mix(from.width, to.width, p),
                                                        mix(from.symbolAt, to.symbolAt, p), mix(from.glyph, to.glyph, p)};
                            self->refit();
                        });
}

void JumpPill::refit() {
    updateGeometry();
    if (parentWidget() && size() != sizeHint()) {
        const QSize hint = sizeHint();
        setGeometry(geometry().right() + 1 - hint.width(), y(), hint.width(), hint.height());
    }
    placeParts();
    face_->update();
}

void JumpPill::tintSymbol() {
    // The label colour of the appearance shown, dimmed by the pulse.
    QColor tint = palette().color(QPalette::Window).lightness() < 128 ? QColor(Qt::white) : QColor(Qt::black);
    tint.setAlphaF(float(pulse_));
    glyph_->setColor(tint);
}

void JumpPill::changeEvent(QEvent* event) {
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) tintSymbol();
}

QRectF JumpPill::capsule() const {
    return {(rect().width() - shape_.width) / 2.0, (rect().height() - shape_.side) / 2.0, shape_.width, shape_.side};
}

void JumpPill::placeParts() {
    // The symbol where the capsule's shape has it, the count after it with 4 of space; the dot 4 in
    // from the top-trailing corner.
    const QRectF box = capsule();
    const qreal glyph = shape_.glyph;
    glyph_->setGlyphSize(glyph);
    const qreal x = box.left() + shape_.symbolAt;
    glyph_->setGeometry(QRectF(x, box.center().y() - glyph / 2, glyph, glyph).toAlignedRect());
    const QSize hint = count_->sizeHint();
    count_->setGeometry(int(x + glyph + 4), int(box.center().y() - hint.height() / 2.0), hint.width(), hint.height());
    dotMark_->move(qRound(box.right() - 4 - 6), qRound(box.top() + 4));
}

void JumpPill::resizeEvent(QResizeEvent* event) {
    QAbstractButton::resizeEvent(event);
    face_->setGeometry(rect());
    placeParts();
}

QSize JumpPill::sizeHint() const {
    // The capsule drawn, inside a hit area of at least 44 x 44.
    return {std::max(44, int(std::ceil(shape_.width))), 44};
}

void JumpPill::paintEvent(QPaintEvent*) {
    // The face draws it all.
}

void JumpPill::paintFace(QPainter& p) {
    p.setRenderHint(QPainter::Antialiasing);
    const qreal side = shape_.side;
    const QRectF capsule = this->capsule();
    const bool dark = palette().color(QPalette::Window).lightness() < 128;
    // Glass: a translucent fill with a hairline edge, a capsule with continuous corners.
    p.setPen(QPen(dark ? QColor(255, 255, 255, 50) : QColor(0, 0, 0, 30), 0.5));
    p.setBrush(dark ? QColor(60, 60, 64, 215) : QColor(255, 255, 255, 225));
    p.drawPath(continuousCapsule(capsule));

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
