/*
 * Builds the page of one run once, then keeps it current from a small set of members: the last
 * record read, the steps gathered so far, the pause and busy flags, the last message and the last
 * read error. Showing the page starts a loop that awaits load(), then sleeps on an alarm; load()
 * merges the answer and calls render() when something shown has changed. The action buttons and
 * the steer box start coroutines of their own, which hold the page through a QPointer, test it
 * after the wait and report through the same render(). A generation counter ties showing and
 * hiding to the loop, so a loop left over from an earlier showing ends by itself.
 */
#include "Quorlith/Automations/RunView.h"

#include "Quorlith/Automations/AutomationRows.h"
#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/ContinuousShapes.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/GrowingField.h"
#include "Quorlith/Design/KeyedRows.h"
#include "Quorlith/Design/QLButton.h"
#include "Quorlith/Design/VirtualColumn.h"
#include "Quorlith/Design/QLForm.h"
#include "Quorlith/Design/QLSpinner.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/QLTextButton.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Platform/ExternalLink.h"
#include "Quorlith/Stores/Automations/RepeatJobsStore.h"
#include "Quorlith/Stores/Automations/RunActions.h"
#include "Quorlith/Stores/Chat/ChatClock.h"
#include "Quorlith/Stores/Work/JobRequests.h"
#include "Quorlith/Wire/ServerText.h"
#include "Quorlith/Work/ThinkingOrbs.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QSet>
#include <QVBoxLayout>
#include <algorithm>
#include <tuple>

// The state word in a tinted capsule with continuous corners: the colour at 15 % behind, the text in it.
class RunStateCapsule final : public QWidget {
public:
    // The horizontal policy is Maximum, so the capsule stays as wide as its word and margins and
    // does not stretch along the state line.
    RunStateCapsule() {
        auto* inset = new QHBoxLayout(this);
        inset->setContentsMargins(8, 3, 8, 3);
        word_ = new QLText(QString(), QLFont::caption(QFont::DemiBold), QLText::Tone::primary, 1);
        inset->addWidget(word_);
        setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    }
    [[nodiscard]] QLText* word() const { return word_; }
    // Called by render(), not by Qt: it stores the tint and asks for a repaint, and paintEvent()
    // draws from what was stored. The word keeps the full colour because the alpha is lowered on
    // the copy in fill_ only.
    void paint(const QString& text, const QColor& color) {
        word_->setText(text);
        word_->setColor(color);
        fill_ = color;
        fill_.setAlphaF(0.15f);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(continuousCapsule(QRectF(rect())), fill_);
    }

private:
    QLText* word_;
    QColor fill_;
};

