/*
 * Shows a run and its sub-tasks on three stacked pages: the list, the steps of one row, and one
 * step. Each change signal from the job runs refresh(), which rebuilds items_ and updates the list
 * and the open inner pages from it. The open row and step are remembered by id and number, not by
 * pointer, because items_ is replaced on every refresh. setupContent() has to run before the first
 * refresh(), since it makes the widgets that refresh() writes to. Opening and closing the finished
 * list also goes through refresh(), steered by showFinished_, turnNow_ and closing_.
 */
#include "Quorlith/Work/BackgroundTasksSheet.h"

#include "Quorlith/BotFace/UiKit.h"
#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/KeyedRows.h"
#include "Quorlith/Design/Motion.h"
#include "Quorlith/Design/QLChevron.h"
#include "Quorlith/Design/Transitions.h"
#include "Quorlith/Design/VirtualColumn.h"
#include "Quorlith/Design/QLForm.h"
#include "Quorlith/Design/QLIconButton.h"
#include "Quorlith/Design/QLRow.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/QLTextButton.h"
#include "Quorlith/Design/ScrollColumn.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Stores/Work/LiveJobs.h"
#include "Quorlith/Wire/ServerText.h"
#include "Quorlith/Work/StepNarration.h"
#include "Quorlith/Work/StepRows.h"
#include "Quorlith/Work/ThinkingOrbs.h"

#include <QHash>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QVariantAnimation>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

using Step = HomeJobLive::Step;

namespace {

QLabel* secondaryLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(QLFont::footnote());
    // Plain text keeps Qt from reading tags in the string as rich text.
    label->setTextFormat(Qt::PlainText);
    QPalette colors = label->palette();
    colors.setColor(QPalette::WindowText, Color::secondary());
    label->setPalette(colors);
    return label;
}

// The 16-pixel glyph sits centred in an 18-pixel box, the size row() gives the orbs, so both kinds
// of leading widget take the same room. Without a parent the glyph is drawn at pixel ratio 1;
// setRow() draws it again at the label's own ratio.
QLabel* symbolLabel(SymbolName name, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setPixmap(Glyphs::pixmap(name, 16, Color::secondary(), parent ? parent->devicePixelRatioF() : 1));
    label->setFixedSize(18, 18);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

}  // namespace

BackgroundTasksSheet::BackgroundTasksSheet(UiKit& kit, LiveJob& job, std::function<void()> stop, QString botName, QWidget* parent)
    : QDialog(parent), kit_(kit), botName_(std::move(botName)), job_(&job), stop_(std::move(stop)) {
    setupContent();
    refresh();
    // Connected after the first refresh() has filled the page. With the sheet as receiver, Qt
    // drops the connection when the sheet is destroyed.
    connect(&job, &LiveJob::changed, this, &BackgroundTasksSheet::refresh);
}

QList<BackgroundTasksSheet::Item> BackgroundTasksSheet::items(const std::optional<HomeJobLive>& live, const QList<Step>& steps) {
    QList<Item> rows;
    // No record means no rows: refresh() then shows "Nothing is running." and hides the finished
    // block.
    if (!live) return rows;
    Item run;
    run.id = QStringLiteral("run");
    run.kind = QStringLiteral("Bot job");
    if (live->session && live->session->title) run.title = *live->session->title;
    else run.title = live->title.isEmpty() ? QStringLiteral("This run") : live->title;
    // Queued and claimed are the two states that count as running. Every other state puts the run
    // under Finished, and the Stop button goes with the same test.
    run.running = run.stoppable = live->state == QLatin1String("queued") || live->state == QLatin1String("claimed");
    run.failed = live->state == QLatin1String("failed");
    run.since = parseISODate(live->claimedAt);
    // The run's row shows the steps that visibleSteps() lets through, while the sub-tasks below
    // pick theirs from the full list by parent number.
    run.steps = StepNarration::visibleSteps(steps);
    rows.append(run);
    for (const HomeJobLive::SubTask& task : live->tasks.value_or(QList<HomeJobLive::SubTask>())) {
        Item item;
        // The prefix keeps sub-task ids apart from "run". This id keys the row in its list, names
        // its widgets and is what openItem() looks up, so it has to stay the same from one refresh
        // to the next.
        item.id = QStringLiteral("task-") + QString::number(task.n);
        item.kind = QStringLiteral("Bot");
        item.title = task.title;
        for (const Step& step : steps)
            if (step.parent == task.n) item.steps.append(step);
        // A sub-task's start is taken from the time of its first step. Until it has one,
        // metaLine() leaves the duration out.
        if (!item.steps.isEmpty()) item.since = parseISODate(item.steps.first().at);
        // A sub-task without a state counts as running. The comparison for failed is false on an
        // empty state, so such a task is never both.
        item.running = !task.state || *task.state == QLatin1String("running");
        item.failed = task.state == QLatin1String("failed");
        rows.append(item);
    }
    return rows;
}

