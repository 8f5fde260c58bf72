/*
 * Turns two sources, the system's reachability and a repeated request about the home base, into
 * state and short notes. Reachability reports go through pathChanged() and request results through
 * apply(); both drop repeats, so a note marks a change. Each home-base check starts the timer for
 * the next one when it ends, which keeps checks from overlapping. stopHomeBase() raises
 * generation_ to cut off a check still waiting for its reply.
 */
#include "Quorlith/ChatScreen/LiveSignals.h"

#include "Quorlith/Platform/ContinuousTimer.h"
#include "Quorlith/Platform/Failure.h"
#include "Quorlith/Wire/Json.h"

#include <QNetworkInformation>

namespace {

// The home base's answer as the notes read it: both keys optional, a value of another type fails it.
struct HomeBaseStatus {
    std::optional<bool> online;
    std::optional<QString> name;

    static HomeBaseStatus fromJson(const QJsonValue& json) {
        const QJsonObject object = Json::toObject(json);
        HomeBaseStatus status;
        // An absent key and an explicit null both leave the field unset, which apply() can tell
        // apart from false.
        if (const QJsonValue v = object.value(QStringLiteral("online")); !v.isUndefined() && !v.isNull()) status.online = Json::toBool(v);
        if (const QJsonValue v = object.value(QStringLiteral("name")); !v.isUndefined() && !v.isNull()) status.name = Json::toString(v);
        return status;
    }
};

}

LiveSignals::LiveSignals(API api, qint64 periodMs, QObject* parent)
    : QObject(parent), api_(std::move(api)), periodMs_(periodMs), timer_(new ContinuousTimer(this)) {
    connect(timer_, &ContinuousTimer::timeout, this, &LiveSignals::checkHomeBase);
}

LiveSignals::~LiveSignals() = default;

void LiveSignals::startMonitoring(Note note) {
    pathNote_ = std::move(note);
    // The callback is replaced before this test, so a second call changes the receiver without
    // connecting to the signal twice.
    if (monitoring_) return;
    monitoring_ = true;
    if (!QNetworkInformation::loadDefaultBackend() && !QNetworkInformation::instance()) return;
    QNetworkInformation* info = QNetworkInformation::instance();
    if (!info || !info->supports(QNetworkInformation::Feature::Reachability)) return;
    const auto report = [this](QNetworkInformation::Reachability r) {
        if (r == QNetworkInformation::Reachability::Unknown) return;
        // Any usable interface counts as a path, as the system's own path monitor has it.
        pathChanged(r != QNetworkInformation::Reachability::Disconnected);
    };
    connect(info, &QNetworkInformation::reachabilityChanged, this, report);
    // The signal tells only of later changes, so the present state is reported once by hand. As
    // online_ starts true, a reachable network makes no note here, but a disconnected one does.
    report(info->reachability());
}

void LiveSignals::pathChanged(bool satisfied) {
    if (satisfied == online_) return;
    online_ = satisfied;
    Q_EMIT changed();
    if (pathNote_) {
        if (satisfied) pathNote_(restoredText, QStringLiteral("wifi"));
        else pathNote_(lostText, QStringLiteral("wifi.slash"));
    }
}

void LiveSignals::startHomeBase(Note note) {
    homeNote_ = std::move(note);
    if (homeBaseRunning_) return;
    homeBaseRunning_ = true;
    checkHomeBase();
}

void LiveSignals::stopHomeBase() {
    homeBaseRunning_ = false;
    // A reply still on its way now fails the generation test, so it neither applies its result nor
    // restarts the timer.
    ++generation_;
    timer_->stop();
}

void LiveSignals::checkHomeBase() {
    if (!homeBaseRunning_) return;
    // Started, not awaited; the next check is timed from the end of this one.
    [](QPointer<LiveSignals> self, int generation, API api) -> QCoro::Task<> {
        std::optional<HomeBaseStatus> status;
        try {
            status = co_await api.get<HomeBaseStatus>(QStringLiteral("/api/world/home-base"), 20);
        } catch (...) {
            // A failed check is silent; the next one comes a period later.
        }
        if (!self || generation != self->generation_) co_return;
        if (status) self->apply(status->online, status->name);
        Q_EMIT self->homeBaseChecked();
        // Everything is tested again because a slot of homeBaseChecked() may have deleted this
        // object or stopped the checks. After a stop and a restart inside the slot, the newer
        // check owns the timer.
        if (self && self->homeBaseRunning_ && generation == self->generation_) self->timer_->start(self->periodMs_);
    }(this, generation_, api_);
}

void LiveSignals::apply(std::optional<bool> online, std::optional<QString> name) {
    // An answer without the key keeps the last known value: true, then no key, then false still
    // gives one "went offline" note.
    if (!online) return;
    // The first known answer makes no note, having nothing to differ from, though changed() is
    // still emitted for it below.
    if (computerOnline_ && *computerOnline_ != *online && homeNote_) {
        const QString who = name.value_or(unnamedComputer);
        homeNote_(who + (*online ? backOnlineTail : wentOfflineTail), QStringLiteral("desktopcomputer"));
    }
    if (computerOnline_ != online) {
        computerOnline_ = online;
        Q_EMIT changed();
    }
}

#include "moc_LiveSignals.cpp"
