#include "Quorlith/Bots/AgentRow.h"

#include "Quorlith/BotFace/BotView.h"
#include "Quorlith/Bots/StatusDot.h"
#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Stores/AppModel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// The orange count of approvals that wait on the user: a dot and the number.
QWidget* waitingMark(qint64 count, QWidget* parent) {
    auto* mark = new QWidget(parent);
    mark->setObjectName(QStringLiteral("agents.waiting"));
    mark->setAccessibleName(QString::number(count) + QStringLiteral(" waiting on you"));
    auto* row = new QHBoxLayout(mark);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    auto* dot = new QLabel(mark);
    const qreal ratio = parent ? parent->devicePixelRatioF() : 1.0;
    QPixmap circle(QSize(8, 8) * ratio);
    circle.setDevicePixelRatio(ratio);
    circle.fill(Qt::transparent);
    {
        QPainter painter(&circle);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Color::caution());
        painter.drawEllipse(QRectF(0, 0, 8, 8));
    }
    dot->setPixmap(circle);
    row->addWidget(dot, 0, Qt::AlignVCenter);
    QFont digits = QLFont::footnote(QFont::DemiBold);
    digits.setStyleHint(QFont::Monospace, QFont::PreferMatch);
    auto* number = new QLText(QString::number(count), digits, QLText::Tone::primary, 1, mark);
    number->setObjectName(QStringLiteral("agents.waiting.count"));
    number->setColor(Color::caution());
    row->addWidget(number, 0, Qt::AlignVCenter);
    return mark;
}

}

AgentRow::AgentRow(UiKit& kit, const AppModel& model, const Agent& agent, const std::optional<AgentThread>& thread,
                   QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("agents.row.") + agent.id);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 4, 0, 4);
    row->setSpacing(gap);

    BotViewInput input;
    input.look = model.lookForKey(agent.roleKey(), agent.id);
    input.key = agent.roleKey();
    input.size = faceSize;
    input.animated = true;
    face_ = new BotView(kit, input, this);
    face_->setObjectName(QStringLiteral("agents.face"));
    row->addWidget(face_, 0, Qt::AlignVCenter);

    auto* words = new QVBoxLayout;
    words->setSpacing(3);
    auto* nameLine = new QHBoxLayout;
    nameLine->setSpacing(6);
    auto* name = new QLText(model.displayName(agent), QLFont::body(QFont::DemiBold), QLText::Tone::primary, 1, this);
    name->setObjectName(QStringLiteral("agents.name"));
    nameLine->addWidget(name);
    if (model.mainBotID() == agent.id) {
        auto* star = new QLabel(this);
        star->setObjectName(QStringLiteral("agents.mainStar"));
        star->setAccessibleName(QStringLiteral("Main bot"));
        star->setToolTip(QStringLiteral("Main bot"));
        const qreal side = QLFont::caption2().pixelSize();
        star->setPixmap(Glyphs::pixmap("star.fill", side, Color::secondary(), devicePixelRatioF()));
        nameLine->addWidget(star, 0, Qt::AlignVCenter);
    }
    nameLine->addStretch(1);
    words->addLayout(nameLine);
    auto* line = new QLText(description(agent, thread), QLFont::subheadline(), QLText::Tone::secondary, 2, this);
    line->setObjectName(QStringLiteral("agents.description"));
    words->addWidget(line);
    row->addLayout(words, 1);
    row->addSpacing(4);

    auto* state = new QVBoxLayout;
    state->setSpacing(6);
    state->addWidget(new StatusDot(agent.status, StatusDot::madeByUser(agent), this), 0, Qt::AlignRight);
    if (thread && thread->pendingApprovals > 0) state->addWidget(waitingMark(thread->pendingApprovals, this), 0, Qt::AlignRight);
    row->addLayout(state);
}

QString AgentRow::description(const Agent& agent, const std::optional<AgentThread>& thread) {
    if (thread && thread->lastEvent) return thread->lastEvent->summary;
    if (agent.lastRunSummary) return *agent.lastRunSummary;
    if (agent.job) return *agent.job;
    return agent.name;
}
