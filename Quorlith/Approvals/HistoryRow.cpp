#include "Quorlith/Approvals/HistoryRow.h"

#include "Quorlith/BotFace/BotView.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Stores/AppModel.h"
#include "Quorlith/Views/ApprovalRules.h"
#include "Quorlith/Wire/ServerText.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QVBoxLayout>

QString HistoryRow::statusWord(const QString& status) {
    if (status == QLatin1String("approved")) return QStringLiteral("Approved");
    if (status == QLatin1String("rejected")) return QStringLiteral("Denied");
    if (status == QLatin1String("expired")) return QStringLiteral("Ran out");
    QStringList words = status.split(QLatin1Char(' '));
    for (QString& word : words)
        if (!word.isEmpty()) word = word.left(1).toUpper() + word.mid(1).toLower();
    return words.join(QLatin1Char(' '));
}

QString HistoryRow::statusLine(const Approval& approval) {
    QString line = statusWord(approval.status) + QLatin1Char(' ') + relativeDateText(approval.decidedAt ? approval.decidedAt : approval.createdAt);
    if (approval.decidedBy) line += QStringLiteral(" by ") + *approval.decidedBy;
    return line;
}

HistoryRow::HistoryRow(UiKit& kit, const AppModel& model, Approval approval, QWidget* parent)
    : QWidget(parent), approval_(std::move(approval)) {
    setObjectName(QStringLiteral("history-row-") + approval_.id);
    setCursor(Qt::PointingHandCursor);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 4, 0, 4);
    row->setSpacing(12);
    const ApprovalRules::Face face = ApprovalRules::botFace(approval_, model);
    BotViewInput input;
    input.look = face.look;
    input.key = face.key;
    input.size = 28;
    input.animated = false;
    auto* bot = new BotView(kit, input, this);
    bot->setFixedSize(28, 28);
    row->addWidget(bot);
    auto* stack = new QVBoxLayout;
    stack->setSpacing(2);
    stack->addWidget(new QLText(approval_.title, QLFont::subheadline(), QLText::Tone::primary, 1, this));
    auto* status = new QLText(statusLine(approval_), QLFont::caption(), QLText::Tone::secondary, 1, this);
    status->setObjectName(QStringLiteral("history.status"));
    stack->addWidget(status);
    row->addLayout(stack, 1);
}

void HistoryRow::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) Q_EMIT opened(approval_.id);
    QWidget::mouseReleaseEvent(event);
}

#include "moc_HistoryRow.cpp"
