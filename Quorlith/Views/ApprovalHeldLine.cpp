/*
 * Shows a countdown to a deadline with an Undo button beside it, and calls `onEnd_` when the
 * deadline passes. Two separate waits run on the clock: `tick` renews itself each second while the
 * line can be seen, and a single wait set in the constructor covers the deadline, seen or not.
 * `undo` marks the line as busy, `runUndo` awaits the callback, and `undoFinished` makes the
 * button usable again.
 */
#include "Quorlith/Views/ApprovalHeldLine.h"

#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/AppearanceWatch.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/Motion.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/QLTextButton.h"
#include "Quorlith/Design/Transitions.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Design/WindowOnScreen.h"
#include "Quorlith/Stores/Chat/ChatClock.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QShortcut>
#include <QTextEdit>
#include <QVBoxLayout>
#include <qcoro/qcorotask.h>

namespace {
// A text field takes Ctrl+Z for itself: the held line's undo only answers when none has the focus.
bool textFieldFocused() {
    QWidget* focus = QApplication::focusWidget();
    return qobject_cast<QLineEdit*>(focus) || qobject_cast<QTextEdit*>(focus) || qobject_cast<QPlainTextEdit*>(focus) ||
           qobject_cast<QAbstractSpinBox*>(focus);
}
}  // namespace

// Takes the callback by value, so the copy in the coroutine's frame outlasts the widget if that is
// deleted during the wait.
QCoro::Task<> ApprovalHeldLine::runUndo(QPointer<ApprovalHeldLine> self, std::function<QCoro::Task<>()> onUndo) {
    try {
        co_await onUndo();
    } catch (...) {
    }
    // Reached after a failure too, because the exception ends above; otherwise the button would
    // stay on "Undoing". The line may have been deleted meanwhile, hence the test.
    if (self) self->undoFinished();
}

qint64 ApprovalHeldLine::secondsLeft(const QDateTime& now, const QDateTime& until) {
    const qint64 ms = now.msecsTo(until);
    if (ms <= 0) return 0;
    // Rounds up, so the count reaches 0 no earlier than the deadline: 4200 ms gives 5199 / 1000 =
    // 5, and 1 ms still gives 1.
    return (ms + 999) / 1000;
}

ApprovalHeldLine::ApprovalHeldLine(ChatClock& clock, const LowPower* power, QString word, QDateTime until, std::optional<QString> problem,
                                   std::function<QCoro::Task<>()> onUndo, std::function<void()> onEnd, QWidget* parent)
    : QWidget(parent), clock_(clock), power_(power), word_(std::move(word)), until_(std::move(until)), onUndo_(std::move(onUndo)),
      onEnd_(std::move(onEnd)) {
    setObjectName(QStringLiteral("approval.held"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(4);
    auto* rowBox = new QWidget(this);
    rowBox->setMinimumHeight(32);
    auto* row = new QHBoxLayout(rowBox);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto* mark = new QLabel(rowBox);
    mark->setObjectName(QStringLiteral("approval.held.mark"));
    // In the primary label colour of the appearance shown, also after a change of it.
    const auto tint = [mark] { mark->setPixmap(Glyphs::pixmap("checkmark.circle.fill", 16, Color::primary(), mark->devicePixelRatioF())); };
    tint();
    new AppearanceWatch(mark, tint);
    row->addWidget(mark);
    // Digits of equal width keep the text from shifting sideways as the seconds change.
    count_ = new QLText(QString(), QLFont::monospacedDigits(QLFont::subheadline(QFont::Medium)), QLText::Tone::primary, 1, rowBox);
    count_->setObjectName(QStringLiteral("approval.held.count"));
    row->addWidget(count_, 0, Qt::AlignVCenter);
    row->addStretch(1);
    row->addSpacing(8);
    undoButton_ = new QLTextButton(QStringLiteral("Undo"), {false, QLFont::subheadline(QFont::DemiBold)}, rowBox);
    undoButton_->setObjectName(QStringLiteral("approval.undo"));
    undoButton_->setToolTip(QStringLiteral("Undo (Ctrl Z)"));
    connect(undoButton_, &QAbstractButton::clicked, this, &ApprovalHeldLine::undo);
    row->addWidget(undoButton_);
    stack->addWidget(rowBox);
    problem_ = new QLText(QString(), QLFont::footnote(), QLText::Tone::secondary, 0, this);
    problem_->setObjectName(QStringLiteral("approval.held.problem"));
    stack->addWidget(problem_);
    setProblem(std::move(problem));

    auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z), this);
    // The keys work wherever the focus is in the window, not just inside this line, which is why
    // the handler has to look for a focused text field.
    shortcut->setContext(Qt::WindowShortcut);
    connect(shortcut, &QShortcut::activated, this, [this] {
        if (!textFieldFocused()) undo();
    });

    screen_ = new WindowOnScreen(this);
    connect(screen_, &WindowOnScreen::changed, this, &ApprovalHeldLine::resume);
    // Sets the first text. The widget is not visible yet, so no repeat is started here;
    // `showEvent` does that through `resume`.
    tick();
    // The deadline: one wait for the whole window; a line that is gone never reports it.
    const qint64 ms = clock_.now().msecsTo(until_);
    QPointer<ApprovalHeldLine> self(this);
    auto end = [self] {
        if (!self || self->ended_) return;
        // Set before the callback, so that `onEnd_` runs at most once.
        self->ended_ = true;
        if (self->onEnd_) self->onEnd_();
    };
    // A deadline already past is still reported through the event loop, so `onEnd_` does not run
    // inside the constructor, before the caller has the new line.
    if (ms <= 0)
        QMetaObject::invokeMethod(this, end, Qt::QueuedConnection);
    else
        clock_.after(int(std::min<qint64>(ms, std::numeric_limits<int>::max())), this, end);
}

