/*
 * Shows one bot as a row: its face, its name with a star for the main bot, a line on what it did
 * last or does, its status and the number of approvals waiting. The constructor builds all the
 * parts once and ends with setAgent(), which fills them. Later changes go through setAgent() too
 * and alter the same widgets, so parts that do not apply are hidden, not removed.
 */
#include "Quorlith/Bots/AgentRow.h"

#include "Quorlith/BotFace/BotView.h"
#include "Quorlith/Bots/StatusDot.h"
#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/AppearanceWatch.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/QLRow.h"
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
    // The object names matter beyond styling or lookup from outside: setAgent() finds the number
    // by "agents.waiting.count" to change it.
    auto* mark = new QWidget(parent);
    mark->setObjectName(QStringLiteral("agents.waiting"));
    mark->setAccessibleName(QString::number(count) + QStringLiteral(" waiting on you"));
    auto* row = new QHBoxLayout(mark);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    // Orange is asked again at each paint, so the dot follows a switch to the dark appearance.
    auto* dot = new QLDot([] { return Color::caution(); }, 8, false, mark);
    dot->setObjectName(QStringLiteral("agents.waiting.dot"));
    row->addWidget(dot, 0, Qt::AlignVCenter);
    // Digits of equal width keep the mark from shifting when 1 turns into 7.
    const QFont digits = QLFont::monospacedDigits(QLFont::footnote(QFont::DemiBold));
    auto* number = new QLText(QString::number(count), digits, QLText::Tone::primary, 1, mark);
    number->setObjectName(QStringLiteral("agents.waiting.count"));
    number->setColor(Color::caution());
    // The number holds a finished colour, unlike the dot, so it has to be set again when the
    // appearance changes.
    new AppearanceWatch(number, [number] { number->setColor(Color::caution()); });
    row->addWidget(number, 0, Qt::AlignVCenter);
    return mark;
}

}

AgentRow::AgentRow(UiKit& kit, const AppModel& model, const Agent& agent, const std::optional<AgentThread>& thread,
                   QWidget* parent)
    : QWidget(parent) {
    // The name carries the id the row was built with, and setAgent() does not change it, so a row
    // should stay with one bot.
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
    name_ = new QLText(QString(), QLFont::body(QFont::DemiBold), QLText::Tone::primary, 1, this);
    name_->setObjectName(QStringLiteral("agents.name"));
    nameLine->addWidget(name_);
    auto* star = new QLGlyph(SymbolName("star.fill"), QLFont::caption2().pixelSize(), false, this);
    star->setObjectName(QStringLiteral("agents.mainStar"));
    star->setAccessibleName(QStringLiteral("Main bot"));
    star->setToolTip(QStringLiteral("Main bot"));
    // In the secondary colour of the appearance in force, also after a switch.
    star->setColor(Color::secondary());
    new AppearanceWatch(star, [star] { star->setColor(Color::secondary()); });
    nameLine->addWidget(star, 0, Qt::AlignVCenter);
    star_ = star;
    nameLine->addStretch(1);
    words->addLayout(nameLine);
    line_ = new QLText(QString(), QLFont::subheadline(), QLText::Tone::secondary, 2, this);
    line_->setObjectName(QStringLiteral("agents.description"));
    words->addWidget(line_);
    row->addLayout(words, 1);
    // The flexible space between the words and the state is at least 4, with the row's gap on both
    // of its sides; a spacer gets no gap of the layout, so the gap after it is in it.
    row->addSpacing(4 + gap);

    auto* state = new QVBoxLayout;
    state->setSpacing(6);
    status_ = new StatusDot(agent.status, StatusDot::madeByUser(agent), this);
    state->addWidget(status_, 0, Qt::AlignRight);
    // Starts at 0 as a placeholder; the setAgent() call below sets the real count and hides the
    // mark if there is nothing to wait for.
    waiting_ = waitingMark(0, this);
    state->addWidget(waiting_, 0, Qt::AlignRight);
    row->addLayout(state);
    // Comes last because it reaches the face, the labels, the star, the status and the mark made
    // above.
    setAgent(model, agent, thread);
}

void AgentRow::setAgent(const AppModel& model, const Agent& agent, const std::optional<AgentThread>& thread) {
    // Starts from the face's current input, so its size and animation setting carry over. The face
    // gets a new input only when its look or key differs.
    BotViewInput face = face_->input();
    const BotLook look = model.lookForKey(agent.roleKey(), agent.id);
    if (!(face.look == look) || face.key != agent.roleKey()) {
        face.look = look;
        face.key = agent.roleKey();
        face_->setInput(face);
    }
    name_->setText(model.displayName(agent));
    // A hidden part takes no room.
    star_->setVisible(model.mainBotID() == agent.id);
    line_->setText(description(agent, thread));
    status_->setStatus(agent.status, StatusDot::madeByUser(agent));
    // No thread counts as nothing waiting.
    const qint64 pending = thread ? thread->pendingApprovals : 0;
    // The visible text is the bare number, so the spoken name is renewed with it: 3 shows "3" and
    // reads "3 waiting on you".
    waiting_->setAccessibleName(QString::number(pending) + QStringLiteral(" waiting on you"));
    waiting_->findChild<QLText*>(QStringLiteral("agents.waiting.count"))->setText(QString::number(pending));
    waiting_->setVisible(pending > 0);
}

// The first text that is present wins: the thread's last event, the last run's summary, the job,
// then the name. A bot with a job and no run yet, whose thread has no event, shows its job. Only
// presence is tested, so an empty summary still wins over the job.
QString AgentRow::description(const Agent& agent, const std::optional<AgentThread>& thread) {
    if (thread && thread->lastEvent) return thread->lastEvent->summary;
    if (agent.lastRunSummary) return *agent.lastRunSummary;
    if (agent.job) return *agent.job;
    return agent.name;
}