namespace {
// Turns the tone names of stateWord() into colours. "secondary" has no branch of its own and, like
// an unknown name, takes the last return.
QColor toneColor(const QString& tone) {
    if (tone == QLatin1String("blue")) return QColor(QStringLiteral("#007AFF"));
    if (tone == QLatin1String("green")) return Color::positive();
    if (tone == QLatin1String("red")) return Color::red();
    if (tone == QLatin1String("orange")) return Color::caution();
    return Color::secondary();
}

// One step: its mark (a check, or the thinking orb while it is the step being worked on), its text and
// when it came. A step keeps its first text, so only the mark changes.
class RunStepRow final : public QWidget {
public:
    // The row starts without a mark. Whoever makes it must call setCurrent() once, as the factory
    // in render() does, or the row shows its text alone.
    RunStepRow(const HomeJobLive::Step& step, UiKit* kit) : kit_(kit) {
        line_ = new QHBoxLayout(this);
        line_->setContentsMargins(0, 0, 0, 0);
        line_->setSpacing(12);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(new QLText(step.text, QLFont::body(), QLText::Tone::primary, 0));
        texts->addWidget(new QLText(shortDateTimeText(step.at), QLFont::caption2(), QLText::Tone::tertiary, 1));
        line_->addLayout(texts, 1);
        setAccessibleName(step.text);
    }
    // Swaps the mark at the front of the row. The first call makes one whatever the value, since
    // mark_ is still null; later calls with the same value return early, so a render() that
    // changes nothing here does not restart the orb.
    void setCurrent(bool current) {
        if (mark_ && current == current_) return;
        current_ = current;
        if (mark_) {
            // Taking the old mark out of its parent also takes it out of the layout at once, so
            // the two marks never share the row while the deletion waits for the event loop.
            mark_->hide();
            mark_->setParent(nullptr);
            mark_->deleteLater();
        }
        if (current) {
            // The cast gives both branches of the conditional one pointer type, since the orb and
            // the spinner are different classes.
            mark_ = kit_ ? static_cast<QWidget*>(new ThinkingOrbs(*kit_, OrbState::solving, 18)) : new QLSpinner(nullptr, 18);
            mark_->setObjectName(QStringLiteral("run.current"));
            mark_->setAccessibleName(QStringLiteral("Working on this step"));
        } else {
            auto* check = new QLGlyph("checkmark.circle.fill", 16, true);
            check->setColor(Color::positive());
            mark_ = check;
        }
        // Index 0 puts the mark before the texts that the constructor has already added, and the
        // layout makes the row its parent.
        line_->insertWidget(0, mark_, 0, Qt::AlignTop);
    }

private:
    UiKit* kit_;
    QHBoxLayout* line_;
    QWidget* mark_ = nullptr;
    bool current_ = false;
};

// A column of kept rows standing as one row of a form section.
KeyedRows* sectionColumn() {
    auto* rows = new KeyedRows(KeyedRows::Look{Qt::Vertical, 8, -1});
    rows->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    return rows;
}
}  // namespace

// The order of the three calls matters: makePage() puts steerBox_ into a section, so the box must
// exist by then, and render() writes to widgets that both of them make.
RunView::RunView(API api, ChatClock& clock, UiKit* kit, RepeatJobsStore* drafts, QString jobId, QString title,
                 std::optional<QString> routineId, QWidget* parent)
    : QWidget(parent), api_(std::move(api)), clock_(clock), kit_(kit), jobId_(std::move(jobId)), title_(std::move(title)),
      routineId_(std::move(routineId)), drafts_(drafts) {
    setObjectName(QStringLiteral("run.page"));
    setWindowTitle(QStringLiteral("Run"));
    makeSteerBox();
    makePage();
    render();
}

