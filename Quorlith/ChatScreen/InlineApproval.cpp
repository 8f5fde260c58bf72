#include "Quorlith/ChatScreen/InlineApproval.h"

#include "Quorlith/BotFace/UiKit.h"
#include "Quorlith/Design/KeyedRows.h"
#include "Quorlith/Design/Transitions.h"
#include "Quorlith/Stores/Chat/ApprovalsPoller.h"

#include <QFrame>
#include <QVBoxLayout>

namespace {

// The card's coming and going: the motion of a card's expansion (0.4, 0.86), eased when the desktop
// reduces motion.
QLMotion::Animation motion() { return QLMotion::animation(QLMotion::Kind::cardExpand); }

}

InlineApproval::InlineApproval(QString id, ApprovalsPoller& poller, ApprovalCardNeeds needs, QWidget* parent)
    : QWidget(parent), id_(std::move(id)), poller_(poller), needs_(std::move(needs)) {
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
        if (!changed) return;
        // A card the owner has answered keeps its settled state until the approval leaves the list.
        if (!card_) makeCard();
        else if (card_->state() == ApprovalCardView::State::pending) card_->setApproval(*approval_);
        return;
    }
    if (!approval_) return;  // not listed yet: keep waiting
    gone_ = true;
    poller_.unwatch(this);
    // The card goes back up out of the top edge as it fades, then takes no room.
    if (QWidget* card = std::exchange(card_, nullptr)) {
        QLTransition::fadeTo(divider_, 0, motion(), &needs_.kit.lowPower());
        QLTransition::leave(card, {1, Qt::AlignCenter, {}, Qt::TopEdge}, motion(), &needs_.kit.lowPower(),
                            [self = QPointer<InlineApproval>(this), card = QPointer<QWidget>(card)] {
                                if (!self) return;
                                if (card) retireWidget(card, nullptr);
                                self->divider_->hide();
                                self->updateGeometry();
                            });
        return;
    }
    divider_->hide();
    updateGeometry();
}

void InlineApproval::makeCard() {
    // Made once, when the approval is first listed; each later poll's record is taken by the card in
    // place, so words typed into it, the keyboard, a running choice and an open menu stay.
    QPointer<InlineApproval> self(this);
    card_ = new ApprovalCardView(needs_, *approval_, [self] {
        if (self && !self->gone_) self->poller_.loadNow();
    }, std::nullopt, this);
    layout()->addWidget(card_);
    divider_->show();
    updateGeometry();
    // It comes down from the top edge as it fades in, with its divider.
    QLTransition::arrive(card_, {1, Qt::AlignCenter, {}, Qt::TopEdge}, motion(), &needs_.kit.lowPower());
    QLTransition::arrive(divider_, {}, motion(), &needs_.kit.lowPower());
}

#include "moc_InlineApproval.cpp"
