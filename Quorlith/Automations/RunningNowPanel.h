#pragma once

#include "Quorlith/Service/API.h"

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
