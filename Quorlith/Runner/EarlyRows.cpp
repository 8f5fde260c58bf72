/*
 * Gives out each progress row once, testing and setting its flag under one lock so that racing
 * threads cannot both get it.
 */
#include "Quorlith/Runner/EarlyRows.h"

std::optional<QString> EarlyRows::row(RunnerSpeed::Event event) {
    QMutexLocker locker(&lock_);
    if (event == RunnerSpeed::Event::initialized && !started_) {
        started_ = true;
        return QStringLiteral("Starting ") + label_;
    }
    if (event == RunnerSpeed::Event::thinking && !thinking_) {
        thinking_ = true;
        return QStringLiteral("Thinking");
    }
    return std::nullopt;
}