// Lays out the sections from top to bottom and keeps pointers to the parts that change. Texts are
// left empty here, because render() fills them and decides what is visible.
void RunView::makePage() {
    auto* content = new QVBoxLayout(this);
    content->setContentsMargins(0, 0, 0, 0);
    form_ = new QLForm;
    content->addWidget(form_, 1);

    // Title, state line, buttons.
    auto* head = new QWidget;
    head->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* column = new QVBoxLayout(head);
    column->setContentsMargins(0, 4, 0, 4);
    column->setSpacing(8);
    titleText_ = new QLText(QString(), QLFont::title3(QFont::DemiBold), QLText::Tone::primary, 0);
    column->addWidget(titleText_);
    auto* stateLine = new QHBoxLayout;
    stateLine->setSpacing(8);
    stateCapsule_ = new RunStateCapsule;
    // The capsule owns this label; the page keeps the pointer to give it an object name.
    stateWord_ = stateCapsule_->word();
    stateWord_->setObjectName(QStringLiteral("run.state"));
    stateLine->addWidget(stateCapsule_, 0, Qt::AlignVCenter);
    started_ = new QLText(QString(), QLFont::caption(), QLText::Tone::secondary, 1);
    stateLine->addWidget(started_);
    stateLine->addStretch(1);
    column->addLayout(stateLine);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    actingSpinner_ = new QLSpinner(nullptr, 14);
    buttons->addWidget(actingSpinner_);
    // The action word serves twice: it completes the object name, as in "run.pause", and it is
    // what act() receives on a click. The click handler holds its own copy, since the parameter is
    // gone once the button is made.
    auto addButton = [&](SymbolName symbol, const QString& text, const QString& action) {
        auto* button = new QLButton(text, QLButtonStyle{QLButtonKind::secondary, QLButtonSize::compact, false});
        button->setSymbol(symbol);
        button->setObjectName(QStringLiteral("run.") + action);
        connect(button, &QAbstractButton::clicked, this, [this, action] { act(action); });
        buttons->addWidget(button);
        return button;
    };
    resume_ = addButton("play.circle", QStringLiteral("Resume"), QStringLiteral("resume"));
    pause_ = addButton("pause.circle", QStringLiteral("Pause"), QStringLiteral("pause"));
    stop_ = addButton("stop.circle", QStringLiteral("Stop"), QStringLiteral("stop"));
    stop_->setDestructiveRole(true);
    buttons->addStretch(1);
    column->addLayout(buttons);
    form_->addSection(std::nullopt, {head});

    // Steps: the placeholder until the first comes, the steps by number, the job's failure.
    auto* steps = new QWidget;
    steps->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* stepsColumn = new QVBoxLayout(steps);
    stepsColumn->setContentsMargins(0, 0, 0, 0);
    stepsColumn->setSpacing(8);
    noSteps_ = new QLText(QString(), QLFont::body(), QLText::Tone::secondary, 0);
    stepsColumn->addWidget(noSteps_);
    // A run that works adds a step every second or so: the rows are made near the view only.
    stepRows_ = new VirtualColumn(VirtualColumn::Look{.spacing = 8, .estimatedHeight = 40});
    stepRows_->setObjectName(QStringLiteral("run.steps"));
    stepRows_->setAccessibleName(QStringLiteral("Steps"));
    stepsColumn->addWidget(stepRows_);
    // The job's own failure: a label with the octagon cross, both in red.
    jobErrorRow_ = new QWidget;
    jobErrorRow_->setObjectName(QStringLiteral("run.jobErrorRow"));
    auto* errorLine = new QHBoxLayout(jobErrorRow_);
    errorLine->setContentsMargins(0, 0, 0, 0);
    errorLine->setSpacing(6);
    auto* errorGlyph = new QLGlyph("xmark.octagon.fill", 15, true, jobErrorRow_);
    errorGlyph->setObjectName(QStringLiteral("run.jobError.symbol"));
    errorGlyph->setColor(Color::red());
    errorLine->addWidget(errorGlyph, 0, Qt::AlignTop);
    jobError_ = new QLText(QString(), QLFont::body(), QLText::Tone::red, 0, jobErrorRow_);
    jobError_->setObjectName(QStringLiteral("run.jobError"));
    errorLine->addWidget(jobError_, 1);
    stepsColumn->addWidget(jobErrorRow_);
    form_->addSection(QStringLiteral("Steps"), {steps});

    proofRows_ = sectionColumn();
    proofSection_ = form_->addSection(QStringLiteral("Proof it is done"), {proofRows_});

    // The steer box, only while the run waits or works.
    steerSection_ = form_->addSection(std::nullopt, {steerBox_});
    errorNote_ = new QLText(QString(), QLFont::footnote(), QLText::Tone::secondary, 0);
    errorNote_->setObjectName(QStringLiteral("run.error"));
    errorSection_ = form_->addSection(std::nullopt, {errorNote_});
}

