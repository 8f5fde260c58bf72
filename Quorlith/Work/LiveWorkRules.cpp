/*
 * Reads one job's record and steps and derives the words, orb state and menu items a card shows
 * for it. No state is kept here: each function works from the JobView it is given, so answers
 * taken from the same view agree with each other. One test of waiting feeds the headline and the
 * menu, and one choice of current step feeds both the working line and the orb.
 */
#include "Quorlith/Work/LiveWorkRules.h"

#include "Quorlith/Stores/Work/JobRequests.h"
#include "Quorlith/Wire/ServerText.h"
#include "Quorlith/Work/StepNarration.h"

#include <algorithm>

namespace LiveWorkRules {

namespace {

// The newest top-level step that is not thinking: the one the card's line and orb speak of.
const Step* currentStep(const JobView& job) {
    // Steps are appended in time order, so the walk starts at the back. The pointer returned
    // points into job.steps and is valid only as long as that list is.
    for (auto it = job.steps.crbegin(); it != job.steps.crend(); ++it)
        if (!it->parent && StepNarration::stepKind(*it) != QLatin1String("think")) return &*it;
    return nullptr;
}

// A missing status counts as running, as a missing state does for sub-tasks.
bool runs(const Step& step) { return !step.status || *step.status == QLatin1String("running"); }

}  // namespace

// endedBy outranks the record: a record last seen running no longer waits once the following has
// ended.
bool isWaiting(const JobView& job) { return !job.endedBy && JobMerge::isWaiting(job.live); }

int runningTaskCount(const JobView& job) {
    if (!job.live || !job.live->tasks) return 0;
    int count = 0;
    for (const HomeJobLive::SubTask& task : *job.live->tasks)
        if (!task.state || *task.state == QLatin1String("running")) ++count;
    return count;
}

QString headline(const JobView& job) {
    const QList<Step> shown = StepNarration::visibleSteps(job.steps);
    // Visible steps win over the state, so a finished job with steps reads as their summary and
    // not as "Done".
    if (!shown.isEmpty()) return StepNarration::stepsSummary(shown);
    if (isWaiting(job)) return QStringLiteral("Working");
    if (job.live && job.live->state == QLatin1String("done")) return QStringLiteral("Done");
    // Reached with any ended state but "done", and also when endedBy is set and no record ever
    // came.
    return QStringLiteral("Stopped");
}

std::optional<QString> workingLine(const JobView& job) {
    // Only the current step is asked. If it has ended, an older step that still runs is not looked
    // for, and the thinking word takes over.
    if (const Step* step = currentStep(job); step && runs(*step)) {
        if (!StepNarration::isChatter(*step)) return StepNarration::liveLine(*step);
        const QString text = step->text.trimmed();
        // A chatter step speaks only with this opening, compared without case: " Working with
        // files " gives "Working with files", while other chatter falls through to the thinking
        // word.
        if (text.toLower().startsWith(QLatin1String("working with "))) return text;
    }
    if (job.live && job.live->thinking && !job.live->thinking->isEmpty()) return *job.live->thinking;
    return std::nullopt;
}

OrbState orbState(const JobView& job) {
    const Step* step = currentStep(job);
    // No step, an ended step and chatter all give the same orb, so only a real running step picks
    // an activity.
    if (!step || !runs(*step) || StepNarration::isChatter(*step)) return OrbState::solving;
    return OrbStates::forActivity(StepNarration::stepKind(*step), step->tool, std::nullopt, false);
}

std::optional<QString> errorLine(const JobView& job, const QString& replyText, const QString& botName) {
    const QString error = job.live && job.live->error ? *job.live->error : job.endedBy.value_or(QString());
    // The echo test gets the error as it came; tidying happens afterwards, on the text to be
    // shown.
    if (error.isEmpty() || StepNarration::isEchoed(error, replyText, botName)) return std::nullopt;
    return tidyServerText(error, botName);
}

std::optional<QString> screenLine(const JobView& job) {
    // Nested and ended steps count too, so the notice stays after the screen step is over.
    const bool drives = std::any_of(job.steps.cbegin(), job.steps.cend(),
                                    [](const Step& step) { return StepNarration::stepKind(step) == QLatin1String("computer"); });
    if (!drives) return std::nullopt;
    return QStringLiteral("This job drives the screen. It runs with the desktop's sockets, so it can do what you can on that "
                          "computer.");
}

QString runningTasksText(int count) {
    return QStringLiteral("%1 running task%2").arg(count).arg(count == 1 ? QString() : QStringLiteral("s"));
}

QString stepsValue(int shownSteps) {
    if (shownSteps <= 0) return {};
    return QStringLiteral("%1 step%2").arg(shownSteps).arg(shownSteps == 1 ? QString() : QStringLiteral("s"));
}

QList<MenuItem> menuItems(const JobView& job) {
    QList<MenuItem> items;
    if (isWaiting(job)) items.append({MenuItem::Action::stop, QStringLiteral("Stop this run"), {}});
    if (job.live && job.live->session) {
        const HomeJobLive::Session& session = *job.live->session;
        if (session.id) items.append({MenuItem::Action::copySessionId, QStringLiteral("Copy session id"), *session.id});
        if (session.folder) items.append({MenuItem::Action::copyFolder, QStringLiteral("Copy folder path"), *session.folder});
    }
    return items;
}

bool showsMenu(const JobView& job) { return isWaiting(job) || (job.live && job.live->session); }

}  // namespace LiveWorkRules
