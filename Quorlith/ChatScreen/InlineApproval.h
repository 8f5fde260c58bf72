#pragma once

#include "Quorlith/Views/ApprovalCardView.h"
#include "Quorlith/Wire/ApprovalRecords.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class ApprovalsPoller;

// The approval a reply asks for, shown inside the reply while it waits: nothing until the service
// lists it, then a divider and the approval's card, through which the owner decides. While the card
// still waits for an answer it takes a changed record in place; once the owner has answered, the card
// keeps its own settled state. When a listed approval drops out of the list the card is removed for
// good and the view stops watching. It watches only while shown; the card's completion asks for the
// list once more at once.
class InlineApproval final : public QWidget {
    Q_OBJECT
public:
    InlineApproval(QString id, ApprovalsPoller& poller, ApprovalCardNeeds needs, QWidget* parent = nullptr);
    ~InlineApproval() override;

    [[nodiscard]] const QString& approvalId() const { return id_; }
    [[nodiscard]] const std::optional<Approval>& approval() const { return approval_; }
    [[nodiscard]] bool gone() const { return gone_; }
    [[nodiscard]] ApprovalCardView* card() const { return card_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void apply(const QList<Approval>& approvals);
    void makeCard();

    QString id_;
    ApprovalsPoller& poller_;
    ApprovalCardNeeds needs_;
    std::optional<Approval> approval_;
    bool gone_ = false;
    QWidget* divider_ = nullptr;
    QPointer<ApprovalCardView> card_;
};