// Makes the note field, its Send button and the footer that shows the outcome of the last action.
// The steps that follow depend on each other: the text handler uses send_, so the button is made
// first, and the draft is put back only when the handler is connected.
void RunView::makeSteerBox() {
    steerBox_ = new QWidget;
    steerBox_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* column = new QVBoxLayout(steerBox_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto* line = new QHBoxLayout;
    auto* field = steerField_ = new QPlainTextEdit(steerBox_);
    field->setObjectName(QStringLiteral("run.steer"));
    field->setAccessibleName(QStringLiteral("Steer this run"));
    field->setPlaceholderText(QStringLiteral("Steer this run"));
    field->setTabChangesFocus(true);
    GrowingField::attach(field, 1, 4, 8);
    line->addWidget(field, 1);
    send_ = new QToolButton(steerBox_);
    send_->setObjectName(QStringLiteral("run.send"));
    send_->setAccessibleName(QStringLiteral("Send"));
    send_->setToolTip(QStringLiteral("Send"));
    send_->setAutoRaise(true);
    // The symbol in the title-2 size.
    const int sendSide = QLFont::title2().pixelSize();
    send_->setIcon(QIcon(Glyphs::pixmap("arrow.up.circle.fill", sendSide, Color::ink(), devicePixelRatioF())));
    send_->setIconSize(QSize(sendSide, sendSide));
    send_->setEnabled(false);
    // The one place where steer_ changes, so the field, the Send button and the stored draft stay
    // in step. A note of spaces and tabs alone leaves Send off, yet is still kept as the draft.
    // The store is tested at each change because drafts_ becomes null if the store is destroyed
    // first.
    connect(field, &QPlainTextEdit::textChanged, this, [this, field] {
        steer_ = field->toPlainText();
        send_->setEnabled(!trimSpacesAndTabs(steer_).isEmpty());
        if (drafts_) drafts_->setSteerDraft(jobId_, steer_);
    });
    // Set after the connection above, so a draft that is not empty runs the handler, which fills
    // steer_ and turns Send on.
    if (drafts_) field->setPlainText(drafts_->steerDraft(jobId_));
    // Clearing the field runs the text handler too, so a note that went out also empties steer_,
    // turns Send off and overwrites the stored draft.
    connect(this, &RunView::steerSent, field, &QPlainTextEdit::clear);
    connect(send_, &QToolButton::clicked, this, &RunView::sendSteer);
    // The keyboard does not pass through the button, so its disabled state does not stop a blank
    // note here; sendSteer() tests for that itself.
    AutomationRows::onCtrlReturn(field, [this] { sendSteer(); });
    line->addWidget(send_, 0, Qt::AlignBottom);
    column->addLayout(line);
    steerFooter_ = new QLText(QString(), QLFont::footnote(), QLText::Tone::secondary, 0, steerBox_);
    steerFooter_->setObjectName(QStringLiteral("run.steerFooter"));
    column->addWidget(steerFooter_);
}

// Ends a loop that sleeps on its alarm while the members it reads still exist. If the page was
// hidden before, polling is already off and this does nothing.
RunView::~RunView() { stopPolling(); }

void RunView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    startPolling();
}

void RunView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Off screen, nothing is read for this page and no timer runs.
    stopPolling();
}

// The first read starts at once, without waiting for an interval. The guard keeps a second show
// event from starting another loop beside the first.
void RunView::startPolling() {
    if (polling_) return;
    polling_ = true;
    poll(++pollGeneration_);
}

void RunView::stopPolling() {
    if (!polling_) return;
    polling_ = false;
    // The count must move before the alarm rings. In the other order the woken loop would find its
    // own generation still current and read again.
    ++pollGeneration_;
    // The loop resumes inside ring(), sees the new generation and ends there.
    if (alarm_) alarm_->ring();
}

// Each showing gets a number that no earlier loop has. The first show makes it 1, a hide 2, the
// next show 3; a loop numbered 1 whose read returns only then compares 1 with 3 and ends, leaving
// loop 3 alone.
QCoro::Task<> RunView::poll(quint64 generation) {
    QPointer<RunView> self(this);
    ChatClock& clock = clock_;
    while (self && generation == self->pollGeneration_) {
        co_await self->load();
        // The page may have been hidden or destroyed during the read, so self is tested before its
        // generation is looked at. A loop that is reading has no alarm to wake it and ends here
        // instead.
        if (!self || generation != self->pollGeneration_) co_return;
        // A read that fails keeps the interval of the last record: 2 s while no record has come.
        ChatAlarm* alarm = ChatAlarm::setWhileShown(clock, self->waiting() ? waitingPollMs : restingPollMs, true);
        self->alarm_ = alarm;
        co_await alarm->wait();
    }
}

bool RunView::waiting() const { return JobMerge::isWaiting(live_); }

