#pragma once

#include <QKeyEvent>
#include <QPainter>
#include <QPalette>
#include <QRectF>

// The keys and the focus ring the chat screen's own controls share.
namespace ChatKeys {

// Return or Enter with no modifier: presses a button, as Space does.
[[nodiscard]] inline bool presses(const QKeyEvent* event) {
    return (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

// The Menu key or Shift+F10: opens the focused thing's context menu.
[[nodiscard]] inline bool opensMenu(const QKeyEvent* event) {
    return event->key() == Qt::Key_Menu || (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier);
}

// The ring round a control that has the keyboard focus, in the desktop's highlight colour.
inline void paintFocusRing(QPainter& painter, const QRectF& shape, qreal radius, const QPalette& palette) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(1.0);
    painter.setPen(QPen(palette.color(QPalette::Highlight), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(shape.adjusted(1, 1, -1, -1), radius, radius);
    painter.restore();
}

}
