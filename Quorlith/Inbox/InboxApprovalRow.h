#pragma once

#include "Quorlith/Views/ApprovalCardView.h"

#include <QWidget>

#include <functional>

class InboxModel;

// A waiting approval in the Inbox section: its card, which answers in place (a finished card reloads
// the Inbox 1.8 s later), and under it what a touch screen offers by swiping and holding: "Approve"
// for an approval that asks no question and needs no confirmation, and "Take a look", which opens the
// approval's page. Both are in the row's context menu too.
class InboxApprovalRow final : public QWidget {
    Q_OBJECT
public:
    InboxApprovalRow(ApprovalCardNeeds needs, InboxModel& inbox, Approval approval, std::function<void(const QString&)> open,
                     QWidget* parent = nullptr);

    // Approve is offered only without a question and without the owner's confirmation.
    [[nodiscard]] static bool offersApprove(const Approval& approval) { return !approval.decision && !approval.needsBiometric(); }
    [[nodiscard]] const Approval& approval() const { return approval_; }
    [[nodiscard]] ApprovalCardView* card() const { return card_; }

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    InboxModel& inbox_;
    Approval approval_;
    std::function<void(const QString&)> open_;
    ApprovalCardView* card_ = nullptr;
};