// Reads the record once and merges it. A failed read becomes a text in error_ and leaves the last
// record and the steps as they were, so the page goes on showing what it knew.
QCoro::Task<> RunView::load() {
    QPointer<RunView> self(this);
    const API api = api_;
    // The steps are kept sorted, so the last one has the highest number: with steps 1, 2 and 3 the
    // cursor is 3, and with none it is 0.
    const qint64 cursor = steps_.isEmpty() ? 0 : steps_.last().n;
    std::optional<HomeJobLive> answer;
    std::optional<QString> failure;
    // Both kinds of exception end as text here, so a failed read does not break the poll loop that
    // awaits this call.
    try {
        answer = co_await JobRequests::readJob(api, jobId_, cursor);
    } catch (const Failure& error) {
        failure = error.text();
    } catch (...) {
        failure = QStringLiteral("The run could not be read.");
    }
    // The page can be gone after the wait; members are reached only through self from here on.
    if (!self) co_return;
    if (failure) {
        // The same failure again, for instance at every poll while offline, does not redraw the
        // page.
        const bool changed = self->error_ != failure;
        self->error_ = failure;
        if (changed) self->render();
        co_return;
    }
    // Only what the page shows decides whether it is drawn again.
    const auto shown = [](const HomeJobLive& r) {
        return std::make_tuple(r.title, r.state, r.error, r.claimedAt, r.proof);
    };
    // A first record, a difference in a shown field or an error that must now disappear each call
    // for a redraw. The test for a missing record comes first because the comparison reads through
    // live_. Steps are left out and set the flag below when one is added.
    bool changed = !self->live_ || shown(*self->live_) != shown(*answer) || self->error_.has_value();
    QSet<qint64> known;
    for (const HomeJobLive::Step& step : std::as_const(self->steps_)) known.insert(step.n);
    for (const HomeJobLive::Step& step : std::as_const(answer->steps)) {
        // A step already told keeps its first text.
        if (known.contains(step.n)) continue;
        // Noting the number at once also drops a step that comes twice in the same answer. With
        // steps 1 to 3 known, an answer of 3, 4, 4 adds a single step 4.
        known.insert(step.n);
        self->steps_.append(step);
        changed = true;
    }
    // Steps may arrive out of order, and both the cursor above and the current step in render()
    // take the last entry as the highest number.
    std::stable_sort(self->steps_.begin(), self->steps_.end(), [](const HomeJobLive::Step& a, const HomeJobLive::Step& b) { return a.n < b.n; });
    // Moved only now, because the comparison and the loop above still read the answer.
    self->live_ = std::move(answer);
    self->error_.reset();
    if (changed) self->render();
}

// A missing state counts as "queued", which has no branch and so reaches the last return. A state
// word not listed here ends there as well.
RunView::StateWord RunView::stateWord(const std::optional<QString>& state) {
    const QString s = state.value_or(QStringLiteral("queued"));
    if (s == QLatin1String("claimed")) return {QStringLiteral("Running"), QStringLiteral("blue")};
    if (s == QLatin1String("done")) return {QStringLiteral("Done"), QStringLiteral("green")};
    if (s == QLatin1String("failed")) return {QStringLiteral("Failed"), QStringLiteral("red")};
    if (s == QLatin1String("canceled")) return {QStringLiteral("Stopped"), QStringLiteral("secondary")};
    return {QStringLiteral("Waiting for the computer"), QStringLiteral("orange")};
}

// The title given at construction stands in until the first record has been read.
QString RunView::shownTitle() const {
    if (live_) return live_->title;
    return title_;
}

