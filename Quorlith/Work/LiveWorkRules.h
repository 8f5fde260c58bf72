#pragma once

#include "Quorlith/VoiceCore/Thinking/OrbState.h"
#include "Quorlith/Wire/JobRecords.h"

#include <QList>
#include <QString>
#include <optional>

// What the live card under a reply says about its job, read from the follower's record and steps:
// whether it still waits, its headline, the line of what the bot does now and the orb's state.
namespace LiveWorkRules {

using Step = HomeJobLive::Step;

// What a card knows of its job at one moment.
struct JobView {
    std::optional<HomeJobLive> live;
    QList<Step> steps;
    // What ended the following when the service refused to say more; the job then reads as stopped.
    std::optional<QString> endedBy;
};

[[nodiscard]] bool isWaiting(const JobView& job);
// Sub-tasks whose state is "running" or missing.
[[nodiscard]] int runningTaskCount(const JobView& job);
// The steps summary when steps show, else "Working" while waiting, "Done", or "Stopped".
[[nodiscard]] QString headline(const JobView& job);
// What the bot does now: the newest top-level step's present phrase while it runs, else the record's
// thinking word; nothing when neither says anything.
[[nodiscard]] std::optional<QString> workingLine(const JobView& job);
[[nodiscard]] OrbState orbState(const JobView& job);
// The line under the row: the job's error (or what ended the following) unless the reply says it;
// the service's default bot name in it becomes `botName`, the main bot's.
[[nodiscard]] std::optional<QString> errorLine(const JobView& job, const QString& replyText, const QString& botName);
// The line under the row of a job that drives a computer's screen (one of its steps works the screen):
// what such a job is, since its computer tools run with the desktop's sockets; nothing for another job.
[[nodiscard]] std::optional<QString> screenLine(const JobView& job);
// "1 running task", "2 running tasks".
[[nodiscard]] QString runningTasksText(int count);
// The row's accessible value: "3 steps", "1 step", or empty when no step shows.
[[nodiscard]] QString stepsValue(int shownSteps);

// The run actions menu's items, in order, for the job's state and session.
struct MenuItem {
    enum class Action { stop, copySessionId, copyFolder };
    Action action;
    QString text;
    QString copies;  // the text a copy item puts on the clipboard
};
[[nodiscard]] QList<MenuItem> menuItems(const JobView& job);
// Whether the card shows the menu: while waiting, or when the record names a session.
[[nodiscard]] bool showsMenu(const JobView& job);

}  // namespace LiveWorkRules
