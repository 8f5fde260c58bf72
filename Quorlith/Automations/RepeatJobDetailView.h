#pragma once

#include "Quorlith/Automations/AutomationPages.h"

#include <QPointer>
#include <QWidget>

class QVBoxLayout;
class RepeatJobsStore;

// One repeat job's page: name and request, how often and when next, the On switch, its steps with the
// judgment step marked, Run now, the run history (each run opens its page) and deleting it after a
// confirmation. It reads and acts through the shared store only, so it always shows the store's copy.
class RepeatJobDetailView final : public QWidget {
    Q_OBJECT
public:
    RepeatJobDetailView(RepeatJobsStore& store, QString jobId, AutomationsNav nav, QWidget* parent = nullptr);

    // The page leaves its stack (after a delete, whatever its outcome).
    std::function<void()> leave;

    void setOn(bool on);
    void runNow();
    // Asks "Delete this repeat job? Its runs stop."; its "Delete" sends the delete.
    void deleteJob();
    void refresh();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void render();
    void sendDelete();

    QPointer<RepeatJobsStore> store_;
    QString jobId_;
    AutomationsNav nav_;
    QVBoxLayout* content_;
};
