/*
 * Shows one approval as a list row and sends a quick Deny or Approve without leaving the list. The
 * constructor lays out empty widgets, and present fills them from the approval and the model,
 * again on each setApproval or appearance change. Both answers pass through start, which locks the
 * row, then run, which awaits the service, then finish, which unlocks it and shows the problem or
 * calls onDone_. Opening, focus moves and the menu are left to the list, through signals and a
 * context menu event.
 */
#include "Quorlith/Approvals/ApprovalRow.h"

#include "Quorlith/BotFace/BotView.h"
#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/AppearanceWatch.h"
#include "Quorlith/Design/FocusRing.h"
#include "Quorlith/Design/QLCapsuleButton.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Stores/AppModel.h"
#include "Quorlith/Stores/Approvals/ApprovalActions.h"
#include "Quorlith/Views/ApprovalActionsRow.h"
#include "Quorlith/Views/ApprovalRules.h"
#include "Quorlith/Wire/ServerText.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace {

// The row is one list item to assistive technology, named with what it shows, with its buttons
// inside it; pressing it opens the approval.
class ApprovalRowAccessible final : public QAccessibleWidget {
public:
    explicit ApprovalRowAccessible(ApprovalRow* row) : QAccessibleWidget(row, QAccessible::ListItem) {}

    QStringList actionNames() const override { return QAccessibleWidget::actionNames() + QStringList{pressAction(), showMenuAction()}; }
    // The two added actions take the same routes as Return and Shift+F10, so a screen reader and
    // the keyboard get the same result. Names not handled here, such as the focus action, go to
    // the base class.
    void doAction(const QString& name) override {
        auto* row = static_cast<ApprovalRow*>(object());
        if (name == pressAction()) Q_EMIT row->opened(row->approval().id);
        else if (name == showMenuAction()) row->openMenuFromKeyboard();
        else QAccessibleWidget::doAction(name);
    }
};

// Qt offers every installed factory each class name in turn; null means "not mine" and lets it go
// on to another factory or the parent class.
QAccessibleInterface* approvalRowFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("ApprovalRow") && object && object->isWidgetType())
        return new ApprovalRowAccessible(static_cast<ApprovalRow*>(object));
    return nullptr;
}

}  // namespace

ApprovalRow::ApprovalRow(UiKit& kit, AppModel& model, ApprovalActions& actions, Approval approval, std::function<void()> onDone,
                         QWidget* parent)
    : QWidget(parent), model_(model), actions_(actions), approval_(std::move(approval)), onDone_(std::move(onDone)) {
    // A function's static is initialised once, so the first row installs the factory and later
    // rows skip it.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(approvalRowFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled)
    setObjectName(QStringLiteral("approval-row-") + approval_.id);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(6, 4, 6, 4);
    row->setSpacing(12);
    BotViewInput input;
    input.size = 34;
    input.animated = false;
    bot_ = new BotView(kit, input, this);
    bot_->setFixedSize(34, 34);
    row->addWidget(bot_, 0, Qt::AlignTop);

    auto* stack = new QVBoxLayout;
    stack->setSpacing(4);
    auto* nameLine = new QHBoxLayout;
    name_ = new QLText(QString(), QLFont::subheadline(QFont::DemiBold), QLText::Tone::primary, 1, this);
    name_->setObjectName(QStringLiteral("approval.row.name"));
    nameLine->addWidget(name_);
    nameLine->addSpacing(6);
    nameLine->addStretch(1);
    age_ = new QLText(QString(), QLFont::caption(), QLText::Tone::tertiary, 1, this);
    age_->setObjectName(QStringLiteral("approval.age"));
    // The age stands on the name's first baseline (the kit's text centres a line in its line spacing).
    const auto baseline = [](const QFont& font) {
        const QFontMetricsF metrics(font);
        return (metrics.lineSpacing() - metrics.height()) / 2 + metrics.ascent();
    };
    auto* ageColumn = new QVBoxLayout;
    // Each baseline is half the extra line spacing plus the ascent, and the age moves down by the
    // difference. With a name of spacing 20, height 18 and ascent 14 (baseline 15) and a caption
    // of 15, 14 and 11 (baseline 11.5), the margin is 3.5, rounded to 4. qMax keeps it from going
    // negative if the caption's baseline is the lower one.
    ageColumn->setContentsMargins(0, qMax(0, qRound(baseline(QLFont::subheadline(QFont::DemiBold)) - baseline(QLFont::caption()))), 0, 0);
    ageColumn->addWidget(age_);
    ageColumn->addStretch(1);
    nameLine->addLayout(ageColumn);
    stack->addLayout(nameLine);

    title_ = new QLText(QString(), QLFont::body(QFont::Medium), QLText::Tone::primary, 2, this);
    stack->addWidget(title_);
    summary_ = new QLText(QString(), QLFont::footnote(), QLText::Tone::secondary, 2, this);
    summary_->setObjectName(QStringLiteral("approval.row.summary"));
    stack->addWidget(summary_);
    finding_ = new QLText(QString(), QLFont::footnote(), QLText::Tone::secondary, 2, this);
    finding_->setObjectName(QStringLiteral("approval.row.finding"));
    stack->addWidget(finding_);

    // The risk word and the answer buttons share this widget, so start can disable both buttons
    // with one call.
    bar_ = new QWidget(this);
    barLayout_ = new QHBoxLayout(bar_);
    barLayout_->setContentsMargins(0, 2, 0, 0);
    barLayout_->setSpacing(8);
    risk_ = new QLText(QString(), QLFont::caption(QFont::DemiBold), QLText::Tone::secondary, 1, bar_);
    risk_->setObjectName(QStringLiteral("approval.row.risk"));
    barLayout_->addWidget(risk_);
    confirm_ = new QLText(QStringLiteral("Password"), QLFont::caption(), QLText::Tone::secondary, 1, bar_);
    confirm_->setObjectName(QStringLiteral("approval.row.confirm"));
    barLayout_->addWidget(confirm_);
    barLayout_->addStretch(1);
    stack->addWidget(bar_);
    problemLabel_ = new QLText(QString(), QLFont::caption(), QLText::Tone::red, 0, this);
    problemLabel_->setObjectName(QStringLiteral("approval.row.problem"));
    problemLabel_->hide();
    stack->addWidget(problemLabel_);
    row->addLayout(stack, 1);
    present();
    // The risk word's colour is the appearance's: a change of it sets the row again.
    new AppearanceWatch(this, [this] { present(); });
}

