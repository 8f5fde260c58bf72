/*
 * Registers three sheets about a job's work under their route kinds. Two look up a running job in
 * the account's live jobs by the route's id and yield null when the window has no account; the
 * third is built from what the route itself carries. None of them takes the `done` callback, so
 * the opener gets no result back.
 */
#include "Quorlith/Shell/Routes/AreaRoutes.h"

#include "Quorlith/Shell/ScreenRegistry.h"
#include "Quorlith/Shell/WindowController.h"
#include "Quorlith/Stores/AccountSession.h"
#include "Quorlith/Stores/AppModel.h"
#include "Quorlith/Stores/Work/LiveJobs.h"
#include "Quorlith/Work/BackgroundTasksSheet.h"
#include "Quorlith/Work/StepListSheet.h"
#include "Quorlith/Wire/ServerText.h"

#include <QPointer>

void registerWorkRoutes(ScreenRegistry& registry) {
    // The steps of a job the account follows; the sheet grows as the follower reads new steps.
    registry.addSheet(Route::Kind::jobSteps, [](Navigator& window, const Route& route, std::function<void(const QString&)>,
                                                QWidget* parent) -> QDialog* {
        AccountSession* account = window.account();
        if (!account) return nullptr;
        return new StepListSheet(window.kit(), *account->liveJobs().job(route.id), account->model().mainDisplayName(), parent);
    });

    // The run and its sub-tasks; Stop is the follower's stop of the job.
    registry.addSheet(Route::Kind::jobTasks, [](Navigator& window, const Route& route, std::function<void(const QString&)>,
                                                QWidget* parent) -> QDialog* {
        AccountSession* account = window.account();
        if (!account) return nullptr;
        // The stop callback is kept by the sheet and may run after the account's jobs are gone;
        // the QPointer is null by then and Stop does nothing.
        QPointer<LiveJobs> jobs(&account->liveJobs());
        // Copied because the callback runs long after this call, when the `route` reference may no
        // longer be valid.
        const QString id = route.id;
        return new BackgroundTasksSheet(window.kit(), *jobs->job(id),
                                        [jobs, id] {
                                            if (jobs) jobs->stop(id);
                                        },
                                        account->model().mainDisplayName(), parent);
    });

    // The steps of a finished answer, rebuilt from what it recorded.
    registry.addSheet(Route::Kind::answerSteps, [](Navigator& window, const Route& route, std::function<void(const QString&)>,
                                                   QWidget* parent) -> QDialog* {
        AccountSession* account = window.account();
        // No early return here: the steps come from the route, so the account only supplies the
        // bot's name and a default stands in without one.
        const QString botName = account ? account->model().mainDisplayName() : defaultMainBotName;
        return new StepListSheet(window.kit(), route.id, route.record.value<QList<HomeJobLive::Step>>(), route.detail, botName,
                                 parent);
    });
}
