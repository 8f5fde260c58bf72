/*
 * Turns a chevron between 0 and 90 degrees: setOpen picks the target, setTurn stores the angle in
 * the "turn" property and repaints, and paintEvent reads it back.
 */
#include "Quorlith/Design/QLChevron.h"

#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/Glyphs.h"

#include <QPainter>
#include <QVariantAnimation>

QLChevron::QLChevron(int side, QWidget* parent) : QWidget(parent) {
    setFixedSize(side, side);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setProperty("turn", 0.0);
}

void QLChevron::setOpen(bool open, std::optional<QLMotion::Animation> animation) {
    if (open == open_) return;
    open_ = open;
    const qreal target = open ? 90 : 0;
    // Stopped first, or the old animation and the new one would both write the angle.
    if (turning_) turning_->stop();
    if (!animation || !isVisible()) {
        setTurn(target);
        return;
    }
    QPointer<QLChevron> self(this);
    turning_ = QLMotion::run(this, turn(), target, *animation, [self](const QVariant& value) {
        if (self) self->setTurn(value.toReal());
    });
}

QVariantAnimation* QLChevron::turning() const { return turning_; }

void QLChevron::setTurn(qreal turn) {
    setProperty("turn", turn);
    update();
}

void QLChevron::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The origin goes to the centre, so the glyph turns in place and its rect starts at minus
    // half.
    painter.translate(width() / 2.0, height() / 2.0);
    painter.rotate(turn());
    const qreal half = width() / 2.0;
    Glyphs::paint(painter, QRectF(-half, -half, width(), height()), SymbolName("chevron.right"), Color::tertiary());
}

#include "moc_QLChevron.cpp"