// The duration appears only while the item runs and has a start. A start ahead of this machine's
// clock would give a negative time, so it is held at 0. Example: 59 seconds gives "59 s", 60 gives
// "1 min 0 s", and 3725 gives "62 min 5 s", as hours are not split off.
QString BackgroundTasksSheet::metaLine(const Item& item, const QDateTime& now) {
    QStringList parts{item.kind};
    if (item.running && item.since) {
        const qint64 seconds = std::max<qint64>(0, item.since->secsTo(now));
        parts.append(seconds < 60 ? QStringLiteral("%1 s").arg(seconds) : QStringLiteral("%1 min %2 s").arg(seconds / 60).arg(seconds % 60));
    }
    if (!item.steps.isEmpty())
        parts.append(QStringLiteral("%1 step%2").arg(item.steps.size()).arg(item.steps.size() == 1 ? QString() : QStringLiteral("s")));
    return parts.join(QStringLiteral(", "));
}

// Makes the widgets once; later changes only fill, show or hide them. The list has to be the first
// page added to pages_, because back() returns to it by index 0.
void BackgroundTasksSheet::setupContent() {
    setObjectName(QStringLiteral("tasks.sheet"));
    setWindowTitle(QStringLiteral("Background tasks"));
    setAccessibleName(QStringLiteral("Background tasks"));
    setMinimumSize(leastWidth, leastHeight);
    resize(520, 540);
    QPalette colors = palette();
    colors.setColor(QPalette::Window, Color::paper());
    setPalette(colors);
    setAutoFillBackground(true);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(8, 4, 16, 4);
    auto* close = new QLIconButton("xmark", QStringLiteral("Close"), QLIconSize::small, false, QLButtonPhase::idle(), std::nullopt,
                                   [this] { reject(); });
    bar->addWidget(close);
    auto* title = new QLabel(QStringLiteral("Background tasks"), this);
    title->setFont(QLFont::headline());
    bar->addWidget(title, 1);
    outer->addLayout(bar);

    pages_ = new QStackedWidget(this);
    outer->addWidget(pages_, 1);
    const ScrollColumn scrolled =
        makeScrollColumn(pages_, {.margins = {16, 16, 16, 16}, .spacing = 8, .takesFocus = true});
    scrolled.area->setAccessibleName(QStringLiteral("Tasks"));
    listContent_ = scrolled.content;
    QVBoxLayout* list = scrolled.column;
    pages_->addWidget(scrolled.area);
    list->addWidget(new QLSectionHeader(QStringLiteral("Running"), std::nullopt, {}, listContent_));
    nothingRunning_ = secondaryLabel(QStringLiteral("Nothing is running."), listContent_);
    list->addWidget(nothingRunning_);
    runningRows_ = new KeyedRows(KeyedRows::Look{Qt::Vertical, 0, 36}, listContent_);
    list->addWidget(runningRows_);
    // The heading line and the finished rows share one parent, so refresh() can hide both with a
    // single call when nothing has finished.
    finishedBlock_ = new QWidget(listContent_);
    auto* finishedColumn = new QVBoxLayout(finishedBlock_);
    finishedColumn->setContentsMargins(0, 12, 0, 0);
    finishedColumn->setSpacing(8);
    // "Finished 2 ............ >": the whole line is the button.
    auto* toggleLine = new QWidget;
    toggleLine->setMinimumHeight(44);
    auto* toggleRow = new QHBoxLayout(toggleLine);
    toggleRow->setContentsMargins(0, 0, 0, 0);
    toggleRow->setSpacing(8);
    toggleRow->addWidget(new QLText(QStringLiteral("Finished"), QLFont::headline(), QLText::Tone::primary, 1, toggleLine), 0,
                         Qt::AlignVCenter);
    finishedCount_ = new QLText(QString(), QLFont::monospacedDigits(QLFont::headline()), QLText::Tone::secondary, 1, toggleLine);
    finishedCount_->setObjectName(QStringLiteral("tasks.finished.count"));
    toggleRow->addWidget(finishedCount_, 0, Qt::AlignVCenter);
    toggleRow->addStretch(1);
    // "chevron.right" at the caption's size.
    finishedChevron_ = new QLChevron(QLFont::caption().pixelSize(), toggleLine);
    finishedChevron_->setObjectName(QStringLiteral("tasks.finished.chevron"));
    toggleRow->addWidget(finishedChevron_, 0, Qt::AlignVCenter);
    finishedToggle_ = new QLRowButton(toggleLine, finishedBlock_);
    finishedToggle_->setObjectName(QStringLiteral("tasks.finished"));
    finishedToggle_->setAccessibleName(QStringLiteral("Finished"));
    finishedToggle_->setCheckable(true);
    // The click flips showFinished_ instead of reading the button's own checked state. refresh()
    // then sets the check from that field, so the two agree also when setFinishedOpen() is called
    // from code.
    connect(finishedToggle_, &QAbstractButton::clicked, this, [this] { setFinishedOpen(!showFinished_); });
    finishedColumn->addWidget(finishedToggle_);
    finishedRows_ = new KeyedRows(KeyedRows::Look{Qt::Vertical, 0, 36}, finishedBlock_);
    finishedColumn->addWidget(finishedRows_);
    list->addWidget(finishedBlock_);
    list->addStretch(1);

    stepsPage_ = new QWidget(pages_);
    auto* stepsColumn = new QVBoxLayout(stepsPage_);
    stepsColumn->setContentsMargins(0, 0, 0, 0);
    stepsColumn->setSpacing(0);
    // This page and the step page share one slot: back() tells from openStep_ which of them is
    // being left.
    connect(addBackLine(stepsPage_, stepsColumn, QStringLiteral("tasks.back")), &QAbstractButton::clicked, this,
            &BackgroundTasksSheet::back);
    const ScrollColumn stepsScrolled = makeScrollColumn(stepsPage_, {.margins = {16, 16, 16, 16}, .spacing = 0});
    stepsScrolled.area->setAccessibleName(QStringLiteral("Steps"));
    QWidget* stepsContent = stepsScrolled.content;
    QVBoxLayout* column = stepsScrolled.column;
    stepsTitle_ = new QLabel(stepsContent);
    stepsTitle_->setFont(QLFont::headline());
    stepsTitle_->setTextFormat(Qt::PlainText);
    column->addWidget(stepsTitle_);
    noSteps_ = secondaryLabel(QStringLiteral("No steps yet."), stepsContent);
    column->addWidget(noSteps_);
    // A task that works long has many steps: their rows are made near the view only.
    stepRows_ = new VirtualColumn(VirtualColumn::Look{.estimatedHeight = 44}, stepsContent);
    stepRows_->setObjectName(QStringLiteral("tasks.steps"));
    stepRows_->setAccessibleName(QStringLiteral("Steps"));
    column->addWidget(stepRows_);
    column->addStretch(1);
    stepsColumn->addWidget(stepsScrolled.area, 1);
    pages_->addWidget(stepsPage_);

    stepPage_ = new StepPage(kit_, QStringLiteral("tasks.step.back"), botName_, pages_);
    connect(stepPage_, &StepPage::backClicked, this, &BackgroundTasksSheet::back);
    pages_->addWidget(stepPage_);
}

