#pragma once

#include <QToolButton>

class QMenu;

// A tool button that opens a popup menu under itself when pressed (click, Space or Return). While the
// menu shows, a screen reader finds its items under the button: a popup is no window of the
// application's own in the accessible tree, so without this its items could not be reached.
class QLMenuButton final : public QToolButton {
    Q_OBJECT
public:
    explicit QLMenuButton(QWidget* parent = nullptr);

    // The menu it opens; owned by its parent (usually the button).
    void setPopup(QMenu* menu);
    [[nodiscard]] QMenu* popup() const { return popup_; }

private:
    QMenu* popup_ = nullptr;
};