void ApprovalRow::setApproval(const Approval& approval) {
    // An equal approval still needs a pass through present, which also works out the relative age
    // afresh.
    if (approval == approval_) {
        present();  // names and faces follow the bot list
        return;
    }
    approval_ = approval;
    present();
}

// Safe to repeat: it sets every text and visibility from the current state, and makes the answer
// widgets at most once. The constructor calls it last, when the widgets it fills exist.
void ApprovalRow::present() {
    const ApprovalRules::Face face = ApprovalRules::botFace(approval_, model_);
    BotViewInput input = bot_->input();
    // The face gets new input only when its look or key differs; size and animation carry over
    // from the input it already has.
    if (!(input.look == face.look) || input.key != face.key) {
        input.look = face.look;
        input.key = face.key;
        bot_->setInput(input);
    }
    const QString botName = ApprovalRules::botName(approval_, model_);
    name_->setText(botName);
    age_->setText(relativeDateText(approval_.createdAt));

    const QString heading = approval_.decision ? approval_.decision->question : approval_.title;
    const QString shownHeading = tidyServerText(heading, model_.mainDisplayName());
    // What the row says to a screen reader: who asks, what, and when.
    setAccessibleName(botName + QStringLiteral(", ") + shownHeading + QStringLiteral(", ") + age_->text());
    title_->setText(shownHeading);
    title_->setObjectName(approval_.title);

    std::optional<QString> previewBody;
    if (approval_.card && approval_.card->preview) previewBody = approval_.card->preview->body;
    // The summary is worked out from the heading as the server sent it, not from the tidied one
    // shown above. No result hides the line.
    const auto summary = ApprovalRules::summaryLines(previewBody, heading, model_.mainDisplayName());
    summary_->setVisible(summary.has_value());
    summary_->setText(summary.value_or(QString()));
    // A card's finding wins even when it is empty; the approval's detail is used only when there
    // is no card.
    const QString finding = approval_.card ? approval_.card->finding : approval_.detail;
    finding_->setVisible(!finding.isEmpty());
    finding_->setText(finding.isEmpty() ? QString() : friendlyText(finding, model_.mainDisplayName()));

    const auto level = ApprovalRules::riskLevel(approval_);
    risk_->setText(ApprovalRules::riskWord(level));
    risk_->setColor(ApprovalRules::riskColor(level));
    confirm_->setVisible(approval_.needsBiometric());

    // A question is answered on the detail page; anything else right here.
    const bool question = approval_.asksQuestion();
    if (question && !answer_) {
        answer_ = new QLText(QStringLiteral("Answer"), QLFont::caption(QFont::DemiBold), QLText::Tone::primary, 1, bar_);
        answer_->setObjectName(QStringLiteral("approval.row.answer"));
        barLayout_->addWidget(answer_);
    }
    if (answer_) {
        answer_->setVisible(question);
        answer_->setColor(colorFromHex(model_.mainBotLook().hex));
    }
    // Deny and Approve are made together on the first pass that is not a question, so testing
    // deny_ covers both. They are then kept and only hidden: a row that turns from a request into
    // a question shows "Answer", and gets the same buttons back if it turns again.
    if (!question && !deny_) {
        // Return presses the focused answer as Space does; both show the kit's focus ring.
        deny_ = new QLOutlineCapsuleButton(QStringLiteral("Deny"), bar_);
        deny_->setFont(QLFont::subheadline(QFont::DemiBold));
        approve_ = new QLInkCapsuleButton(QStringLiteral("Approve"), bar_);
        approve_->setFont(QLFont::subheadline(QFont::DemiBold));
        approve_->setTint(approveGreen());
        connect(deny_, &QAbstractButton::clicked, this, &ApprovalRow::deny);
        connect(approve_, &QAbstractButton::clicked, this, &ApprovalRow::approve);
        barLayout_->addWidget(deny_);
        barLayout_->addWidget(approve_);
    }
    if (deny_) {
        // Set on every pass because a kept row may be given an approval with another id.
        deny_->setObjectName(QStringLiteral("approval-deny-") + approval_.id);
        approve_->setObjectName(QStringLiteral("approval-approve-") + approval_.id);
        deny_->setVisible(!question);
        approve_->setVisible(!question);
    }
}