void BackgroundTasksSheet::refresh() {
    // The job is held by a QPointer, which turns null when the job is destroyed. The sheet then
    // keeps showing the last rows it had.
    if (!job_) return;
    items_ = items(job_->live(), job_->steps());
    // Runs after items_ is replaced, so the open steps page reads the new rows.
    if (openItem_) refreshSteps();
    QList<Item> running;
    QList<Item> finished;
    // Splitting keeps the order from items() in both lists, so the run comes before its sub-tasks
    // wherever they share a list.
    for (const Item& item : std::as_const(items_)) (item.running ? running : finished).append(item);
    nothingRunning_->setVisible(running.isEmpty());
    // The meta lines' times are read when the record changes; the sheet keeps no clock of its own.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const auto keyOf = [](const Item& item) { return item.id; };
    const auto make = [this, now](const Item& item) { return row(item, now); };
    const auto update = [this, now](QLRow* made, const Item& item) { setRow(made, item, now); };
    runningRows_->setItems<QLRow>(running, keyOf, make, update);
    finishedBlock_->setVisible(!finished.isEmpty());
    finishedCount_->setText(QString::number(finished.size()));
    finishedToggle_->setAccessibleDescription(QStringLiteral("%1 finished").arg(finished.size()));
    // Setting the check from code emits toggled, not clicked, so this does not call back into
    // setFinishedOpen().
    finishedToggle_->setChecked(showFinished_);
    // Opened or closed now: the chevron turns on the list's curve.
    finishedChevron_->setOpen(showFinished_, turnNow_ ? std::optional(finishedMotion()) : std::nullopt);
    // Closing, the finished rows stay until they have faded out.
    finishedRows_->setItems<QLRow>(showFinished_ || closing_ ? finished : QList<Item>(), keyOf, make, update);
    // Opened now: the finished rows come in on the list's spring.
    if (turnNow_ && showFinished_) QLTransition::arrive(finishedRows_, {}, finishedMotion(), &kit_.lowPower());
}

