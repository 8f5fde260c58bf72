#pragma once

#include "Quorlith/Design/SymbolName.h"

class QIcon;
class QToolButton;
class QWidget;

// The look the notes screens share: the page colour reaching every edge (following a live switch of
// the desktop's appearance), and tool buttons whose menus show no arrow of their own.
class NotesPaper final {
public:
    static void apply(QWidget* page);
    static void plainMenuButton(QToolButton* button);
    // A symbol 16 across in the ink colour, for the screens' menus and buttons.
    [[nodiscard]] static QIcon glyph(SymbolName name);
};
