#pragma once

#include "Quorlith/Service/API.h"
#include "Quorlith/Wire/MachineRecords.h"

#include <QObject>
#include <QTimer>

// The connect sheets' look at the machine list: one read now and each next one `intervalMs` after the
// previous ends, while running. A read is sent once more at once after a network failure or a timeout;
// a failed read is silent. Stops when destroyed, so a sheet that closes stops its polling at once.
class MachineWatch final : public QObject {
    Q_OBJECT
public:
    explicit MachineWatch(API api, int intervalMs = 3000, QObject* parent = nullptr);

    void start();
    void stop();
    [[nodiscard]] bool running() const { return running_; }

    // The names in the list that are online (the platform, when given, compared exactly).
    [[nodiscard]] static QSet<QString> onlineNames(const QList<WorldMachine>& machines, const std::optional<QString>& platform = std::nullopt);

Q_SIGNALS:
    // Just before a read goes out; a receiver that stops the watch here keeps that read from going.
    void passing();
    void listed(const QList<WorldMachine>& machines);

private:
    void pass();

    API api_;
    int intervalMs_;
    bool running_ = false;
    bool inFlight_ = false;
    QTimer next_;
};
