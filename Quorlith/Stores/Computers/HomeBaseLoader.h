#pragma once

#include "Quorlith/Service/API.h"
#include "Quorlith/Service/ReadOrder.h"
#include "Quorlith/Stores/Computers/HomeBaseStatus.h"
#include "Quorlith/Stores/Computers/MachinesModel.h"
#include "Quorlith/Wire/JobRecords.h"

#include <QObject>
#include <QTimer>
#include <optional>
#include <qcoro/qcorotask.h>

// What the Computer screen shows of the home base: its last known status, the bots' tasks and the
// workspace's computers, with the text of the last failed load. Loads on `start` and then again a
// fixed time after each load ends, until stopped or destroyed. The last status stays through failures.
// A load asked meanwhile (a refresh) may overlap the poll's: the latest asked decides. A load whose
// status lands after a later load's stops there, and so does one whose tasks land after a later load's
// status; the computers keep an order of their own.
class HomeBaseLoader final : public QObject {
    Q_OBJECT
public:
    explicit HomeBaseLoader(API api, QObject* parent = nullptr);

    [[nodiscard]] const std::optional<HomeBaseStatus>& status() const { return status_; }
    [[nodiscard]] const std::optional<OpsTasksView>& ops() const { return ops_; }
    [[nodiscard]] const std::optional<QString>& error() const { return error_; }
    [[nodiscard]] bool loaded() const { return loaded_; }
    [[nodiscard]] MachinesModel& machines() { return machines_; }

    // One load: the status (once more at once after a network failure or a timeout), then the tasks,
    // then the computers. Never throws.
    QCoro::Task<> load();
    // The poll: a load now, and each next one `intervalMs` after the previous ends.
    void start(int intervalMs = pollMs);
    void stop();
    [[nodiscard]] bool polling() const { return polling_; }

    // The workspace's computers for other screens; nothing on any failure.
    static QCoro::Task<std::optional<QList<WorldMachine>>> fetchWorldMachines(API api);

    static constexpr int pollMs = 10000;
    static constexpr double timeoutSeconds = 20;

Q_SIGNALS:
    void changed();
    // A load (the computers included) ended.
    void loadFinished();

private:
    void pollOnce();

    API api_;
    MachinesModel machines_;
    std::optional<HomeBaseStatus> status_;
    std::optional<OpsTasksView> ops_;
    std::optional<QString> error_;
    ReadOrder reads_;
    bool loaded_ = false;
    bool polling_ = false;
    int intervalMs_ = pollMs;
    QTimer next_;
};
