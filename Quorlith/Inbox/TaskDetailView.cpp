#include "Quorlith/Inbox/TaskDetailView.h"

#include "Quorlith/Design/QLButton.h"
#include "Quorlith/Design/QLForm.h"
#include "Quorlith/Design/QLSpinner.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/QLTextButton.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Navigation/Router.h"
#include "Quorlith/Stores/AppModel.h"
#include "Quorlith/Stores/Inbox/TaskStore.h"
#include "Quorlith/Views/MarkdownView.h"
#include "Quorlith/Wire/ServerText.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QShortcut>
#include <QVBoxLayout>

namespace {

// "Label ........ value" on one line.
QWidget* labelled(const QString& label, const QString& value, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->addWidget(new QLText(label, QLFont::body(), QLText::Tone::primary, 1, row));
    line->addStretch(1);
    auto* shown = new QLText(value, QLFont::body(), QLText::Tone::secondary, 1, row);
    shown->setAlignment(Qt::AlignRight | Qt::AlignTop);
    line->addWidget(shown);
    return row;
}

// A text above its time: a step or a line of the history.
QWidget* timed(const QString& text, const QString& below, QWidget* parent) {
    auto* cell = new QWidget(parent);
    auto* column = new QVBoxLayout(cell);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addWidget(new QLText(text, QLFont::subheadline(), QLText::Tone::primary, 0, cell));
    column->addWidget(new QLText(below, QLFont::caption(), QLText::Tone::tertiary, 1, cell));
    return cell;
}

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
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    auto* f5 = new QShortcut(QKeySequence(Qt::Key_F5), this);
    f5->setContext(Qt::WidgetWithChildrenShortcut);
    connect(f5, &QShortcut::activated, this, [this] { load(); });
    rebuild();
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
    try {
        QLTaskDetail answer = co_await api.get<QLTaskDetail>(path, TaskStore::timeout);
        if (!self) co_return;
        self->detail_ = std::move(answer);
        self->error_.reset();
    } catch (const Failure& failure) {
        if (!self) co_return;
        self->error_ = failure.text();
    } catch (...) {
        if (!self) co_return;
        self->error_ = QStringLiteral("That did not go through. Try again.");
    }
    self->rebuild();
}

void TaskDetailView::act(TaskActBody body) {
    if (acting_) return;
    acting_ = true;
    actionProblem_.reset();
    rebuild();
    runAct(QPointer<TaskDetailView>(this), &store_, taskID_, std::move(body));
}

QCoro::Task<> TaskDetailView::runAct(QPointer<TaskDetailView> view, TaskStore* store, QString id, TaskActBody body) {
    // The store outlives the page; the page may be gone when the answer comes.
    const std::optional<QString> problem = co_await store->act(id, body);
    if (!view) co_return;
    view->actionProblem_ = problem;
    view->rebuild();
    co_await view->load();
    if (!view) co_return;
    view->acting_ = false;
    view->rebuild();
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
    if (blank(comment_) || acting_) return;
    const QString text = comment_;
    comment_.clear();
    act(TaskActBody{QStringLiteral("comment"), text, {}});
}

