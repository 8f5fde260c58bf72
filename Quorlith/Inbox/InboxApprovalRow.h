#pragma once

#include "Quorlith/BotFace/BotLook.h"
#include "Quorlith/Views/ApprovalCardView.h"

#include <QWidget>

#include <functional>

class InboxModel;

// A waiting approval in the Inbox section: its card, which answers in place (a finished card reloads
// the Inbox 1.8 s later). What a touch screen offers by swiping and holding the row is in the card's
// "More choices" menu and in the row's context menu (right click, the Menu key, Shift+F10): the card's
// first answer under its own name ("Approve", "Save" ...) for an approval that asks no question and
// needs no confirmation, and "Take a look", which opens the approval's page.
//
// The row is kept while its approval waits. A refresh hands it the approval as read now
// (`setApproval`), which the card takes in place, as it takes the name or face of its bot once the
// workspace's bots are known: its buttons, its fields and the keyboard stay; a card with an answer under
// way or its menu open keeps showing what it showed until that is over.
class InboxApprovalRow final : public QWidget {
    Q_OBJECT
public:
    InboxApprovalRow(ApprovalCardNeeds needs, InboxModel& inbox, Approval approval, std::function<void(const QString&)> open,
                     QWidget* parent = nullptr);

    // The first answer is offered only without a question and without the owner's confirmation.
    [[nodiscard]] static bool offersApprove(const Approval& approval) { return !approval.decision && !approval.needsBiometric(); }
    [[nodiscard]] const Approval& approval() const { return approval_; }
    [[nodiscard]] ApprovalCardView* card() const { return card_; }
    void setApproval(const Approval& approval);
    // The entries of the card's menu and the row's context menu, for the card as it shows now.
    [[nodiscard]] QList<ApprovalMenuEntry> menuEntries() const;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    // What the card was made from: the record and its bot as the workspace names it.
    struct CardSource {
        Approval approval;
        QString botName;
        QString botKey;
        BotLook botLook;
        friend bool operator==(const CardSource&, const CardSource&) = default;
    };
    [[nodiscard]] CardSource sourceOf(const Approval& approval) const;
    void makeCard();

    ApprovalCardNeeds needs_;
    InboxModel& inbox_;
    Approval approval_;
    CardSource cardSource_;
    std::function<void(const QString&)> open_;
    ApprovalCardView* card_ = nullptr;
};
