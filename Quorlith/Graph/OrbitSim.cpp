/*
 * Runs a force simulation of graph nodes on its own thread and hands out position snapshots to
 * other threads. `load` builds start positions and link weights; `runLoop` then calls `step` at
 * the set pace until the heat has died down, and parks on the gate. A tick copies positions and
 * pins under `lock_`, computes on the copies with only `stepLock_` held, and swaps the result in
 * under `lock_` again. Changes that touch velocities, links or groups therefore take both locks,
 * while pins and forces need just `lock_` and count from the next tick. Calls that add heat end
 * with `wake`, made after the locks are released.
 */
#include "Quorlith/Graph/OrbitSim.h"

#include "Quorlith/BotFace/BotLook.h"
#include "Quorlith/Graph/OrbitWorkers.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <pthread.h>

namespace {

using Clock = std::chrono::steady_clock;

double uptime() { return std::chrono::duration<double>(Clock::now().time_since_epoch()).count(); }

bool finite(float v) { return std::isfinite(v); }

}

// The thread starts here and not in the constructor because a weak pointer needs the shared owner
// to exist first. It gets the gate as a separate shared pointer, so it can still read it once the
// simulation is gone.
std::shared_ptr<OrbitSim> OrbitSim::make(int helpers) {
    auto sim = std::make_shared<OrbitSim>(Private{}, helpers);
    sim->thread_ = std::thread(runLoop, std::weak_ptr<OrbitSim>(sim), sim->gate_);
    return sim;
}

// One scratch per thread that `workers_` reports, as `repel` indexes them by slice number. A
// negative helper count becomes 0.
OrbitSim::OrbitSim(Private, int helpers) : gate_(std::make_shared<Gate>()) {
    workers_ = std::make_unique<OrbitWorkers>(std::max(0, helpers));
    scratch_.resize(size_t(workers_->threads()));
}

// `finished` is set under the mutex so that a thread between its check and its wait cannot miss
// the notification.
OrbitSim::~OrbitSim() {
    {
        std::lock_guard lock(gate_->mutex);
        gate_->finished = true;
    }
    gate_->cond.notify_all();
    if (!thread_.joinable()) return;
    // The thread itself may drop the last reference at the end of a tick: it cannot join itself, and
    // it ends on its own once it sees the gate finished.
    if (thread_.get_id() == std::this_thread::get_id()) thread_.detach();
    else thread_.join();
}

// Static, and holding a strong reference only during a warm-up or a tick: while it waits, the last
// owner can still let go, and the next `lock()` on the weak pointer then ends the loop.
void OrbitSim::runLoop(std::weak_ptr<OrbitSim> weak, std::shared_ptr<Gate> gate) {
    pthread_setname_np(pthread_self(), "orbit.sim");
    double next = uptime();
    for (;;) {
        bool slow = false;
        double hz = 60;
        int warmSteps = 0;
        double warmSeconds = 0;
        quint64 warmTicket = 0;
        {
            std::unique_lock lock(gate->mutex);
            // A warm-up gets through even when the view is stopped or the layout asleep, and
            // `finished` beats everything. `next` restarts after each wait, so time spent parked
            // is not owed as ticks.
            while ((!gate->running || gate->asleep) && !gate->finished && gate->warmSteps == 0) {
                gate->cond.wait(lock);
                next = uptime();
            }
            if (gate->finished) return;
            slow = gate->slow;
            hz = gate->hz;
            // Swapping takes the request and clears it in one go, so it runs once. A newer request
            // made during the warm-up lands in the gate and is picked up on the next pass.
            std::swap(warmSteps, gate->warmSteps);
            warmSeconds = gate->warmSeconds;
            warmTicket = gate->warmTicket;
        }
        if (warmSteps > 0) {
            // A new layout's warm-up, before the ticks the view paces.
            const std::shared_ptr<OrbitSim> sim = weak.lock();
            if (!sim) return;
            sim->warm(warmSteps, warmSeconds);
            // Stores the ticket taken with this request, not the newest one: if ticket 2 is asked
            // while 1 runs, this stores 1 and `warming` stays true.
            sim->warmDone_.store(warmTicket);
            next = uptime();
            continue;
        }
        const double dt = slow ? 1.0 / 15.0 : 1.0 / std::clamp(hz, 1.0, 240.0);
        bool hot = false;
        {
            const std::shared_ptr<OrbitSim> sim = weak.lock();
            if (!sim) return;
            hot = sim->step(float(dt));
        }
        if (!hot) {
            std::lock_guard lock(gate->mutex);
            gate->asleep = true;
        }
        next += dt;
        const double now = uptime();
        // More than one tick behind, the schedule restarts from now instead of catching up in a
        // burst. At 60 Hz, a 40 ms tick leaves `next` about 23 ms late, over the 16.7 ms allowed,
        // so the backlog is dropped.
        if (next < now - dt) next = now;
        if (next > now) {
            // Paced on the gate, so a release never waits out a frame.
            std::unique_lock lock(gate->mutex);
            // Only `finished` ends this wait early; a notification from `wake` or `setPace`
            // rechecks the condition and goes back to waiting, so it cannot hurry a tick.
            gate->cond.wait_for(lock, std::chrono::duration<double>(next - now), [&] { return gate->finished; });
        }
    }
}

