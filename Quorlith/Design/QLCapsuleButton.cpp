/*
 * Lays out, paints and hit-tests two self-drawn buttons: a capsule around a label and a round send
 * button. Setters store their value and ask for a repaint, and also for a new layout where the
 * width may change. For the capsule, labelWidth serves both sizeHint and paintEvent, which must
 * count the same parts and gaps. Both buttons read the press spring as they paint, the capsule as
 * opacity and the circle as scale.
 */
#include "Quorlith/Design/QLCapsuleButton.h"

#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/BusyLabel.h"
#include "Quorlith/Design/ContinuousShapes.h"
#include "Quorlith/Design/FocusRing.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/PressScale.h"
#include "Quorlith/Design/QLSpinner.h"
#include "Quorlith/Design/Transitions.h"

#include <QEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

// The capsule's outline, with continuous corners: drawn, stroked and clicked alike.
QPainterPath capsulePath(const QRectF& rect) { return continuousCapsule(rect); }

}

QLCapsuleButton::QLCapsuleButton(Look look, const QString& text, QWidget* parent)
    : QAbstractButton(parent), look_(look) {
    // Opacity only: the spring moves the press from 1 to 0.82 (ink) or 0.7 (outline); no scaling.
    press_ = new PressScale(this, {1.0, look == Look::ink ? 0.82 : 0.7, 0.15, 1.0});
    setText(text);
    setAccessibleName(text);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// Defined here, where PaintedRoll is complete: the header only declares it, and unique_ptr cannot
// delete an incomplete type.
QLCapsuleButton::~QLCapsuleButton() = default;

void QLCapsuleButton::setControlSize(QLControlSize size) {
    size_ = size;
    updateGeometry();
    update();
}

void QLCapsuleButton::setSymbol(std::optional<SymbolName> symbol) {
    symbol_ = symbol;
    updateGeometry();
    update();
}

void QLCapsuleButton::setSymbolSide(std::optional<qreal> side) {
    symbolSide_ = side;
    updateGeometry();
    update();
}

qreal QLCapsuleButton::symbolSide() const { return symbolSide_.value_or(QFontMetricsF(font()).height()); }

// Leading or trailing, the spinner takes the same width, so a repaint is enough.
void QLCapsuleButton::setBusyPlace(BusyPlace place) {
    busyPlace_ = place;
    update();
}

// paintEvent places the spinner, so a new label or size shows here only after the next paint.
QRect QLCapsuleButton::spinnerGeometry() const { return busy_ && spinner_ ? spinner_->geometry() : QRect(); }

void QLCapsuleButton::rollText(const QString& text, const QLMotion::Animation& animation, const LowPower* power) {
    if (text == this->text()) return;
    // Kept before setText overwrites it, since the roll needs both ends, such as "12" and "13".
    const QString from = this->text();
    setText(text);
    if (!roll_) roll_ = std::make_unique<QLTransition::PaintedRoll>();
    roll_->start(this, from, text, animation, power);
}

void QLCapsuleButton::setBusy(bool busy) {
    if (busy == busy_) return;
    busy_ = busy;
    spinner_ = BusyLabel::show(this, spinner_, busy_);
    updateGeometry();
    update();
}

qreal QLCapsuleButton::spinnerSide() const { return std::min<qreal>(16, std::ceil(QFontMetricsF(font()).height())); }

qreal QLCapsuleButton::spinnerGap() const { return text().isEmpty() && !symbol_ ? 0 : 8; }

QSizeF QLCapsuleButton::padding() const { return size_ == QLControlSize::large ? QSizeF(20, 11) : QSizeF(14, 8); }

// Disabled, 0.35 replaces the press opacity and is not multiplied with it.
qreal QLCapsuleButton::currentOpacity() const { return isEnabled() ? press_->opacity() : 0.35; }

QColor QLCapsuleButton::textColor() const {
    if (look_ == Look::ink && tint_) return QColor(Qt::white);
    if (look_ == Look::glass && tint_) return *tint_;
    return look_ == Look::ink ? Color::paper() : Color::ink();
}

void QLCapsuleButton::setLook(Look look) {
    look_ = look;
    update();
}

void QLCapsuleButton::setTint(std::optional<QColor> tint) {
    tint_ = tint;
    update();
}

// Symbol 17, gap 6, words 40, spinner 16 and gap 8 make 87. paintEvent repeats the literal 6, so
// change it in both places, or the row is no longer centred.
qreal QLCapsuleButton::labelWidth() const {
    const QFontMetricsF metrics(font());
    qreal width = metrics.horizontalAdvance(text());
    if (symbol_) width += symbolSide() + (text().isEmpty() ? 0 : 6);
    if (busy_) width += spinnerSide() + spinnerGap();
    return std::ceil(width);
}

QSize QLCapsuleButton::sizeHint() const {
    const QSizeF pad = padding();
    return {int(labelWidth() + 2 * pad.width()), int(std::ceil(QFontMetricsF(font()).height() + 2 * pad.height()))};
}

bool QLCapsuleButton::hitButton(const QPoint& position) const {
    // A mouse position names a pixel's corner, so half a pixel is added to test its centre. The
    // corners outside the curve take no click.
    return capsulePath(QRectF(rect())).contains(QPointF(position) + QPointF(0.5, 0.5));
}

void QLCapsuleButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(currentOpacity());
    const QRectF bounds(rect());
    if (look_ == Look::ink) {
        painter.fillPath(capsulePath(bounds), tint_.value_or(Color::ink()));
    } else {
        if (look_ == Look::glass) painter.fillPath(capsulePath(bounds), Color::withOpacity(Color::ink(), 0.06));
        QPen pen(Color::separator(), 1, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
        pen.setMiterLimit(10);
        // Half a pixel in, the 1 wide line lies wholly inside the widget; on the edge itself its
        // outer half would be cut off.
        painter.strokePath(capsulePath(bounds.adjusted(0.5, 0.5, -0.5, -0.5)), pen);
    }
    const QColor color = textColor();
    painter.setPen(color);
    const QFontMetricsF metrics(font());
    // x is the left edge of the next part. In a button 100 wide a row of 60 starts at 20, and the
    // parts drawn before the words move x on by their width and gap.
    qreal x = bounds.center().x() - labelWidth() / 2;
    // Captures x by reference, so it uses the value at the call, which differs between leading and
    // trailing.
    const auto placeSpinner = [&] {
        const qreal side = spinnerSide();
        spinner_->setColor(color);
        spinner_->setGeometry(QRectF(x, bounds.center().y() - side / 2, side, side).toRect());
    };
    const bool spinning = busy_ && spinner_;
    if (spinning && busyPlace_ == BusyPlace::leading) {
        placeSpinner();
        x += spinnerSide() + spinnerGap();
    }
    if (symbol_) {
        const qreal side = symbolSide();
        Glyphs::paint(painter, QRectF(x, bounds.center().y() - side / 2, side, side), *symbol_, color);
        x += side + (text().isEmpty() ? 0 : 6);
    }
    const QRectF words(x, bounds.top(), bounds.right() - x, bounds.height());
    if (roll_) roll_->paint(painter, words, Qt::AlignLeft | Qt::AlignVCenter, text());
    else painter.drawText(words, Qt::AlignLeft | Qt::AlignVCenter, text());
    if (spinning && busyPlace_ == BusyPlace::trailing) {
        // The words' rect runs to the button's right edge, so the spinner steps past their
        // measured width instead.
        x += metrics.horizontalAdvance(text()) + spinnerGap();
        placeSpinner();
    }
    if (FocusRing::shows(this)) FocusRing::paint(painter, capsulePath(bounds), palette());
}

void QLCapsuleButton::keyPressEvent(QKeyEvent* event) {
    if (!FocusRing::pressOnReturn(this, event)) QAbstractButton::keyPressEvent(event);
}

void QLCapsuleButton::changeEvent(QEvent* event) {
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::FontChange) updateGeometry();
    if (event->type() == QEvent::EnabledChange) update();
}

