#include "Quorlith/Stores/Work/HomeModel.h"

#include "Quorlith/Platform/Preferences.h"
#include "Quorlith/Service/APIError.h"
#include "Quorlith/Service/LaunchGate.h"
#include "Quorlith/Service/SnapshotCache.h"
#include "Quorlith/Stores/AppModel.h"
#include "Quorlith/Stores/Chat/ChatClock.h"
#include "Quorlith/Stores/Work/HomeRules.h"
#include "Quorlith/Stores/Work/JobRequests.h"
#include "Quorlith/Wire/FirstRunTexts.h"

#include <QPointer>
#include <QPromise>
#include <QThreadPool>
#include <qcoro/qcorofuture.h>

namespace {

// The launch snapshot of the home call, read and decoded on a worker thread; nothing when there is
// none or it does not decode.
QFuture<std::optional<WorldHome>> readSnapshot() {
    auto promise = std::make_shared<QPromise<std::optional<WorldHome>>>();
    QFuture<std::optional<WorldHome>> future = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise] {
        std::optional<WorldHome> home;
        try {
            if (const std::optional<QByteArray> bytes = SnapshotCache::read(HomeModel::homePath))
                home = WorldHome::fromJson(Json::parse(*bytes));
        } catch (...) {
        }
        promise->addResult(std::move(home));
        promise->finish();
    });
    return future;
}

// The home call's answer, or the sentence of why it failed.
struct HomeRead {
    std::optional<WorldHome> home;
    std::optional<QString> failed;
};

QCoro::Task<HomeRead> readHome(API api) {
    try {
        WorldHome home = co_await api.get<WorldHome>(HomeModel::homePath, 30);
        co_return HomeRead{std::move(home), std::nullopt};
    } catch (const Failure& failure) {
        co_return HomeRead{std::nullopt, failure.text()};
    } catch (...) {
        co_return HomeRead{std::nullopt, APIError::badResponse().text()};
    }
}

// The jobs under way; none when the read failed.
QCoro::Task<std::optional<OpsTasksView>> readOps(API api) {
    try {
        OpsTasksView ops = co_await JobRequests::readOpsTasks(api);
        co_return ops;
    } catch (...) {
        co_return std::nullopt;
    }
}

}  // namespace

HomeModel::HomeModel(Needs needs, QObject* parent) : QObject(parent), needs_(std::move(needs)) {}

HomeModel::~HomeModel() = default;

void HomeModel::start() {
    const quint64 visit = ++visit_;
    [](QPointer<HomeModel> self) -> QCoro::Task<> {
        co_await self->load();
    }(this);
    [](QPointer<HomeModel> self, quint64 visit) -> QCoro::Task<> {
        co_await self->settle(visit);
    }(this, visit);
    [](QPointer<HomeModel> self) -> QCoro::Task<> {
        co_await self->loadBusinesses();
    }(this);
}

QCoro::Task<> HomeModel::load() {
    QPointer<HomeModel> self(this);
    API api = needs_.api;
    const int number = ++started_;
    const quint64 worldRead = needs_.model.worldReadLeaves();
    ++loading_;
    // Both reads go out at once, before the snapshot is read: the place waits for the slower of them,
    // not for their sum. Their answers still land in order, after the snapshot.
    QCoro::Task<std::optional<OpsTasksView>> opsRead = readOps(api);
    QCoro::Task<HomeRead> homeRead = readHome(api);

    if (!home_) {
        std::optional<WorldHome> kept = co_await readSnapshot();
        if (!self) co_return;
        // Only while nothing else has come in since: the snapshot never covers a network answer.
        if (kept && !home_) {
            apply(std::move(*kept), std::nullopt);
            if (needs_.launchGate) needs_.launchGate->firstContent(QStringLiteral("home from snapshot"));
        }
    }

    std::optional<OpsTasksView> ops = co_await std::move(opsRead);
    if (!self) co_return;
    if (ops && number > opsApplied_) {
        opsApplied_ = number;
        ops_ = std::move(*ops);
        Q_EMIT changed();
    }

    HomeRead read = co_await std::move(homeRead);
    if (!self) co_return;
    if (read.home && number > homeApplied_) {
        homeApplied_ = number;
        error_.reset();
        answering_ = true;
        apply(std::move(*read.home), worldRead);
        answering_ = false;
        if (needs_.launchGate) needs_.launchGate->firstContent(QStringLiteral("home from network"));
    }
    if (read.failed && !home_) error_ = read.failed;
    if (needs_.launchGate) needs_.launchGate->setContentReady(true);
    --loading_;
    Q_EMIT changed();
    Q_EMIT loadEnded();
}

void HomeModel::apply(WorldHome home, std::optional<quint64> worldRead) {
    AppModel& model = needs_.model;
    if (home.state) model.setWorld(worldRead, home.state->agents, home.state->enabled);
    home_ = std::move(home);
    if (home_->approvals) model.setNeedsYouCount(int(HomeRules::pendingApprovals(home_).size()));
    Q_EMIT changed();
}

QCoro::Task<> HomeModel::refresh() {
    QPointer<HomeModel> self(this);
    const quint64 refresh = refreshes_.leave();
    refreshing_ = true;
    Q_EMIT changed();
    co_await load();
    if (!self || !self->refreshes_.land(refresh) || self->refreshes_.underWay()) co_return;
    refreshing_ = false;
    Q_EMIT changed();
}

QCoro::Task<std::optional<QString>> HomeModel::retry() {
    QPointer<HomeModel> self(this);
    co_await load();
    if (!self || home_) co_return std::nullopt;
    co_return QStringLiteral("Still could not reach it.");
}

QCoro::Task<> HomeModel::loadBusinesses() {
    QPointer<HomeModel> self(this);
    API api = needs_.api;
    const int number = ++businessesStarted_;
    std::optional<BusinessesView> answer;
    try {
        answer = co_await api.get<BusinessesView>(businessesPath, 20);
    } catch (...) {
    }
    if (!self || number != businessesStarted_) co_return;
    businesses_ = std::move(answer);
    Q_EMIT changed();
}

void HomeModel::cardDone(const QString& title) {
    const int wait = learnedCount(title) ? learnedDoneMs : cardDoneMs;
    [](QPointer<HomeModel> self, int ms) -> QCoro::Task<> {
        co_await sleepOn(self->needs_.clock, ms);
        if (!self) co_return;
        co_await self->load();
    }(this, wait);
}

void HomeModel::stop() { ++visit_; }

QCoro::Task<> HomeModel::settle(std::optional<quint64> visit) {
    QPointer<HomeModel> self(this);
    for (int pass = 0; pass < settlePasses; ++pass) {
        if (!needs_.settling || !needs_.settling()) co_return;
        co_await sleepOn(needs_.clock, settleWaitMs);
        // The screen that started the passes went away meanwhile: they end with it.
        if (!self || (visit && *visit != self->visit_)) co_return;
        co_await load();
        if (!self) co_return;
    }
}

bool HomeModel::selectBusiness(const BusinessCard& card) {
    if (businesses_ && card.id == businesses_->current) return false;
    // What the next start paints must not be the old business: the switch clears the snapshots and
    // replaces the account session, whose new Home starts empty.
    home_.reset();
    Q_EMIT changed();
    if (needs_.switchBusiness) needs_.switchBusiness(card.id);
    return true;
}

QString HomeModel::businessName() const {
    if (const std::optional<BusinessCard> current = HomeRules::currentBusiness(businesses_)) return current->name;
    return QStringLiteral("Kov Solutions");
}
