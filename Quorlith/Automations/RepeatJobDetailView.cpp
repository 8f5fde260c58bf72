/*
 * Shows one saved job, found by id in a shared store, as one of three stacked pages: a spinner, a
 * "Not found" panel or the full form. The constructor builds the widgets once, connects the
 * store's change signal and renders; from then on render alone copies store data into them. The
 * switch, Run now and Delete send action words to the store in detached coroutines, and the page
 * shows their effect when the store next signals a change. The store is held by QPointer, so each
 * use first checks that it still exists.
 */
#include "Quorlith/Automations/RepeatJobDetailView.h"

#include "Quorlith/Automations/AutomationRows.h"
#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/KeyedRows.h"
#include "Quorlith/Design/QLButton.h"
#include "Quorlith/Design/QLConfirmSheet.h"
#include "Quorlith/Design/QLForm.h"
#include "Quorlith/Design/QLSheetCard.h"
#include "Quorlith/Design/QLSpinner.h"
#include "Quorlith/Design/QLSwitch.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/QLTextButton.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Design/VirtualColumn.h"
#include "Quorlith/Stores/Automations/RepeatJobsStore.h"
#include "Quorlith/Wire/ServerText.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QShortcut>
#include <QSignalBlocker>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {

// Starts the action and returns at once; the coroutine runs on by itself. The lambda captures
// nothing and takes its values as parameters, because parameters are copied into the coroutine's
// frame, while captures would die with the temporary lambda at the first suspension. Nothing is
// touched after the wait, so the page may be gone by then.
void sendJobAction(QPointer<RepeatJobsStore> store, const QString& id, const QString& action) {
    [](QPointer<RepeatJobsStore> store, QString id, QString action) -> QCoro::Task<> {
        if (store) co_await store->sendAction(id, action);
    }(std::move(store), id, action);
}

// Only the exact word "judge" marks a judgment step; any other kind, an empty one included, reads
// as saved code.
QString stepKind(const QLSavedStep& step) {
    return step.kind == QLatin1String("judge") ? QStringLiteral("Judgment step, on your own model") : QStringLiteral("Saved code, no model");
}

// One of the job's steps: a code or judgment mark, "n. title" and what kind of step it is.
class JobStepRow final : public QWidget {
public:
    JobStepRow() {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        auto* line = new QHBoxLayout(this);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(10);
        mark_ = new QLGlyph("brain", 16, false);
        // The column is wider than the 16 pixel glyph and the same in each row, so titles line up
        // whichever mark stands before them.
        mark_->setFixedWidth(22);
        line->addWidget(mark_, 0, Qt::AlignTop);
        auto* column = new QVBoxLayout;
        column->setSpacing(2);
        title_ = new QLText(QString(), QLFont::body(), QLText::Tone::primary, 0);
        kind_ = new QLText(QString(), QLFont::caption(), QLText::Tone::secondary, 0);
        column->addWidget(title_);
        column->addWidget(kind_);
        line->addLayout(column, 1);
    }
    // Sets everything that depends on the step, as the same row is filled again when the store
    // changes. A code step with n 3 and title "Sort" shows "3. Sort" and is announced as "3. Sort,
    // Saved code, no model".
    void setStep(const QLSavedStep& step) {
        const bool judge = step.kind == QLatin1String("judge");
        mark_->setName(judge ? SymbolName("brain") : SymbolName("chevron.left.forwardslash.chevron.right"));
        mark_->setColor(judge ? QColor(QStringLiteral("#9C4F9E")) : QColor(QStringLiteral("#007AFF")));
        const QString title = QString::number(step.n) + QStringLiteral(". ") + step.title;
        title_->setText(title);
        kind_->setText(stepKind(step));
        setAccessibleName(title + QStringLiteral(", ") + stepKind(step));
    }

private:
    QLGlyph* mark_;
    QLText* title_;
    QLText* kind_;
};

