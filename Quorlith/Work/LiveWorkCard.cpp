#include "Quorlith/Work/LiveWorkCard.h"

#include "Quorlith/BotFace/UiKit.h"
#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/FocusRing.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/QLTextButton.h"
#include "Quorlith/Design/Motion.h"
#include "Quorlith/Design/Transitions.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Platform/LowPower.h"
#include "Quorlith/Design/WindowOnScreen.h"
#include "Quorlith/Navigation/Navigator.h"
#include "Quorlith/Stores/Work/LiveJobs.h"
#include "Quorlith/Work/StepNarration.h"
#include "Quorlith/Work/ThinkingOrbs.h"
#include "Quorlith/Work/ThinkingVerb.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QRandomGenerator>
#include <QVBoxLayout>
#include <QWindow>

namespace {

// The run menu's button: "ellipsis" at the footnote size, semibold, in the secondary colour, centred
// in its 28 x 28 frame, the whole frame taking the click; dimmed while pressed, as plain buttons are.
class LiveWorkMenuButton final : public QAbstractButton {
public:
    explicit LiveWorkMenuButton(const QString& label, QWidget* parent) : QAbstractButton(parent) {
        setFixedSize(28, 28);
        setToolTip(label);
        setAccessibleName(label);
        setFocusPolicy(Qt::TabFocus);
        setCursor(Qt::PointingHandCursor);
    }
    [[nodiscard]] static qreal symbolSize() { return QLFont::footnote(QFont::DemiBold).pixelSize(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (FocusRing::shows(this)) FocusRing::paint(painter, QRectF(rect()), 6, palette());
        painter.setOpacity(!isEnabled() ? 0.4 : isDown() ? 0.5 : 1.0);
        const qreal side = symbolSize();
        const QPointF centre = QRectF(rect()).center();
        QLGlyph::paint(painter, QRectF(centre - QPointF(side / 2, side / 2), QSizeF(side, side)), SymbolName("ellipsis"), false,
                       Color::secondary());
    }
    void keyPressEvent(QKeyEvent* event) override {
        if (!FocusRing::pressOnReturn(this, event)) QAbstractButton::keyPressEvent(event);
    }
};

// The row: status icon, line and chevron in one button, at least 28 high, the whole rectangle taking
// the click; the keyboard's ring round it.
class LiveWorkRowButton final : public QAbstractButton {
public:
    explicit LiveWorkRowButton(QWidget* parent) : QAbstractButton(parent) {
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        setMinimumHeight(28);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
    [[nodiscard]] QSize sizeHint() const override {
        const QSize inner = layout() ? layout()->sizeHint() : QSize(0, 28);
        return {inner.width(), std::max(28, inner.height())};
    }
    [[nodiscard]] QSize minimumSizeHint() const override { return {0, 28}; }

protected:
    void paintEvent(QPaintEvent*) override {
        if (!hasFocus() || !FocusRing::shows(this)) return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        FocusRing::paint(painter, QRectF(rect()), 6, palette());
    }
    void keyPressEvent(QKeyEvent* event) override {
        if (!FocusRing::pressOnReturn(this, event)) QAbstractButton::keyPressEvent(event);
    }
};

QPalette secondaryPalette(QPalette colors) {
    colors.setColor(QPalette::WindowText, Color::secondary());
    colors.setColor(QPalette::ButtonText, Color::secondary());
    return colors;
}

}  // namespace

LiveWorkCard::LiveWorkCard(UiKit& kit, LiveJobs& jobs, ChatClock& clock, Navigator& navigator, QString jobId, QString replyText,
                           QString botName, QWidget* parent)
    : QWidget(parent),
      kit_(kit),
      jobs_(jobs),
      clock_(clock),
      navigator_(&navigator),
      jobId_(std::move(jobId)),
      replyText_(std::move(replyText)),
      botName_(std::move(botName)),
      job_(jobs.job(jobId_)),
      window_(new WindowOnScreen(this)) {
    setObjectName(QStringLiteral("chat.livework"));
    setupContent();
    connect(job_, &LiveJob::changed, this, &LiveWorkCard::refresh);
    connect(window_, &WindowOnScreen::changed, this, &LiveWorkCard::checkShown);
    refresh();
}

LiveWorkCard::~LiveWorkCard() {
    if (following_) jobs_.unfollow(jobId_, this);
}

void LiveWorkCard::setupContent() {
    // | row: [status 18] 8 [line] 8 [chevron]  | >= 4 | [n running tasks] 8 | [...] |
    // | screen line (what a job that drives the screen is)                        |
    // | error line (xmark.octagon, the job's error)                               |
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* line = new QHBoxLayout;
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    column->addLayout(line);

    row_ = new LiveWorkRowButton(this);
    row_->setObjectName(QStringLiteral("chat.livework.row"));
    auto* inner = new QHBoxLayout(row_);
    inner->setContentsMargins(2, 0, 4, 0);
    inner->setSpacing(8);
    status_ = new QWidget(row_);
    status_->setFixedSize(18, 18);
    status_->setAttribute(Qt::WA_TransparentForMouseEvents);
    orbs_ = new ThinkingOrbs(kit_, OrbState::solving, 16, status_);
    orbs_->setGeometry(1, 1, 16, 16);
    symbol_ = new QLabel(status_);
    symbol_->setGeometry(0, 0, 18, 18);
    symbol_->setAlignment(Qt::AlignCenter);
    inner->addWidget(status_);
    line_ = new QLabel(row_);
    line_->setFont(QLFont::footnote());
    line_->setTextFormat(Qt::PlainText);
    line_->setPalette(secondaryPalette(line_->palette()));
    line_->setAttribute(Qt::WA_TransparentForMouseEvents);
    inner->addWidget(line_, 1);
    verb_ = new ThinkingVerb(clock_, std::nullopt, int(QRandomGenerator::global()->bounded(10)), row_);
    verb_->setFont(QLFont::footnote());
    verb_->setPalette(secondaryPalette(verb_->palette()));
    inner->addWidget(verb_, 1);
    chevron_ = new QLabel(row_);
    chevron_->setPixmap(Glyphs::pixmap(SymbolName("chevron.right"), QLFont::caption2(QFont::Bold).pixelSize(), Color::tertiary(), devicePixelRatioF()));
    chevron_->setAttribute(Qt::WA_TransparentForMouseEvents);
    inner->addWidget(chevron_);
    connect(row_, &QAbstractButton::clicked, this, &LiveWorkCard::openSteps);
    line->addWidget(row_);
    line->addStretch(1);
    line->addSpacing(4);

    // The count keeps its width as it changes: monospaced digits.
    QFont underlined = QLFont::monospacedDigits(QLFont::footnote(QFont::Medium));
    underlined.setUnderline(true);
    // The button sits in a slot of its own: the slot comes and goes on the row's spring (the button's
    // press look is a graphics effect, which a transition of the button itself would have to skip).
    tasksSlot_ = new QWidget(this);
    tasksSlot_->setObjectName(QStringLiteral("chat.livework.tasksSlot"));
    auto* tasksLine = new QHBoxLayout(tasksSlot_);
    tasksLine->setContentsMargins(0, 0, 0, 0);
    tasks_ = new QLTextButton(QString(), {true, underlined}, tasksSlot_);
    tasks_->setObjectName(QStringLiteral("chat.livework.tasks"));
    tasks_->setMinimumHeight(28);
    connect(tasks_, &QAbstractButton::clicked, this, &LiveWorkCard::openTasks);
    tasksLine->addWidget(tasks_);
    line->addWidget(tasksSlot_);

    menu_ = new LiveWorkMenuButton(QStringLiteral("More for this run"), this);
    connect(menu_, &QAbstractButton::clicked, this, &LiveWorkCard::popupMenu);
    menu_->setObjectName(QStringLiteral("chat.livework.menu"));
    line->addWidget(menu_);

    screen_ = new QLabel(this);
    screen_->setObjectName(QStringLiteral("chat.livework.screen"));
    screen_->setFont(QLFont::footnote());
    screen_->setTextFormat(Qt::PlainText);
    screen_->setWordWrap(true);
    screen_->setPalette(secondaryPalette(screen_->palette()));
    screen_->setVisible(false);
    column->addWidget(screen_);

    // The error line: "xmark.octagon" before the words, both at the footnote size in the secondary colour.
    errorRow_ = new QWidget(this);
    errorRow_->setObjectName(QStringLiteral("chat.livework.errorRow"));
    auto* errorLine = new QHBoxLayout(errorRow_);
    errorLine->setContentsMargins(0, 0, 0, 0);
    errorLine->setSpacing(4);
    errorMark_ = new QLGlyph(SymbolName("xmark.octagon"), QLFont::footnote().pixelSize(), false, errorRow_);
    errorMark_->setObjectName(QStringLiteral("chat.livework.errorMark"));
    errorMark_->setColor(Color::secondary());
    errorLine->addWidget(errorMark_, 0, Qt::AlignTop);
    error_ = new QLabel(errorRow_);
    error_->setObjectName(QStringLiteral("chat.livework.error"));
    error_->setFont(QLFont::footnote());
    error_->setTextFormat(Qt::PlainText);
    error_->setWordWrap(true);
    error_->setPalette(secondaryPalette(error_->palette()));
    errorLine->addWidget(error_, 1);
    column->addWidget(errorRow_);
}

LiveWorkRules::JobView LiveWorkCard::view() const {
    if (!job_) return {};
    return {job_->live(), job_->steps(), job_->endedBy()};
}

bool LiveWorkCard::waiting() const { return LiveWorkRules::isWaiting(view()); }

QString LiveWorkCard::lineText() const { return verb_->isVisibleTo(row_) ? verb_->text() : line_->text(); }

QLMotion::Animation LiveWorkCard::rowAnimation() {
    return QLMotion::systemReduceMotion() ? QLMotion::easeInOut(QLMotion::reducedSeconds) : QLMotion::springAnimation(0.24, 0.82);
}

qreal LiveWorkCard::endSymbolSize() { return QLFont::footnote(QFont::DemiBold).pixelSize(); }

QLMotion::Animation LiveWorkCard::lineAnimation() { return QLMotion::easeInOut(0.2); }

void LiveWorkCard::refresh() {
    ++refreshes_;
    const LiveWorkRules::JobView job = view();
    const bool isWaiting = LiveWorkRules::isWaiting(job);
    const QList<HomeJobLive::Step> shown = StepNarration::visibleSteps(job.steps);
    const QString headline = LiveWorkRules::headline(job);

    // The status icon: the orb while the job waits, then a check or a stop symbol. The orb turns into
    // the symbol (the one shrinking and fading as the other grows in) on the row's spring.
    const auto showStatus = [&] {
        orbs_->setVisible(isWaiting);
        symbol_->setVisible(!isWaiting);
        if (isWaiting) {
            statusSymbol_.clear();
            orbs_->setState(LiveWorkRules::orbState(job));
        } else {
            const bool done = job.live && job.live->state == QLatin1String("done") && !job.endedBy;
            const SymbolName name = done ? SymbolName("checkmark.circle") : SymbolName("stop.circle");
            statusSymbol_ = name.toString();
            symbol_->setPixmap(Glyphs::pixmap(name, endSymbolSize(), Color::secondary(), devicePixelRatioF()));
        }
    };
    const bool statusChanged = shownWaiting_ && *shownWaiting_ != isWaiting;
    shownWaiting_ = isWaiting;
    if (statusChanged) QLTransition::replaceSymbol(status_, showStatus, rowAnimation(), &kit_.lowPower());
    else showStatus();

    // The line: what the bot does now, a thinking word when nothing says it, or the headline. A new
    // working line fades in as the old one fades out.
    const std::optional<QString> working = isWaiting ? LiveWorkRules::workingLine(job) : std::nullopt;
    const bool verb = isWaiting && !working;
    verb_->setVisible(verb);
    line_->setVisible(!verb);
    if (!verb) {
        const QString text = isWaiting ? *working : headline;
        // The end of the wait brings the headline in on the row's spring; a new working line fades.
        if (statusChanged && !isWaiting) QLTransition::swap(line_, [this, text] { line_->setText(text); }, rowAnimation(), &kit_.lowPower());
        else if (line_->text().isEmpty() || line_->text() == text || !isWaiting) line_->setText(text);
        else QLTransition::swap(line_, [this, text] { line_->setText(text); }, lineAnimation(), &kit_.lowPower());
    }
    chevron_->setVisible(!shown.isEmpty());

    row_->setAccessibleName(isWaiting ? working.value_or(QStringLiteral("Working")) : headline);
    const QString hint = !shown.isEmpty() || isWaiting ? QStringLiteral("Shows each step") : QString();
    const QString value = LiveWorkRules::stepsValue(int(shown.size()));
    row_->setAccessibleDescription(value.isEmpty() ? hint : hint.isEmpty() ? value : value + QStringLiteral(". ") + hint);
    row_->setToolTip(hint);
    row_->setCursor(hint.isEmpty() ? Qt::ArrowCursor : Qt::PointingHandCursor);

    const int running = LiveWorkRules::runningTaskCount(job);
    const QString tasksText = LiveWorkRules::runningTasksText(running);
    const bool tasksShown = !tasksSlot_->isHidden();
    const bool tasksStay = isWaiting && running > 0;
    const std::optional<QLTransition::Run> tasksRun = QLTransition::lastRun(tasksSlot_);
    const bool tasksLeaving = tasksRun && tasksRun->transition == QLTransition::Transition::leave && QLTransition::running(tasksSlot_);
    // When the wait ends the tasks button goes on the row's spring.
    if (tasksShown && !tasksStay && statusChanged && tasksSlot_->isVisibleTo(this)) {
        const QPointer<QWidget> slot(tasksSlot_);
        QLTransition::leave(tasksSlot_, {}, rowAnimation(), &kit_.lowPower(), [this, slot] {
            if (slot && !waiting()) slot->hide();
        });
    } else if (!(tasksLeaving && !tasksStay)) {
        tasksSlot_->setVisible(tasksStay);
    }
    // A new count replaces the old one on the row's spring.
    if (tasksShown && tasksStay && tasks_->isVisibleTo(this) && tasks_->text() != tasksText)
        QLTransition::swap(tasks_, [this, tasksText] { tasks_->setText(tasksText); }, rowAnimation(), &kit_.lowPower());
    else
        tasks_->setText(tasksText);
    tasks_->setAccessibleName(tasks_->text());
    tasks_->setAccessibleName(LiveWorkRules::runningTasksText(running));

    menu_->setVisible(LiveWorkRules::showsMenu(job));
    menu_->setEnabled(!(job_ && job_->stopping()));

    const std::optional<QString> screen = LiveWorkRules::screenLine(job);
    screen_->setVisible(screen.has_value());
    if (screen && screen_->text() != *screen) {
        screen_->setText(*screen);
        screen_->setAccessibleName(*screen);
    }

    const std::optional<QString> error = LiveWorkRules::errorLine(job, replyText_, botName_);
    error_->setVisible(error.has_value());
    errorRow_->setVisible(error.has_value());
    if (error) {
        error_->setText(*error);
        error_->setAccessibleName(*error);
    }
    // A job that ended needs no more reads: the follower stops by itself, the card lets go.
    checkShown();
}

void LiveWorkCard::setReplyText(QString replyText) {
    if (replyText == replyText_) return;
    replyText_ = std::move(replyText);
    refresh();
}

void LiveWorkCard::openSteps() {
    const LiveWorkRules::JobView job = view();
    if (StepNarration::visibleSteps(job.steps).isEmpty() && !LiveWorkRules::isWaiting(job)) return;
    if (navigator_) navigator_->present(Route::of(Route::Kind::jobSteps, jobId_), this);
}

void LiveWorkCard::openTasks() {
    if (navigator_) navigator_->present(Route::of(Route::Kind::jobTasks, jobId_), this);
}

QList<LiveWorkRules::MenuItem> LiveWorkCard::menuItems() const { return LiveWorkRules::menuItems(view()); }

void LiveWorkCard::runMenuItem(const LiveWorkRules::MenuItem& item) { runMenuItem(jobs_, jobId_, item); }

void LiveWorkCard::runMenuItem(LiveJobs& jobs, const QString& jobId, const LiveWorkRules::MenuItem& item) {
    switch (item.action) {
    case LiveWorkRules::MenuItem::Action::stop:
        // The follower runs the stop, so it ends even when this card goes away.
        jobs.stop(jobId);
        return;
    case LiveWorkRules::MenuItem::Action::copySessionId:
    case LiveWorkRules::MenuItem::Action::copyFolder: {
        QClipboard* clipboard = QGuiApplication::clipboard();
        clipboard->clear();
        clipboard->setText(item.copies);
        return;
    }
    }
}

void LiveWorkCard::popupMenu() {
    if (job_ && job_->stopping()) return;
    // The menu belongs to the window, and its items act through the account's jobs, not this card:
    // a card the chat makes again while the menu is open takes neither the menu nor its choice.
    auto* menu = new QMenu(window());
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setAccessibleName(QStringLiteral("More for this run"));
    for (const LiveWorkRules::MenuItem& item : menuItems()) {
        const SymbolName symbol = item.action == LiveWorkRules::MenuItem::Action::stop        ? SymbolName("stop.circle")
                                  : item.action == LiveWorkRules::MenuItem::Action::copyFolder ? SymbolName("folder")
                                                                                               : SymbolName("doc.on.doc");
        const bool destructive = item.action == LiveWorkRules::MenuItem::Action::stop;
        QAction* action = menu->addAction(QIcon(Glyphs::pixmap(symbol, 14, destructive ? Color::red() : Color::secondary(),
                                                               devicePixelRatioF())),
                                          item.text);
        connect(action, &QAction::triggered, &jobs_, [jobs = &jobs_, id = jobId_, item] { runMenuItem(*jobs, id, item); });
    }
    menu->popup(menu_->mapToGlobal(QPoint(0, menu_->height())));
}

// --- Following while seen ------------------------------------------------------------------------------

void LiveWorkCard::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    watchAncestors();
    checkShown();
}

void LiveWorkCard::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    checkShown();
}

void LiveWorkCard::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    checkShown();
}

void LiveWorkCard::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ParentChange) watchAncestors();
}

void LiveWorkCard::watchAncestors() {
    // What scrolls the card moves one of its ancestors (a list's row widget, a scroll area's content):
    // each of them is watched for moves, so the card knows when it leaves the viewport.
    for (const QPointer<QWidget>& ancestor : std::as_const(watched_))
        if (ancestor) ancestor->removeEventFilter(this);
    watched_.clear();
    for (QWidget* ancestor = parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
        ancestor->installEventFilter(this);
        watched_.append(ancestor);
    }
    window_->watch(window()->windowHandle());
}

bool LiveWorkCard::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide: checkShown(); break;
    default: break;
    }
    return QWidget::eventFilter(watched, event);
}

void LiveWorkCard::checkShown() {
    const bool seen = isVisible() && window_->onScreen() && !visibleRegion().isEmpty();
    const bool follow = seen && job_ && job_->waiting();
    if (follow == following_) return;
    following_ = follow;
    if (following_) jobs_.follow(jobId_, this);
    else jobs_.unfollow(jobId_, this);
}

#include "moc_LiveWorkCard.cpp"
