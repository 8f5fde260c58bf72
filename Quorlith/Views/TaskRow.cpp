#include "Quorlith/Views/TaskRow.h"

#include "Quorlith/BotFace/BotView.h"
#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Stores/AppModel.h"
#include "Quorlith/Stores/Inbox/TaskStore.h"
#include "Quorlith/Wire/LocaleText.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

QStringList TaskRow::facts(const QLTask& task) {
    QStringList facts;
    if (const auto due = TaskStore::dueDate(task.due)) facts << QStringLiteral("Due ") + LocaleText::skeleton(*due, QStringLiteral("EEEMMMd"));
    if (task.priority == QLatin1String("high")) facts << QStringLiteral("High");
    if (task.runState) facts << runStateText(*task.runState);
    return facts;
}

TaskRow::TaskRow(UiKit& kit, AppModel& model, QLTask task, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("taskRow.") + task.id);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 2, 0, 2);
    column->setSpacing(3);
    const bool done = task.state == QLatin1String("done");
    QFont titleFont = QLFont::body(QFont::Medium);
    titleFont.setStrikeOut(done);
    title_ = new QLText(task.title, titleFont, QLText::Tone::primary, 2, this);
    // The title stays in ink; only the line through it is quieter.
    if (done) title_->setStrikeTone(QLText::Tone::secondary);
    column->addWidget(title_);

    auto* line = new QHBoxLayout;
    line->setSpacing(6);
    if (task.assigneeId) {
        // An id that names no bot shows the main bot's look and name, with the id as the face's key.
        const std::optional<Agent> bot = model.agent(*task.assigneeId);
        BotViewInput face;
        face.look = bot ? model.lookForKey(bot->roleKey(), bot->id) : model.mainBotLook();
        face.key = bot ? bot->roleKey() : *task.assigneeId;
        face.size = 16;
        face.animated = false;
        line->addWidget(new BotView(kit, face, this));
        assignee_ = new QLText(bot ? model.displayName(*bot) : model.botName(task.assigneeId), QLFont::caption(), QLText::Tone::secondary, 1, this);
    } else {
        assignee_ = new QLText(QStringLiteral("Not assigned"), QLFont::caption(), QLText::Tone::secondary, 1, this);
    }
    line->addWidget(assignee_);
    // "High" stands right after the due day (or first without one); a run state whose words read
    // "High" too stays secondary.
    const QStringList shown = facts(task);
    const qsizetype high = task.priority == QLatin1String("high") ? (TaskStore::dueDate(task.due) ? 1 : 0) : -1;
    for (qsizetype i = 0; i < shown.size(); ++i) {
        auto* text = new QLText(shown.at(i), QLFont::caption(), QLText::Tone::secondary, 1, this);
        if (i == high) text->setColor(Color::caution());
        line->addWidget(text);
    }
    line->addStretch(1);
    column->addLayout(line);
}

#include "moc_TaskRow.cpp"