// How a run started and when; with its outcome first, what its row says.
QString runWhen(const QLSavedRun& run) {
    // Any trigger but "manual" counts as scheduled.
    return (run.trigger == QLatin1String("manual") ? QStringLiteral("Run now") : QStringLiteral("On schedule")) + QStringLiteral(", ") +
           relativeDateText(run.at);
}
QString runWords(const QLSavedRun& run) { return stepStatusWords(run.status) + QStringLiteral(", ") + runWhen(run); }

// One run of the history, a button that opens the run's page.
class RunRow final : public ButtonRow {
public:
    explicit RunRow(QWidget* content) : ButtonRow(content) {}
    // Builds the content first because the base class takes it in its constructor, then hands the
    // row its label pointers. A row made by the constructor alone has them null, and setRun uses
    // them without a check.
    static RunRow* make() {
        auto* content = new QWidget;
        auto* line = new QHBoxLayout(content);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(10);
        auto* mark = new QLGlyph("hourglass", 16, false);
        line->addWidget(mark, 0, Qt::AlignTop);
        auto* column = new QVBoxLayout;
        column->setSpacing(2);
        auto* status = new QLText(QString(), QLFont::body(), QLText::Tone::primary, 1);
        auto* when = new QLText(QString(), QLFont::caption(), QLText::Tone::secondary, 1);
        column->addWidget(status);
        column->addWidget(when);
        line->addLayout(column, 1);
        auto* row = new RunRow(content);
        row->mark_ = mark;
        row->status_ = status;
        row->when_ = when;
        return row;
    }
    void setRun(const QLSavedRun& run) {
        // The copy is what a click opens, so it has to be replaced along with the visible text.
        run_ = run;
        if (run.status == QLatin1String("ok")) {
            mark_->setName("checkmark.circle.fill");
            mark_->setColor(Color::positive());
        } else if (run.status == QLatin1String("failed")) {
            mark_->setName("xmark.octagon.fill");
            mark_->setColor(Color::red());
        } else {
            // Every status other than "ok" and "failed" lands here, including one this page
            // doesn't know.
            mark_->setName("hourglass");
            mark_->setColor(Color::caution());
        }
        status_->setText(stepStatusWords(run.status));
        when_->setText(runWhen(run));
        button()->setObjectName(QStringLiteral("repeatJob.run.") + run.id);
        button()->setAccessibleName(runWords(run));
    }
    [[nodiscard]] const QLSavedRun& run() const { return run_; }

private:
    QLGlyph* mark_ = nullptr;
    QLText* status_ = nullptr;
    QLText* when_ = nullptr;
    QLSavedRun run_;
};

}  // namespace

RepeatJobDetailView::RepeatJobDetailView(RepeatJobsStore& store, QString jobId, AutomationsNav nav, QWidget* parent)
    : QWidget(parent), store_(&store), jobId_(std::move(jobId)), nav_(std::move(nav)) {
    setObjectName(QStringLiteral("repeatJob.page"));
    setWindowTitle(QStringLiteral("Repeat job"));
    auto* f5 = new QShortcut(QKeySequence(Qt::Key_F5), this);
    // F5 works only while the keyboard focus is on this page or inside it, so other pages in the
    // same window can have their own.
    f5->setContext(Qt::WidgetWithChildrenShortcut);
    connect(f5, &QShortcut::activated, this, &RepeatJobDetailView::refresh);
    // The widgets must exist before the signal is connected and before the first render, which
    // uses them unchecked. That render shows what the store already holds without waiting for a
    // change.
    makePage();
    connect(store_, &RepeatJobsStore::changed, this, &RepeatJobDetailView::render);
    render();
}