// Clears only the sleep flag: a simulation that is not running stays parked until `setPace` starts
// it.
void OrbitSim::wake() {
    {
        std::lock_guard lock(gate_->mutex);
        gate_->asleep = false;
    }
    gate_->cond.notify_all();
}

void OrbitSim::setPace(bool running, bool slow, double hz) {
    {
        std::lock_guard lock(gate_->mutex);
        gate_->running = running;
        gate_->slow = slow;
        gate_->hz = std::clamp(hz, 30.0, 120.0);
    }
    gate_->cond.notify_all();
}

bool OrbitSim::moving() const {
    std::lock_guard lock(gate_->mutex);
    return gate_->running && !gate_->asleep;
}

// Works on local arrays first and takes the locks only to move them in, so a big graph does not
// hold up readers while it is prepared. A node's position comes from its saved point, else from
// beside a saved neighbour, else from the spiral.
void OrbitSim::load(qsizetype count, const QList<std::pair<qint32, qint32>>& given, const QList<std::optional<Point>>& saved,
                    const QList<qint32>& groups, float alpha) {
    count = std::max<qsizetype>(0, count);
    // The caller gives ends inside the graph; one that is not would write out of bounds, so it is dropped.
    QList<std::pair<qint32, qint32>> edges;
    edges.reserve(given.size());
    for (const auto& [a, b] : given)
        if (a >= 0 && b >= 0 && a < count && b < count) edges.append({a, b});
    std::vector<float> px(size_t(count), 0.0f), py(size_t(count), 0.0f);
    std::vector<char> placed(size_t(count), 0);
    bool anyPlaced = false;
    const qsizetype savedCount = std::min(count, saved.size());
    for (qsizetype i = 0; i < savedCount; ++i) {
        const auto& point = saved.at(i);
        if (point && finite(point->first) && finite(point->second)) {
            px[size_t(i)] = point->first;
            py[size_t(i)] = point->second;
            placed[size_t(i)] = 1;
            anyPlaced = true;
        }
    }

    // Neighbours in one flat array (by node, in edge order), and degrees; a self-loop counts twice.
    std::vector<qint32> degree(size_t(count), 0);
    for (const auto& [a, b] : edges) {
        ++degree[size_t(a)];
        ++degree[size_t(b)];
    }
    // Running sums of the degrees: degrees 2, 1, 1 give starts 0, 2, 3, 4, so node 0 owns slots 0
    // and 1. `fill` is a moving copy of the starts, which must themselves stay intact for the
    // lookup below.
    std::vector<qint32> start(size_t(count) + 1, 0);
    for (qsizetype i = 0; i < count; ++i) start[size_t(i) + 1] = start[size_t(i)] + degree[size_t(i)];
    std::vector<qint32> neighbours(size_t(start.back()));
    std::vector<qint32> fill(start.begin(), start.end() - 1);
    for (const auto& [a, b] : edges) {
        neighbours[size_t(fill[size_t(a)]++)] = b;
        neighbours[size_t(fill[size_t(b)]++)] = a;
    }

    // Nodes seeded here are not marked as placed, so only saved nodes attract newcomers and the
    // outcome does not depend on the order of indices. A new node whose neighbours are all new
    // goes to the spiral.
    for (qsizetype j = 0; j < count; ++j) {
        if (placed[size_t(j)]) continue;
        bool done = false;
        if (anyPlaced) {
            for (qint32 e = start[size_t(j)]; e < start[size_t(j) + 1]; ++e) {
                const qint32 k = neighbours[size_t(e)];
                if (!placed[size_t(k)]) continue;
                // A new neighbour of a known node lands beside it, in a direction fixed by its index.
                const quint64 h = stableHash(QString(QStringLiteral("orbit.seed.") + QString::number(j)));
                // Maps the hash to a fraction of a turn: a remainder of 2500 gives about 1.57
                // radians, which puts the node 12 units along y from its neighbour.
                const double theta = double(h % 10000) / 10000.0 * 6.283;
                px[size_t(j)] = px[size_t(k)] + float(12.0 * std::cos(theta));
                py[size_t(j)] = py[size_t(k)] + float(12.0 * std::sin(theta));
                done = true;
                break;
            }
        }
        if (!done) {
            // The sunflower spiral: even spacing without overlap, whatever the count.
            const double r = std::sqrt(double(j + 1)) * 10.0;
            const double angle = double(j) * 2.399963;
            px[size_t(j)] = float(r * std::cos(angle));
            py[size_t(j)] = float(r * std::sin(angle));
        }
    }

    std::vector<qint32> ea, eb;
    std::vector<float> strength, bias;
    ea.reserve(size_t(edges.size()));
    eb.reserve(size_t(edges.size()));
    strength.reserve(size_t(edges.size()));
    bias.reserve(size_t(edges.size()));
    // Strength falls with the smaller degree so that links between busy nodes do not add up to a
    // violent pull, and bias makes the less connected end move more. For a hub of degree 4 linked
    // to a leaf, strength is 1 and bias 0.8: the leaf takes 80% of the correction, the hub 20%.
    for (const auto& [a, b] : edges) {
        const float da = float(degree[size_t(a)]), db = float(degree[size_t(b)]);
        const float least = std::min(da, db);
        strength.push_back(least >= 1 ? 1.0f / least : 1.0f);
        bias.push_back(da + db >= 1 ? da / (da + db) : da);
        ea.push_back(a);
        eb.push_back(b);
    }
    const QList<Point> anchors = OrbitLayout::anchors(groups, count);

    {
        // Both locks, because `step` reads links, groups and velocities under `stepLock_` alone.
        // Pins are cleared since their indices belong to the old graph, and `tick_` moves on so
        // that readers see a new version.
        std::lock_guard stepGuard(stepLock_);
        std::lock_guard lock(lock_);
        count_ = count;
        px_ = std::move(px);
        py_ = std::move(py);
        vx_.assign(size_t(count), 0.0f);
        vy_.assign(size_t(count), 0.0f);
        ea_ = std::move(ea);
        eb_ = std::move(eb);
        strength_ = std::move(strength);
        bias_ = std::move(bias);
        pinned_.clear();
        if (groups.size() == count) groupOf_.assign(groups.begin(), groups.end());
        else groupOf_.assign(size_t(count), -1);
        anchors_.assign(anchors.begin(), anchors.end());
        alpha_ = alpha;
        ++tick_;
    }
    wake();
}