QLRow* BackgroundTasksSheet::row(const Item& item, const QDateTime& now) {
    // A row stays in its list (running or finished): a task that ends gets a row in the other one.
    QWidget* leading = item.running ? static_cast<QWidget*>(new ThinkingOrbs(kit_, OrbState::solving, 18))
                                    : symbolLabel(item.failed ? SymbolName("xmark.circle") : SymbolName("checkmark.circle"), nullptr);
    leading->setObjectName(QStringLiteral("tasks.leading"));
    auto* trailing = new QWidget;
    auto* line = new QHBoxLayout(trailing);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(4);
    auto* details = new QLTextButton(QStringLiteral("Details"), {true, QLFont::footnote(QFont::DemiBold)}, trailing);
    details->setObjectName(QStringLiteral("tasks.details.") + item.id);
    // The id is captured by value, since the item passed in may be gone by the time of the click.
    connect(details, &QAbstractButton::clicked, this, [this, id = item.id] { openItem(id); });
    line->addWidget(details);
    // Every row gets the button, but setRow() shows it only where the item is stoppable, which
    // items() sets for the run alone.
    auto* stop = new QLIconButton("stop.circle", QStringLiteral("Stop"), QLIconSize::regular, false, QLButtonPhase::idle(),
                                  std::nullopt, [this] {
                                      if (stop_) stop_();
                                  });
    stop->setObjectName(QStringLiteral("tasks.stop"));
    line->addWidget(stop);
    auto* made = new QLRow(item.title, metaLine(item, now), 1, QFont::Normal, leading, trailing);
    made->setObjectName(QStringLiteral("tasks.row.") + item.id);
    // Comes last because setRow() finds the leading symbol and the buttons by the object names
    // given above. New and kept rows thus get their texts from the same code.
    setRow(made, item, now);
    return made;
}

