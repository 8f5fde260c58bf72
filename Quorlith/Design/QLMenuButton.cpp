/*
 * Draws a tool button in one of several faces and opens a menu below it on a click. For the
 * capsule faces, sizeHint() and paintEvent() add up the same parts (mark, text, chevron, with a
 * gap between neighbours), so a change of widths in one has to be made in the other. The plain
 * tool face hands both to QToolButton. Changing the face or symbol asks for a new layout and a
 * repaint, and the menu's show and hide signals are passed on to assistive technology.
 */
#include "Quorlith/Design/QLMenuButton.h"

#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/FocusRing.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/KitAccessibility.h"

#include <QMenu>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

constexpr qreal glassSide = 36;
constexpr qreal gap = 6;
constexpr qreal chevronSide = 8;

}  // namespace

QLMenuButton::QLMenuButton(QWidget* parent) : QToolButton(parent) {
    KitAccessibility::install();
    setFocusPolicy(Qt::StrongFocus);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (popup_) popup_->popup(mapToGlobal(QPoint(0, height())));
    });
}

// Keeps a pointer without taking ownership, so the menu has to live as long as the button can be
// clicked.
void QLMenuButton::setPopup(QMenu* menu) {
    popup_ = menu;
    // A screen reader that listens is told the button's children changed as the menu comes and goes.
    const auto told = [this] {
        // Skips building the event while no assistive technology is connected.
        if (!QAccessible::isActive()) return;
        QAccessibleEvent event(this, QAccessible::ObjectReorder);
        QAccessible::updateAccessibility(&event);
    };
    connect(menu, &QMenu::aboutToShow, this, told);
    connect(menu, &QMenu::aboutToHide, this, told);
    // An item pressed by a screen reader is triggered without a click in the menu: it closes all the same.
    connect(menu, &QMenu::triggered, menu, &QMenu::hide);
}

void QLMenuButton::setFace(Face face) {
    if (face_ == face) return;
    face_ = face;
    // The glass faces choose their fill by underMouse(), so entering and leaving has to trigger a
    // repaint, which this attribute brings.
    setAttribute(Qt::WA_Hover, face != Face::tool);
    updateGeometry();
    update();
}

void QLMenuButton::setSymbol(std::optional<SymbolName> symbol, qreal side) {
    symbol_ = symbol;
    symbolSide_ = side;
    updateGeometry();
    update();
}

// A symbol wins over the icon. With neither, the zero width tells sizeHint() and paintEvent() to
// leave out the mark and its gap.
QSizeF QLMenuButton::markSize() const {
    if (symbol_) return {symbolSide_, symbolSide_};
    if (!icon().isNull()) return iconSize();
    return {0, 0};
}

QSize QLMenuButton::sizeHint() const {
    if (face_ == Face::tool) return QToolButton::sizeHint();
    const QSizeF mark = markSize();
    const qreal textWidth = text().isEmpty() ? 0 : fontMetrics().horizontalAdvance(text());
    // Adds the widths that are above zero and one gap between neighbours: 16, 40 and 8 give 64 + 2
    // * 6 = 76, and without text 16 and 8 give 30.
    const auto joined = [](std::initializer_list<qreal> widths) {
        qreal sum = 0;
        int parts = 0;
        for (qreal w : widths)
            if (w > 0) {
                sum += w;
                ++parts;
            }
        return sum + gap * std::max(0, parts - 1);
    };
    switch (face_) {
    case Face::glassCircle:
        return {int(glassSide), int(glassSide)};
    case Face::glassCapsule:
        return {int(std::ceil(12 + joined({mark.width(), textWidth, chevronSide}) + 12)), int(glassSide)};
    case Face::dashedCapsule: {
        const qreal height = std::max<qreal>(mark.height(), fontMetrics().height()) + 20;
        return {int(std::ceil(16 + joined({mark.width(), textWidth}) + 16)), int(std::ceil(height))};
    }
    case Face::tool:
        break;
    }
    return QToolButton::sizeHint();
}

// The kit faces have their full size as minimum, so a layout that respects it does not squeeze
// them below what is drawn.
QSize QLMenuButton::minimumSizeHint() const { return face_ == Face::tool ? QToolButton::minimumSizeHint() : sizeHint(); }

void QLMenuButton::paintEvent(QPaintEvent* event) {
    if (face_ == Face::tool) {
        QToolButton::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled()) painter.setOpacity(0.4);
    const QColor ink = Color::ink();
    // Inset by half of the 1.5 dashed pen, so the stroke stays inside the widget instead of being
    // cut at its edge.
    const QRectF box = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
    const qreal radius = box.height() / 2;
    QPainterPath shape;
    if (face_ == Face::glassCircle) {
        // The shorter side keeps the disc round when a layout stretches the button.
        const qreal side = std::min(box.width(), box.height());
        shape.addEllipse(QRectF(box.center() - QPointF(side / 2, side / 2), QSizeF(side, side)));
    } else {
        shape.addRoundedRect(box, radius, radius);
    }
    if (face_ == Face::dashedCapsule) {
        QPen dashes(Color::secondary(), 1.5);
        // Dashes of 5 on and 4 off, in pixels (a pen's pattern counts in widths).
        dashes.setDashPattern({5 / 1.5, 4 / 1.5});
        painter.setPen(dashes);
        painter.setBrush(isDown() ? Color::withOpacity(ink, 0.06) : QColor(Qt::transparent));
        painter.drawPath(shape);
    } else {
        const double fill = isDown() ? 0.14 : underMouse() ? 0.10 : 0.06;
        painter.setBrush(Color::withOpacity(ink, fill));
        painter.setPen(QPen(Color::separator(), 1));
        painter.drawPath(shape);
    }
    if (FocusRing::shows(this)) FocusRing::paint(painter, shape, palette());

    const QSizeF mark = markSize();
    const QString words = face_ == Face::glassCircle ? QString() : text();
    const qreal textWidth = words.isEmpty() ? 0 : fontMetrics().horizontalAdvance(words);
    const bool chevron = face_ == Face::glassCapsule;
    qreal x = 0;
    if (face_ == Face::glassCircle) {
        x = (width() - mark.width()) / 2;
    } else {
        // The parts are centred as one run: in a width of 100, content of 76 starts at 12; after a
        // mark of 16 the text starts at 34 and, after a text of 40, the chevron at 80, ending at
        // 88.
        qreal content = mark.width() + textWidth + (chevron ? chevronSide : 0);
        int parts = (mark.width() > 0) + (textWidth > 0) + chevron;
        content += gap * std::max(0, parts - 1);
        x = (width() - content) / 2;
    }
    const qreal middle = height() / 2.0;
    if (mark.width() > 0) {
        const QRectF markBox(x, middle - mark.height() / 2, mark.width(), mark.height());
        if (symbol_) Glyphs::paint(painter, markBox, *symbol_, ink);
        else icon().paint(&painter, markBox.toAlignedRect());
        x += mark.width() + gap;
    }
    if (textWidth > 0) {
        painter.setPen(ink);
        painter.setFont(font());
        const QRectF textBox(x, 0, textWidth + 1, height());
        painter.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter, words);
        x += textWidth + gap;
    }
    if (chevron) Glyphs::paint(painter, QRectF(x, middle - chevronSide / 2, chevronSide, chevronSide), SymbolName("chevron.down"), ink);
}

#include "moc_QLMenuButton.cpp"
