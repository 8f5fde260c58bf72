#include "Quorlith/Stores/DeskStatus.h"

#include "Quorlith/Platform/Preferences.h"
#include "Quorlith/Runner/MacRunner.h"

#include <QPointer>
#include <memory>

DeskStatus::DeskStatus(Preferences& standard, QObject* parent) : QObject(parent), standard_(standard) {
    // This computer's connection lives in the standard store, never in the test suite.
    machineName_ = standard_.string(QStringLiteral("ql.mac.machine"));
}

void DeskStatus::setPhase(Phase phase, QString jobTitle) {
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
    case Phase::revoked: return connected() ? QStringLiteral("Offline") : QStringLiteral("Not connected");
    }
    return {};
}

void DeskStatus::follow(MacRunner& runner) {
    QPointer<DeskStatus> self(this);
    runner.setOnPhase([self](const MacRunner::Phase& phase) {
        if (!self) return;
        switch (phase.kind) {
        case MacRunner::Phase::Kind::working: self->setPhase(Phase::working, phase.title); break;
        case MacRunner::Phase::Kind::notConnected: self->setPhase(Phase::notConnected); break;
        case MacRunner::Phase::Kind::connecting: self->setPhase(Phase::connecting); break;
        case MacRunner::Phase::Kind::online: self->setPhase(Phase::online); break;
        case MacRunner::Phase::Kind::paused: self->setPhase(Phase::paused); break;
        case MacRunner::Phase::Kind::revoked: self->setPhase(Phase::revoked); break;
        }
    });
    QPointer<MacRunner> held(&runner);
    setJobStopper([self, held](std::function<void()> done) {
        const std::optional<QString> job = held ? held->currentID() : std::nullopt;
        if (!self || !job || self->phase_ != Phase::working) {
            done();
            return;
        }
        auto watch = std::make_shared<QMetaObject::Connection>();
        *watch = connect(self, &DeskStatus::changed, self, [self, watch, done] {
            if (self->phase_ == Phase::working) return;
            disconnect(*watch);
            done();
        });
        held->stopIfCurrent(*job);
    });
    // The pause switch (tray, This Mac page) keeps its value in the standard store; the runner follows.
    runner.setPaused(standard_.flag(pausedKey).value_or(false));
    connect(&standard_, &Preferences::changed, this, [this, held](const QString& key) {
        if (key != pausedKey || !held) return;
        const bool paused = standard_.flag(pausedKey).value_or(false);
        if (held->paused() != paused) held->setPaused(paused);
    });
}


#include "moc_DeskStatus.cpp"
