#pragma once

#include "Quorlith/Service/API.h"
#include "Quorlith/Stores/Computers/LiveScreenRecords.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <functional>

// The user's clicks, texts and keys on a remote computer, sent in the order given: one queue per
// machine and one input of it in flight at a time, so "type" then "Return" can never arrive as Return
// first. Each input's outcome is handed back when its answer arrives.
class LiveInputQueue final : public QObject {
    Q_OBJECT
public:
    static inline const QString inputPath = QStringLiteral("/api/world/computer/screen/input");

    enum class Outcome { accepted, noRelay, failed };
    struct Result {
        LiveInput input;
        Outcome outcome = Outcome::accepted;
        QString problem;  // the user's sentence of a failure
    };
    using Done = std::function<void(const Result&)>;

    LiveInputQueue(API api, Done done, QObject* parent = nullptr);

    // Queues the input (its `machine` set) and starts the machine's sending when it is idle.
    void enqueue(LiveInput input);
    // Forgets the inputs of a machine that are still waiting (the one in flight goes on).
    void dropWaiting(const QString& machine);
    [[nodiscard]] int waiting(const QString& machine) const { return int(queues_.value(machine).size()); }

private:
    void drain(const QString& machine);

    API api_;
    Done done_;
    QHash<QString, QList<LiveInput>> queues_;
    QSet<QString> sending_;
};