void BackgroundTasksSheet::setRow(QLRow* row, const Item& item, const QDateTime& now) {
    row->setAccessibleName(item.title);
    row->titleText()->setText(item.title);
    if (QLText* meta = row->metaText()) meta->setText(metaLine(item, now));
    // A finished row's leading widget is the QLabel from symbolLabel(), and its glyph is set anew
    // in case the item's failed mark has changed. A running row has orbs there, and the cast is
    // what tells the two apart.
    if (auto* symbol = qobject_cast<QLabel*>(row->findChild<QWidget*>(QStringLiteral("tasks.leading"))))
        symbol->setPixmap(Glyphs::pixmap(item.failed ? SymbolName("xmark.circle") : SymbolName("checkmark.circle"), 16,
                                         Color::secondary(), symbol->devicePixelRatioF()));
    if (auto* details = row->findChild<QAbstractButton*>(QStringLiteral("tasks.details.") + item.id))
        details->setAccessibleDescription(item.title);
    if (auto* stop = row->findChild<QWidget*>(QStringLiteral("tasks.stop"))) stop->setVisible(item.stoppable);
}

// Opening fills the rows and animates them in. Closing sets closing_ first, so that refresh()
// keeps the rows for the fade, and a second refresh() at its end removes them. If there are no
// rows or they are not on screen, there is no fade and the first refresh() empties the list at
// once.
void BackgroundTasksSheet::setFinishedOpen(bool open) {
    if (open == showFinished_) return;
    showFinished_ = open;
    // A list that opens again while it closes turns back; its rows were never taken.
    closing_ = !open && !finishedRows_->isEmpty() && finishedRows_->isVisible();
    // Set just for this one refresh(), so that refreshes caused by the job do not start the
    // chevron's turn or the rows' arrival again.
    turnNow_ = true;
    refresh();
    turnNow_ = false;
    if (!closing_) return;
    QPointer<BackgroundTasksSheet> self(this);
    QLTransition::leave(finishedRows_, {}, finishedMotion(), &kit_.lowPower(), [self] {
        // The fade ends later than this call: the sheet may be destroyed by then, or the list
        // opened again, and in that case the rows have to stay.
        if (!self || self->showFinished_) return;
        self->closing_ = false;
        self->refresh();
    });
}

QLMotion::Animation BackgroundTasksSheet::finishedMotion() { return QLMotion::spring(0.25, 1.0); }

QVariantAnimation* BackgroundTasksSheet::chevronTurn() const { return finishedChevron_->turning(); }

void BackgroundTasksSheet::openItem(const QString& id) {
    openItem_ = id;
    // The step is cleared before refreshSteps(), which would otherwise look up the old step's
    // number among the new row's steps and fill the step page with the result.
    openStep_.reset();
    stepPage_->clear();
    // Has to come before the focus below, since stepRows() returns the rows this call has the
    // column make.
    refreshSteps();
    pages_->setCurrentWidget(stepsPage_);
    // The keyboard starts on the first step, so Tab and Return work from there at once.
    if (const QList<StepRowButton*> rows = stepRows(); !rows.isEmpty()) rows.first()->setFocus(Qt::OtherFocusReason);
}