// Ignores what `step` returns, so a layout that has gone cold still uses up its steps or its time.
void OrbitSim::warm(int steps, double seconds) {
    const double began = uptime();
    for (int i = 0; i < steps; ++i) {
        step(1.0f / 60.0f);
        if (uptime() - began > seconds) break;
    }
}

// The ticket is raised before the gate is filled, so `warming` is true as soon as this returns. A
// request without steps must not take one: the loop would never complete it, and `warming` would
// stay true.
void OrbitSim::warmOnThread(int steps, double seconds) {
    if (steps <= 0) return;
    const quint64 ticket = warmAsked_.fetch_add(1) + 1;
    {
        std::lock_guard lock(gate_->mutex);
        gate_->warmSteps = steps;
        gate_->warmSeconds = seconds;
        gate_->warmTicket = ticket;
    }
    gate_->cond.notify_all();
}

// Called from `step` with `stepLock_` held, on the working positions. The forces are kept without
// the heat factor, which lets `step` reuse them over several ticks and scale them by the current
// heat.
void OrbitSim::repel(float strength) {
    const float* xs = wx_.data();
    const float* ys = wy_.data();
    float* rx = rx_.data();
    float* ry = ry_.data();
    const OrbitQuadtree& tree = tree_;
    const OrbitQuadtree::Group* groups = tree.groups().data();
    workers_->run(qsizetype(tree.groups().size()), [&](qsizetype begin, qsizetype end, int slice) {
        OrbitQuadtree::Scratch& scratch = scratch_[size_t(slice)];
        for (qsizetype g = begin; g < end; ++g) tree.forces(groups[g], xs, ys, strength, scratch, rx, ry);
    }, 2);  // a group is up to 64 bodies' walk of the tree: a couple make a chunk
}

