#pragma once

#include "Quorlith/Wire/ApprovalRecords.h"

#include <QWidget>

class AppModel;
class UiKit;

// One decided approval in the history: the bot's face, the title and "<status> <when> by <who>".
class HistoryRow final : public QWidget {
    Q_OBJECT
public:
    HistoryRow(UiKit& kit, const AppModel& model, Approval approval, QWidget* parent = nullptr);

    // "Approved", "Denied", "Ran out", else the status with each blank-separated word capitalised.
    [[nodiscard]] static QString statusWord(const QString& status);
    [[nodiscard]] static QString statusLine(const Approval& approval);
    [[nodiscard]] const Approval& approval() const { return approval_; }

Q_SIGNALS:
    void opened(const QString& id);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    Approval approval_;
};
