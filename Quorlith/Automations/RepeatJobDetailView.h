#pragma once

#include "Quorlith/Automations/AutomationPages.h"

#include <QPointer>
#include <QWidget>

class KeyedRows;
class QLForm;
class QLSpinner;
class QLSwitch;
class QLText;
class QLButton;
class QStackedLayout;
class RepeatJobsStore;
class VirtualColumn;

// One repeat job's page: name and request, how often and when next, the On switch, its steps with the
// judgment step marked, Run now, the run history (each run opens its page) and deleting it after a
// confirmation. It reads and acts through the shared store only, so it always shows the store's copy.
// Its controls are made once and follow the store in place: a change (an action starting or ending, a
// reload) leaves the keyboard and the scroll where they were.
class RepeatJobDetailView final : public QWidget {
    Q_OBJECT
public:
    RepeatJobDetailView(RepeatJobsStore& store, QString jobId, AutomationsNav nav, QWidget* parent = nullptr);

    // The page leaves its stack (after a delete, whatever its outcome).
    std::function<void()> leave;

    void setOn(bool on);
    // Nothing while an action on the job is under way.
    void runNow();
    // Asks "Delete this repeat job? Its runs stop."; its "Delete" sends the delete.
    void deleteJob();
    void refresh();

    // The run history's rows, keyed by run id, made near the view.
    [[nodiscard]] VirtualColumn* runRows() const { return runs_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void makePage();
    void render();
    void sendDelete();

    QPointer<RepeatJobsStore> store_;
    QString jobId_;
    AutomationsNav nav_;
    QStackedLayout* states_ = nullptr;
    QLSpinner* loading_ = nullptr;
    QWidget* gonePanel_ = nullptr;
    QLText* goneWhy_ = nullptr;
    QLForm* form_ = nullptr;
    QLText* title_ = nullptr;
    QLText* request_ = nullptr;
    QWidget* cadence_ = nullptr;
    QWidget* nextRun_ = nullptr;
    QLSwitch* on_ = nullptr;
    KeyedRows* steps_ = nullptr;
    QLButton* runNow_ = nullptr;
    bool runNowHadFocus_ = false;  // Run now had the keyboard when a run made it unpressable
    QLText* noRuns_ = nullptr;
    VirtualColumn* runs_ = nullptr;
    QWidget* errorSection_ = nullptr;
    QLText* error_ = nullptr;
};
