#pragma once

#include <QJsonObject>
#include <QMap>
#include <QMutex>
#include <QString>

#include <functional>
#include <optional>

// The milestone clock of one job: how many milliseconds after the job's start each milestone first
// happened ("spawnedMs", "engineMs", "initMs", "thinkingMs", "firstWordMs", "firstStepMs", "doneMs"),
// handed over as the timing record of the job's result. Safe from any thread.
class JobClock final {
public:
    // `t0` and `now` in milliseconds of the same clock.
    JobClock(qint64 t0, std::function<qint64()> now) : t0_(t0), now_(std::move(now)) {}

    // Records the milestone unless it was recorded before; never below 0.
    void mark(const QString& name);
    // Marks "doneMs", then gives every milestone, plus "profile" and "engine" when given.
    [[nodiscard]] QJsonObject timing(const std::optional<QString>& profile, const std::optional<QString>& engine);
    [[nodiscard]] std::optional<qint64> value(const QString& name) const;

private:
    mutable QMutex lock_;
    const qint64 t0_;
    const std::function<qint64()> now_;
    QMap<QString, qint64> got_;
};
