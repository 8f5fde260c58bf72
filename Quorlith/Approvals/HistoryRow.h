#pragma once

#include "Quorlith/Wire/ApprovalRecords.h"

#include <QWidget>

class AppModel;
class BotView;
class QLText;
class UiKit;

// One decided approval in the history: the bot's face, the title and "<status> <when> by <who>".
// A click or Return opens it; Up and Down move through the list.
class HistoryRow final : public QWidget {
    Q_OBJECT
public:
    HistoryRow(UiKit& kit, const AppModel& model, Approval approval, QWidget* parent = nullptr);

    // "Approved", "Denied", "Ran out", else the status with each blank-separated word capitalised.
    [[nodiscard]] static QString statusWord(const QString& status);
    [[nodiscard]] static QString statusLine(const Approval& approval);
    [[nodiscard]] const Approval& approval() const { return approval_; }
    // A kept row shows its approval as the list has it now.
    void setApproval(const AppModel& model, const Approval& approval);

Q_SIGNALS:
    void opened(const QString& id);
    // Up or Down on the focused row: the list moves the focus by `step` rows.
    void moveFocus(int step);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void present(const AppModel& model);

    Approval approval_;
    BotView* bot_ = nullptr;
    QLText* title_ = nullptr;
    QLText* status_ = nullptr;
};
