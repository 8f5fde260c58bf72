/*
 * Draws an icon button of fixed size: a glyph, a thin ring around it for one shape, and a focus
 * ring on top. The symbol, the tint and the press animation are state that paintEvent reads
 * afresh; changing one asks for a repaint, and setting an equal value does nothing.
 */
#include "Quorlith/ChatScreen/ComposerGlyphButton.h"

#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/FocusRing.h"
#include "Quorlith/Design/PressScale.h"

#include <QPainter>

ComposerGlyphButton::ComposerGlyphButton(const QString& id, const QString& label, SymbolName symbol, QLScaledGlyph glyph,
                                         Shape shape, QSize target, QWidget* parent)
    : ChatButton(parent), press_(new PressScale(this, QLIconPressStyle::feel)), symbol_(symbol), glyph_(glyph), shape_(shape) {
    setObjectName(id);
    setFocusPolicy(Qt::TabFocus);
    setFixedSize(target);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(label);
    setToolTip(label);
    connect(press_, &PressScale::changed, this, qOverload<>(&QWidget::update));
}

void ComposerGlyphButton::setSystemName(SymbolName name) {
    if (name == symbol_) return;
    symbol_ = name;
    update();
}

// No tint means the adaptive label colour, looked up at each paint.
void ComposerGlyphButton::setTint(std::optional<QColor> tint) {
    if (tint == tint_) return;
    tint_ = std::move(tint);
    update();
}

void ComposerGlyphButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = QRectF(rect()).center();
    painter.save();
    // Moves the origin to the centre, scales and moves back, so the button shrinks about its
    // middle, not towards its top left corner.
    painter.translate(centre);
    painter.scale(press_->scale(), press_->scale());
    painter.translate(-centre);
    painter.setOpacity(press_->opacity());
    const QColor ink = tint_.value_or(adaptiveLabel());
    if (shape_ == Shape::ringedCircle) {
        // A pen straddles its path, so the path moves in by half the ring's width and the outer
        // edge lands on the circle.
        const qreal inset = ringWidth / 2;
        painter.setPen(QPen(Color::withOpacity(ink, ringOpacity), ringWidth));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(QRectF(centre.x() - circle / 2, centre.y() - circle / 2, circle, circle).adjusted(inset, inset, -inset, -inset));
    }
    const qreal glyph = glyph_.size();
    // A bold symbol takes the icon set's bold drawing where it has one.
    Glyphs::paint(painter, QRectF(centre.x() - glyph / 2, centre.y() - glyph / 2, glyph, glyph), symbol_, ink,
                  glyph_.weight >= QFont::Bold ? Glyphs::Weight::bold : Glyphs::Weight::listed);
    // Drops the press scale and opacity, so the focus ring keeps its size and strength during a
    // press.
    painter.restore();
    if (!FocusRing::shows(this)) return;
    if (shape_ == Shape::rectangle) FocusRing::paint(painter, QRectF(rect()).adjusted(0, 4, 0, -4), 10, palette());
    else FocusRing::paint(painter, QRectF(rect()).adjusted(7, 7, -7, -7), circle / 2, palette());
}
