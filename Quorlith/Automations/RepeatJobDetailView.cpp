#include "Quorlith/Automations/RepeatJobDetailView.h"

#include "Quorlith/Automations/AutomationRows.h"
#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/LayoutRefill.h"
#include "Quorlith/Design/QLForm.h"
#include "Quorlith/Design/QLSpinner.h"
#include "Quorlith/Design/QLSwitch.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/QLTextButton.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Stores/Automations/RepeatJobsStore.h"
#include "Quorlith/Wire/ServerText.h"

#include <QHBoxLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace {

void sendJobAction(QPointer<RepeatJobsStore> store, const QString& id, const QString& action) {
    [](QPointer<RepeatJobsStore> store, QString id, QString action) -> QCoro::Task<> {
        if (store) co_await store->sendAction(id, action);
    }(std::move(store), id, action);
}
}  // namespace

RepeatJobDetailView::RepeatJobDetailView(RepeatJobsStore& store, QString jobId, AutomationsNav nav, QWidget* parent)
    : QWidget(parent), store_(&store), jobId_(std::move(jobId)), nav_(std::move(nav)) {
    setObjectName(QStringLiteral("repeatJob.page"));
    setWindowTitle(QStringLiteral("Repeat job"));
    content_ = new QVBoxLayout(this);
    content_->setContentsMargins(0, 0, 0, 0);
    auto* f5 = new QShortcut(QKeySequence(Qt::Key_F5), this);
    f5->setContext(Qt::WidgetWithChildrenShortcut);
    connect(f5, &QShortcut::activated, this, &RepeatJobDetailView::refresh);
    connect(store_, &RepeatJobsStore::changed, this, &RepeatJobDetailView::render);
    render();
}

void RepeatJobDetailView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (store_ && !store_->loaded()) refresh();
}

void RepeatJobDetailView::refresh() {
    [](QPointer<RepeatJobsStore> store) -> QCoro::Task<> {
        if (store) co_await store->load();
    }(store_);
}

void RepeatJobDetailView::setOn(bool on) { sendJobAction(store_, jobId_, on ? QStringLiteral("resume") : QStringLiteral("pause")); }
void RepeatJobDetailView::runNow() { sendJobAction(store_, jobId_, QStringLiteral("run")); }

