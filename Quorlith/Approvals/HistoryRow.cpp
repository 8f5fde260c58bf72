/*
 * Shows one decided approval as a focusable row with a face, a title and a status line. The
 * constructor builds the child widgets once, and present() fills them from the stored approval,
 * both at construction and whenever setApproval() brings newer data. A left click, Return or
 * Enter, and the accessible press action all end in the same opened signal with the approval's id,
 * while Up and Down are passed on as moveFocus steps for the receiver to carry out.
 */
#include "Quorlith/Approvals/HistoryRow.h"

#include "Quorlith/BotFace/BotView.h"
#include "Quorlith/Design/FocusRing.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Stores/AppModel.h"
#include "Quorlith/Views/ApprovalRules.h"
#include "Quorlith/Wire/ServerText.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace {

// The row is one list item to assistive technology, named with what it shows; pressing it opens it.
class HistoryRowAccessible final : public QAccessibleWidget {
public:
    explicit HistoryRowAccessible(HistoryRow* row) : QAccessibleWidget(row, QAccessible::ListItem) {}

    QStringList actionNames() const override { return QAccessibleWidget::actionNames() + QStringList{pressAction()}; }
    // The cast relies on the constructor, which accepts nothing but a HistoryRow. Names other than
    // press go to the base, which handles the actions it listed itself.
    void doAction(const QString& name) override {
        auto* row = static_cast<HistoryRow*>(object());
        if (name == pressAction()) Q_EMIT row->opened(row->approval().id);
        else QAccessibleWidget::doAction(name);
    }
};

// Qt offers installed factories objects of other classes too, so a null result here lets it go on
// looking for another interface.
QAccessibleInterface* historyRowFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("HistoryRow") && object && object->isWidgetType())
        return new HistoryRowAccessible(static_cast<HistoryRow*>(object));
    return nullptr;
}

}  // namespace

QString HistoryRow::statusWord(const QString& status) {
    if (status == QLatin1String("approved")) return QStringLiteral("Approved");
    if (status == QLatin1String("rejected")) return QStringLiteral("Denied");
    if (status == QLatin1String("expired")) return QStringLiteral("Ran out");
    // Any other status is capitalised word by word: "ON hold" becomes "On Hold". Empty pieces from
    // doubled spaces are kept, so the join restores the spacing.
    QStringList words = status.split(QLatin1Char(' '));
    for (QString& word : words)
        if (!word.isEmpty()) word = word.left(1).toUpper() + word.mid(1).toLower();
    return words.join(QLatin1Char(' '));
}

QString HistoryRow::statusLine(const Approval& approval) {
    // Without a decision time the creation time stands in. The wording is relative to now, so it
    // ages until present() runs again.
    QString line = statusWord(approval.status) + QLatin1Char(' ') + relativeDateText(approval.decidedAt ? approval.decidedAt : approval.createdAt);
    if (approval.decidedBy) line += QStringLiteral(" by ") + *approval.decidedBy;
    return line;
}

HistoryRow::HistoryRow(UiKit& kit, const AppModel& model, Approval approval, QWidget* parent)
    : QWidget(parent), approval_(std::move(approval)) {
    // The static's initialiser runs at the first construction, before that row can be asked for
    // its accessible interface.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(historyRowFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled)
    setObjectName(QStringLiteral("history-row-") + approval_.id);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 4, 0, 4);
    row->setSpacing(12);
    BotViewInput input;
    input.size = 28;
    input.animated = false;
    bot_ = new BotView(kit, input, this);
    bot_->setFixedSize(28, 28);
    row->addWidget(bot_);
    auto* stack = new QVBoxLayout;
    stack->setSpacing(2);
    title_ = new QLText(QString(), QLFont::subheadline(), QLText::Tone::primary, 1, this);
    stack->addWidget(title_);
    status_ = new QLText(QString(), QLFont::caption(), QLText::Tone::secondary, 1, this);
    status_->setObjectName(QStringLiteral("history.status"));
    stack->addWidget(status_);
    row->addLayout(stack, 1);
    // Must come last, since it writes to the face and both labels made above.
    present(model);
}

void HistoryRow::setApproval(const AppModel& model, const Approval& approval) {
    // The widget stays, and keyboard focus with it; the object name keeps the id given at
    // construction.
    approval_ = approval;
    present(model);
}

void HistoryRow::present(const AppModel& model) {
    setAccessibleName(approval_.title + QStringLiteral(", ") + statusLine(approval_));
    const ApprovalRules::Face face = ApprovalRules::botFace(approval_, model);
    // Starting from the current input keeps the size and the still face set at construction; the
    // view is handed a new input only if look or key differs.
    BotViewInput input = bot_->input();
    if (!(input.look == face.look) || input.key != face.key) {
        input.look = face.look;
        input.key = face.key;
        bot_->setInput(input);
    }
    title_->setText(approval_.title);
    status_->setText(statusLine(approval_));
}

void HistoryRow::mouseReleaseEvent(QMouseEvent* event) {
    // Releasing outside the row, after dragging off it, opens nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) Q_EMIT opened(approval_.id);
    QWidget::mouseReleaseEvent(event);
}

void HistoryRow::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: Q_EMIT opened(approval_.id); return;
    case Qt::Key_Up: Q_EMIT moveFocus(-1); return;
    case Qt::Key_Down: Q_EMIT moveFocus(1); return;
    // Unhandled keys reach the base, which lets them travel on to the parent widget.
    default: QWidget::keyPressEvent(event);
    }
}

void HistoryRow::paintEvent(QPaintEvent*) { FocusRing::paintFocusedRow(this); }

void HistoryRow::focusInEvent(QFocusEvent* event) {
    // The focus ring is drawn in paintEvent, so gaining or losing focus has to request a repaint.
    update();
    QWidget::focusInEvent(event);
}

void HistoryRow::focusOutEvent(QFocusEvent* event) {
    update();
    QWidget::focusOutEvent(event);
}

#include "moc_HistoryRow.cpp"