// Returns true while the loop should keep ticking, and false at once for an empty graph.
bool OrbitSim::step(float) {
    // The time step scales no force: the physics is per tick.
    std::lock_guard stepGuard(stepLock_);
    std::unique_lock lock(lock_);
    if (count_ < 1) return false;
    const Forces forces = forces_;
    alpha_ += (alphaTarget_ - alpha_) * alphaDecay;
    const float alpha = alpha_;
    const qsizetype n = count_;
    wx_.assign(px_.begin(), px_.end());
    wy_.assign(py_.begin(), py_.end());
    // Copied because `pin` and `unpin` may change the hash while the tick computes without
    // `lock_`.
    pins_.clear();
    for (auto it = pinned_.cbegin(); it != pinned_.cend(); ++it) pins_.emplace_back(it.key(), it.value());
    lock.unlock();

    float* px = wx_.data();
    float* py = wy_.data();
    float* vx = vx_.data();
    float* vy = vy_.data();

    // A single NaN or infinity would spread through links and repulsion to other nodes, so the
    // node restarts at rest on a small grid near the centre: node 20 goes to (-5, 1).
    for (qsizetype i = 0; i < n; ++i) {
        if (!finite(px[i]) || !finite(py[i]) || !finite(vx[i]) || !finite(vy[i])) {
            px[i] = float(i % 17) - 8.0f;
            py[i] = float(i % 13) - 6.0f;
            vx[i] = vy[i] = 0.0f;
        }
    }

    const float rest = linkRest * forces.distance;
    const size_t links = ea_.size();
    for (size_t e = 0; e < links; ++e) {
        const qint32 s = ea_[e], t = eb_[e];
        // Measures the link where its ends would be after their current velocities. At distance
        // 60, rest 30, and heat and strength 1, `k` is 0.5 and the ends share a change of 30
        // towards each other; below the rest length `k` turns negative and pushes them apart.
        float dx = (px[t] + vx[t]) - (px[s] + vx[s]);
        float dy = (py[t] + vy[t]) - (py[s] + vy[s]);
        // Ends at the same spot would divide by zero below and have no direction to part in.
        if (dx == 0 && dy == 0) dx = dy = 0.01f;
        const float l = std::sqrt(dx * dx + dy * dy);
        const float k = (l - rest) / l * alpha * strength_[e] * forces.link;
        const float b = bias_[e];
        vx[t] -= dx * k * b;
        vy[t] -= dy * k * b;
        vx[s] += dx * k * (1 - b);
        vy[s] += dy * k * (1 - b);
    }

    if (qsizetype(rx_.size()) != n) {
        rx_.assign(size_t(n), 0.0f);
        ry_.assign(size_t(n), 0.0f);
        ticksSinceRepel_ = 1000;
    }
    // Repulsion is rebuilt less often for large graphs, and four times less often once nearly
    // cold. Up to 3000 nodes that is every tick, 3001 nodes every second tick, and below heat 0.03
    // every eighth for the latter.
    const qint64 period = (alpha < 0.03f ? 4 : 1) * std::max<qint64>(1, (n + 2999) / 3000);
    if (++ticksSinceRepel_ >= period) {
        ticksSinceRepel_ = 0;
        tree_.build(px, py, n);
        if (tree_.used() > 0) repel(repelStrength * forces.repel);
    }

    const float centre = centerStrength * forces.center;
    const bool grouped = !anchors_.empty();
    const float* rx = rx_.data();
    const float* ry = ry_.data();
    // Adds the pulls to the velocity, damps it to 60%, then moves the node. At x = 100 with
    // default forces and heat 1, the centre alone gives -2, damped to -1.2 for this tick.
    for (qsizetype i = 0; i < n; ++i) {
        float x = px[i], y = py[i];
        float u = vx[i] + rx[i] * alpha;
        float v = vy[i] + ry[i] * alpha;
        u -= x * centre * alpha;
        v -= y * centre * alpha;
        if (grouped) {
            const qint32 g = groupOf_[size_t(i)];
            if (g >= 0) {
                const Point& anchor = anchors_[size_t(g)];
                u += (anchor.first - x) * 0.05f * alpha;
                v += (anchor.second - y) * 0.05f * alpha;
            }
        }
        u *= 0.6f;
        v *= 0.6f;
        vx[i] = u;
        vy[i] = v;
        px[i] = x + u;
        py[i] = y + v;
    }

    // Applied last, so whatever the forces did, a pinned node ends exactly on its point and at
    // rest. The range check is needed because `pin` does not compare the index with the node
    // count.
    for (const auto& [node, point] : pins_) {
        if (node < 0 || node >= n) continue;
        px[node] = point.first;
        py[node] = point.second;
        vx[node] = vy[node] = 0.0f;
    }

    lock.lock();
    if (count_ == n) {
        // Swapping keeps the lock brief, and the old arrays become the next tick's working copies.
        px_.swap(wx_);
        py_.swap(wy_);
        ++tick_;
    }
    // With no pin and a target of 0, heat 1 drops below 0.004 on the 240th tick, about 4 s at 60
    // Hz.
    if (alpha_ >= 0.004f || !pinned_.isEmpty()) return true;
    return alphaTarget_ > 0;
}

