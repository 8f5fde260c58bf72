#pragma once

#include "Quorlith/Service/API.h"
#include "Quorlith/Wire/JobRecords.h"

#include <QPointer>
#include <QWidget>

class HomeBaseLoader;
class Navigator;
class RunningNowList;

// The running-now list of a screen that has no task list on show (the Computer page). Where the screen
// it stands on loads the home base's tasks (a HomeBaseLoader of its own, handed over by whoever makes
// the panel), the list follows that loader: each load it makes shows, and F5 and the rows' actions ask
// it to load again. Without one the panel reads the tasks itself each time it comes on screen, on F5
// and after each action of its rows. A row with a run opens the run's page; one with only an approval
// opens it in the Inbox.
class RunningNowPanel final : public QWidget {
    Q_OBJECT
public:
    RunningNowPanel(Navigator& window, API api, HomeBaseLoader* loader, QWidget* parent = nullptr);

    // The running-now list of a screen that read the tasks itself (Home's working-now page): its runs
    // open by route in `window`, its approvals in the Inbox; `changed` is awaited after each action.
    [[nodiscard]] static RunningNowList* makeList(Navigator& window, API api, std::optional<OpsTasksView> ops,
                                                  std::function<QCoro::Task<>()> changed, QWidget* parent = nullptr);

    [[nodiscard]] RunningNowList* list() const { return list_; }
    [[nodiscard]] HomeBaseLoader* following() const;
    // Shows `loader`'s tasks from now on, and asks it for each new read.
    void follow(HomeBaseLoader& loader);
    void load();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QPointer<Navigator> window_;
    API api_;
    RunningNowList* list_;
    QPointer<HomeBaseLoader> loader_;
    quint64 generation_ = 0;
};
