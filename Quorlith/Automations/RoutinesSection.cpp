/*
 * Reads the routines from the service, shows each as a row with a menu, and sends the menu's
 * choices back. Unlike a view on a shared store, the section holds the list, the note for an empty
 * list, the routine being acted on and the last failure itself. load and act change these fields
 * and then call render, which fills the rows from them. Both do their waiting in coroutines that
 * hold the section by QPointer and check it before touching it again. An action ends with a new
 * load, so the list follows what the service says.
 */
#include "Quorlith/Automations/RoutinesSection.h"

#include "Quorlith/Automations/AutomationRows.h"
#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/AppearanceWatch.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/KeyedRows.h"
#include "Quorlith/Design/QLMenuButton.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Service/ServerFeatures.h"
#include "Quorlith/Stores/Automations/RunActions.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QPointer>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// A routine: its state mark, name, the cadence line, what went wrong or blocks it, and the button that
// opens its menu (run now, pause or resume).
class RoutineRow final : public QWidget {
public:
    // Builds the parts but fills in no job text; setJob must follow, as it does in render. The
    // object names can be fixed here because the job's id is also the row's key and doesn't change
    // during its life.
    RoutineRow(RoutinesSection* section, const ScheduleJob& job) : job_(job) {
        setObjectName(QStringLiteral("routine.") + job.id);
        auto* line = new QHBoxLayout(this);
        line->setContentsMargins(0, 2, 0, 2);
        line->setSpacing(12);
        mark_ = new QLGlyph("clock.arrow.circlepath", 16, false);
        line->addWidget(mark_, 0, Qt::AlignTop);
        auto* column = new QVBoxLayout;
        column->setSpacing(2);
        name_ = new QLText(QString(), QLFont::body(), QLText::Tone::primary, 0);
        secondary_ = new QLText(QString(), QLFont::caption(), QLText::Tone::secondary, 0);
        problem_ = new QLText(QString(), QLFont::caption(), QLText::Tone::red, 0);
        for (QLText* text : {name_, secondary_, problem_}) column->addWidget(text);
        // What blocks it: its words after the pause symbol, in orange.
        blockedLine_ = new QWidget;
        auto* blockedRow = new QHBoxLayout(blockedLine_);
        blockedRow->setContentsMargins(0, 0, 0, 0);
        blockedRow->setSpacing(4);
        pauseMark_ = new QLGlyph("pause.circle", QLFont::caption().pixelSize(), false);
        blockedRow->addWidget(pauseMark_, 0, Qt::AlignTop);
        blocked_ = new QLText(QString(), QLFont::caption(), QLText::Tone::primary, 0);
        blocked_->setObjectName(QStringLiteral("routine.blocked"));
        blockedRow->addWidget(blocked_, 1);
        column->addWidget(blockedLine_);
        line->addLayout(column, 1);
        menuButton_ = new QLMenuButton;
        menuButton_->setObjectName(QStringLiteral("routine.menu.") + job.id);
        menuButton_->setAccessibleName(QStringLiteral("Routine choices"));
        menuButton_->setToolTip(QStringLiteral("Routine choices"));
        menuButton_->setAutoRaise(true);
        auto* menu = new QMenu(menuButton_);
        QPointer<RoutinesSection> owner(section);
        run_ = menu->addAction(QStringLiteral("Run now"), this, [this, owner] {
            // act takes a reference and renders before it has finished with it, and that render
            // assigns this row's job_ again. The local copy keeps the job that was picked
            // unchanged throughout the call.
            const ScheduleJob job = job_;
            if (owner) owner->act(job, QStringLiteral("run"));
        });
        resume_ = menu->addAction(QStringLiteral("Resume"), this, [this, owner] {
            const ScheduleJob job = job_;
            if (owner) owner->act(job, QStringLiteral("resume"));
        });
        pause_ = menu->addAction(QStringLiteral("Pause"), this, [this, owner] {
            const ScheduleJob job = job_;
            if (owner) owner->act(job, QStringLiteral("pause"));
        });
        AutomationRows::opensMenu(menuButton_, menu);
        line->addWidget(menuButton_, 0, Qt::AlignTop);
        paintMenuIcons();
        // The marks, the orange words and the menu's glyphs are in the colours of the appearance in
        // force: taken again when it changes.
        new AppearanceWatch(this, [this] {
            paintMenuIcons();
            // setJob draws the button's icon again only when the hourglass comes or goes, or when
            // there is no icon. Clearing it forces a new drawing in the new colours.
            menuButton_->setIcon(QIcon());
            setJob(job_, busy_);
        });
    }