QLSendButton::QLSendButton(SymbolName symbol, const QString& label, QLSendButtonStyle style, QWidget* parent)
    : QAbstractButton(parent), symbol_(symbol), style_(style), press_(new PressScale(this, {0.92, 1.0, 0.22, 0.7})) {
    setAccessibleName(label);
    setToolTip(label);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    // A visual of 36 still gets a 44 frame; 50.5 is rounded up to 51.
    const int side = int(std::ceil(style_.frameSide()));
    setFixedSize(side, side);
}

void QLSendButton::setSymbol(SymbolName symbol) {
    symbol_ = symbol;
    update();
}

void QLSendButton::setSymbolShown(bool shown) {
    symbolShown_ = shown;
    update();
}

QSize QLSendButton::sizeHint() const {
    const int side = int(std::ceil(style_.frameSide()));
    return {side, side};
}

// Tests the whole frame, not the ink: with a visual of 36 the radius is 22, so a click 20 from the
// centre counts though the ink ends at 18. The press scale does not shrink it.
bool QLSendButton::hitButton(const QPoint& position) const {
    const QPointF centre = QRectF(rect()).center();
    const QPointF offset = QPointF(position) + QPointF(0.5, 0.5) - centre;
    const qreal radius = qMin(width(), height()) / 2.0;
    return offset.x() * offset.x() + offset.y() * offset.y() <= radius * radius;
}

void QLSendButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = QRectF(rect()).center();
    const qreal scale = press_->scale();
    // Scaling happens about the origin, so the centre is moved there and back; otherwise the
    // circle would shrink toward the top left corner.
    painter.translate(centre);
    painter.scale(scale, scale);
    painter.translate(-centre);
    const qreal visual = style_.visual;
    const QRectF circle(centre - QPointF(visual / 2, visual / 2), QSizeF(visual, visual));
    painter.setPen(Qt::NoPen);
    painter.setBrush(Color::withOpacity(Color::ink(), fillOpacity()));
    painter.drawEllipse(circle);
    const qreal glyph = style_.glyphPointSize();
    if (symbolShown_)
        Glyphs::paint(painter, QRectF(centre - QPointF(glyph / 2, glyph / 2), QSizeF(glyph, glyph)), symbol_, Color::paper(),
                      Glyphs::Weight::bold);
    // Still under the press scale, so the ring shrinks with the circle.
    if (FocusRing::shows(this)) {
        QPainterPath ring;
        ring.addEllipse(circle);
        FocusRing::paint(painter, ring, palette());
    }
}

void QLSendButton::keyPressEvent(QKeyEvent* event) {
    if (!FocusRing::pressOnReturn(this, event)) QAbstractButton::keyPressEvent(event);
}

#include "moc_QLCapsuleButton.cpp"