void RepeatJobDetailView::makePage() {
    states_ = new QStackedLayout(this);
    states_->setContentsMargins(0, 0, 0, 0);

    auto* loadingPage = new QWidget;
    auto* loadingLine = new QVBoxLayout(loadingPage);
    loading_ = new QLSpinner(nullptr, 20);
    loading_->setAccessibleName(QStringLiteral("Loading"));
    loadingLine->addWidget(loading_, 1, Qt::AlignCenter);
    // Added first, so it has index 0, which render uses to show the spinner. A page put in before
    // it would be shown in its place.
    states_->addWidget(loadingPage);

    gonePanel_ = new QWidget;
    auto* goneColumn = new QVBoxLayout(gonePanel_);
    goneColumn->setSpacing(8);
    goneColumn->addStretch(1);
    auto* mark = new QLGlyph("repeat", 32, false);
    mark->setColor(Color::secondary());
    goneColumn->addWidget(mark, 0, Qt::AlignHCenter);
    auto* goneTitle = new QLText(QStringLiteral("Not found"), QLFont::title2(QFont::DemiBold), QLText::Tone::primary, 1);
    goneTitle->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    goneColumn->addWidget(goneTitle);
    goneWhy_ = new QLText(QString(), QLFont::body(), QLText::Tone::secondary, 0);
    goneWhy_->setObjectName(QStringLiteral("repeatJob.gone"));
    goneWhy_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    goneColumn->addWidget(goneWhy_);
    goneColumn->addStretch(1);
    states_->addWidget(gonePanel_);

    form_ = new QLForm;
    title_ = new QLText(QString(), QLFont::title3(QFont::DemiBold), QLText::Tone::primary, 0);
    title_->setObjectName(QStringLiteral("repeatJob.title"));
    title_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    request_ = new QLText(QString(), QLFont::body(), QLText::Tone::secondary, 0);
    request_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    cadence_ = AutomationRows::labelled(QStringLiteral("How often"), QString());
    nextRun_ = AutomationRows::labelled(QStringLiteral("Next run"), QString());
    on_ = new QLSwitch(QStringLiteral("On"));
    on_->setObjectName(QStringLiteral("repeatJob.on"));
    on_->setAccessibleName(QStringLiteral("On"));
    // The switch shows the store's copy; a change asks the service and the answer moves it for good.
    connect(on_, &QAbstractButton::toggled, this, [this](bool checked) { setOn(checked); });
    form_->addSection(std::nullopt, {title_, request_, cadence_, nextRun_, on_});

    steps_ = new KeyedRows(KeyedRows::Look{Qt::Vertical, 12, -1});
    steps_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    form_->addSection(QStringLiteral("Steps"), {steps_},
                      QStringLiteral("Code steps run the same way every time. Only the judgment step reads with a model, the one picked in Settings, Models."));

    // While the job runs, Run now shows a spinner in place of its label and cannot be pressed.
    runNow_ = new QLButton(QStringLiteral("Run now"), QLButtonStyle{QLButtonKind::tertiary, QLButtonSize::compact, false});
    runNow_->setSymbol(SymbolName("play.fill"));
    runNow_->setObjectName(QStringLiteral("repeatJob.runNow"));
    connect(runNow_, &QAbstractButton::clicked, this, &RepeatJobDetailView::runNow);
    // The button sits in a line of its own with a stretch after it, so it keeps its natural width
    // instead of filling the form.
    auto* runLine = new QWidget;
    auto* line = new QHBoxLayout(runLine);
    line->setContentsMargins(0, 0, 0, 0);
    line->addWidget(runNow_);
    line->addStretch(1);
    form_->addSection(std::nullopt, {runLine});

    // Both the "No runs yet" text and the rows live in this one section; render shows exactly one
    // of them.
    auto* history = new QWidget;
    history->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* historyColumn = new QVBoxLayout(history);
    historyColumn->setContentsMargins(0, 0, 0, 0);
    noRuns_ = new QLText(QStringLiteral("No runs yet"), QLFont::body(), QLText::Tone::secondary, 0);
    historyColumn->addWidget(noRuns_);
    // A job that runs often has a long history: its rows are made near the view only.
    runs_ = new VirtualColumn(VirtualColumn::Look{.spacing = 6, .dividerInset = 0, .estimatedHeight = 44});
    runs_->setObjectName(QStringLiteral("repeatJob.runs"));
    runs_->setAccessibleName(QStringLiteral("Run history"));
    historyColumn->addWidget(runs_);
    form_->addSection(QStringLiteral("Run history"), {history});

    auto* remove = new QLTextButton(QStringLiteral("Delete repeat job"), QLTextButtonStyle{false, QLFont::body()});
    remove->setDestructiveRole(true);
    remove->setObjectName(QStringLiteral("repeatJob.delete"));
    remove->setAccessibleName(QStringLiteral("Delete repeat job"));
    connect(remove, &QAbstractButton::clicked, this, &RepeatJobDetailView::deleteJob);
    form_->addSection(std::nullopt, {remove});

    error_ = new QLText(QString(), QLFont::footnote(), QLText::Tone::red, 0);
    error_->setObjectName(QStringLiteral("repeatJob.error"));
    // The section is kept as well as the text, so that without an error render can hide the whole
    // of it and leave no empty block.
    errorSection_ = form_->addSection(std::nullopt, {error_});
    states_->addWidget(form_);
}

