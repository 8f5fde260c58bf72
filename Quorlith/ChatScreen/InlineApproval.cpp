#include "Quorlith/ChatScreen/InlineApproval.h"

#include "Quorlith/Approvals/ApprovalActionsRow.h"
#include "Quorlith/Approvals/ApprovalChoice.h"
#include "Quorlith/ChatScreen/ApprovalsPoller.h"
#include "Quorlith/Design/AdaptiveColors.h"

#include <QFrame>
#include <QVBoxLayout>

InlineApproval::InlineApproval(QString id, ApprovalsPoller& poller, ApprovalActions& actions, ChatClock& clock,
                               std::function<void(QUrl)> openLink, QWidget* parent)
    : QWidget(parent), id_(std::move(id)), poller_(poller), actions_(actions), clock_(clock),
      openLink_(std::move(openLink)) {
    setObjectName(QStringLiteral("chat.inlineApproval"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    divider_ = line;
    layout->addWidget(divider_);
    // Takes no room until the approval is listed.
    divider_->hide();
    connect(&poller_, &ApprovalsPoller::loaded, this, &InlineApproval::apply);
}

InlineApproval::~InlineApproval() { poller_.unwatch(this); }

void InlineApproval::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!gone_) poller_.watch(this);
}

void InlineApproval::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    poller_.unwatch(this);
}

void InlineApproval::apply(const QList<Approval>& approvals) {
    if (gone_) return;
    for (const Approval& approval : approvals) {
        if (approval.id != id_) continue;
        const bool changed = !approval_ || !(*approval_ == approval);
        approval_ = approval;
        if (changed) rebuild();
        return;
    }
    if (!approval_) return;  // not listed yet: keep waiting
    gone_ = true;
    poller_.unwatch(this);
    delete row_;
    divider_->hide();
    updateGeometry();
}

void InlineApproval::rebuild() {
    delete row_;
    // The card's own view of an approval comes with the approval screens; until then its choices.
    QPointer<InlineApproval> self(this);
    row_ = new ApprovalActionsRow(clock_, ApprovalChoice::choices(*approval_, actions_, openLink_), std::nullopt,
                                  std::nullopt, true, [self](ApprovalOutcome) {
                                      if (self) self->poller_.loadNow();
                                  },
                                  this);
    layout()->addWidget(row_);
    divider_->show();
    updateGeometry();
}