// Equal forces return early, so setting them again does not reheat a settled layout. The heat is
// raised to at least 0.3 but never lowered.
void OrbitSim::setForces(const Forces& forces) {
    {
        std::lock_guard lock(lock_);
        if (forces == forces_) return;
        forces_ = forces;
        alpha_ = std::max(alpha_, 0.3f);
    }
    wake();
}

// Positions and velocities stay, so nodes drift from where they are to their new anchors. A list
// of the wrong length puts every node in group -1, which `step` gives no anchor pull.
void OrbitSim::setGroups(const QList<qint32>& groups) {
    qsizetype count = 0;
    {
        std::lock_guard lock(lock_);
        count = count_;
    }
    const QList<Point> anchors = OrbitLayout::anchors(groups, count);
    {
        std::lock_guard stepGuard(stepLock_);
        std::lock_guard lock(lock_);
        if (groups.size() == count_) groupOf_.assign(groups.begin(), groups.end());
        else groupOf_.assign(size_t(count_), -1);
        anchors_.assign(anchors.begin(), anchors.end());
        alpha_ = std::max(alpha_, 0.5f);
    }
    wake();
}

// Pushes each neighbour straight away from the node with speed 4: an offset of (30, 40) adds (2.4,
// 3.2). Closer than 1 unit the push shrinks, and at the same spot it is zero. Heat 0.04 keeps the
// thread ticking for about 100 ticks, enough for the jolt to play out.
void OrbitSim::nudge(qsizetype c) {
    {
        std::lock_guard stepGuard(stepLock_);
        std::lock_guard lock(lock_);
        if (c < 0 || c >= count_) return;
        for (size_t e = 0; e < ea_.size(); ++e) {
            qint32 o = -1;
            if (ea_[e] == c) o = eb_[e];
            else if (eb_[e] == c) o = ea_[e];
            if (o < 0) continue;
            const float dx = px_[size_t(o)] - px_[size_t(c)], dy = py_[size_t(o)] - py_[size_t(c)];
            const float l = std::max(1.0f, std::sqrt(dx * dx + dy * dy));
            vx_[size_t(o)] += dx / l * 4;
            vy_[size_t(o)] += dy / l * 4;
        }
        alpha_ = std::max(alpha_, 0.04f);
    }
    wake();
}