void RepeatJobDetailView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Loads only if the store has nothing yet. Later showings rely on the change signal, and F5
    // forces a new load.
    if (store_ && !store_->loaded()) refresh();
}

void RepeatJobDetailView::refresh() {
    [](QPointer<RepeatJobsStore> store) -> QCoro::Task<> {
        if (store) co_await store->load();
    }(store_);
}

// Leaves the switch as the person set it; the next render puts it to the job's enabled value,
// whatever that is by then.
void RepeatJobDetailView::setOn(bool on) { sendJobAction(store_, jobId_, on ? QStringLiteral("resume") : QStringLiteral("pause")); }

void RepeatJobDetailView::runNow() {
    // Checked here as well as by disabling the button, because this method is public and can be
    // called without a press. A store that is gone falls through to sendJobAction, which then does
    // nothing.
    if (store_ && store_->busy().contains(jobId_)) return;
    sendJobAction(store_, jobId_, QStringLiteral("run"));
}

void RepeatJobDetailView::deleteJob() {
    // Asked window-modal without waiting: the page's "Delete" answer sends, and the question goes with
    // the page.
    auto* box = new QLConfirmSheet(QStringLiteral("Delete this repeat job? Its runs stop."), QString(), this);
    box->setObjectName(QStringLiteral("repeatJob.deleteQuestion"));
    // Cancel is the default button, so deleting takes a deliberate choice.
    box->setDefaultButton(box->addButton(QStringLiteral("Cancel"), QLConfirmSheet::Role::cancel));
    QLButton* remove = box->addButton(QStringLiteral("Delete"), QLConfirmSheet::Role::destructive);
    remove->setObjectName(QStringLiteral("repeatJob.deleteQuestion.delete"));
    connect(remove, &QAbstractButton::clicked, this, &RepeatJobDetailView::sendDelete);
    QLSheetCard::present(*box, this);
}

// Takes the id by value and the page by QPointer, since the page may be closed while the delete is
// on its way; it is checked again after the wait. An unset leave is skipped because calling an
// empty std::function throws.
void RepeatJobDetailView::sendDelete() {
    [](QPointer<RepeatJobsStore> store, QString id, QPointer<RepeatJobDetailView> page) -> QCoro::Task<> {
        if (store) co_await store->sendAction(id, QStringLiteral("delete"));
        if (page && page->leave) page->leave();
    }(store_, jobId_, this);
}

