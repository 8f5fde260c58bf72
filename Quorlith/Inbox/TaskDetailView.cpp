#include "Quorlith/Inbox/TaskDetailView.h"

#include "Quorlith/Design/GrowingField.h"
#include "Quorlith/Design/KeyedRows.h"
#include "Quorlith/Design/QLButton.h"
#include "Quorlith/Design/QLForm.h"
#include "Quorlith/Design/QLRow.h"
#include "Quorlith/Design/QLSpinner.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/QLTextButton.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Design/VirtualColumn.h"
#include "Quorlith/Navigation/Router.h"
#include "Quorlith/Stores/AppModel.h"
#include "Quorlith/Stores/Inbox/TaskStore.h"
#include "Quorlith/Views/MarkdownView.h"
#include "Quorlith/Wire/LocaleText.h"
#include "Quorlith/Wire/ServerText.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QLocale>
#include <QMenu>
#include <QShortcut>
#include <QVBoxLayout>


namespace {

// "Label ........ value" on one line; the value changes in place.
QWidget* labelled(const QString& label, QLText** value, QWidget* parent) {
    auto* row = new QWidget(parent);
    // Across the whole row, so the value stands at its trailing edge.
    row->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->addWidget(new QLText(label, QLFont::body(), QLText::Tone::primary, 1, row));
    line->addStretch(1);
    *value = new QLText(QString(), QLFont::body(), QLText::Tone::secondary, 1, row);
    (*value)->setAlignment(Qt::AlignRight | Qt::AlignTop);
    line->addWidget(*value);
    return row;
}

// A text above its time: a step or a line of the history.
QWidget* timed(QWidget* parent) {
    auto* cell = new QWidget(parent);
    auto* column = new QVBoxLayout(cell);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto* text = new QLText(QString(), QLFont::subheadline(), QLText::Tone::primary, 0, cell);
    text->setObjectName(QStringLiteral("task.timed.text"));
    column->addWidget(text);
    auto* below = new QLText(QString(), QLFont::caption(), QLText::Tone::tertiary, 1, cell);
    below->setObjectName(QStringLiteral("task.timed.below"));
    column->addWidget(below);
    return cell;
}

void setTimed(QWidget* cell, const QString& text, const QString& below) {
    cell->findChild<QLText*>(QStringLiteral("task.timed.text"))->setText(text);
    cell->findChild<QLText*>(QStringLiteral("task.timed.below"))->setText(below);
}

// The hairlines of a section stand only between rows that show; a section with no row showing hides.
void tidySection(QWidget* section) { section->setVisible(QLForm::tidyHairlines(section)); }

// Spaces and tabs only: a comment of line breaks can be posted.
bool blank(const QString& text) {
    for (const QChar c : text)
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t')) return false;
    return true;
}

}  // namespace

