#include "Quorlith/Work/BackgroundTasksSheet.h"

#include "Quorlith/BotFace/UiKit.h"
#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/QLForm.h"
#include "Quorlith/Design/QLIconButton.h"
#include "Quorlith/Design/QLRow.h"
#include "Quorlith/Design/ScrollColumn.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Stores/Work/LiveJobs.h"
#include "Quorlith/Wire/ServerText.h"
#include "Quorlith/Work/StepListSheet.h"
#include "Quorlith/Work/StepNarration.h"
#include "Quorlith/Work/ThinkingOrbs.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

using Step = HomeJobLive::Step;

namespace {

QLabel* secondaryLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(QLFont::footnote());
    label->setTextFormat(Qt::PlainText);
    QPalette colors = label->palette();
    colors.setColor(QPalette::WindowText, Color::secondary());
    label->setPalette(colors);
    return label;
}

QLabel* symbolLabel(SymbolName name, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setPixmap(Glyphs::pixmap(name, 16, Color::secondary(), parent ? parent->devicePixelRatioF() : 1));
    label->setFixedSize(18, 18);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

}  // namespace

BackgroundTasksSheet::BackgroundTasksSheet(UiKit& kit, LiveJob& job, std::function<void()> stop, QWidget* parent)
    : QDialog(parent), kit_(kit), job_(&job), stop_(std::move(stop)) {
    setupContent();
    rebuild();
    connect(&job, &LiveJob::changed, this, &BackgroundTasksSheet::rebuild);
}

QList<BackgroundTasksSheet::Item> BackgroundTasksSheet::items(const std::optional<HomeJobLive>& live, const QList<Step>& steps) {
    QList<Item> rows;
    if (!live) return rows;
    Item run;
    run.id = QStringLiteral("run");
    run.kind = QStringLiteral("Bot job");
    if (live->session && live->session->title) run.title = *live->session->title;
    else run.title = live->title.isEmpty() ? QStringLiteral("This run") : live->title;
    run.running = run.stoppable = live->state == QLatin1String("queued") || live->state == QLatin1String("claimed");
    run.failed = live->state == QLatin1String("failed");
    run.since = parseISODate(live->claimedAt);
    run.steps = StepNarration::visibleSteps(steps);
    rows.append(run);
    for (const HomeJobLive::SubTask& task : live->tasks.value_or(QList<HomeJobLive::SubTask>())) {
        Item item;
        item.id = QStringLiteral("task-") + QString::number(task.n);
        item.kind = QStringLiteral("Bot");
        item.title = task.title;
        for (const Step& step : steps)
            if (step.parent == task.n) item.steps.append(step);
        if (!item.steps.isEmpty()) item.since = parseISODate(item.steps.first().at);
        item.running = !task.state || *task.state == QLatin1String("running");
        item.failed = task.state == QLatin1String("failed");
        rows.append(item);
    }
    return rows;
}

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
    listColumn_ = scrolled.column;
    pages_->addWidget(scrolled.area);

    stepsPage_ = new QWidget(pages_);
    auto* stepsColumn = new QVBoxLayout(stepsPage_);
    stepsColumn->setContentsMargins(0, 0, 0, 0);
    auto* backButton = new QPushButton(QStringLiteral("Back"), stepsPage_);
    backButton->setFlat(true);
    backButton->setAutoDefault(false);
    backButton->setIcon(QIcon(Glyphs::pixmap(SymbolName("chevron.left"), 12, Color::secondary(), devicePixelRatioF())));
    connect(backButton, &QPushButton::clicked, this, &BackgroundTasksSheet::back);
    auto* backLine = new QHBoxLayout;
    backLine->setContentsMargins(8, 0, 8, 0);
    backLine->addWidget(backButton);
    backLine->addStretch(1);
    stepsColumn->addLayout(backLine);
    pages_->addWidget(stepsPage_);
}

