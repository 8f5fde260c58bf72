#pragma once

#include <QPushButton>

// One segment of the approvals page's "Show" picker ("Waiting", "History"): a checkable button that
// assistive technology meets as a page tab, selected while its tab shows. The segments are not an
// exclusive button group: a group would leave only the checked segment in the Tab chain.
class ApprovalsTab final : public QPushButton {
    Q_OBJECT
public:
    explicit ApprovalsTab(const QString& text, QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