void ApprovalRow::mouseReleaseEvent(QMouseEvent* event) {
    // Qt sends the release to the widget that took the press, even outside it, so the rectangle
    // test lets a press dragged off the row end without opening it.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) Q_EMIT opened(approval_.id);
    QWidget::mouseReleaseEvent(event);
}

void ApprovalRow::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: Q_EMIT opened(approval_.id); return;
    case Qt::Key_Delete:
        // For a question the key is consumed without an answer. While another answer is out, start
        // ignores this one.
        if (deny_ && !approval_.asksQuestion()) deny();
        return;
    case Qt::Key_Up: Q_EMIT moveFocus(-1); return;
    case Qt::Key_Down: Q_EMIT moveFocus(1); return;
    case Qt::Key_F10:
        // Only Shift alone counts; F10 with any other combination goes to the base class.
        if (event->modifiers() == Qt::ShiftModifier) {
            openMenuFromKeyboard();
            return;
        }
        QWidget::keyPressEvent(event);
        return;
    default: QWidget::keyPressEvent(event);
    }
}

void ApprovalRow::openMenuFromKeyboard() {
    // The same event the Menu key sends, so the list's menu answers both.
    QContextMenuEvent menu(QContextMenuEvent::Keyboard, QPoint(12, height() / 2), mapToGlobal(QPoint(12, height() / 2)));
    // sendEvent delivers before it returns, so an event on the stack is enough.
    QCoreApplication::sendEvent(this, &menu);
}

void ApprovalRow::paintEvent(QPaintEvent*) { FocusRing::paintFocusedRow(this); }

void ApprovalRow::focusInEvent(QFocusEvent* event) {
    update();
    QWidget::focusInEvent(event);
}

void ApprovalRow::focusOutEvent(QFocusEvent* event) {
    update();
    QWidget::focusOutEvent(event);
}

void ApprovalRow::deny() { start(Answer::deny); }
void ApprovalRow::approve() { start(Answer::approve); }

// Disabling the bar stops the buttons, but Delete and direct calls to deny or approve still arrive
// here, so busy_ is what keeps a second answer from being sent.
void ApprovalRow::start(Answer answer) {
    if (busy_) return;
    busy_ = true;
    bar_->setEnabled(false);
    run(QPointer<ApprovalRow>(this), &actions_, approval_, answer);
}

// Works on its own copy of the approval, so a setApproval during the wait cannot change what is
// being answered. The row may be deleted meanwhile, and its outcome is then dropped; actions is a
// plain pointer and must outlive the wait.
QCoro::Task<> ApprovalRow::run(QPointer<ApprovalRow> row, ApprovalActions* actions, Approval approval, Answer answer) {
    ApprovalActions::Decided decided;
    if (answer == Answer::deny)
        decided = co_await actions->reject(approval.id);
    else
        decided = co_await actions->approve(approval);
    if (row) row->finish(decided.problem);
}

void ApprovalRow::finish(std::optional<QString> problem) {
    // A success also clears the words left by an earlier failed try.
    problem_ = std::move(problem);
    problemLabel_->setText(problem_.value_or(QString()));
    problemLabel_->setVisible(problem_.has_value());
    busy_ = false;
    bar_->setEnabled(true);
    // Comes last, after the row is unlocked, because the callback may reload the list and take
    // this row away.
    if (!problem_ && onDone_) onDone_();
}

#include "moc_ApprovalRow.cpp"
