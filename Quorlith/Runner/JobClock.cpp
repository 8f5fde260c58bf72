/*
 * Keeps the first time of each milestone in a map behind a lock; repeats are ignored, and a clock
 * that has stepped back gives 0.
 */
#include "Quorlith/Runner/JobClock.h"

void JobClock::mark(const QString& name) {
    QMutexLocker locker(&lock_);
    if (got_.contains(name)) return;
    got_.insert(name, std::max<qint64>(0, now_() - t0_));
}

QJsonObject JobClock::timing(const std::optional<QString>& profile, const std::optional<QString>& engine) {
    mark(QStringLiteral("doneMs"));
    QJsonObject record;
    {
        // Taken only after mark has let go of it: the mutex is not recursive, so holding it around
        // mark would deadlock.
        QMutexLocker locker(&lock_);
        for (auto it = got_.begin(); it != got_.end(); ++it) record.insert(it.key(), it.value());
    }
    if (profile) record.insert(QStringLiteral("profile"), *profile);
    if (engine) record.insert(QStringLiteral("engine"), *engine);
    return record;
}

std::optional<qint64> JobClock::value(const QString& name) const {
    QMutexLocker locker(&lock_);
    const auto it = got_.constFind(name);
    if (it == got_.constEnd()) return std::nullopt;
    return *it;
}
