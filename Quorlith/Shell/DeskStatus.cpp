/*
 * Holds one connection phase, job title and computer name, and words them as a status line. Both
 * setters drop a call that changes nothing and otherwise store first and emit changed()
 * afterwards, so a directly connected slot already reads the new state.
 */
#include "Quorlith/Shell/DeskStatus.h"

#include "Quorlith/Platform/Preferences.h"

DeskStatus::DeskStatus(QObject* parent) : QObject(parent) {
    // This computer's connection lives in the standard store, never in the test suite.
    machineName_ = Preferences::standard().string(QStringLiteral("ql.mac.machine"));
}

DeskStatus& DeskStatus::shared() {
    static DeskStatus* desk = new DeskStatus;
    return *desk;
}

void DeskStatus::setPhase(Phase phase, QString jobTitle) {
    // Clearing comes before the comparison: a repeated paused call that carries a title still
    // compares equal to the stored empty one and emits nothing.
    if (phase != Phase::working) jobTitle.clear();
    if (phase_ == phase && jobTitle_ == jobTitle) return;
    phase_ = phase;
    jobTitle_ = std::move(jobTitle);
    Q_EMIT changed();
}

void DeskStatus::setMachineName(std::optional<QString> name) {
    if (machineName_ == name) return;
    machineName_ = std::move(name);
    Q_EMIT changed();
}

QString DeskStatus::statusLine() const {
    switch (phase_) {
    case Phase::working:
        return jobTitle_.isEmpty() ? QStringLiteral("Working") : QStringLiteral("Working: ") + jobTitle_;
    case Phase::connecting: return QStringLiteral("Connecting");
    case Phase::online: return QStringLiteral("Ready for jobs");
    case Phase::paused: return QStringLiteral("Paused");
    case Phase::notConnected:
    // connected() decides the wording for both phases.
    case Phase::revoked: return connected() ? QStringLiteral("Offline") : QStringLiteral("Not connected");
    }
    return {};
}
