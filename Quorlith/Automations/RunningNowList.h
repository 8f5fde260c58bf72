#pragma once

#include "Quorlith/Automations/AutomationPages.h"
#include "Quorlith/Service/API.h"
#include "Quorlith/Wire/JobRecords.h"

#include <QPointer>
#include <QSet>
#include <QWidget>
#include <functional>
#include <optional>

class ApprovalActions;
class KeyedRows;
class LowPower;
namespace QLMotion {
struct Animation;
}
class QLText;

// What the workspace's bots do now, from a task list its owner loaded: what needs the owner (approve or
// skip), the jobs that run or wait (a waiting one can be cancelled before it starts) and up to three
// failed jobs to retry. A row with a home job opens its run; one with only an approval opens it. A
// successful action hides its row for as long as the list lives and tells the owner to reload. Rows are
// kept by item id and updated in place as new lists come.
class RunningNowList final : public QWidget {
    Q_OBJECT
public:
    struct Needs {
        API api;
        ApprovalActions& approvals;
        std::function<QCoro::Task<>()> changed;            // awaited after every successful action
        bool signInFine = false;                           // the computer's AI sign-in is known to work
        std::function<void(const RunPage&)> openRun;
        std::function<void(const QString& approvalId)> openApproval;
        const LowPower* lowPower = nullptr;                // stills the row's leave while saving power
    };
    RunningNowList(Needs needs, std::optional<OpsTasksView> ops, QWidget* parent = nullptr);

    void setOps(std::optional<OpsTasksView> ops);
    // Whether the computer's AI sign-in is known to work: a request that it cannot sign in is then left out.
    void setSignInFine(bool fine);
    [[nodiscard]] const QSet<QString>& gone() const { return gone_; }
    [[nodiscard]] const std::optional<QString>& said() const { return said_; }

    [[nodiscard]] static QList<OpsTaskItem> needsYou(const OpsTasksView& ops, const QSet<QString>& gone, bool signInFine);
    [[nodiscard]] static QList<OpsTaskItem> running(const OpsTasksView& ops, const QSet<QString>& gone);
    [[nodiscard]] static QList<OpsTaskItem> failed(const OpsTasksView& ops, const QSet<QString>& gone);
    // The footer of "Running now": the last failure, else the hint to cancel a waiting job, else none.
    [[nodiscard]] static std::optional<QString> footer(const std::optional<QString>& said, const OpsTasksView& ops);

    static inline const QString nothingRunning =
        QStringLiteral("Nothing is running. Ask your bot for an outcome in chat and it runs here.");
    static inline const QString cancelHint = QStringLiteral("Right-click a waiting job to cancel it before it starts.");

    // The row actions, each through one runner: spinner, then the row hides on success.
    void approve(const OpsTaskItem& item);
    void skip(const OpsTaskItem& item);
    void cancel(const OpsTaskItem& item);
    void retry(const OpsTaskItem& item);
    // Opens the item's run, else its approval.
    void open(const OpsTaskItem& item);

    [[nodiscard]] KeyedRows* needsRows() const { return needsRows_; }
    [[nodiscard]] KeyedRows* runningRows() const { return runningRows_; }
    [[nodiscard]] KeyedRows* failedRows() const { return failedRows_; }
    // The curve a row leaves on once its action went through: the 0.5 s spring, or the 0.18 s ease-in-out
    // under reduced motion.
    [[nodiscard]] static QLMotion::Animation goneMotion();

Q_SIGNALS:
    void changedShown();

private:
    using Work = std::function<QCoro::Task<std::optional<QString>>()>;
    void act(const QString& id, Work work);
    void hide(const QString& id);
    void render();

    Needs needs_;
    std::optional<OpsTasksView> ops_;
    QSet<QString> busy_;
    QSet<QString> gone_;
    std::optional<QString> said_;
    QWidget* needsSection_;
    KeyedRows* needsRows_;
    QWidget* runningSection_;
    QLText* nothing_;
    KeyedRows* runningRows_;
    KeyedRows* failedRows_;
    QLText* footer_;
};