void RepeatJobDetailView::render() {
    if (!store_) return;
    const QLSavedJob* found = store_->job(jobId_);
    if (!found) {
        // A missing job means two things: before the first load it may still arrive, so the
        // spinner shows; after it the job is gone, and the store's error, if there is one, is
        // given as the reason.
        if (!store_->loaded()) {
            states_->setCurrentIndex(0);
            return;
        }
        goneWhy_->setText(store_->error().value_or(QStringLiteral("This repeat job is gone.")));
        states_->setCurrentWidget(gonePanel_);
        return;
    }
    const QLSavedJob& job = *found;
    title_->setText(job.name);
    request_->setText(job.request);
    AutomationRows::showFormRow(request_, !job.request.isEmpty());
    AutomationRows::setLabelled(cadence_, QStringLiteral("How often"), job.cadence);
    // A paused job may still carry a next run time, but it won't run then, so the row needs both.
    // When hidden, it keeps its old text unseen.
    const bool next = job.enabled && job.nextRunAt;
    if (next) AutomationRows::setLabelled(nextRun_, QStringLiteral("Next run"), relativeDateText(job.nextRunAt));
    AutomationRows::showFormRow(nextRun_, next);
    {
        // setChecked emits toggled when the value changes, which would send "pause" or "resume"
        // back to the service for a change that came from the store. The block ends with this
        // scope, so the person's own presses still get through.
        const QSignalBlocker quiet(on_);
        on_->setChecked(job.enabled);
    }

    // Rows are keyed by step number, so a step whose title or kind changes keeps its key and its
    // row is filled again.
    steps_->setItems<JobStepRow>(
        job.steps, [](const QLSavedStep& step) { return QString::number(step.n); },
        [](const QLSavedStep& step) {
            auto* row = new JobStepRow;
            row->setStep(step);
            return row;
        },
        [](JobStepRow* row, const QLSavedStep& step) { row->setStep(step); });

    const bool running = store_->busy().contains(job.id);
    runNow_->setOverlay(running ? QLButton::Overlay::spinner : QLButton::Overlay::none);
    runNow_->setLabelOpacity(running ? 0 : 1);
    // A disabled button would hand the keyboard to its neighbour and scroll the page to it; instead the
    // keyboard waits, and comes back to Run now when the run ends unless the person went elsewhere.
    if (running && runNow_->hasFocus()) {
        // Must come before setEnabled below, since Qt moves the focus on as soon as a focused
        // widget is disabled. Further renders during the same run find no focus here and leave the
        // flag set.
        runNowHadFocus_ = true;
        runNow_->clearFocus();
    }
    runNow_->setEnabled(!running);
    // Comes after setEnabled, as a disabled button can't take the focus. The flag is dropped even
    // when the focus is elsewhere: if the person moved to the switch during the run, the focus
    // stays there and no later render pulls it back.
    if (!running && runNowHadFocus_) {
        runNowHadFocus_ = false;
        if (!QApplication::focusWidget()) runNow_->setFocus(Qt::OtherFocusReason);
    }

    noRuns_->setVisible(job.runs.isEmpty());
    runs_->setVisible(!job.runs.isEmpty());
    runs_->setItems<RunRow>(
        job.runs, [](const QLSavedRun& run) { return run.id; }, [](const QLSavedRun& run) { return runWords(run); },
        [this](const QLSavedRun& run) -> QWidget* {
            RunRow* row = RunRow::make();
            row->setRun(run);
            // Reads the run from the row at the moment of the click, not from the run passed in
            // here, because setRun may have replaced it since: a run opened after it ended shows
            // its final state, not the one it was first drawn with.
            connect(row->button(), &QAbstractButton::clicked, this, [this, row] {
                if (nav_.push) nav_.push(QVariant::fromValue(SavedRunPage{row->run()}));
            });
            return row;
        },
        [](RunRow* row, const QLSavedRun& run) { row->setRun(run); });

    // An error doesn't replace the form: the job's last known state stays readable above it.
    error_->setText(store_->error().value_or(QString()));
    errorSection_->setVisible(store_->error().has_value());
    states_->setCurrentWidget(form_);
}

#include "moc_RepeatJobDetailView.cpp"
