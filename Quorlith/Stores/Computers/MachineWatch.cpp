#include "Quorlith/Stores/Computers/MachineWatch.h"

#include <QPointer>
#include <QSet>

MachineWatch::MachineWatch(API api, int intervalMs, QObject* parent) : QObject(parent), api_(std::move(api)), intervalMs_(intervalMs) {
    next_.setSingleShot(true);
    connect(&next_, &QTimer::timeout, this, &MachineWatch::pass);
}

void MachineWatch::start() {
    if (running_) return;
    running_ = true;
    if (!inFlight_) pass();
}

void MachineWatch::stop() {
    running_ = false;
    next_.stop();
}

QSet<QString> MachineWatch::onlineNames(const QList<WorldMachine>& machines, const std::optional<QString>& platform) {
    QSet<QString> names;
    for (const WorldMachine& machine : machines)
        if (machine.online && (!platform || machine.platform == platform)) names.insert(machine.name);
    return names;
}

void MachineWatch::pass() {
    if (!running_ || inFlight_) return;
    Q_EMIT passing();
    if (!running_) return;
    inFlight_ = true;
    [](QPointer<MachineWatch> self, API api) -> QCoro::Task<> {
        std::optional<QList<WorldMachine>> machines;
        try {
            const WorldMachines answer = co_await api.get<WorldMachines>(QStringLiteral("/api/world/machines"), 20);
            machines = answer.list();
        } catch (...) {
        }
        if (!self) co_return;
        self->inFlight_ = false;
        if (!self->running_ || !api.open()) co_return;
        if (machines) Q_EMIT self->listed(*machines);
        if (self && self->running_) self->next_.start(self->intervalMs_);
    }(QPointer<MachineWatch>(this), api_);
}

#include "moc_MachineWatch.cpp"
