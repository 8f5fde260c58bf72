/*
 * Draws one symbol as a button and runs its action on a click or an accepted key press. PressScale
 * supplies the dimming and shrinking and asks for a repaint when they change.
 */
#include "Quorlith/ChatScreen/ReplyActionGlyph.h"
#include "Quorlith/ChatScreen/ChatKeys.h"

#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/FocusRing.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/PressScale.h"
#include "Quorlith/Design/Transitions.h"

#include <QPainter>

ReplyActionGlyph::ReplyActionGlyph(const QString& symbol, const QString& label, std::function<void()> action,
                                   QWidget* parent)
    : QAbstractButton(parent), symbol_(symbol), action_(std::move(action)), press_(new PressScale(this, QLIconPressStyle::feel)) {
    setFixedSize(sizeHint());
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setLabel(label);
    connect(press_, &PressScale::changed, this, qOverload<>(&QWidget::update));
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (action_) action_();
    });
}

void ReplyActionGlyph::setSymbol(const QString& symbol) {
    if (symbol_ == symbol) return;
    // The old symbol gives way to the new one in place, with the symbol's replace.
    QLTransition::replaceSymbol(this, [this, symbol] {
        // symbol_ changes inside the transition's step, so symbol() gives the old name until that
        // step runs.
        symbol_ = symbol;
        update();
    }, QLMotion::animation(QLMotion::Kind::tap), nullptr);
}

void ReplyActionGlyph::setLabel(const QString& label) {
    setAccessibleName(label);
    // The text isn't drawn, since paintEvent paints only the symbol.
    setText(label);
}

void ReplyActionGlyph::paintEvent(QPaintEvent*) {
    const auto name = SymbolName::find(symbol_);
    if (!name) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(press_->opacity());
    // At size 13 and scale 0.92 the side is 11.96, so the box starts at x 7.02 and y 6.02 in the
    // 26 x 24 frame and shrinks about its centre.
    const qreal side = glyph.size() * press_->scale();
    const QRectF box((width() - side) / 2, (height() - side) / 2, side, side);
    Glyphs::paint(painter, box, *name, Color::secondary());
    // Restored so that a press doesn't dim the focus ring too.
    painter.setOpacity(1);
    if (hasFocus()) FocusRing::paint(painter, QRectF(rect()), 6, palette());
}

bool ReplyActionGlyph::hitButton(const QPoint& position) const {
    return rect().adjusted(-reach, -reach, reach, reach).contains(position);
}

void ReplyActionGlyph::keyPressEvent(QKeyEvent* event) {
    if (ChatKeys::presses(event)) {
        // click() emits clicked and so runs the action; returning keeps the base class from
        // handling the same key again.
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

#include "moc_ReplyActionGlyph.cpp"