TaskDetailView::TaskDetailView(API api, TaskStore& store, AppModel& model, Router& router, MarkdownMemo& markdown, QString taskID,
                               QWidget* parent, FixMaker fix)
    : QWidget(parent), api_(std::move(api)), store_(store), model_(model), router_(router), markdown_(markdown), taskID_(std::move(taskID)),
      fix_(std::move(fix)) {
    setObjectName(QStringLiteral("task.page"));
    setWindowTitle(QStringLiteral("Task"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto* f5 = new QShortcut(QKeySequence(Qt::Key_F5), this);
    f5->setContext(Qt::WidgetWithChildrenShortcut);
    connect(f5, &QShortcut::activated, this, [this] { load(); });
    makeForm();
    column->addWidget(form_);
    render();
}

void TaskDetailView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (asked_) return;
    asked_ = true;
    load();
}

QCoro::Task<> TaskDetailView::load() {
    QPointer<TaskDetailView> self(this);
    API api = api_;
    const QString path = TaskStore::taskPath(taskID_);
    const quint64 read = reads_.leave();
    try {
        QLTaskDetail answer = co_await api.get<QLTaskDetail>(path, TaskStore::timeout);
        if (!self || !self->reads_.land(read)) co_return;
        self->detail_ = std::move(answer);
        self->error_.reset();
    } catch (const Failure& failure) {
        if (!self || !self->reads_.land(read)) co_return;
        self->error_ = failure.text();
    } catch (...) {
        if (!self || !self->reads_.land(read)) co_return;
        self->error_ = QStringLiteral("That did not go through. Try again.");
    }
    self->render();
}

void TaskDetailView::act(TaskActBody body) {
    // Buttons stay live while an action runs: several may be under way at once, each writing its
    // outcome and loading in its own turn.
    ++acting_;
    render();
    runAct(QPointer<TaskDetailView>(this), &store_, taskID_, std::move(body));
}

QCoro::Task<> TaskDetailView::runAct(QPointer<TaskDetailView> view, TaskStore* store, QString id, TaskActBody body) {
    // The store outlives the page; the page may be gone when the answer comes.
    const std::optional<QString> problem = co_await store->act(id, body);
    if (!view) co_return;
    // The action's failure shows while the read that follows runs; that read then says what holds
    // (nothing when it succeeds, its own failure when it fails).
    view->error_ = problem;
    view->render();
    co_await view->load();
    if (!view) co_return;
    --view->acting_;
    view->render();
}

// The page's own popup, deleted on close: a redraw of the page while it shows does not take it away.
void TaskDetailView::showBotMenu(QWidget* under) {
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("task.botMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<TaskDetailView> self(this);
    for (const Agent& agent : model_.agents()) {
        const QString id = agent.id;
        menu->addAction(model_.displayName(agent), this, [self, id] {
            if (self) self->act(TaskActBody{QStringLiteral("reassign"), {}, id});
        });
    }
    menu->popup(under->mapToGlobal(QPoint(0, under->height())));
}

void TaskDetailView::post() {
    if (blank(comment_)) return;
    // The comment goes as it was typed, line breaks and spaces included.
    const QString text = comment_;
    comment_.clear();
    commentField_->clear();
    act(TaskActBody{QStringLiteral("comment"), text, {}});
}

void TaskDetailView::makeForm() {
    form_ = new QLForm(this);
    form_->setObjectName(QStringLiteral("task.form"));
    QWidget* column = form_->column();

    // While nothing is held: the spinner, or why the task could not be read.
    spinner_ = new QLSpinner(column, 20);
    spinner_->setAccessibleName(QStringLiteral("Loading"));
    loadError_ = new QLText(QString(), QLFont::body(), QLText::Tone::secondary, 0, column);
    loadError_->setObjectName(QStringLiteral("task.loadError"));
    waiting_ = form_->addSection(std::nullopt, {spinner_, loadError_});

    // The task.
    title_ = new QLText(QString(), QLFont::title3(QFont::DemiBold), QLText::Tone::primary, 0, column);
    title_->setObjectName(QStringLiteral("task.title"));
    notes_ = new QLText(QString(), QLFont::body(), QLText::Tone::secondary, 0, column);
    notes_->setObjectName(QStringLiteral("task.notes"));
    QWidget* status = labelled(QStringLiteral("Status"), &status_, column);
    QWidget* priority = labelled(QStringLiteral("Priority"), &priority_, column);
    QWidget* due = labelled(QStringLiteral("Due"), &due_, column);
    due->setObjectName(QStringLiteral("task.due"));
    bot_ = new QLRowButton(labelled(QStringLiteral("Bot"), &botName_, column), column);
    bot_->setObjectName(QStringLiteral("task.bot"));
    bot_->setAccessibleName(QStringLiteral("Bot"));
    connect(bot_, &QAbstractButton::clicked, this, [this] { showBotMenu(bot_); });
    about_ = form_->addSection(std::nullopt, {title_, notes_, status, priority, due, bot_});

    // The run that works on it.
    QWidget* runState = labelled(QStringLiteral("State"), &runState_, column);
    QWidget* runModel = labelled(QStringLiteral("Model"), &runModel_, column);
    runModel->setObjectName(QStringLiteral("task.runModel"));
    steps_ = new KeyedRows(KeyedRows::Look{.spacing = 12}, column);
    steps_->setObjectName(QStringLiteral("task.steps"));
    steps_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    output_ = new MarkdownView(markdown_, column);
    output_->setObjectName(QStringLiteral("task.output"));
    runError_ = new QLText(QString(), QLFont::footnote(), QLText::Tone::red, 0, column);
    runError_->setObjectName(QStringLiteral("task.runError"));
    // The proposed fix of a failed run takes this place.
    fixSlot_ = new QWidget(column);
    fixSlot_->setObjectName(QStringLiteral("task.fixSlot"));
    fixSlot_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* slot = new QVBoxLayout(fixSlot_);
    slot->setContentsMargins(0, 0, 0, 0);
    run_ = form_->addSection(QStringLiteral("Run"), {runState, runModel, steps_, output_, runError_, fixSlot_});

    // The approvals it asked for.
    approvals_ = new KeyedRows(KeyedRows::Look{.dividerInset = 0}, column);
    approvals_->setObjectName(QStringLiteral("task.approvals"));
    approvals_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    approvalsSection_ = form_->addSection(QStringLiteral("Approvals"), {approvals_});

    // Its history, newest first, and the comment line.
    // Made only for the entries near the view, so a history of thousands opens at once.
    log_ = new VirtualColumn(VirtualColumn::Look{.spacing = 12, .estimatedHeight = 36}, column);
    log_->setAccessibleName(QStringLiteral("Log"));
    log_->setObjectName(QStringLiteral("task.log"));
    log_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* commentRow = new QWidget(column);
    commentRow->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* commentLine = new QHBoxLayout(commentRow);
    commentLine->setContentsMargins(0, 0, 0, 0);
    // Grows downwards with its text and takes line breaks (Return is a new line; Post sends).
    commentField_ = new QPlainTextEdit(commentRow);
    commentField_->setObjectName(QStringLiteral("task.comment"));
    commentField_->setPlaceholderText(QStringLiteral("Add a comment"));
    commentField_->setAccessibleName(QStringLiteral("Add a comment"));
    commentField_->setFrameShape(QFrame::NoFrame);
    commentField_->setTabChangesFocus(true);
    GrowingField::attach(commentField_, 1, 8, 4);
    commentLine->addWidget(commentField_, 1, Qt::AlignTop);
    postButton_ = new QLTextButton(QStringLiteral("Post"), QLTextButtonStyle{false, QLFont::body(QFont::DemiBold)}, commentRow);
    postButton_->setObjectName(QStringLiteral("task.post"));
    commentLine->addWidget(postButton_);
    connect(commentField_, &QPlainTextEdit::textChanged, this, [this] {
        comment_ = commentField_->toPlainText();
        postButton_->setEnabled(!blank(comment_));
    });
    connect(postButton_, &QAbstractButton::clicked, this, &TaskDetailView::post);
    logSection_ = form_->addSection(QStringLiteral("Log"), {log_, commentRow});

    // Mark done and Cancel task, or Reopen; an action's failure.
    const QLButtonStyle style{QLButtonKind::secondary, QLButtonSize::regular, true};
    const auto action = [&](const QString& text, const QString& name, const QString& act, bool destructive) {
        auto* button = new QLButton(text, style, column);
        button->setObjectName(name);
        button->setDestructiveRole(destructive);
        connect(button, &QAbstractButton::clicked, this, [this, act] { this->act(TaskActBody{act, {}, {}}); });
        return button;
    };
    reopen_ = action(QStringLiteral("Reopen"), QStringLiteral("task.reopen"), QStringLiteral("reopen"), false);
    done_ = action(QStringLiteral("Mark done"), QStringLiteral("task.done"), QStringLiteral("done"), false);
    cancel_ = action(QStringLiteral("Cancel task"), QStringLiteral("task.cancel"), QStringLiteral("cancel"), true);
    actionError_ = new QLText(QString(), QLFont::footnote(), QLText::Tone::red, 0, column);
    actionError_->setObjectName(QStringLiteral("task.error"));
    actions_ = form_->addSection(std::nullopt, {reopen_, done_, cancel_, actionError_});
}

void TaskDetailView::render() {
    // An action's control that has the keyboard while it is disabled (or hidden) parks the keyboard on
    // the page; it comes back to the control, or to the one that took its place, once that can take it.
    QWidget* focus = QApplication::focusWidget();
    const QList<QWidget*> parkable{bot_, reopen_, done_, cancel_, postButton_};
    if (focus && parkable.contains(focus)) {
        parked_ = focus;
        form_->setFocus(Qt::OtherFocusReason);
    }
    renderState();
    if (!parked_) return;
    QWidget* heir = parked_;
    if (!heir->isVisibleTo(this))
        for (QWidget* action : {reopen_, done_, cancel_})
            if (action->isVisibleTo(this)) {
                heir = action;
                break;
            }
    focus = QApplication::focusWidget();
    const bool waiting = focus == form_ || !focus;
    if (heir->isEnabled() && heir->isVisibleTo(this)) {
        if (waiting) heir->setFocus(Qt::OtherFocusReason);
        parked_ = nullptr;
    } else if (waiting) {
        form_->setFocus(Qt::OtherFocusReason);
    } else {
        parked_ = nullptr;  // the person went elsewhere meanwhile
    }
}

void TaskDetailView::renderState() {
    const bool held = detail_.has_value();
    QLForm::showRow(spinner_, !held && !error_);
    QLForm::showRow(loadError_, !held && error_.has_value());
    loadError_->setText(error_.value_or(QString()));
    tidySection(waiting_);
    for (QWidget* section : {about_, run_, approvalsSection_, actions_}) section->setVisible(held);  // tidied below
    logSection_->setVisible(held);
    if (!held) return;
    const QLTask& task = detail_->task;

    title_->setText(task.title);
    notes_->setText(task.notes);
    QLForm::showRow(notes_, !task.notes.isEmpty());
    status_->setText(capitalizedWords(task.state));
    priority_->setText(capitalizedWords(task.priority));
    const auto due = TaskStore::dueDate(task.due);
    // The abbreviated date style of the locale ("Mar 1, 2026"), without a time.
    due_->setText(due ? LocaleText::skeleton(*due, QStringLiteral("yMMMd")) : QString());
    QLForm::showRow(due_->parentWidget(), due.has_value());
    botName_->setText(task.assigneeId ? model_.botName(task.assigneeId) : QStringLiteral("Choose a bot"));
    tidySection(about_);

    renderRun();

    approvals_->setItems(
        detail_->approvals, [](const QLTaskApproval& approval) -> QString { return approval.id; },
        [this](const QLTaskApproval& approval) -> QWidget* {
            QLText* value = nullptr;
            auto* button = new QLRowButton(labelled(approval.title, &value, approvals_), approvals_);
            button->setObjectName(QStringLiteral("task.approval.") + approval.id);
            value->setObjectName(QStringLiteral("task.approval.status"));
            value->setText(capitalizedWords(approval.status));
            connect(button, &QAbstractButton::clicked, this, [this] {
                if (router_.tab() != Router::TabID::inbox) router_.setTab(Router::TabID::inbox);
            });
            return button;
        },
        [](QWidget* button, const QLTaskApproval& approval) {
            button->findChild<QLText*>(QStringLiteral("task.approval.status"))->setText(capitalizedWords(approval.status));
        });
    QLForm::showRow(approvals_, !detail_->approvals.isEmpty());
    tidySection(approvalsSection_);

    // Newest first, each entry known by its place in the history as received (the history only grows
    // at its end, so an entry keeps its key). New entries come in above the reader: the column keeps
    // what they read where it stands.
    QList<std::pair<qsizetype, QLLogEntry>> log;
    log.reserve(task.log.size());
    for (qsizetype i = task.log.size() - 1; i >= 0; --i) log.append({i, task.log.at(i)});
    log_->setItems(
        log, [](const std::pair<qsizetype, QLLogEntry>& entry) -> QString { return QString::number(entry.first); },
        [](const std::pair<qsizetype, QLLogEntry>& entry) -> QString { return entry.second.text; },
        [](const std::pair<qsizetype, QLLogEntry>& entry) -> QWidget* {
            QWidget* cell = timed(nullptr);
            setTimed(cell, entry.second.text, entry.second.by + QStringLiteral(", ") + relativeDateText(entry.second.at));
            return cell;
        },
        [](QWidget* cell, const std::pair<qsizetype, QLLogEntry>& entry) {
            setTimed(cell, entry.second.text, entry.second.by + QStringLiteral(", ") + relativeDateText(entry.second.at));
        });
    QLForm::showRow(log_, !log.isEmpty());
    tidySection(logSection_);
    if (commentField_->toPlainText() != comment_) commentField_->setPlainText(comment_);
    postButton_->setEnabled(!blank(comment_));

    const bool closed = task.state == QLatin1String("done") || task.state == QLatin1String("canceled");
    QLForm::showRow(reopen_, closed);
    QLForm::showRow(done_, !closed);
    QLForm::showRow(cancel_, !closed);
    // An action's failure, or a failed read over a page already shown.
    actionError_->setText(error_.value_or(QString()));
    QLForm::showRow(actionError_, error_.has_value());
    tidySection(actions_);
}

void TaskDetailView::renderRun() {
    const std::optional<QLTaskRun>& run = detail_->run;
    if (!run) {
        run_->setVisible(false);
        return;
    }
    runState_->setText(runStateText(run->state));
    runModel_->setText(run->model.value_or(QString()));
    QLForm::showRow(runModel_->parentWidget(), run->model.has_value());
    steps_->setItems(
        run->steps, [](const QLTaskRunStep& step) -> QString { return QString::number(step.n) + QLatin1Char('\n') + step.at; },
        [this](const QLTaskRunStep& step) {
            QWidget* cell = timed(steps_);
            setTimed(cell, step.text, relativeDateText(step.at));
            return cell;
        },
        [](QWidget* cell, const QLTaskRunStep& step) { setTimed(cell, step.text, relativeDateText(step.at)); });
    QLForm::showRow(steps_, !run->steps.isEmpty());
    const bool hasOutput = run->output && !run->output->isEmpty();
    if (hasOutput) {
        const QString text = friendlyText(*run->output, model_.mainDisplayName());
        if (output_->text() != text) output_->setText(text);
    }
    QLForm::showRow(output_, hasOutput);
    runError_->setText(run->error.value_or(QString()));
    QLForm::showRow(runError_, run->error.has_value());
    // The proposed fix of a failed run, made once per job.
    const bool failed = run->state == QLatin1String("failed");
    if (!failed || run->jobId != fixJob_) {
        if (fixProposal_) retireWidget(fixProposal_);
        fixProposal_ = nullptr;
        fixJob_.clear();
    }
    if (failed && fixJob_.isEmpty()) {
        fixJob_ = run->jobId;
        fixSlot_->setProperty("jobId", run->jobId);
        if (QWidget* proposal = fix_ ? fix_(run->jobId, fixSlot_) : nullptr) {
            fixSlot_->layout()->addWidget(proposal);
            fixProposal_ = proposal;
            proposal->installEventFilter(this);
        }
    }
    showFixRow();
}

void TaskDetailView::showFixRow() {
    // Hidden by its own call, not merely not shown yet (a new child shows with its row).
    const bool hidItself = fixProposal_ && fixProposal_->isHidden() && fixProposal_->testAttribute(Qt::WA_WState_ExplicitShowHide);
    QLForm::showRow(fixSlot_, fixProposal_ && !hidItself);
    tidySection(run_);
}

bool TaskDetailView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == fixProposal_ && (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent))
        showFixRow();
    return QWidget::eventFilter(watched, event);
}

#include "moc_TaskDetailView.cpp"
