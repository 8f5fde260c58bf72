#pragma once

#include <QKeyEvent>

// The keys the chat screen's own controls share.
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

}
