#pragma once

#include "Quorlith/Design/Motion.h"
#include "Quorlith/Stores/Approvals/ApprovalOutcome.h"
#include "Quorlith/Views/ApprovalChoice.h"

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>

class ChatClock;
class QLabel;
class QMenu;
class ApprovalChoiceButton;
class ApprovalMoreButton;
class ApprovalSettledLine;

// The green of an approve button where one is tinted (the computer-control prompt of the job runner):
// sRGB 23, 128, 58. The row itself does not draw with it.
[[nodiscard]] inline QColor approveGreen() { return QColor(23, 128, 58); }

// The row of answer buttons under an approval (or any prompt with ranked choices): the best answers as
// capsules, the rest in a "More choices" menu. It runs one choice at a time: a spinner on the pressed
// button after 0.15 s, a notice when it runs past 8.15 s, the failure sentence in red when it fails
// (the row stays usable), and when a settling choice succeeds a short checkmark (approvals, answers
// and run-outs) and then one line with the outcome and its time. `onResolved` hears the outcome once.
// The row sends nothing itself: each choice's own action does the work. Its waits run on `clock`.
class ApprovalActionsRow final : public QWidget {
    Q_OBJECT
public:
    ApprovalActionsRow(ChatClock& clock, QList<ApprovalChoice> choices, std::optional<ApprovalOutcome> decided,
                       std::optional<QDateTime> decidedAt, bool inlineRow,
                       std::function<void(ApprovalOutcome)> onResolved, QWidget* parent = nullptr);
    ~ApprovalActionsRow() override;

    // Starts the choice with this id; nothing while another one runs. Every way of choosing (click,
    // Return, menu entry) comes here.
    void press(const QString& choiceId);

    [[nodiscard]] const std::optional<QString>& pressed() const { return pressed_; }
    [[nodiscard]] bool spinner() const { return spinner_; }
    [[nodiscard]] bool succeeded() const { return succeeded_; }
    [[nodiscard]] bool slow() const { return slow_; }
    [[nodiscard]] const std::optional<QString>& problem() const { return problem_; }
    [[nodiscard]] const std::optional<ApprovalOutcome>& resolved() const { return resolved_; }
    [[nodiscard]] int failures() const { return failures_; }
    [[nodiscard]] int successes() const { return successes_; }
    // How a choice's button is drawn now (opacity, scale about its centre); nothing for a menu choice.
    [[nodiscard]] std::optional<std::pair<double, double>> buttonLook(const QString& choiceId) const;
    [[nodiscard]] int selections() const { return selections_; }
    [[nodiscard]] const std::optional<QString>& lastFailed() const { return lastFailed_; }
    [[nodiscard]] bool isInline() const { return inline_; }
    // The settled line's symbol is bouncing (an outcome just reached by a press).
    [[nodiscard]] bool settledSymbolBounces() const;
    // The outcome on the settled line: the one reached here, else the one given from outside.
    [[nodiscard]] std::optional<ApprovalOutcome> shownOutcome() const { return resolved_ ? resolved_ : decided_; }
    [[nodiscard]] QMenu* moreMenu() const { return menu_; }
    // The choices on the row's buttons, in their order.
    [[nodiscard]] QList<ApprovalChoice> buttonChoices() const { return ApprovalChoice::split(choices_).buttons; }
    // The screen's own entries after the choices in the "More choices" menu, replacing earlier ones; the
    // button shows while the menu holds anything.
    void setMenuEntries(const QList<ApprovalMenuEntry>& entries);
    // Newer choices of the same prompt, taken in place while none runs: the button of a choice that
    // stays is kept (set from it, moved to its place), a new choice gets a button, one that went loses
    // its own; the menu holds the choices that do not fit, then the screen's `entries`.
    void setChoices(QList<ApprovalChoice> choices, const QList<ApprovalMenuEntry>& entries);

    static inline const QString slowText = QStringLiteral("This is taking longer than usual. I am still trying.");

Q_SIGNALS:
    void stateChanged();

private:
    friend class ApprovalChoiceButton;
    void setupContent();
    void makeMore();
    void addMenuChoices(const QList<ApprovalChoice>& choices);
    void refresh();
    // Shows or hides a notice under the buttons with a fade on `curve`.
    void showNote(QLabel* note, bool wanted, const QLMotion::Animation& curve);
    void finish(quint64 run, ApprovalChoice::Result result);
    void settle(ApprovalOutcome outcome);
    [[nodiscard]] QWidget* confirmedCard();
    [[nodiscard]] const ApprovalChoice* choice(const QString& id) const;

    ChatClock& clock_;
    QList<ApprovalChoice> choices_;
    std::optional<ApprovalOutcome> decided_;
    std::optional<QDateTime> decidedAt_;
    bool inline_;
    std::function<void(ApprovalOutcome)> onResolved_;

    std::optional<QString> pressed_;
    bool spinner_ = false;
    bool succeeded_ = false;
    std::optional<ApprovalOutcome> resolved_;
    std::optional<QDateTime> resolvedAt_;
    std::optional<QString> problem_;
    bool slow_ = false;
    int failures_ = 0;
    int successes_ = 0;
    int selections_ = 0;
    std::optional<QString> lastFailed_;
    bool told_ = false;
    quint64 run_ = 0;  // the press whose action runs; a watcher or an answer of an older one is stale

    QWidget* bar_ = nullptr;
    QList<ApprovalChoiceButton*> buttons_;
    ApprovalMoreButton* more_ = nullptr;
    QMenu* menu_ = nullptr;
    QList<QAction*> entries_;  // the screen's entries in menu_
    QLabel* slowLabel_ = nullptr;
    QLabel* problemLabel_ = nullptr;
    ApprovalSettledLine* settled_ = nullptr;
};
