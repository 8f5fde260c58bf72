#include "Quorlith/Inbox/InboxApprovalRow.h"

#include "Quorlith/Design/KeyedRows.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/QLTextButton.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Stores/Inbox/InboxModel.h"
#include "Quorlith/Views/ApprovalRules.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QVBoxLayout>

InboxApprovalRow::InboxApprovalRow(ApprovalCardNeeds needs, InboxModel& inbox, Approval approval,
                                   std::function<void(const QString&)> open, QWidget* parent)
    : QWidget(parent), needs_(std::move(needs)), inbox_(inbox), approval_(std::move(approval)), open_(std::move(open)) {
    setObjectName(QStringLiteral("inbox.approval.") + approval_.id);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 12, 0, 12);
    column->setSpacing(4);
    makeCard();

    auto* actions = new QHBoxLayout;
    actions->setSpacing(16);
    const QLTextButtonStyle style{true, QLFont::subheadline(QFont::DemiBold)};
    approve_ = new QLTextButton(QStringLiteral("Approve"), style, this);
    approve_->setObjectName(QStringLiteral("inbox.approve.") + approval_.id);
    connect(approve_, &QAbstractButton::clicked, this, [this] { inbox_.approveFromRow(approval_); });
    actions->addWidget(approve_);
    look_ = new QLTextButton(QStringLiteral("Take a look"), style, this);
    look_->setObjectName(QStringLiteral("inbox.lookApproval.") + approval_.id);
    connect(look_, &QAbstractButton::clicked, this, [this] {
        if (open_) open_(approval_.id);
    });
    actions->addWidget(look_);
    actions->addStretch(1);
    column->addLayout(actions);
    problem_ = new QLText(QString(), QLFont::footnote(), QLText::Tone::red, 0, this);
    problem_->setObjectName(QStringLiteral("inbox.rowProblem.") + approval_.id);
    column->addWidget(problem_);
    showButtons();
}

InboxApprovalRow::CardSource InboxApprovalRow::sourceOf(const Approval& approval) const {
    const ApprovalRules::Face face = ApprovalRules::botFace(approval, needs_.model);
    return CardSource{approval, ApprovalRules::botName(approval, needs_.model), face.key, face.look};
}

void InboxApprovalRow::makeCard() {
    InboxModel* model = &inbox_;
    auto* card = new ApprovalCardView(needs_, approval_, [model] { model->reloadApprovalsSoon(); }, std::nullopt, this);
    static_cast<QVBoxLayout*>(layout())->insertWidget(0, card);
    if (card_) retireWidget(card_, card);
    card_ = card;
    cardSource_ = sourceOf(approval_);
}

// Nobody is at work in the card: it waits for an answer, shows no typed words and has no keyboard.
bool InboxApprovalRow::cardIsIdle() const {
    if (card_->state() != ApprovalCardView::State::pending || card_->settledOutcome()) return false;
    if (card_->ownWordsField() && !card_->ownWordsField()->toPlainText().isEmpty()) return false;
    const QWidget* focus = window() ? window()->focusWidget() : nullptr;
    return !(focus && card_->isAncestorOf(focus));
}

void InboxApprovalRow::setApproval(const Approval& approval) {
    approval_ = approval;
    if (!(sourceOf(approval_) == cardSource_) && cardIsIdle()) makeCard();
    showButtons();
}

void InboxApprovalRow::showButtons() {
    approve_->setVisible(offersApprove(approval_));
    approve_->setAccessibleName(QStringLiteral("Approve ") + approval_.title);
    // Every row has one: a screen reader hears which approval it opens.
    look_->setAccessibleName(QStringLiteral("Take a look at ") + (approval_.decision ? approval_.decision->question : approval_.title));
    const std::optional<QString> problem = inbox_.rowProblem(QStringLiteral("a:") + approval_.id);
    problem_->setText(problem.value_or(QString()));
    problem_->setVisible(problem.has_value());
}

// A popup of the row's own, deleted on close; the actions check the row still lives and act on the
// approval as it was when the menu opened.
void InboxApprovalRow::contextMenuEvent(QContextMenuEvent* event) {
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("inbox.approvalMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<InboxApprovalRow> self(this);
    const Approval shown = approval_;
    if (offersApprove(shown))
        menu->addAction(QStringLiteral("Approve"), this, [self, shown] {
            if (self) self->inbox_.approveFromRow(shown);
        });
    menu->addAction(QStringLiteral("Take a look"), this, [self, shown] {
        if (self && self->open_) self->open_(shown.id);
    });
    menu->popup(event->globalPos());
    event->accept();
}

#include "moc_InboxApprovalRow.cpp"