    void paintMenuIcons() {
        // The colour and the pixel ratio are baked into the pixmaps, so they don't follow an
        // appearance change by themselves.
        const qreal ratio = devicePixelRatioF();
        run_->setIcon(QIcon(Glyphs::pixmap("play", 16, Color::ink(), ratio)));
        resume_->setIcon(QIcon(Glyphs::pixmap("play.circle", 16, Color::ink(), ratio)));
        pause_->setIcon(QIcon(Glyphs::pixmap("pause.circle", 16, Color::ink(), ratio)));
    }

    // Brings the whole row up to date, for a new row, a reused one and an appearance change alike.
    // The busy id is that of the section, which may belong to another routine.
    void setJob(const ScheduleJob& job, const std::optional<QString>& busy) {
        job_ = job;
        busy_ = busy;
        pauseMark_->setColor(Color::caution());
        blocked_->setColor(Color::caution());
        // A routine that doesn't say whether it is enabled counts as on. Being paused is tested
        // first and wins over trouble: a paused routine with the tone "bad" shows the grey pause
        // mark, not the red one.
        const bool on = job.enabled.value_or(true);
        if (!on) {
            mark_->setName("pause.circle");
            mark_->setColor(Color::secondary());
        } else if (job.tone == QStringLiteral("bad")) {
            mark_->setName("exclamationmark.circle.fill");
            mark_->setColor(Color::red());
        } else {
            mark_->setName("clock.arrow.circlepath");
            mark_->setColor(Color::positive());
        }
        name_->setText(job.name);
        secondary_->setText(RoutinesSection::secondaryLine(job));
        problem_->setText(job.problem.value_or(QString()));
        problem_->setVisible(job.problem.has_value());
        blocked_->setText(job.blocked.value_or(QString()));
        blockedLine_->setVisible(job.blocked.has_value());
        // False when nothing is busy, since an empty optional equals no id.
        const bool mine = busy == job.id;
        // On the first call both sides of the comparison are false, so the missing icon is what
        // gets the button its first drawing. After that, renders that change nothing here skip the
        // pixmap work.
        if (mine != hourglass_ || menuButton_->icon().isNull()) {
            hourglass_ = mine;
            const int side = QLFont::title3().pixelSize();
            menuButton_->setIcon(QIcon(Glyphs::pixmap(mine ? SymbolName("hourglass") : SymbolName("ellipsis.circle"), side, Color::ink(),
                                                      devicePixelRatioF())));
            menuButton_->setIconSize(QSize(side, side));
        }
        // The menu stays open to a second action while one runs; the hourglass names the latest.
        resume_->setVisible(!on);
        pause_->setVisible(on);
    }

private:
    ScheduleJob job_;
    // Kept with the job so that an appearance change can call setJob again without the section.
    std::optional<QString> busy_;
    QLGlyph* mark_;
    QLText* name_;
    QLText* secondary_;
    QLText* problem_;
    QWidget* blockedLine_;
    QLText* blocked_;
    QLGlyph* pauseMark_ = nullptr;
    QLMenuButton* menuButton_;
    QAction* run_ = nullptr;
    QAction* resume_;
    QAction* pause_;
    bool hourglass_ = false;
};

}  // namespace

RoutinesSection::RoutinesSection(API api, ServerFeatures& features, QWidget* parent)
    : QWidget(parent), api_(std::move(api)), features_(&features) {
    setObjectName(QStringLiteral("automations.routines"));
    // The form's whole width, so each row's trailing items stand at its edge.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(new QLText(QStringLiteral("On a schedule"), QLFont::headline(), QLText::Tone::primary, 1, this));
    empty_ = new QLText(QString(), QLFont::body(), QLText::Tone::secondary, 0, this);
    empty_->setObjectName(QStringLiteral("routines.empty"));
    layout->addWidget(empty_);
    problem_ = new QLText(QString(), QLFont::footnote(), QLText::Tone::primary, 0, this);
    problem_->setColor(Color::caution());
    problem_->setObjectName(QStringLiteral("routines.problem"));
    layout->addWidget(problem_);
    rows_ = new KeyedRows(KeyedRows::Look{Qt::Vertical, 8, -1}, this);
    layout->addWidget(rows_);
    // The wording for an empty list depends on an offered feature, so a change in the features has
    // to render again.
    connect(&features, &ServerFeatures::changed, this, &RoutinesSection::render);
    render();
}

