#include "Quorlith/BotFace/BotBakeCache.h"

#include <QPromise>

#include <algorithm>
#include <memory>

BotBakeCache::BotBakeCache(QObject* parent) : QObject(parent) {}

BotBakePtr BotBakeCache::cachedBake(const QString& key) const {
    const auto it = std::find(order_.begin(), order_.end(), key);
    return it == order_.end() ? nullptr : bakes_[size_t(it - order_.begin())];
}

void BotBakeCache::storeBake(BotBakePtr bake, const QString& key) {
    const auto it = std::find(order_.begin(), order_.end(), key);
    if (it != order_.end()) {
        bakes_[size_t(it - order_.begin())] = std::move(bake);  // replaced in place, nothing evicted
        return;
    }
    order_.push_back(key);
    bakes_.push_back(std::move(bake));
    while (int(order_.size()) > capacity) {
        order_.erase(order_.begin());
        bakes_.erase(bakes_.begin());
    }
}

void BotBakeCache::clear() {
    order_.clear();
    bakes_.clear();
}

QFuture<BotBake> BotBakeCache::bakeLoop(const QString& seed, const BotBakeFlags& flags, BotShapeKind shape,
    bool wearsMouth, bool wearsGlasses) {
    if (!held_) return bakeLoopAsync(seed, flags, shape, wearsMouth, wearsGlasses);
    // The caller gets its future now; the bake behind it starts on release.
    auto promise = std::make_shared<QPromise<BotBake>>();
    QFuture<BotBake> future = promise->future();
    promise->start();
    waiting_.push_back([promise, seed, flags, shape, wearsMouth, wearsGlasses] {
        bakeLoopAsync(seed, flags, shape, wearsMouth, wearsGlasses).then([promise](BotBake bake) {
            promise->addResult(std::move(bake));
            promise->finish();
        });
    });
    return future;
}

void BotBakeCache::holdLoopBakes(bool held) {
    held_ = held;
    if (held) return;
    const std::vector<std::function<void()>> waiting = std::exchange(waiting_, {});
    for (const auto& start : waiting) start();
}
