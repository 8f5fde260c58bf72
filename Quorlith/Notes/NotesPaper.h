#pragma once

class QToolButton;
class QWidget;

// The look the notes screens share: the page colour reaching every edge (following a live switch of
// the desktop's appearance), and tool buttons whose menus show no arrow of their own.
class NotesPaper final {
public:
    static void apply(QWidget* page);
    static void plainMenuButton(QToolButton* button);
};
