#pragma once

#include "Quorlith/Wire/ApprovalRecords.h"

#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

class ApprovalActions;
class ApprovalActionsRow;
class ApprovalsPoller;
class ChatClock;

// The approval a reply asks for, shown inside the reply while it waits: nothing until the service
// lists it, then a divider and its choices, refreshed on every load; once a listed approval drops out
// of the list it is removed for good and the view stops watching. It watches only while shown.
class InlineApproval final : public QWidget {
    Q_OBJECT
public:
    InlineApproval(QString id, ApprovalsPoller& poller, ApprovalActions& actions, ChatClock& clock,
                   std::function<void(QUrl)> openLink, QWidget* parent = nullptr);
    ~InlineApproval() override;

    [[nodiscard]] const QString& approvalId() const { return id_; }
    [[nodiscard]] const std::optional<Approval>& approval() const { return approval_; }
    [[nodiscard]] bool gone() const { return gone_; }
    [[nodiscard]] ApprovalActionsRow* choices() const { return row_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void apply(const QList<Approval>& approvals);
    void rebuild();

    QString id_;
    ApprovalsPoller& poller_;
    ApprovalActions& actions_;
    ChatClock& clock_;
    std::function<void(QUrl)> openLink_;
    std::optional<Approval> approval_;
    bool gone_ = false;
    QWidget* divider_ = nullptr;
    QPointer<ApprovalActionsRow> row_;
};