// Needs openItem_ to be set, as it is read without a check here; the callers see to that. It fills
// the steps page and, if a step is open, that step's page too, but never switches pages.
void BackgroundTasksSheet::refreshSteps() {
    // The row is looked up afresh; one that is gone leaves the page empty.
    const Item* found = nullptr;
    for (const Item& item : std::as_const(items_))
        if (item.id == *openItem_) found = &item;
    stepsTitle_->setText(found ? found->title : QString());
    stepsTitle_->setVisible(found);
    // The message is for a row that exists and has no steps. For a row that is gone, both the
    // title and the message are hidden.
    noSteps_->setVisible(found && found->steps.isEmpty());
    // The column keeps its makers for rows it makes later: they hold the steps by value.
    const auto steps = std::make_shared<const QList<Step>>(found ? found->steps : QList<Step>());
    // Only a running row's last step is live; every list's last row draws no line on to a next one.
    const bool running = found && found->running;
    // With three steps in a running item, only index 2 is live and last; once the item has
    // finished, index 2 is still last but no longer live. The lambda captures copies and the
    // shared list, so it does not depend on items_ or on the found pointer.
    const auto faceOf = [steps, running, botName = botName_](qsizetype i) {
        const bool last = i == steps->size() - 1;
        return StepRowFace::of(steps->at(i), running && last, last, botName);
    };
    QStringList keys;
    QStringList names;
    QHash<qint64, int> seen;
    for (qsizetype i = 0; i < steps->size(); ++i) {
        // A step number can occur more than once, so a count is added to keep the keys unique:
        // numbers 4, 5, 5 give "4#0", "5#0", "5#1". A step added at the end leaves the earlier
        // keys as they were.
        keys << QString::number(steps->at(i).n) + QLatin1Char('#') + QString::number(seen[steps->at(i).n]++);
        names << faceOf(i).accessibleText();
    }
    stepRows_->sync(
        keys, names,
        [this, faceOf, steps](qsizetype i) -> QWidget* {
            auto* row = new StepRowButton(kit_, faceOf(i));
            row->setObjectName(QStringLiteral("tasks.step.%1").arg(i));
            // Carries the step's number, not its index, because openStep() looks steps up by
            // number and an index can come to mean another step as the list changes.
            connect(row, &QAbstractButton::clicked, this, [this, n = steps->at(i).n] { openStep(n); });
            return row;
        },
        [faceOf](QWidget* row, qsizetype i) {
            auto* button = static_cast<StepRowButton*>(row);
            button->setFace(faceOf(i));
            // The name holds the index, so it is written again whenever a kept row is updated, as
            // its place may have changed.
            button->setObjectName(QStringLiteral("tasks.step.%1").arg(i));
        });
    if (openStep_) {
        // An open step's page follows the step's newest value; a step no longer there leaves it empty.
        const Step* step = nullptr;
        for (const Step& candidate : *steps)
            if (candidate.n == *openStep_) {
                step = &candidate;
                break;
            }
        stepPage_->showStep(step);
    }
}

QList<StepRowButton*> BackgroundTasksSheet::stepRows() const {
    QList<StepRowButton*> rows;
    // Going back to the list does not empty the column, so without this check the rows of the item
    // last opened would still be returned.
    if (!openItem_) return rows;
    // The cast holds because refreshSteps() gives the column a maker that creates nothing but
    // StepRowButton.
    for (QWidget* row : stepRows_->madeRows()) rows.append(static_cast<StepRowButton*>(row));
    return rows;
}

void BackgroundTasksSheet::openStep(qint64 n) {
    if (!openItem_) return;
    // Set before refreshSteps(), which fills the step page only when a step is open. The page thus
    // has its content before it is shown and its back button gets the focus.
    openStep_ = n;
    refreshSteps();
    pages_->setCurrentWidget(stepPage_);
    stepPage_->backButton()->setFocus(Qt::OtherFocusReason);
}

StepDetailView* BackgroundTasksSheet::stepDetail() const { return stepPage_->detail(); }

// Leaves one level per call. Resetting openStep_ or openItem_ also stops later refreshes from
// updating the page that was left.
void BackgroundTasksSheet::back() {
    if (openStep_) {
        // Copied before the reset, because the number is still needed to find the row that gets
        // the focus. If that row is not among those made near the view, the focus is not moved to
        // a row.
        const qint64 n = *openStep_;
        openStep_.reset();
        stepPage_->clear();
        pages_->setCurrentWidget(stepsPage_);
        // The keyboard goes back to the step it came from.
        for (StepRowButton* row : stepRows())
            if (row->face().step.n == n) {
                row->setFocus(Qt::OtherFocusReason);
                break;
            }
        return;
    }
    openItem_.reset();
    pages_->setCurrentIndex(0);
}

#include "moc_BackgroundTasksSheet.cpp"
