/*
 * Cuts a graph's nodes into timed batches and keeps the playback position over them. `steps` fixes
 * the times once, `Player` moves `t_` along them, and `hidden` turns a replay time into the nodes
 * still to come. While playing, the position is worked out from an anchor (`startT_` at clock time
 * `startedAt_`), so whatever moves it during playback must set both again.
 */
#include "Quorlith/Graph/OrbitReplay.h"

#include "Quorlith/Wire/ServerText.h"

#include <algorithm>
#include <limits>

namespace OrbitReplay {

namespace {

// Milliseconds since the epoch; the distant past far enough below every real date that a subtraction
// between two real dates, or two distant pasts, never overflows.
constexpr qint64 distantPast = std::numeric_limits<qint64>::min() / 4;

qint64 dateOf(const OrbitGraph::Node& node) {
    // `updatedAt` counts only when `createdAt` is absent; a `createdAt` that is present but
    // unreadable gives `distantPast`.
    const std::optional<QString>& text = node.createdAt ? node.createdAt : node.updatedAt;
    const std::optional<QDateTime> date = parseISODate(text);
    return date ? date->toMSecsSinceEpoch() : distantPast;
}

}

QList<Step> steps(const OrbitGraph& graph, double speed) {
    struct Dated {
        int index;
        qint64 ms;
    };
    QList<Dated> dated;
    dated.reserve(graph.nodes.size());
    for (qsizetype i = 0; i < graph.nodes.size(); ++i) {
        const OrbitGraph::Mark mark = graph.nodes.at(i).mark();
        if (mark == OrbitGraph::Mark::bot || mark == OrbitGraph::Mark::plumbing) continue;
        dated.append({int(i), dateOf(graph.nodes.at(i))});
    }
    std::stable_sort(dated.begin(), dated.end(), [](const Dated& a, const Dated& b) { return a.ms < b.ms; });

    QList<QList<int>> batches;
    qsizetype start = 0;
    // Cuts the nodes from `start` up to `end` into batches: 24 nodes make 24 batches, 60 make 25,
    // 25 and 10.
    const auto closeBurst = [&](qsizetype end) {
        const qsizetype size = end - start;
        const qsizetype per = size < 25 ? 1 : 25;
        for (qsizetype from = start; from < end; from += per) {
            QList<int> batch;
            for (qsizetype j = from; j < std::min(end, from + per); ++j) batch.append(dated.at(j).index);
            batches.append(std::move(batch));
        }
        start = end;
    };
    for (qsizetype i = 1; i < dated.size(); ++i)
        if (dated.at(i).ms - dated.at(i - 1).ms > 120'000) closeBurst(i);
    // The loop closes a burst only at a gap, so the last one is closed here; with no dated nodes
    // this adds nothing.
    closeBurst(dated.size());

    const double d = double(batches.size());
    if (batches.isEmpty()) return {};
    // 10 batches get 1.5 s each, 50 get 0.6 s, and 200 would get 0.4 s but take 80 s, so they get
    // 0.29 s. A speed below 0.25 counts as 0.25, which also keeps zero out of the division.
    double f = 30.0 / d;
    f = f >= 1.5 ? 1.5 : std::max(f, 0.4);
    if (f * d > 58) f = 58.0 / d;
    const double spacing = speed >= 0.25 ? f / speed : f * 4;

    QList<Step> out;
    out.reserve(batches.size());
    for (qsizetype k = 0; k < batches.size(); ++k) out.append(Step{double(k + 1) * spacing, batches.at(k)});
    return out;
}

QSet<int> hidden(const QList<Step>& steps, double at) {
    QSet<int> out;
    for (const Step& step : steps)
        if (step.at > at)
            for (int node : step.nodes) out.insert(node);
    return out;
}

Player::Player(QList<Step> steps, double now) : steps_(std::move(steps)), startedAt_(now) {}

double Player::duration() const {
    return (steps_.isEmpty() ? 0.0 : steps_.constLast().at) / speed_;
}

void Player::appear(bool reduceMotion) {
    if (!reduceMotion) return;
    t_ = duration();
    playing_ = false;
}

void Player::advance(double now) {
    if (!playing_) return;
    // Measured from the anchor rather than added up tick by tick, so late or uneven ticks do not
    // slow the playback.
    t_ = std::min(startT_ + (now - startedAt_), duration());
    if (t_ >= duration()) playing_ = false;
}

void Player::togglePlay(double now) {
    if (!playing_ && t_ >= duration()) t_ = 0;
    playing_ = !playing_;
    // A new anchor on resume keeps the paused time from counting as played.
    startT_ = t_;
    startedAt_ = now;
}

void Player::scrub(double t, double now) {
    t_ = t;
    startT_ = t;
    startedAt_ = now;
}

void Player::setSpeed(double speed, double now) {
    const double total = duration();
    const double fraction = total > 0 ? t_ / total : 0;
    speed_ = speed;
    // With 30 s of steps, t = 12 at speed 1 becomes t = 6 of 15 at speed 2: replay time 12 both
    // times.
    t_ = duration() * fraction;
    startT_ = t_;
    startedAt_ = now;
}

}
