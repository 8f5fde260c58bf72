#pragma once

#include "Quorlith/Service/API.h"
#include "Quorlith/Service/ReadOrder.h"
#include "Quorlith/Wire/TaskRecords.h"

#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class AppModel;
class KeyedRows;
class MarkdownMemo;
class MarkdownView;
class QLButton;
class QLForm;
class QLRowButton;
class QLSpinner;
class QLText;
class QLTextButton;
class QPlainTextEdit;
class Router;
class TaskStore;
class VirtualColumn;

// A task's page: the task (status, priority, due day, its bot, which the "Bot" menu changes), the run
// that works on it (state, model, steps, Markdown output, error, and the slot for a proposed fix under
// a failed run), the approvals it asked for, its history newest first with a comment line, and Mark
// done / Cancel task or Reopen. Every action goes through the account's task store, so the Inbox's
// rows follow, and the page reads the task again after it. While one action runs the others wait
// (their buttons are disabled), so two opposite actions cannot race.
//
// The page's controls are made once; a read or an action sets their values, enabled states and
// visibility, so a reload leaves the keyboard, the comment being typed and the scroll where they were.
// Reads may overlap (F5, the read after each action): the latest asked decides, and an earlier read's
// answer or failure landing after it is dropped.
// The steps and the approvals are rows kept by key; the history is a virtual column (rows made only
// near the view), and a new entry keeps the reader's place in it.
class TaskDetailView final : public QWidget {
    Q_OBJECT
public:
    // The proposed fix of a failed run, placed under it (by job id); the fixes' area makes it.
    using FixMaker = std::function<QWidget*(const QString& jobId, QWidget* parent)>;

    TaskDetailView(API api, TaskStore& store, AppModel& model, Router& router, MarkdownMemo& markdown, QString taskID,
                   QWidget* parent = nullptr, FixMaker fix = {});

    [[nodiscard]] const std::optional<QLTaskDetail>& detail() const { return detail_; }
    // Why the task could not be read, or why an action failed until the read that follows it ends
    // (shown in place of the page while nothing is held, else in red under it).
    [[nodiscard]] const std::optional<QString>& error() const { return error_; }
    // Actions under way (buttons stay live: several may run at once).
    [[nodiscard]] bool acting() const { return acting_ > 0; }

    QCoro::Task<> load();
    // Sends the action, then reads the task again.
    void act(TaskActBody body);
    void post();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static QCoro::Task<> runAct(QPointer<TaskDetailView> view, TaskStore* store, QString id, TaskActBody body);
    void makeForm();
    void render();
    void renderState();
    void renderRun();
    // The fix's row stands only while its proposal shows (it hides itself when the job has none).
    void showFixRow();
    void showBotMenu(QWidget* under);

    API api_;
    TaskStore& store_;
    AppModel& model_;
    Router& router_;
    MarkdownMemo& markdown_;
    QString taskID_;
    FixMaker fix_;
    std::optional<QLTaskDetail> detail_;
    QString comment_;
    std::optional<QString> error_;
    ReadOrder reads_;
    int acting_ = 0;
    bool asked_ = false;
    QLForm* form_ = nullptr;
    QWidget* waiting_ = nullptr;  // the spinner, or why the task could not be read
    QLSpinner* spinner_ = nullptr;
    QLText* loadError_ = nullptr;
    QWidget* about_ = nullptr;
    QLText* title_ = nullptr;
    QLText* notes_ = nullptr;
    QLText* status_ = nullptr;
    QLText* priority_ = nullptr;
    QLText* due_ = nullptr;
    QLText* botName_ = nullptr;
    QLRowButton* bot_ = nullptr;
    QWidget* run_ = nullptr;
    QLText* runState_ = nullptr;
    QLText* runModel_ = nullptr;
    KeyedRows* steps_ = nullptr;
    MarkdownView* output_ = nullptr;
    QLText* runError_ = nullptr;
    QWidget* fixSlot_ = nullptr;
    QString fixJob_;
    QPointer<QWidget> fixProposal_;
    QWidget* approvalsSection_ = nullptr;
    KeyedRows* approvals_ = nullptr;
    QWidget* logSection_ = nullptr;
    VirtualColumn* log_ = nullptr;
    // The history entry at the top of the view, and where it stands in it.
    QPlainTextEdit* commentField_ = nullptr;
    QLTextButton* postButton_ = nullptr;
    QWidget* actions_ = nullptr;
    QLButton* reopen_ = nullptr;
    QLButton* done_ = nullptr;
    QLButton* cancel_ = nullptr;
    QLText* actionError_ = nullptr;
    QPointer<QWidget> parked_;
};
