#pragma once

#include "Quorlith/Wire/OrbitGraph.h"

#include <QList>
#include <QSet>

// How the memory grew, as timed steps: the nodes of a graph come back in the order they were made, in
// batches, over about half a minute at speed 1, while the layout stays where it is. Bots and plumbing
// are always there; a node without a readable date counts as made in the distant past.
namespace OrbitReplay {

struct Step {
    double at = 0;      // replay seconds at speed 1 at which the nodes appear
    QList<int> nodes;   // indices into the graph the steps were made from
    friend bool operator==(const Step&, const Step&) = default;
};

// Sorted by date (ties in graph order), cut into bursts where more than 120 s pass between two nodes,
// each burst cut into batches (one node each below 25, else 25 at a time); batch k appears at
// (k + 1) x spacing, the spacing 30 / batches kept within 0.4 ... 1.5 s and the whole within 58 s.
[[nodiscard]] QList<Step> steps(const OrbitGraph& graph, double speed);
// Every node of a step that appears after `at`; nodes in no step are never hidden.
[[nodiscard]] QSet<int> hidden(const QList<Step>& steps, double at);

// The playback of the replay bar, apart from its widget. `t` runs in playback seconds (0 ... duration);
// the replay time is t x speed. Times come from one clock the caller gives (seconds).
class Player final {
public:
    Player(QList<Step> steps, double now);

    [[nodiscard]] const QList<Step>& steps() const { return steps_; }
    [[nodiscard]] double t() const { return t_; }
    [[nodiscard]] bool playing() const { return playing_; }
    [[nodiscard]] double speed() const { return speed_; }
    [[nodiscard]] double duration() const;
    // The nodes hidden at the position now.
    [[nodiscard]] QSet<int> hiddenNow() const { return hidden(steps_, t_ * speed_); }

    // Coming on screen: under reduce motion the replay opens paused at its end.
    void appear(bool reduceMotion);
    // A tick of the bar's clock: moves the position while playing and stops at the end.
    void advance(double now);
    // Play at the end starts over.
    void togglePlay(double now);
    // Moves the position; a running playback goes on from there.
    void scrub(double t, double now);
    // Keeps the replay time (so the hidden set) where it is.
    void setSpeed(double speed, double now);

    static constexpr double speeds[] = {0.5, 1, 2, 4};

private:
    QList<Step> steps_;
    double t_ = 0;
    bool playing_ = true;
    double speed_ = 1;
    double startedAt_;
    double startT_ = 0;
};

}
