#pragma once

#include <QPushButton>

// One segment of a picker of pages (the approvals page's "Waiting" and "History", a bot's detail
// panes): a checkable button that assistive technology meets as a page tab, selected while its page
// shows. The segments are not an exclusive button group: a group would leave only the checked segment
// in the Tab chain, so the screen keeps exactly one checked itself.
class QLSegmentTab final : public QPushButton {
    Q_OBJECT
public:
    explicit QLSegmentTab(const QString& text, QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