void BackgroundTasksSheet::rebuild() {
    if (!job_) return;
    QList<Item> made = items(job_->live(), job_->steps());
    const bool same = made == items_ && listColumn_->count() > 0;
    items_ = std::move(made);
    if (openItem_) rebuildSteps();
    // The meta lines' times are read when the record changes; the sheet keeps no clock of its own.
    if (same) return;
    QWidget* focused = focusWidget();
    const QString focusName = focused && listContent_->isAncestorOf(focused) ? focused->objectName() : QString();
    while (QLayoutItem* item = listColumn_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    QList<Item> running;
    QList<Item> finished;
    for (const Item& item : std::as_const(items_)) (item.running ? running : finished).append(item);
    listColumn_->addWidget(new QLSectionHeader(QStringLiteral("Running"), std::nullopt, {}, listContent_));
    if (running.isEmpty()) listColumn_->addWidget(secondaryLabel(QStringLiteral("Nothing is running."), listContent_));
    auto* runningGroup = new QLRowGroup(36, listContent_);
    runningGroup->setItems(running, [this](const Item& item) { return row(item); });
    listColumn_->addWidget(runningGroup);
    if (!finished.isEmpty()) {
        listColumn_->addSpacing(12);
        auto* toggle = new QPushButton(QStringLiteral("Finished %1").arg(finished.size()), listContent_);
        toggle->setObjectName(QStringLiteral("tasks.finished"));
        toggle->setFlat(true);
        toggle->setAutoDefault(false);
        toggle->setFont(QLFont::headline());
        toggle->setMinimumHeight(44);
        toggle->setAccessibleName(QStringLiteral("Finished"));
        toggle->setAccessibleDescription(QStringLiteral("%1 finished").arg(finished.size()));
        toggle->setCheckable(true);
        toggle->setChecked(showFinished_);
        toggle->setIcon(QIcon(Glyphs::pixmap(showFinished_ ? SymbolName("chevron.down") : SymbolName("chevron.right"), 12, Color::tertiary(),
                                             devicePixelRatioF())));
        connect(toggle, &QPushButton::clicked, this, [this] { setFinishedOpen(!showFinished_); });
        listColumn_->addWidget(toggle, 0, Qt::AlignLeft);
        if (showFinished_) {
            auto* finishedGroup = new QLRowGroup(36, listContent_);
            finishedGroup->setItems(finished, [this](const Item& item) { return row(item); });
            listColumn_->addWidget(finishedGroup);
        }
    }
    listColumn_->addStretch(1);
    if (!focusName.isEmpty())
        if (auto* again = listContent_->findChild<QWidget*>(focusName)) again->setFocus();
}

QWidget* BackgroundTasksSheet::row(const Item& item) {
    QWidget* leading = item.running ? static_cast<QWidget*>(new ThinkingOrbs(kit_, OrbState::solving, 18))
                                    : symbolLabel(item.failed ? SymbolName("xmark.circle") : SymbolName("checkmark.circle"), nullptr);
    auto* trailing = new QWidget;
    auto* line = new QHBoxLayout(trailing);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(4);
    auto* details = new QPushButton(QStringLiteral("Details"), trailing);
    details->setObjectName(QStringLiteral("tasks.details.") + item.id);
    details->setFlat(true);
    details->setAutoDefault(false);
    details->setFont(QLFont::footnote(QFont::DemiBold));
    details->setMinimumHeight(44);
    details->setAccessibleName(QStringLiteral("Details"));
    details->setAccessibleDescription(item.title);
    connect(details, &QPushButton::clicked, this, [this, id = item.id] { openItem(id); });
    line->addWidget(details);
    if (item.stoppable) {
        auto* stop = new QLIconButton("stop.circle", QStringLiteral("Stop"), QLIconSize::regular, false, QLButtonPhase::idle(),
                                      std::nullopt, [this] {
                                          if (stop_) stop_();
                                      });
        stop->setObjectName(QStringLiteral("tasks.stop"));
        line->addWidget(stop);
    }
    auto* made = new QLRow(item.title, metaLine(item, QDateTime::currentDateTimeUtc()), 1, QFont::Normal, leading, trailing);
    made->setObjectName(QStringLiteral("tasks.row.") + item.id);
    made->setAccessibleName(item.title);
    return made;
}

void BackgroundTasksSheet::setFinishedOpen(bool open) {
    if (open == showFinished_) return;
    showFinished_ = open;
    items_.clear();  // built again with the new state of the list
    rebuild();
    if (auto* toggle = listContent_->findChild<QWidget*>(QStringLiteral("tasks.finished"))) toggle->setFocus();
}

void BackgroundTasksSheet::openItem(const QString& id) {
    openItem_ = id;
    rebuildSteps();
    pages_->setCurrentWidget(stepsPage_);
}

void BackgroundTasksSheet::rebuildSteps() {
    // The row is looked up afresh; one that is gone leaves the page empty.
    delete stepsContent_;
    stepsContent_ = nullptr;
    const Item* found = nullptr;
    for (const Item& item : std::as_const(items_))
        if (item.id == *openItem_) found = &item;
    if (!found) return;
    stepsContent_ = new QWidget(stepsPage_);
    auto* column = new QVBoxLayout(stepsContent_);
    column->setContentsMargins(16, 0, 16, 16);
    auto* title = new QLabel(found->title, stepsContent_);
    title->setFont(QLFont::headline());
    title->setTextFormat(Qt::PlainText);
    column->addWidget(title);
    if (found->steps.isEmpty()) {
        column->addWidget(secondaryLabel(QStringLiteral("No steps yet."), stepsContent_));
    } else {
        for (qsizetype i = 0; i < found->steps.size(); ++i) {
            const Step& step = found->steps.at(i);
            const bool last = i == found->steps.size() - 1;
            const QString phrase = last && found->running ? StepNarration::liveLine(step) : StepNarration::doneLine(step);
            const std::optional<QString> detail = StepNarration::detailLine(step, phrase);
            auto* label = new QLabel(detail ? phrase + QStringLiteral(" · ") + *detail : phrase, stepsContent_);
            label->setFont(QLFont::body());
            label->setTextFormat(Qt::PlainText);
            label->setObjectName(QStringLiteral("tasks.step.%1").arg(i));
            column->addWidget(label);
        }
    }
    column->addStretch(1);
    stepsPage_->layout()->addWidget(stepsContent_);
}

void BackgroundTasksSheet::back() {
    openItem_.reset();
    delete stepsContent_;
    stepsContent_ = nullptr;
    pages_->setCurrentIndex(0);
}

#include "moc_BackgroundTasksSheet.cpp"
