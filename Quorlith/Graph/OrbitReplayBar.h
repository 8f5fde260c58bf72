#pragma once

#include "Quorlith/Graph/OrbitReplay.h"

#include <QWidget>
#include <functional>

class QLIconButton;
class QLMenuButton;
class QSlider;
class QTimer;

// The bar under the full orbit view while a replay runs: play and pause, the position, the speed and
// "Done". Its one output is the set of nodes hidden at the position now (written only when it changes).
// It ticks every 0.1 s on a clock of seconds; the default clock is the monotonic one.
class OrbitReplayBar final : public QWidget {
    Q_OBJECT
public:
    OrbitReplayBar(QList<OrbitReplay::Step> steps, std::function<double()> clock = {}, QWidget* parent = nullptr);

    [[nodiscard]] const OrbitReplay::Player& player() const { return player_; }
    // One tick of the timeline (the timer calls it).
    void tick();

    static constexpr int height = 52;

Q_SIGNALS:
    void hiddenChanged(const QSet<int>& hidden);
    void closeRequested();

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void apply();
    void refresh();
    [[nodiscard]] double now() const { return clock_(); }

    std::function<double()> clock_;
    OrbitReplay::Player player_;
    std::optional<QSet<int>> written_;
    bool appeared_ = false;
    QLIconButton* play_;
    QSlider* slider_;
    QLMenuButton* speed_;
    QTimer* timer_;
};
