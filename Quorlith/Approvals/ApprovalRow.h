#pragma once

#include "Quorlith/Wire/ApprovalRecords.h"

#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class AppModel;
class BotView;
class QHBoxLayout;
class ApprovalActions;
class QLText;
class QLCapsuleButton;
class UiKit;

// One waiting approval in the approvals list: the bot's face, name and the age, the heading, a short
// summary and finding, the risk word, and Deny and Approve (or "Answer" for a question, which is
// answered on the detail page). A quick answer goes straight to the service; the row reports success
// through `onDone` and keeps failure words in red under its buttons.
class ApprovalRow final : public QWidget {
    Q_OBJECT
public:
    ApprovalRow(UiKit& kit, AppModel& model, ApprovalActions& actions, Approval approval, std::function<void()> onDone,
                QWidget* parent = nullptr);

    // A kept row brings itself up to date with its approval as the list has it now.
    void setApproval(const Approval& approval);

    void deny();
    void approve();

    [[nodiscard]] const Approval& approval() const { return approval_; }
    [[nodiscard]] bool busy() const { return busy_; }
    [[nodiscard]] const std::optional<QString>& problem() const { return problem_; }
    [[nodiscard]] QLCapsuleButton* denyButton() const { return deny_; }
    [[nodiscard]] QLCapsuleButton* approveButton() const { return approve_; }
    // Asks for the row's menu as the Menu key does (Shift+F10, the screen reader's menu action).
    void openMenuFromKeyboard();

Q_SIGNALS:
    // The row was clicked outside its buttons (or Return was pressed on it): open the approval.
    void opened(const QString& id);
    // Up or Down on the focused row: the list moves the focus by `step` rows.
    void moveFocus(int step);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    // Return opens, Delete denies (the row's own Deny), Up and Down move through the list, Shift+F10
    // asks for the menu.
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    enum class Answer { deny, approve };
    static QCoro::Task<> run(QPointer<ApprovalRow> row, ApprovalActions* actions, Approval approval, Answer answer);
    void start(Answer answer);
    void finish(std::optional<QString> problem);
    void present();

    AppModel& model_;
    ApprovalActions& actions_;
    Approval approval_;
    std::function<void()> onDone_;
    bool busy_ = false;
    std::optional<QString> problem_;
    BotView* bot_ = nullptr;
    QLText* name_ = nullptr;
    QLText* age_ = nullptr;
    QLText* title_ = nullptr;
    QLText* summary_ = nullptr;
    QLText* finding_ = nullptr;
    QLText* risk_ = nullptr;
    QLText* confirm_ = nullptr;
    QLText* answer_ = nullptr;
    QWidget* bar_ = nullptr;
    QHBoxLayout* barLayout_ = nullptr;
    QLCapsuleButton* deny_ = nullptr;
    QLCapsuleButton* approve_ = nullptr;
    QLText* problemLabel_ = nullptr;
};