QString ApprovalHeldLine::countText() const {
    // With the word "Sending" and 4200 ms left this reads "Sending in 5 s".
    return QStringLiteral("%1 in %2 s").arg(word_).arg(secondsLeft(clock_.now(), until_));
}

void ApprovalHeldLine::tick() {
    // The seconds roll down on a spring of 0.3 s, damping 1 (the short ease-in-out when motion is reduced).
    const QString text = countText();
    // `resume` can tick again within the same second; an unchanged text is not animated.
    if (text != count_->text()) QLTransition::rollTo(count_, text, QLMotion::spring(0.3, 1.0), power_, true);
    Q_EMIT ticked();
    // Only the count repaints, once a second, until the window has passed; unseen, nothing wakes for
    // it (the deadline has its own wait) until it is seen again.
    ticking_ = secondsLeft(clock_.now(), until_) > 0 && seen();
    // `ticking_` means that a wait is pending. A line hidden meanwhile gets one more tick, which
    // finds it unseen and ends the chain.
    if (ticking_) clock_.after(1000, this, [this] { tick(); });
}

bool ApprovalHeldLine::seen() const {
    // `isVisible` stays true for a widget whose window is covered or minimised, so the window
    // itself is asked as well.
    return isVisible() && WindowOnScreen::isOnScreen(window()->windowHandle());
}

void ApprovalHeldLine::resume() {
    // Without the `ticking_` test, showing the line again while a wait is pending would start a
    // second chain beside the first.
    if (!ticking_ && seen()) tick();
}

void ApprovalHeldLine::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The window's handle may not exist during construction, so it is looked up at each show.
    screen_->watch(window()->windowHandle());
    resume();
}

void ApprovalHeldLine::setProblem(std::optional<QString> problem) {
    problem_->setText(problem.value_or(QString()));
    // Hidden without a problem, the label takes no room in the layout.
    problem_->setVisible(problem.has_value());
}

void ApprovalHeldLine::refreshButton() {
    undoButton_->setText(undoing_ ? QStringLiteral("Undoing") : QStringLiteral("Undo"));
    // Read back from the button, so it must follow `setText` to announce the new word.
    undoButton_->setAccessibleName(undoButton_->text());
    undoButton_->setEnabled(!undoing_);
}

void ApprovalHeldLine::undo() {
    // The shortcut reaches this method even while the button is disabled, so the flag is what
    // stops a second undo during the first.
    if (undoing_ || !onUndo_) return;
    // Must come before `runUndo`: a callback that finishes without waiting gets to `undoFinished`
    // inside that call, and setting the flag afterwards would leave the line busy for good.
    undoing_ = true;
    refreshButton();
    runUndo(QPointer<ApprovalHeldLine>(this), onUndo_);
}

void ApprovalHeldLine::undoFinished() {
    // Runs after success and failure alike and leaves the countdown and the problem text as they
    // are.
    undoing_ = false;
    refreshButton();
}

#include "moc_ApprovalHeldLine.cpp"
