#pragma once

#include <QPushButton>

// One segment of a bot's detail view's pane picker ("Logs", "Approval history", "Notes", "Spirit"): a
// checkable button that assistive technology meets as a page tab, selected while its pane shows. The
// segments are not an exclusive button group: a group would leave only the checked segment in the Tab
// chain.
class PaneTab final : public QPushButton {
    Q_OBJECT
public:
    explicit PaneTab(const QString& text, QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
