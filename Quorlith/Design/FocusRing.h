#pragma once

#include <QPalette>
#include <QRectF>

#include <functional>

class QAbstractButton;
class QKeyEvent;
class QPainter;
class QPainterPath;
class QWidget;

// The ring every kit control draws while it holds the keyboard focus, so a person working with the
// keyboard sees where they are. It is 2 wide in the palette's highlight colour (the desktop's accent,
// ink inside a form) and lies just inside the shape it follows, so it is never cut by the control's
// own edge:
//
//   +--------------------+   the control's shape
//   |+==================+|   the ring, its outer edge on the shape's edge
//
// It shows only for focus that came from the keyboard (Tab, a shortcut): a window that never saw
// Tab shows no rings, as the desktop's own controls do.
namespace FocusRing {
inline constexpr qreal width = 2;

// Whether `widget` draws its ring now.
[[nodiscard]] bool shows(const QWidget* widget);
// Draws the ring along a rounded rectangle (`radius` of the shape itself) or any closed path.
void paint(QPainter& painter, const QRectF& shape, qreal radius, const QPalette& palette);
void paint(QPainter& painter, const QPainterPath& shape, const QPalette& palette);
// Return and Enter press a focused kit button as Space does: true when the key was one of them
// and the button was pressed.
bool pressOnReturn(QAbstractButton* button, QKeyEvent* event);
// For a control whose children cover it (a row's content, a face's moving picture): a child that
// stays above the others and draws the ring along `shape` (in the control's coordinates) while the
// control shows it; it takes no clicks and no focus. Returns the child.
QWidget* attach(QWidget* control, std::function<QPainterPath()> shape);
// A list row's place while it holds the keyboard: a faint rounded fill behind the whole row, and the
// ring round it when the keyboard brought the focus there. Nothing while it does not.
void paintFocusedRow(QWidget* row);
}