void TaskDetailView::rebuild() {
    QWidget* focus = window() ? window()->focusWidget() : nullptr;
    const QString focused = focus && isAncestorOf(focus) ? focus->objectName() : QString();
    if (content_) {
        content_->hide();
        content_->deleteLater();
    }
    commentField_ = nullptr;
    auto* form = new QLForm(this);
    form->setObjectName(QStringLiteral("task.form"));
    content_ = form;
    column_->addWidget(form);

    if (!detail_) {
        if (error_) {
            auto* text = new QLText(*error_, QLFont::body(), QLText::Tone::secondary, 0, form);
            text->setObjectName(QStringLiteral("task.error"));
            form->addSection(std::nullopt, {text});
        } else {
            auto* spinner = new QLSpinner(form, 20);
            spinner->setAccessibleName(QStringLiteral("Loading"));
            form->addSection(std::nullopt, {spinner});
        }
        return;
    }
    const QLTask& task = detail_->task;

    QList<QWidget*> about;
    auto* title = new QLText(task.title, QLFont::resized(QLFont::headline(), 1.15), QLText::Tone::primary, 0, form);
    title->setObjectName(QStringLiteral("task.title"));
    about << title;
    if (!task.notes.isEmpty()) about << new QLText(task.notes, QLFont::body(), QLText::Tone::secondary, 0, form);
    about << labelled(QStringLiteral("Status"), capitalizedWords(task.state), form);
    about << labelled(QStringLiteral("Priority"), capitalizedWords(task.priority), form);
    if (const auto due = TaskStore::dueDate(task.due))
        about << labelled(QStringLiteral("Due"), QLocale().toString(due->date(), QLocale::ShortFormat), form);
    auto* botRow = labelled(QStringLiteral("Bot"), task.assigneeId ? model_.botName(task.assigneeId) : QStringLiteral("Choose a bot"), form);
    auto* bot = new QLRowButton(botRow, form);
    bot->setObjectName(QStringLiteral("task.bot"));
    bot->setAccessibleName(QStringLiteral("Bot"));
    bot->setEnabled(!acting_);
    connect(bot, &QAbstractButton::clicked, this, [this, bot] { showBotMenu(bot); });
    about << bot;
    form->addSection(std::nullopt, about);

    if (const auto& run = detail_->run) {
        QList<QWidget*> lines;
        lines << labelled(QStringLiteral("State"), runStateText(run->state), form);
        if (run->model) lines << labelled(QStringLiteral("Model"), *run->model, form);
        for (const QLTaskRunStep& step : run->steps) lines << timed(step.text, relativeDateText(step.at), form);
        if (run->output && !run->output->isEmpty()) {
            auto* output = new MarkdownView(markdown_, form);
            output->setObjectName(QStringLiteral("task.output"));
            output->setText(friendlyText(*run->output, model_.mainDisplayName()));
            lines << output;
        }
        if (run->error) {
            auto* error = new QLText(*run->error, QLFont::footnote(), QLText::Tone::red, 0, form);
            error->setObjectName(QStringLiteral("task.runError"));
            lines << error;
        }
        // The proposed fix of a failed run takes this place.
        if (run->state == QLatin1String("failed")) {
            auto* fix = new QWidget(form);
            fix->setObjectName(QStringLiteral("task.fixSlot"));
            fix->setProperty("jobId", run->jobId);
            auto* slot = new QVBoxLayout(fix);
            slot->setContentsMargins(0, 0, 0, 0);
            if (QWidget* proposal = fix_ ? fix_(run->jobId, fix) : nullptr) slot->addWidget(proposal);
            lines << fix;
        }
        form->addSection(QStringLiteral("Run"), lines);
    }

    if (!detail_->approvals.isEmpty()) {
        QList<QWidget*> approvals;
        for (const QLTaskApproval& approval : detail_->approvals) {
            auto* button = new QLRowButton(labelled(approval.title, capitalizedWords(approval.status), form), form);
            button->setObjectName(QStringLiteral("task.approval.") + approval.id);
            connect(button, &QAbstractButton::clicked, this, [this] {
                if (router_.tab() != Router::TabID::inbox) router_.setTab(Router::TabID::inbox);
            });
            approvals << button;
        }
        form->addSection(QStringLiteral("Approvals"), approvals);
    }

    QList<QWidget*> log;
    for (qsizetype i = task.log.size() - 1; i >= 0; --i) {
        const QLLogEntry& entry = task.log.at(i);
        log << timed(entry.text, entry.by + QStringLiteral(", ") + relativeDateText(entry.at), form);
    }
    auto* commentRow = new QWidget(form);
    auto* commentLine = new QHBoxLayout(commentRow);
    commentLine->setContentsMargins(0, 0, 0, 0);
    commentField_ = new QLineEdit(comment_, commentRow);
    commentField_->setObjectName(QStringLiteral("task.comment"));
    commentField_->setPlaceholderText(QStringLiteral("Add a comment"));
    commentField_->setAccessibleName(QStringLiteral("Add a comment"));
    commentField_->setFrame(false);
    commentLine->addWidget(commentField_, 1);
    auto* postButton = new QLTextButton(QStringLiteral("Post"), QLTextButtonStyle{false, QLFont::body(QFont::DemiBold)}, commentRow);
    postButton->setObjectName(QStringLiteral("task.post"));
    postButton->setEnabled(!blank(comment_) && !acting_);
    commentLine->addWidget(postButton);
    connect(commentField_, &QLineEdit::textChanged, this, [this, postButton](const QString& text) {
        comment_ = text;
        postButton->setEnabled(!blank(comment_) && !acting_);
    });
    connect(commentField_, &QLineEdit::returnPressed, this, &TaskDetailView::post);
    connect(postButton, &QAbstractButton::clicked, this, &TaskDetailView::post);
    log << commentRow;
    form->addSection(QStringLiteral("Log"), log);

    QList<QWidget*> actions;
    const QLButtonStyle style{QLButtonKind::secondary, QLButtonSize::regular, true};
    const auto addAction = [&](const QString& text, const QString& name, const QString& action, bool destructive) {
        auto* button = new QLButton(text, style, form);
        button->setObjectName(name);
        button->setDestructiveRole(destructive);
        button->setEnabled(!acting_);
        connect(button, &QAbstractButton::clicked, this, [this, action] { act(TaskActBody{action, {}, {}}); });
        actions << button;
    };
    if (task.state == QLatin1String("done") || task.state == QLatin1String("canceled")) {
        addAction(QStringLiteral("Reopen"), QStringLiteral("task.reopen"), QStringLiteral("reopen"), false);
    } else {
        addAction(QStringLiteral("Mark done"), QStringLiteral("task.done"), QStringLiteral("done"), false);
        addAction(QStringLiteral("Cancel task"), QStringLiteral("task.cancel"), QStringLiteral("cancel"), true);
    }
    // An action's failure, else a failed read over a page already shown.
    if (const std::optional<QString> problem = actionProblem_ ? actionProblem_ : error_) {
        auto* error = new QLText(*problem, QLFont::footnote(), QLText::Tone::red, 0, form);
        error->setObjectName(QStringLiteral("task.error"));
        actions << error;
    }
    form->addSection(std::nullopt, actions);

    if (!focused.isEmpty())
        if (auto* again = form->findChild<QWidget*>(focused); again && again->isEnabled() && again->focusPolicy() != Qt::NoFocus)
            again->setFocus(Qt::OtherFocusReason);
}

#include "moc_TaskDetailView.cpp"