// Runs one action at a time: it marks the page busy, draws that, then sends the request from a
// coroutine that writes the result back and draws again.
void RunView::act(const QString& action) {
    // The buttons are disabled while an action runs, but act() is public, so a call from elsewhere
    // is dropped here.
    if (acting_) return;
    acting_ = true;
    said_.reset();
    // Pause and Stop show the run paused at once; a failure puts it back.
    if (action == QLatin1String("pause") || action == QLatin1String("stop")) paused_ = true;
    render();
    // The lambda captures nothing on purpose: its object is gone after this statement, while
    // parameters are copied into the coroutine's frame and last until the request ends. The page
    // itself is passed as a QPointer, since it may be closed in the meantime.
    [](QPointer<RunView> self, API api, QString word, QString jobId, std::optional<QString> routineId, QString title) -> QCoro::Task<> {
        std::optional<QString> failure;
        // Resume and pause go through RunActions with the routine's id, while stop sends "cancel"
        // for the job and needs a job id. In each case an empty result means success and a text is
        // the failure to show.
        if (word == QLatin1String("resume")) failure = co_await RunActions::resume(api, routineId, title);
        else if (word == QLatin1String("stop"))
            failure = jobId.isEmpty() ? std::optional<QString>(QStringLiteral("This run cannot be stopped from here."))
                                      : co_await JobRequests::sendAction(api, jobId, QStringLiteral("cancel"));
        else failure = co_await RunActions::pause(api, routineId, jobId, title);
        if (!self) co_return;
        self->acting_ = false;
        if (failure) {
            // Only pause and stop set the flag in advance, so only they take it back. A resume
            // that fails leaves the run shown as paused, with Resume still on offer.
            if (word != QLatin1String("resume")) self->paused_ = false;
            self->said_ = failure;
        } else {
            if (word == QLatin1String("resume")) self->paused_ = false;
            self->said_ = word == QLatin1String("pause") ? QStringLiteral("Paused.")
                          : word == QLatin1String("stop") ? QStringLiteral("Stopped.")
                                                          : QStringLiteral("Resumed.");
        }
        self->render();
    }(this, api_, action, jobId_, routineId_, shownTitle());
}

// Sends the note as typed; trimming serves only to refuse a blank one. Title and note are copied
// into the coroutine, so typing during the request does not alter what is sent.
void RunView::sendSteer() {
    if (trimSpacesAndTabs(steer_).isEmpty()) return;
    [](QPointer<RunView> self, API api, QString title, QString note) -> QCoro::Task<> {
        const std::optional<QString> failure = co_await RunActions::sendSteer(api, title, note);
        if (!self) co_return;
        // Emitted on success only: after a failure the note stays in the box and can be sent
        // again.
        if (!failure) Q_EMIT self->steerSent();
        self->said_ = failure ? *failure : QStringLiteral("Sent. The answer shows in your chat.");
        self->render();
    }(this, api_, shownTitle(), steer_);
}

