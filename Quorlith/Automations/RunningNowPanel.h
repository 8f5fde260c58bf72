#pragma once

#include "Quorlith/Service/API.h"
#include "Quorlith/Wire/JobRecords.h"

#include <QPointer>
#include <QWidget>

class Navigator;
class RunningNowList;

// The running-now list with its own read of the workspace's tasks, for a screen that has no task list
// of its own (the Computer page): read when it first comes on screen, on F5, and after each action of its
// rows. A row with a run opens the run's page; one with only an approval opens it in the Inbox.
class RunningNowPanel final : public QWidget {
    Q_OBJECT
public:
    RunningNowPanel(Navigator& window, API api, QWidget* parent = nullptr);

    // The running-now list of a screen that read the tasks itself (Home's working-now page): its runs
    // open by route in `window`, its approvals in the Inbox; `changed` is awaited after each action.
    [[nodiscard]] static RunningNowList* makeList(Navigator& window, API api, std::optional<OpsTasksView> ops,
                                                  std::function<QCoro::Task<>()> changed, QWidget* parent = nullptr);

    [[nodiscard]] RunningNowList* list() const { return list_; }
    void load();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QPointer<Navigator> window_;
    API api_;
    RunningNowList* list_;
    quint64 generation_ = 0;
    bool shownOnce_ = false;
};
