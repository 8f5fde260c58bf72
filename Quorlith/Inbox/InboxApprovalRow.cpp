#include "Quorlith/Inbox/InboxApprovalRow.h"

#include "Quorlith/Design/QLTextButton.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Stores/Inbox/InboxModel.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QVBoxLayout>

InboxApprovalRow::InboxApprovalRow(ApprovalCardNeeds needs, InboxModel& inbox, Approval approval,
                                   std::function<void(const QString&)> open, QWidget* parent)
    : QWidget(parent), inbox_(inbox), approval_(std::move(approval)), open_(std::move(open)) {
    setObjectName(QStringLiteral("inbox.approval.") + approval_.id);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 12, 0, 12);
    column->setSpacing(4);
    InboxModel* model = &inbox_;
    card_ = new ApprovalCardView(needs, approval_, [model] { model->reloadApprovalsSoon(); }, std::nullopt, this);
    column->addWidget(card_);

    auto* actions = new QHBoxLayout;
    actions->setSpacing(16);
    const QLTextButtonStyle style{true, QLFont::subheadline(QFont::DemiBold)};
    if (offersApprove(approval_)) {
        auto* approve = new QLTextButton(QStringLiteral("Approve"), style, this);
        approve->setObjectName(QStringLiteral("inbox.approve.") + approval_.id);
        approve->setAccessibleName(QStringLiteral("Approve ") + approval_.title);
        connect(approve, &QAbstractButton::clicked, this, [this] { inbox_.approveFromRow(approval_); });
        actions->addWidget(approve);
    }
    auto* look = new QLTextButton(QStringLiteral("Take a look"), style, this);
    look->setObjectName(QStringLiteral("inbox.lookApproval.") + approval_.id);
    // Every row has one: a screen reader hears which approval it opens.
    look->setAccessibleName(QStringLiteral("Take a look at ") + (approval_.decision ? approval_.decision->question : approval_.title));
    connect(look, &QAbstractButton::clicked, this, [this] {
        if (open_) open_(approval_.id);
    });
    actions->addWidget(look);
    actions->addStretch(1);
    column->addLayout(actions);
}

void InboxApprovalRow::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    if (offersApprove(approval_)) menu.addAction(QStringLiteral("Approve"), this, [this] { inbox_.approveFromRow(approval_); });
    menu.addAction(QStringLiteral("Take a look"), this, [this] {
        if (open_) open_(approval_.id);
    });
    menu.exec(event->globalPos());
}

#include "moc_InboxApprovalRow.cpp"