// Writes the whole state into the existing widgets. It may be called at any time after
// construction has made them, and repeating it without a change leaves the same page.
void RunView::render() {
    const std::optional<HomeJobLive>& live = live_;
    const bool waiting = this->waiting();

    titleText_->setText(shownTitle());
    const StateWord word = stateWord(live ? std::optional<QString>(live->state) : std::nullopt);
    // The pause flag belongs to the page and wins over the record, so a read that still says
    // "claimed" does not turn the capsule back to "Running".
    if (paused_) stateCapsule_->paint(QStringLiteral("Paused"), Color::caution());
    else stateCapsule_->paint(word.text, toneColor(word.tone));
    const bool started = live && live->claimedAt;
    started_->setText(started ? QStringLiteral("Started ") + relativeDateText(live->claimedAt) : QString());
    started_->setVisible(started);
    actingSpinner_->setVisible(acting_);
    resume_->setVisible(paused_);
    pause_->setVisible(!paused_);
    stop_->setVisible(!paused_);
    for (QLButton* button : {resume_, pause_, stop_}) button->setEnabled(!acting_);

    // Without steps the text tells two cases apart: no record has been read yet, or there is one
    // and it holds no steps.
    noSteps_->setText(live ? QStringLiteral("Waiting for the first step") : QStringLiteral("Reading the run"));
    noSteps_->setVisible(steps_.isEmpty());
    const bool claimed = live && live->state == QLatin1String("claimed");
    // With no steps there is no row to compare, so -1 merely fills the place.
    const qint64 lastStep = steps_.isEmpty() ? -1 : steps_.last().n;
    UiKit* kit = kit_;
    // The callbacks hold copies of the flag, the number and the kit, because rows are made as they
    // come near the view, which can be after render() has returned. While a run is claimed with
    // steps 1 to 3, row 3 has the orb; when step 4 comes, row 3 gets the check and row 4 the orb.
    // Once the run is no longer claimed, all have the check.
    stepRows_->setItems<RunStepRow>(
        steps_, [](const HomeJobLive::Step& step) { return QString::number(step.n); }, [](const HomeJobLive::Step& step) { return step.text; },
        [kit, claimed, lastStep](const HomeJobLive::Step& step) -> QWidget* {
            auto* row = new RunStepRow(step, kit);
            row->setCurrent(claimed && step.n == lastStep);
            return row;
        },
        [claimed, lastStep](RunStepRow* row, const HomeJobLive::Step& step) { row->setCurrent(claimed && step.n == lastStep); });
    stepRows_->setVisible(!steps_.isEmpty());
    const bool jobFailed = live && live->error && !live->error->isEmpty();
    jobError_->setText(jobFailed ? *live->error : QString());
    jobErrorRow_->setVisible(jobFailed);

    // Proof, by its place and label: a proof's link is part of what it is.
    QList<HomeJobLive::Proof> proofs = live && live->proof ? *live->proof : QList<HomeJobLive::Proof>{};
    // The place comes first, so two proofs with the same label and link still get different keys:
    // "0", "Tests" and no link give "0", "Tests" and an empty part, split by line breaks. A
    // changed label or link changes the key and so asks for a new row, which is why the update
    // callback at the end has nothing to do.
    QStringList proofKeys;
    for (qsizetype i = 0; i < proofs.size(); ++i)
        proofKeys.append(QString::number(i) + u'\n' + proofs[i].label + u'\n' + proofs[i].url.value_or(QString()));
    // The factory reaches the local list by reference, so it is valid only while this render()
    // runs.
    proofRows_->sync(
        proofKeys,
        [this, &proofs](qsizetype i) -> QWidget* {
            const HomeJobLive::Proof& proof = proofs[i];
            // A proof without a link gets an empty QUrl, which is not valid, and so takes the
            // plain label below. Strict parsing sends a malformed address the same way, and a
            // mailto link fails on its scheme.
            const QUrl url = proof.url ? QUrl(*proof.url, QUrl::StrictMode) : QUrl();
            // Bot-made links open only when they are web addresses; anything else stays plain text.
            const bool web = url.isValid() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
            if (web) {
                auto* button = new QLButton(proof.label, QLButtonStyle{QLButtonKind::tertiary, QLButtonSize::compact, false});
                button->setSymbol(SymbolName("checkmark.seal"));
                // The address is captured by value, since the click comes long after the list of
                // proofs is gone.
                connect(button, &QAbstractButton::clicked, this, [url] { openExternalLink(canonicalAppURL(url)); });
                return button;
            }
            // Without a link: the label alone, the seal and the words.
            auto* label = new QWidget;
            label->setAccessibleName(proof.label);
            auto* line = new QHBoxLayout(label);
            line->setContentsMargins(0, 0, 0, 0);
            line->setSpacing(6);
            line->addWidget(new QLGlyph("checkmark.seal", 15, false, label), 0, Qt::AlignTop);
            line->addWidget(new QLText(proof.label, QLFont::body(), QLText::Tone::primary, 0, label), 1);
            return label;
        },
        [](QWidget*, qsizetype) {});
    proofSection_->setVisible(!proofs.isEmpty());

    // The last message replaces the standing hint and stays until the next action resets or
    // replaces it.
    steerFooter_->setText(said_.value_or(QStringLiteral("Change the plan while it works. Your bot passes it to the run and tells you what changed.")));
    steerSection_->setVisible(waiting);
    errorNote_->setText(error_.value_or(QString()));
    errorSection_->setVisible(error_.has_value());
    // Sent last, so a listener finds the widgets already matching the state.
    Q_EMIT changed();
}

#include "moc_RunView.cpp"
