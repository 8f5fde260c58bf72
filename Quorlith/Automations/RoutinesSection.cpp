#include "Quorlith/Automations/RoutinesSection.h"

#include "Quorlith/Automations/AutomationRows.h"
#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/LayoutRefill.h"
#include "Quorlith/Design/QLMenuButton.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Service/ServerFeatures.h"
#include "Quorlith/Stores/Automations/RunActions.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

RoutinesSection::RoutinesSection(API api, ServerFeatures& features, QWidget* parent)
    : QWidget(parent), api_(std::move(api)), features_(&features) {
    setObjectName(QStringLiteral("automations.routines"));
    // The form's whole width, so each row's trailing items stand at its edge.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(new QLText(QStringLiteral("On a schedule"), QLFont::headline(), QLText::Tone::primary, 1, this));
    auto* rows = new QWidget(this);
    rows_ = new QVBoxLayout(rows);
    rows_->setContentsMargins(0, 0, 0, 0);
    rows_->setSpacing(8);
    layout->addWidget(rows);
    connect(&features, &ServerFeatures::changed, this, &RoutinesSection::render);
    render();
}

QString RoutinesSection::problemText(const QString& name, const QString& action, const QString& error) {
    return name + QStringLiteral(" did not ") + (action == QLatin1String("run") ? QStringLiteral("start") : action) +
           QStringLiteral(". ") + error;
}

QString RoutinesSection::secondaryLine(const ScheduleJob& job) {
    QStringList parts;
    for (const std::optional<QString>& part : {job.cadence, job.nextLine})
        if (part && !part->isEmpty()) parts.append(*part);
    return parts.join(QStringLiteral(" \u00B7 "));
}

void RoutinesSection::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    load();
}

void RoutinesSection::load() {
    [](QPointer<RoutinesSection> self, API api, quint64 generation) -> QCoro::Task<> {
        std::optional<SchedulesView> view;
        try {
            view = co_await api.get<SchedulesView>(RunActions::routinesPath, RunActions::timeout);
        } catch (const Failure&) {
        }
        if (!self || generation != self->generation_) co_return;
        if (view) {
            self->jobs_ = compacted(view->jobs.value_or(QList<Lenient<ScheduleJob>>{}));
            self->note_ = view->state == QLatin1String("ok") ? std::nullopt : std::optional<QString>(notSetUp);
        } else if (self->jobs_.isEmpty()) {
            self->note_ = readFailed;
        }
        self->render();
    }(this, api_, ++generation_);
}

void RoutinesSection::act(const ScheduleJob& job, const QString& action) {
    busy_ = job.id;
    actProblem_.reset();
    render();
    [](QPointer<RoutinesSection> self, API api, ScheduleJob routine, QString word) -> QCoro::Task<> {
        const std::optional<QString> failure = co_await RunActions::post(api, routine.id, word);
        if (!self) co_return;
        if (failure) self->actProblem_ = problemText(routine.name, word, *failure);
        self->busy_.reset();
        self->render();
        self->load();
    }(this, api_, job, action);
}

void RoutinesSection::render() {
    clearForRefill(rows_);
    if (jobs_.isEmpty()) {
        QString text;
        if (note_) text = *note_;
        else if (features_ && features_->isOffered(ServerFeatures::Feature::automations))
            text = QStringLiteral("No automations yet. Tap the plus, or tell your bot in chat: every morning, check the inbox and tell me what matters.");
        else
            text = QStringLiteral("No automations yet. Tell your bot in chat: every morning, check the inbox and tell me what matters.");
        auto* empty = new QLText(text, QLFont::body(), QLText::Tone::secondary, 0);
        empty->setObjectName(QStringLiteral("routines.empty"));
        rows_->addWidget(empty);
    }
    if (actProblem_) {
        auto* problem = new QLText(*actProblem_, QLFont::footnote(), QLText::Tone::primary, 0);
        problem->setColor(Color::caution());
        problem->setObjectName(QStringLiteral("routines.problem"));
        rows_->addWidget(problem);
    }
    for (const ScheduleJob& job : std::as_const(jobs_)) {
        auto* row = new QWidget;
        row->setObjectName(QStringLiteral("routine.") + job.id);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 2, 0, 2);
        line->setSpacing(12);
        const bool on = job.enabled.value_or(true);
        QLGlyph* mark = nullptr;
        if (!on) {
            mark = new QLGlyph("pause.circle", 16, false);
            mark->setColor(Color::secondary());
        } else if (job.tone == QStringLiteral("bad")) {
            mark = new QLGlyph("exclamationmark.circle.fill", 16, true);
            mark->setColor(Color::red());
        } else {
            mark = new QLGlyph("clock.arrow.circlepath", 16, false);
            mark->setColor(Color::positive());
        }
        line->addWidget(mark, 0, Qt::AlignTop);
        auto* column = new QVBoxLayout;
        column->setSpacing(2);
        column->addWidget(new QLText(job.name, QLFont::body(), QLText::Tone::primary, 0));
        column->addWidget(new QLText(secondaryLine(job), QLFont::caption(), QLText::Tone::secondary, 0));
        if (job.problem) {
            auto* problem = new QLText(*job.problem, QLFont::caption(), QLText::Tone::red, 0);
            column->addWidget(problem);
        }
        if (job.blocked) {
            auto* blocked = new QLText(*job.blocked, QLFont::caption(), QLText::Tone::primary, 0);
            blocked->setColor(Color::caution());
            column->addWidget(blocked);
        }
        line->addLayout(column, 1);
        auto* menuButton = new QLMenuButton;
        menuButton->setObjectName(QStringLiteral("routine.menu.") + job.id);
        menuButton->setAccessibleName(QStringLiteral("Routine choices"));
        menuButton->setToolTip(QStringLiteral("Routine choices"));
        menuButton->setAutoRaise(true);
        const bool busy = busy_ == job.id;
        menuButton->setIcon(QIcon(Glyphs::pixmap(busy ? SymbolName("hourglass") : SymbolName("ellipsis.circle"), 18,
                                                 Color::ink(), devicePixelRatioF())));
        // One action at a time: a second "Run now" would start the routine twice.
        menuButton->setEnabled(!busy_);
        auto* menu = new QMenu(menuButton);
        menu->addAction(QIcon(Glyphs::pixmap("play", 16, Color::ink(), devicePixelRatioF())), QStringLiteral("Run now"), this,
                        [this, job] { act(job, QStringLiteral("run")); });
        if (!on)
            menu->addAction(QIcon(Glyphs::pixmap("play.circle", 16, Color::ink(), devicePixelRatioF())), QStringLiteral("Resume"), this,
                            [this, job] { act(job, QStringLiteral("resume")); });
        else
            menu->addAction(QIcon(Glyphs::pixmap("pause.circle", 16, Color::ink(), devicePixelRatioF())), QStringLiteral("Pause"), this,
                            [this, job] { act(job, QStringLiteral("pause")); });
        AutomationRows::opensMenu(menuButton, menu);
        line->addWidget(menuButton, 0, Qt::AlignTop);
        rows_->addWidget(row);
    }
    Q_EMIT changed();
}

#include "moc_RoutinesSection.cpp"