void RepeatJobDetailView::deleteJob() {
    // Asked window-modal without waiting: the page's "Delete" answer sends, and the question goes with
    // the page.
    auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Delete this repeat job? Its runs stop."),
                                QStringLiteral("Delete this repeat job? Its runs stop."), QMessageBox::Cancel, this);
    box->setObjectName(QStringLiteral("repeatJob.deleteQuestion"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton* remove = box->addButton(QStringLiteral("Delete"), QMessageBox::DestructiveRole);
    remove->setObjectName(QStringLiteral("repeatJob.deleteQuestion.delete"));
    box->setDefaultButton(QMessageBox::Cancel);
    connect(remove, &QAbstractButton::clicked, this, &RepeatJobDetailView::sendDelete);
    box->open();
}

void RepeatJobDetailView::sendDelete() {
    [](QPointer<RepeatJobsStore> store, QString id, QPointer<RepeatJobDetailView> page) -> QCoro::Task<> {
        if (store) co_await store->sendAction(id, QStringLiteral("delete"));
        if (page && page->leave) page->leave();
    }(store_, jobId_, this);
}

void RepeatJobDetailView::render() {
    clearForRefill(content_);
    if (!store_) return;
    const QLSavedJob* found = store_->job(jobId_);
    if (!found) {
        if (!store_->loaded()) {
            auto* spinner = new QLSpinner(nullptr, 20);
            spinner->setAccessibleName(QStringLiteral("Loading"));
            content_->addWidget(spinner, 1, Qt::AlignCenter);
            return;
        }
        auto* panel = new QWidget;
        auto* column = new QVBoxLayout(panel);
        column->setSpacing(8);
        column->addStretch(1);
        auto* mark = new QLGlyph("repeat", 32, false);
        mark->setColor(Color::secondary());
        column->addWidget(mark, 0, Qt::AlignHCenter);
        auto* title = new QLText(QStringLiteral("Not found"), QLFont::title2(QFont::DemiBold), QLText::Tone::primary, 1);
        title->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        column->addWidget(title);
        auto* why = new QLText(store_->error().value_or(QStringLiteral("This repeat job is gone.")), QLFont::body(),
                               QLText::Tone::secondary, 0);
        why->setObjectName(QStringLiteral("repeatJob.gone"));
        why->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        column->addWidget(why);
        column->addStretch(1);
        content_->addWidget(panel, 1);
        return;
    }
    const QLSavedJob job = *found;
    auto* form = new QLForm;
    content_->addWidget(form, 1);

    auto* title = new QLText(job.name, QLFont::title2(QFont::DemiBold), QLText::Tone::primary, 0);
    title->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    QList<QWidget*> top{title};
    if (!job.request.isEmpty()) {
        auto* request = new QLText(job.request, QLFont::body(), QLText::Tone::secondary, 0);
        request->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        top.append(request);
    }
    top.append(AutomationRows::labelled(QStringLiteral("How often"), job.cadence));
    if (job.enabled && job.nextRunAt) top.append(AutomationRows::labelled(QStringLiteral("Next run"), relativeDateText(job.nextRunAt)));
    auto* on = new QLSwitch(QStringLiteral("On"));
    on->setObjectName(QStringLiteral("repeatJob.on"));
    on->setAccessibleName(QStringLiteral("On"));
    on->setChecked(job.enabled);
    // The switch shows the store's copy; a change asks the service and the answer moves it for good.
    connect(on, &QAbstractButton::toggled, this, [this](bool checked) { setOn(checked); });
    top.append(on);
    form->addSection(std::nullopt, top);

    QList<QWidget*> steps;
    for (const QLSavedStep& step : job.steps) {
        const bool judge = step.kind == QLatin1String("judge");
        auto* row = new QWidget;
        row->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(10);
        auto* mark = judge ? new QLGlyph("brain", 16, false) : new QLGlyph("chevron.left.forwardslash.chevron.right", 16, false);
        mark->setColor(judge ? QColor(QStringLiteral("#9C4F9E")) : QColor(QStringLiteral("#007AFF")));
        mark->setFixedWidth(22);
        line->addWidget(mark, 0, Qt::AlignTop);
        auto* column = new QVBoxLayout;
        column->setSpacing(2);
        column->addWidget(new QLText(QString::number(step.n) + QStringLiteral(". ") + step.title, QLFont::body(), QLText::Tone::primary, 0));
        const QString kind = judge ? QStringLiteral("Judgment step, on your own model") : QStringLiteral("Saved code, no model");
        column->addWidget(new QLText(kind, QLFont::caption(), QLText::Tone::secondary, 0));
        line->addLayout(column, 1);
        row->setAccessibleName(QString::number(step.n) + QStringLiteral(". ") + step.title + QStringLiteral(", ") + kind);
        steps.append(row);
    }
    form->addSection(QStringLiteral("Steps"), steps,
                     QStringLiteral("Code steps run the same way every time. Only the judgment step reads with a model, the one picked in Settings, Models."));

    QWidget* runButton = nullptr;
    if (store_->busy().contains(job.id)) {
        auto* spinner = new QLSpinner(nullptr, 16);
        spinner->setObjectName(QStringLiteral("repeatJob.running"));
        spinner->setAccessibleName(QStringLiteral("Running"));
        runButton = spinner;
    } else {
        auto* button = new QPushButton(QIcon(Glyphs::pixmap("play.fill", 14, Color::ink(), devicePixelRatioF())), QStringLiteral("Run now"));
        button->setObjectName(QStringLiteral("repeatJob.runNow"));
        button->setAccessibleName(QStringLiteral("Run now"));
        button->setFlat(true);
        connect(button, &QPushButton::clicked, this, &RepeatJobDetailView::runNow);
        runButton = button;
    }
    form->addSection(std::nullopt, {runButton});

    QList<QWidget*> runs;
    if (job.runs.isEmpty()) runs.append(new QLText(QStringLiteral("No runs yet"), QLFont::body(), QLText::Tone::secondary, 0));
    for (const QLSavedRun& run : job.runs) {
        auto* content = new QWidget;
        auto* line = new QHBoxLayout(content);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(10);
        QLGlyph* mark = nullptr;
        if (run.status == QLatin1String("ok")) {
            mark = new QLGlyph("checkmark.circle.fill", 16, true);
            mark->setColor(Color::positive());
        } else if (run.status == QLatin1String("failed")) {
            mark = new QLGlyph("xmark.octagon.fill", 16, true);
            mark->setColor(Color::red());
        } else {
            mark = new QLGlyph("hourglass", 16, false);
            mark->setColor(Color::caution());
        }
        line->addWidget(mark, 0, Qt::AlignTop);
        auto* column = new QVBoxLayout;
        column->setSpacing(2);
        column->addWidget(new QLText(stepStatusWords(run.status), QLFont::body(), QLText::Tone::primary, 1));
        const QString when = (run.trigger == QLatin1String("manual") ? QStringLiteral("Run now") : QStringLiteral("On schedule")) +
                             QStringLiteral(", ") + relativeDateText(run.at);
        column->addWidget(new QLText(when, QLFont::caption(), QLText::Tone::secondary, 1));
        line->addLayout(column, 1);
        auto* row = new QLRowButton(content);
        row->setObjectName(QStringLiteral("repeatJob.run.") + run.id);
        row->setAccessibleName(stepStatusWords(run.status) + QStringLiteral(", ") + when);
        connect(row, &QAbstractButton::clicked, this, [this, run] {
            if (nav_.push) nav_.push(QVariant::fromValue(SavedRunPage{run}));
        });
        runs.append(row);
    }
    form->addSection(QStringLiteral("Run history"), runs);

    auto* remove = new QLTextButton(QStringLiteral("Delete repeat job"), QLTextButtonStyle{false, QLFont::body()});
    remove->setDestructiveRole(true);
    remove->setObjectName(QStringLiteral("repeatJob.delete"));
    remove->setAccessibleName(QStringLiteral("Delete repeat job"));
    connect(remove, &QAbstractButton::clicked, this, &RepeatJobDetailView::deleteJob);
    form->addSection(std::nullopt, {remove});

    if (store_->error()) {
        auto* error = new QLText(*store_->error(), QLFont::footnote(), QLText::Tone::red, 0);
        error->setObjectName(QStringLiteral("repeatJob.error"));
        form->addSection(std::nullopt, {error});
    }
}

#include "moc_RepeatJobDetailView.cpp"
