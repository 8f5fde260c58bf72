#pragma once

#include "Quorlith/BotFace/BotBake.h"

#include <QFuture>
#include <QObject>
#include <QString>

#include <functional>
#include <vector>

// The loop bakes of every face: first in, first out, room for 96 bakes; a lookup does not refresh a
// key, and storing under a present key replaces the bake in place. It also starts the background
// bakes, which can be held while the launch keeps the processor for its first screen. GUI thread only.
class BotBakeCache final : public QObject {
    Q_OBJECT
public:
    static constexpr int capacity = 96;

    explicit BotBakeCache(QObject* parent = nullptr);

    [[nodiscard]] BotBakePtr cachedBake(const QString& key) const;
    void storeBake(BotBakePtr bake, const QString& key);
    void storeBake(BotBake bake, const QString& key) {
        storeBake(std::make_shared<const BotBake>(std::move(bake)), key);
    }

    [[nodiscard]] int count() const { return int(order_.size()); }
    [[nodiscard]] const std::vector<QString>& keys() const { return order_; }  // in storing order
    void clear();

    // bakeLoopAsync, or (while held) a bake that waits and starts when the bakes are released.
    [[nodiscard]] QFuture<BotBake> bakeLoop(const QString& seed, const BotBakeFlags& flags, BotShapeKind shape,
        bool wearsMouth, bool wearsGlasses);
    // Holds the loop bakes, or releases them: the waiting bakes then start in the order they were
    // asked for. Not held at first.
    void holdLoopBakes(bool held);
    [[nodiscard]] bool loopBakesHeld() const { return held_; }
    [[nodiscard]] int waitingBakes() const { return int(waiting_.size()); }

private:
    std::vector<QString> order_;
    std::vector<BotBakePtr> bakes_;  // parallel to order_
    bool held_ = false;
    std::vector<std::function<void()>> waiting_;
};