// Action words fit the sentence as they are, except "run": a routine "Inbox" gives "Inbox did not
// pause. ..." but "Inbox did not start. ...".
QString RoutinesSection::problemText(const QString& name, const QString& action, const QString& error) {
    return name + QStringLiteral(" did not ") + (action == QLatin1String("run") ? QStringLiteral("start") : action) +
           QStringLiteral(". ") + error;
}

// Skips parts that are missing or empty, so no separator stands alone: "Daily" and "Next 8:00" are
// joined by a middle dot, while "Daily" by itself stays "Daily".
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
    // Each load takes the next number, and only the reply to the latest one counts. If loads 4 and
    // 5 overlap and 4 answers last, 4 no longer equals generation_ and its older list is dropped.
    [](QPointer<RoutinesSection> self, API api, quint64 generation) -> QCoro::Task<> {
        std::optional<SchedulesView> view;
        try {
            view = co_await api.get<SchedulesView>(RunActions::routinesPath, RunActions::timeout);
        } catch (const Failure&) {
        }
        // The section may have been destroyed during the wait, so self is tested before
        // generation_ is read through it.
        if (!self || generation != self->generation_) co_return;
        if (view) {
            self->jobs_ = compacted(view->jobs.value_or(QList<Lenient<ScheduleJob>>{}));
            // A reply whose state isn't "ok" still replaces the list, and the note explains why it
            // may be empty. An "ok" clears the note of an earlier failure.
            self->note_ = view->state == QLatin1String("ok") ? std::nullopt : std::optional<QString>(notSetUp);
        } else if (self->jobs_.isEmpty()) {
            // A failed read leaves earlier rows standing and says nothing about it; only with no
            // rows to show does the failure become the text.
            self->note_ = readFailed;
        }
        self->render();
    }(this, api_, ++generation_);
}

void RoutinesSection::act(const ScheduleJob& job, const QString& action) {
    // Set and rendered before anything is sent, so the hourglass appears at once and the message
    // of an earlier failure goes away.
    busy_ = job.id;
    actProblem_.reset();
    render();
    [](QPointer<RoutinesSection> self, API api, ScheduleJob routine, QString word) -> QCoro::Task<> {
        // The result is the failure's text, or empty on success. The routine and the word are the
        // coroutine's own copies, as the caller's may be gone by now.
        const std::optional<QString> failure = co_await RunActions::post(api, routine.id, word);
        if (!self) co_return;
        if (failure) self->actProblem_ = problemText(routine.name, word, *failure);
        self->busy_.reset();
        self->render();
        // Fetches the list after a failure too, since the rows shown are from before the action.
        self->load();
    }(this, api_, job, action);
}

void RoutinesSection::render() {
    QString text;
    // The note comes first because "No automations yet" would be wrong when the list couldn't be
    // read or isn't set up. The plus is mentioned only where the service offers automations.
    if (note_) text = *note_;
    else if (features_ && features_->isOffered(ServerFeatures::Feature::automations))
        text = QStringLiteral("No automations yet. Click the plus, or tell your bot in chat: every morning, check the inbox and tell me what matters.");
    else
        text = QStringLiteral("No automations yet. Tell your bot in chat: every morning, check the inbox and tell me what matters.");
    empty_->setText(text);
    // The text goes by the list alone, so a note that was set while rows exist stays out of sight.
    empty_->setVisible(jobs_.isEmpty());
    problem_->setText(actProblem_.value_or(QString()));
    problem_->setVisible(actProblem_.has_value());
    const std::optional<QString> busy = busy_;
    rows_->setItems<RoutineRow>(
        jobs_, [](const ScheduleJob& job) { return job.id; },
        [this, &busy](const ScheduleJob& job) {
            auto* row = new RoutineRow(this, job);
            row->setJob(job, busy);
            return row;
        },
        [&busy](RoutineRow* row, const ScheduleJob& job) { row->setJob(job, busy); });
    // Sent after every render, even if nothing differs, so a slot that led straight back into
    // render would never end.
    Q_EMIT changed();
}

#include "moc_RoutinesSection.cpp"
