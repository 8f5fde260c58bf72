#pragma once

#include "Quorlith/Graph/OrbitLayout.h"
#include "Quorlith/Graph/OrbitQuadtree.h"

#include <QHash>
#include <QList>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

class OrbitWorkers;

// The force layout of the orbit graph: link springs, Barnes-Hut repulsion, a pull to the centre and,
// when grouped, pulls to the group anchors, all scaled by a heat value (`alpha`) that cools each tick.
// It steps on a thread of its own, "orbit.sim", at the display's rate while its view runs, and sleeps
// on its gate once cold (no CPU at all until something wakes it).
//
// Threads: the owner (GUI thread) loads, nudges, pins, changes forces and groups, and copies the
// positions once a frame; the thread ticks, and warms a new layout when asked. `stepLock` makes ticks, loads, group changes and nudges
// exclusive; `lock` guards what a reader sees and is held only briefly, so a frame never waits for a
// whole tick. Lock order: `stepLock` before `lock`; the gate's mutex is never held with either.
//
// Made through `make`: the thread holds the simulation weakly, so dropping the last owner ends it (the
// destructor marks the gate finished, wakes the thread and joins it).
class OrbitSim final {
    struct Private {};

public:
    using Point = OrbitLayout::Point;

    // The four multipliers the user tunes, 1 each by default.
    struct Forces {
        float center = 1, repel = 1, link = 1, distance = 1;
        friend bool operator==(const Forces&, const Forces&) = default;
    };

    // The run and sleep gate, shared by the simulation and its thread. Every field under `mutex`.
    struct Gate {
        std::mutex mutex;
        std::condition_variable cond;
        bool running = false;
        bool asleep = false;
        bool slow = false;
        bool finished = false;
        double hz = 60.0;
        // A warm-up asked of the thread: its steps and seconds (0 steps: none) and its ticket.
        int warmSteps = 0;
        double warmSeconds = 0;
        quint64 warmTicket = 0;
    };

    // `helpers`: threads that share the repulsion pass with the simulation's own (none: it runs alone).
    [[nodiscard]] static std::shared_ptr<OrbitSim> make(int helpers = 0);
    OrbitSim(Private, int helpers);
    ~OrbitSim();
    OrbitSim(const OrbitSim&) = delete;
    OrbitSim& operator=(const OrbitSim&) = delete;

    // Replaces the graph: `edges` by node index (both ends below `count`), `saved` positions by node
    // (may be shorter, a non-finite point counts as unsaved), `groups` by node (any other length: no
    // groups) and the starting heat.
    void load(qsizetype count, const QList<std::pair<qint32, qint32>>& edges, const QList<std::optional<Point>>& saved,
              const QList<qint32>& groups, float alpha);
    // Ticks on the calling thread (dt 1/60) at most `steps` times, stopping after the tick in which
    // `seconds` have passed; at least one tick when `steps` is positive.
    void warm(int steps, double seconds);
    // The same warm-up on the simulation's own thread, whether or not the view runs, so the owner's
    // thread goes on at once; `warming` holds from the call until it ended (a later ask is warmed after).
    void warmOnThread(int steps, double seconds);
    [[nodiscard]] bool warming() const { return warmDone_.load() != warmAsked_.load(); }
    // One tick; whether the layout is still hot.
    bool step(float dt);
    void setForces(const Forces& forces);
    void setGroups(const QList<qint32>& groups);
    // A jolt to the neighbours of a clicked node.
    void nudge(qsizetype node);
    void pin(qsizetype node, float x, float y);
    void unpin(qsizetype node);
    void wake();

    [[nodiscard]] QList<Point> positions() const;
    // Writes min(count, nodes) points as x0, y0, x1, y1... and returns the positions' version.
    qint64 copyPositions(float* into, qsizetype count) const;
    [[nodiscard]] std::optional<Point> position(qsizetype node) const;

    // What the engine sets: running while its view shows, slow while motion is reduced, its frame rate.
    void setPace(bool running, bool slow, double hz);
    // Running and not asleep: the layout still moves.
    [[nodiscard]] bool moving() const;
    [[nodiscard]] const std::shared_ptr<Gate>& gate() const { return gate_; }

    // Readers of the state, for the engine and tests.
    [[nodiscard]] float alpha() const;
    [[nodiscard]] float alphaTarget() const;
    [[nodiscard]] Forces forces() const;
    [[nodiscard]] qint64 tick() const;
    [[nodiscard]] qsizetype count() const;
    [[nodiscard]] QList<Point> anchors() const;
    [[nodiscard]] QList<qint32> groupOf() const;
    // Sets the heat directly (the engine's reheat, and tests).
    void setAlpha(float alpha);
    // Sets a node's position directly, at rest, as a drag or a bad value would (tests).
    void place(qsizetype node, float x, float y);

    static constexpr float alphaDecay = 0.022762775f;  // 1 - 0.001^(1/300) in single precision
    static constexpr float linkRest = 30.0f;
    static constexpr float repelStrength = -36.0f;
    static constexpr float centerStrength = 0.02f;

private:
    static void runLoop(std::weak_ptr<OrbitSim> sim, std::shared_ptr<Gate> gate);
    void repel(float strength);

    mutable std::mutex lock_;
    std::shared_ptr<Gate> gate_;
    qsizetype count_ = 0;
    std::vector<float> px_, py_;
    std::vector<float> vx_, vy_;
    QHash<qint32, Point> pinned_;
    std::vector<qint32> ea_, eb_;
    std::vector<float> bias_, strength_;
    std::vector<qint32> groupOf_;
    std::vector<Point> anchors_;
    Forces forces_;
    float alpha_ = 1;
    float alphaTarget_ = 0;
    OrbitQuadtree tree_;
    std::vector<float> rx_, ry_;
    qint64 ticksSinceRepel_ = 1000;
    qint64 tick_ = 0;
    mutable std::mutex stepLock_;

    // A tick's working copies, kept between ticks so the steady state allocates nothing.
    std::vector<float> wx_, wy_;
    std::vector<std::pair<qint32, Point>> pins_;
    std::unique_ptr<OrbitWorkers> workers_;
    // The warm-ups asked for and the last one ended: tickets, so one asked while another ran counts.
    std::atomic<quint64> warmAsked_{0};
    std::atomic<quint64> warmDone_{0};
    std::vector<OrbitQuadtree::Scratch> scratch_;
    std::thread thread_;
};