// Takes only `lock_`, so a drag never waits for a whole tick; calling it again moves the pin. The
// target of 0.2 keeps the heat up, so the other nodes go on reacting.
void OrbitSim::pin(qsizetype node, float x, float y) {
    if (node < 0 || node > std::numeric_limits<qint32>::max()) return;
    {
        std::lock_guard lock(lock_);
        pinned_.insert(qint32(node), {x, y});
        alphaTarget_ = 0.2f;
        alpha_ = std::max(alpha_, 0.2f);
    }
    wake();
}

// The target drops to 0 even if other pins remain; those still keep `step` hot by themselves.
void OrbitSim::unpin(qsizetype node) {
    std::lock_guard lock(lock_);
    pinned_.remove(qint32(node));
    alphaTarget_ = 0;
}

QList<OrbitSim::Point> OrbitSim::positions() const {
    std::lock_guard lock(lock_);
    QList<Point> out;
    out.reserve(count_);
    for (qsizetype i = 0; i < count_; ++i) out.append({px_[size_t(i)], py_[size_t(i)]});
    return out;
}

// `into` needs room for two floats per point copied. The version is read under the same lock as
// the points, so the two belong together.
qint64 OrbitSim::copyPositions(float* into, qsizetype count) const {
    std::lock_guard lock(lock_);
    const qsizetype n = std::min(count, count_);
    for (qsizetype i = 0; i < n; ++i) {
        into[2 * i] = px_[size_t(i)];
        into[2 * i + 1] = py_[size_t(i)];
    }
    return tick_;
}

std::optional<OrbitSim::Point> OrbitSim::position(qsizetype node) const {
    std::lock_guard lock(lock_);
    if (node < 0 || node >= count_) return std::nullopt;
    return Point{px_[size_t(node)], py_[size_t(node)]};
}

float OrbitSim::alpha() const {
    std::lock_guard lock(lock_);
    return alpha_;
}

float OrbitSim::alphaTarget() const {
    std::lock_guard lock(lock_);
    return alphaTarget_;
}

OrbitSim::Forces OrbitSim::forces() const {
    std::lock_guard lock(lock_);
    return forces_;
}

qint64 OrbitSim::tick() const {
    std::lock_guard lock(lock_);
    return tick_;
}

qsizetype OrbitSim::count() const {
    std::lock_guard lock(lock_);
    return count_;
}

QList<OrbitSim::Point> OrbitSim::anchors() const {
    std::lock_guard lock(lock_);
    return QList<Point>(anchors_.begin(), anchors_.end());
}

QList<qint32> OrbitSim::groupOf() const {
    std::lock_guard lock(lock_);
    return QList<qint32>(groupOf_.begin(), groupOf_.end());
}

// Does not wake the thread: a sleeping layout needs a `wake` call before the new heat has any
// effect.
void OrbitSim::setAlpha(float alpha) {
    std::lock_guard lock(lock_);
    alpha_ = alpha;
}

// Takes `stepLock_` too, since a tick under way would otherwise swap its own position over this
// one.
void OrbitSim::place(qsizetype node, float x, float y) {
    std::lock_guard stepGuard(stepLock_);
    std::lock_guard lock(lock_);
    if (node < 0 || node >= count_) return;
    px_[size_t(node)] = x;
    py_[size_t(node)] = y;
    // Put down at rest: without heat, it stays where it was put.
    vx_[size_t(node)] = vy_[size_t(node)] = 0.0f;
}
