/*
 * Holds the state of one graph view and turns input into simulation and camera changes. A load
 * rebuilds the index, radii and edge list, starts the simulation and frames the camera. Each frame
 * then steps the camera and copies the simulated positions into the caller's buffer. That buffer's
 * address is kept, so projections and hit tests read what is drawn until the next frame or load,
 * and the buffer must live that long. Changes to the selection, hover or filters raise the
 * attribute version and wake the drawing through one callback.
 */
#include "Quorlith/Graph/OrbitEngine.h"

#include "Quorlith/Graph/OrbitCamera.h"
#include "Quorlith/Graph/OrbitPositionKeeper.h"
#include "Quorlith/Graph/OrbitSim.h"

#include <QDateTime>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numeric>

OrbitClock OrbitClock::system() {
    // The steady clock cannot run backwards when the system time is set, so differences between
    // media times stay valid. The reference clock shifts the epoch: Unix second 978307210 reads as
    // 10.
    return {[] {
                return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
            },
            [] { return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0 - referenceEpoch; }};
}

OrbitEngine::OrbitEngine(OrbitPositionKeeper* positions, OrbitClock clock, QObject* parent)
    : QObject(parent),
      positions_(positions),
      clock_(std::move(clock)),
      sim_(OrbitSim::make(1)),
      ownCamera_(std::make_unique<OrbitCamera>()),
      camera_(ownCamera_.get()) {
    // Hooks the wake callback to the engine's own camera. The camera pointer must already be set,
    // since the call first clears the callback through it.
    setCamera(nullptr);
}

OrbitEngine::~OrbitEngine() {
    // The host's camera outlives this engine: it must not call back into it.
    camera_->onWake = nullptr;
}

// The previous camera must still be alive here, as its callback is cleared before the new one is
// hooked. Passing null goes back to the engine's own camera.
void OrbitEngine::setCamera(OrbitCamera* camera) {
    camera_->onWake = nullptr;
    camera_ = camera ? camera : ownCamera_.get();
    camera_->onWake = [this] { wake(); };
}

float OrbitEngine::nodeRadius(OrbitGraph::Mark mark, qint64 degree) {
    const float root = std::sqrt(float(std::max<qint64>(0, degree)));
    // With degree 25 a bot gets 5 + 1.2 * 5 = 11 and any other mark 3 * (1 + 0.24 * 5) = 6.6. A
    // negative degree counts as 0, which keeps the root from becoming NaN.
    return mark == OrbitGraph::Mark::bot ? 5.0f + 1.2f * root : 3.0f * (1.0f + 0.24f * root);
}

// The more places are missing, the hotter the start. Of 100 nodes, 70 saved leaves 0.3 missing and
// gives 0.6, 90 saved gives 0.25, and all saved gives 0.02. An empty graph has nothing saved and
// gets 1.
double OrbitEngine::startAlpha(qsizetype count, qsizetype saved) {
    if (saved == 0) return 1.0;
    const double unsaved = double(count - saved) / double(std::max<qsizetype>(count, 1));
    if (unsaved > 0.2) return 0.6;
    if (unsaved > 0) return 0.25;
    return 0.02;
}

QPointF OrbitEngine::driftOffset(quint32 i, float r, float t, float amplitude) {
    if (amplitude <= 0) return {};
    // The shader hashes the same way, in unsigned 32-bit arithmetic.
    const float h1 = float((i * 2654435761u) >> 8) / 16777216.0f;
    const float h2 = float(((i ^ 0x9E3779B9u) * 2246822519u) >> 8) / 16777216.0f;
    // Both hashes keep 24 bits and so lie in 0 up to but not including 1, which gives periods from
    // 8 to 20 seconds.
    const float period = 8.0f + 12.0f * h1;
    const float w = 6.2831853f / period;
    const float phase = 6.2831853f * h2;
    // Larger nodes drift less: radius 3 keeps the full amplitude, 5 gets 0.8 of it, and from 7 up
    // it stays at 0.6.
    const float strength = amplitude * std::clamp(1.3f - 0.1f * r, 0.6f, 1.0f);
    return {strength * std::sin(w * t + phase), strength * std::cos(0.77f * w * t + 1.7f * phase)};
}

void OrbitEngine::load(std::shared_ptr<const OrbitGraph> graph, OrbitLayout::Group group) {
    const double now = clock_.media();
    OrbitIndex index = graph ? OrbitIndex(*graph) : OrbitIndex();
    const qsizetype n = graph ? graph->nodes.size() : 0;

    const QHash<QString, OrbitLayout::Point> saved = positions_ ? positions_->load() : QHash<QString, OrbitLayout::Point>();
    QList<std::optional<OrbitLayout::Point>> points;
    points.reserve(n);
    qsizetype savedCount = 0;
    // Saved places are matched by slug, so they survive a change in node order. A node without one
    // still gets an empty entry, because the list must line up with the node indices.
    for (qsizetype i = 0; i < n; ++i) {
        const auto found = saved.constFind(graph->nodes.at(i).slug);
        if (found != saved.constEnd()) {
            points.append(*found);
            ++savedCount;
        } else {
            points.append(std::nullopt);
        }
    }

    QList<std::pair<qint32, qint32>> links;
    for (const auto& bucket : index.lines) links.append(bucket);

    // Must be worked out before the new graph replaces the old one below. Equal content counts as
    // the same graph even in another object.
    const bool same = graph_ == graph || (graph_ && graph && *graph_ == *graph) || (!graph_ && !graph);

    count_ = int(n);
    radius_.assign(size_t(n), 0);
    for (qsizetype i = 0; i < n; ++i)
        radius_[size_t(i)] = nodeRadius(index.marks.value(i, OrbitGraph::Mark::note), index.degree.value(i));
    byDegree_.resize(size_t(n));
    std::iota(byDegree_.begin(), byDegree_.end(), 0);
    // The stable sort keeps nodes of equal degree in index order, so the result is repeatable.
    std::stable_sort(byDegree_.begin(), byDegree_.end(),
                     [&index](int a, int b) { return index.degree.value(a) > index.degree.value(b); });
    edges_.clear();
    edges_.reserve(size_t(links.size()));
    for (const auto& [a, b] : links) edges_.emplace_back(quint32(a), quint32(b));
    // The index is moved away here, so the radii, the sort and the links have to be done with it
    // by now.
    ix_ = graph ? std::optional<OrbitIndex>(std::move(index)) : std::nullopt;
    const QList<qint32> groups = graph ? OrbitLayout::groups(graph->nodes, group) : QList<qint32>();
    graph_ = std::move(graph);
    // The old positions buffer may hold fewer points than the new graph's nodes.
    drawn_ = nullptr;
    drawnCount_ = 0;
    const bool hadFaces = !faces_.isEmpty();
    faces_.clear();
    labels_.reset();
    // Reads the new index, so it has to follow its assignment.
    refreshLit();

    sim_->load(n, links, points, groups, float(startAlpha(n, savedCount)));
    // A layout never seen warms on the simulation's thread; nothing of it is drawn until then, and the
    // first frame after it is framed on the warmed layout, as if it had warmed here.
    const bool refit = same || !camera_->fitted;
    // One saved place is enough to skip the warm-up.
    const bool warms = savedCount == 0 && n > 0;
    if (warms) sim_->warmOnThread(warmSteps, warmSeconds);
    if (refit) fit(false);
    fitAfterWarm_ = warms && refit;
    // Taken after the fit, so that the first frame after warming can tell whether the camera has
    // changed since.
    fittedCamera_ = cameraPlace();
    if (!camera_->userMoved) autoFitUntil_ = now + (savedCount > 0 ? 2.0 : 6.0);
    ++attrsVersion_;
    wake();
    // Repeated here because the fit may not have run. A scale unit of 0.1 allows zoom 200, and
    // from 0.5 up the limit is 40.
    camera_->maxZoom = std::max(40.0, 20.0 / std::max(camera_->scaleUnit, 0.0001));
    if (hadFaces) Q_EMIT facesChanged();
}

void OrbitEngine::setVisible(bool visible) {
    visible_ = visible;
    sim_->setPace(visible, reduceMotion, std::clamp(hz, 30.0, 120.0));
    wake();
    // Saving happens on each call that hides the view. Slugs are listed in node order to pair with
    // the simulation's positions.
    if (!visible && graph_ && positions_) {
        QStringList slugs;
        slugs.reserve(graph_->nodes.size());
        for (const auto& node : graph_->nodes) slugs.append(node.slug);
        positions_->save(slugs, sim_->positions(), graph_->revision);
    }
}

bool OrbitEngine::warming() const { return sim_->warming(); }

std::array<double, 4> OrbitEngine::cameraPlace() const { return {camera_->cx, camera_->cy, camera_->zoom, camera_->span}; }

void OrbitEngine::frame(float* into, qsizetype capacity, double now) {
    camera_->step(now);
    // Wrapping each hour keeps the value small enough for a float, whose steps below 3600 are
    // about 0.0002 seconds.
    driftT_ = float(std::fmod(now, 3600.0));
    if (fitAfterWarm_ && !sim_->warming()) {
        fitAfterWarm_ = false;
        // Framed again on the warmed layout, unless the camera moved since the load framed the start.
        if (cameraPlace() == fittedCamera_) {
            fit(false);
            // Stops the automatic fit further down from running again in this same frame.
            lastAutoFit_ = now;
        }
    }
    sim_->copyPositions(into, capacity);
    drawn_ = into;
    // The smallest of the three counts bounds later reads to entries that were really filled.
    drawnCount_ = std::min<qsizetype>(capacity, std::min<qsizetype>(sim_->count(), count_));
    // Follows the settling layout at most about four times a second, and stops once the user moves
    // the camera.
    if (!camera_->userMoved && now < autoFitUntil_ && now - lastAutoFit_ > 0.25) {
        lastAutoFit_ = now;
        fitTo(drawn_, drawnCount_, true, true);
    }
}

bool OrbitEngine::needsFrames(double now) const {
    if (sim_->moving() || sim_->warming()) return true;
    if (camera_->touching || camera_->target) return true;
    if (std::fabs(camera_->vx) + std::fabs(camera_->vy) > 0.5) return true;
    if (now - lastInput_ < 1.0) return true;
    if (now < autoFitUntil_) return true;
    if (!pulses_.isEmpty()) {
        const double reference = clock_.reference();
        for (const double start : pulses_) {
            // Pulse starts are on the reference clock, not the media clock of `now`. A pulse that
            // starts in the future does not ask for frames yet.
            const double age = reference - start;
            if (age >= 0 && age < OrbitLabels::pulseLife) return true;
        }
    }
    return false;
}

void OrbitEngine::refreshScale() {
    camera_->scaleUnit = std::min(size.width(), size.height()) / camera_->span;
}

double OrbitEngine::k() const { return std::min(size.width(), size.height()) / camera_->span * camera_->zoom; }

// Reads the simulation directly rather than the drawn buffer, so it works before the first frame
// and right after a load.
void OrbitEngine::fit(bool animated) {
    const QList<OrbitLayout::Point> points = sim_->positions();
    if (points.isEmpty()) return;
    fallback_.resize(size_t(points.size()) * 2);
    for (qsizetype i = 0; i < points.size(); ++i) {
        fallback_[size_t(2 * i)] = points.at(i).first;
        fallback_[size_t(2 * i + 1)] = points.at(i).second;
    }
    fitTo(fallback_.data(), points.size(), animated, false);
}

void OrbitEngine::fitTo(const float* xy, qsizetype n, bool animated, bool automatic) {
    if (!xy || n <= 0 || size.width() <= 0) return;
    float minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
    bool any = false;
    for (qsizetype i = 0; i < std::min<qsizetype>(n, count_); ++i) {
        if (!shown(int(i))) continue;
        const float x = xy[2 * i], y = xy[2 * i + 1];
        // One non-finite coordinate would spoil the whole box, so such nodes are left out.
        if (!std::isfinite(x) || !std::isfinite(y)) continue;
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
        any = true;
    }
    if (!any) return;
    // The floor of 40 layout units keeps a single node, whose box has no size, from giving a zero
    // span.
    const double ew = std::max(double(maxX - minX), 40.0), eh = std::max(double(maxY - minY), 40.0);
    const double w = size.width(), h = size.height();
    const double d = std::min(w, h);
    if (d > 0) {
        // The span is measured along the view's shorter side. For a 400 by 500 box in a 384 by 600
        // view, the width needs 400 and the height 500 * 384 / 600 = 320, so the span is 1.06 *
        // 400 = 424.
        camera_->span = 1.06 * std::max(ew * d / w, eh * d / h);
        camera_->scaleUnit = d / camera_->span;
        const double cx = (double(minX) + double(maxX)) / 2, cy = (double(minY) + double(maxY)) / 2;
        // An automatic fit ignores `animated`; reduced motion turns either kind into a jump.
        const bool flies = automatic ? !reduceMotion : animated && !reduceMotion;
        if (flies) camera_->fly(cx, cy, 1.0);
        else jump(cx, cy, 1.0);
        camera_->fitted = true;
        camera_->userMoved = false;
    }
    camera_->maxZoom = std::max(40.0, 20.0 / std::max(camera_->scaleUnit, 0.0001));
    if (!automatic) wake();
}

// Dropping the target ends a flight under way, which would otherwise go on pulling the camera.
void OrbitEngine::jump(double cx, double cy, double zoom) {
    camera_->cx = cx;
    camera_->cy = cy;
    camera_->zoom = zoom;
    camera_->target.reset();
}

void OrbitEngine::finishFlight() {
    // The target is copied first, because the jump resets the camera's own.
    if (const auto target = camera_->target) jump(target->cx, target->cy, target->zoom);
}

QPointF OrbitEngine::drift(int i) const {
    if (i < 0 || i >= count_) return {};
    return driftOffset(quint32(i), radius_[size_t(i)], driftT_, reduceMotion || lowPower ? 0.0f : 2.0f);
}

QPointF OrbitEngine::screenPoint(int i) const {
    if (!drawn_ || i < 0 || i >= count_ || i >= drawnCount_) return {};
    const double kk = k();
    // The camera centre lands mid-view: at scale 2, a node 10 units to its right in a 384 wide
    // view is at 20 + 192 = 212. Drift is added after scaling, so it does not grow with zoom.
    return QPointF(kk * (double(drawn_[2 * i]) - camera_->cx) + size.width() / 2,
                   kk * (double(drawn_[2 * i + 1]) - camera_->cy) + size.height() / 2) +
           drift(i);
}

std::pair<double, double> OrbitEngine::screenRadius(int i) const {
    const double r = i >= 0 && i < count_ ? double(radius_[size_t(i)]) : 0.0;
    return {std::max(0.9, k() * r), r};
}

std::optional<int> OrbitEngine::node(QPointF at, double slop) const {
    if (!drawn_) return std::nullopt;
    const double kk = k();
    std::optional<int> best;
    double bestD = 0;
    for (int i = 0; i < std::min<int>(count_, int(drawnCount_)); ++i) {
        if (!shown(i)) continue;
        const QPointF p = screenPoint(i);
        const double d = std::hypot(p.x() - at.x(), p.y() - at.y());
        // A node is hit within its drawn radius or the slop, whichever is larger. Radius 6.6 at
        // scale 3 reaches 19.8 points and outdoes a slop of 16. The nearest centre wins, and a tie
        // keeps the lower index.
        if (d > std::max(slop, kk * double(radius_[size_t(i)]))) continue;
        if (!best || d < bestD) {
            best = i;
            bestD = d;
        }
    }
    return best;
}

void OrbitEngine::touched() {
    lastInput_ = clock_.media();
    wake();
}

void OrbitEngine::click(QPointF at) {
    touched();
    // A display-only view has no slop, so the point must lie within the node's radius. A miss
    // clears the selection, and `onSelect` is told even when nothing changed.
    const std::optional<int> n = node(at, interactive ? 16 : 0);
    setSelected(n);
    if (n) sim_->nudge(*n);
    if (onSelect) onSelect(n);
}

bool OrbitEngine::doubleClick(QPointF at) {
    const std::optional<int> n = node(at, 10);
    // Unlike a single click, a miss leaves the selection alone.
    if (!n) return false;
    setSelected(n);
    sim_->nudge(*n);
    if (onSelect) onSelect(n);
    if (onOpen) onOpen(*n);
    return true;
}

bool OrbitEngine::beginDrag(QPointF at) {
    touched();
    const std::optional<int> n = node(at, 14);
    if (!n) return false;
    dragNode_ = n;
    // The dragged node must be set first, or this call does nothing. It pins the node's centre to
    // the pointer at once.
    dragTo(at);
    setHover(n);
    return true;
}

void OrbitEngine::dragTo(QPointF at) {
    if (!dragNode_) return;
    const auto p = camera_->layoutPoint(at.x(), at.y(), {size.width(), size.height()});
    sim_->pin(*dragNode_, float(p.x), float(p.y));
}

void OrbitEngine::endDrag() {
    if (!dragNode_) return;
    sim_->unpin(*dragNode_);
    dragNode_.reset();
}

void OrbitEngine::zoom(double factor, QPointF at) {
    touched();
    camera_->flyZoom(factor, at.x(), at.y(), {size.width(), size.height()});
    if (reduceMotion) finishFlight();
}

void OrbitEngine::fly(int i, std::optional<double> zoom) {
    const auto p = sim_->position(i);
    if (!p || i < 0 || i >= count_) return;
    // Keeps the automatic fit from pulling the camera away from the chosen node.
    camera_->userMoved = true;
    // The view may have been resized since the last fit, and the offset below depends on this
    // scale.
    refreshScale();
    const double z = zoom.value_or(std::max(3.0, camera_->zoom));
    // Aims below the node so that it sits 12% of the view's height above the middle: 72 points in
    // a 600 high view, which is 36 layout units at scale 2.
    camera_->fly(double(p->first), double(p->second) + 0.12 * size.height() / std::max(z * camera_->scaleUnit, 0.0001), z);
    if (reduceMotion) finishFlight();
    wake();
}

bool OrbitEngine::shown(int i) const {
    if (!ix_ || i < 0 || i >= ix_->marks.size()) return false;
    if (!showPlumbing_ && ix_->marks.at(i) == OrbitGraph::Mark::plumbing) return false;
    return !hidden_.contains(i);
}

void OrbitEngine::refreshLit() {
    // A selection outranks the hover, so moving the pointer does not change what is lit while a
    // node is selected.
    const std::optional<int> n = selected_ ? selected_ : hover_;
    if (n && ix_ && *n >= 0 && *n < ix_->neighbors.size()) {
        QSet<int> lit{*n};
        for (const qint32 other : ix_->neighbors.at(*n)) lit.insert(other);
        lit_ = std::move(lit);
    } else {
        lit_ = whose_;
    }
}

void OrbitEngine::updateFaces() {
    QList<int> faces;
    if (ix_) {
        const double kk = k();
        for (const qint32 bot : ix_->bots) {
            if (!shown(bot)) continue;
            // A bot of radius 11 gets its face from a scale of about 1.27; the selected bot gets
            // one at any size. The cap of 10 follows the index's bot order, not size.
            if (selected_ != bot && kk * double(radius_[size_t(bot)]) < 14.0) continue;
            faces.append(bot);
            if (faces.size() == 10) break;
        }
    }
    if (faces == faces_) return;
    faces_ = std::move(faces);
    Q_EMIT facesChanged();
}

void OrbitEngine::bumpAttributes() {
    ++attrsVersion_;
    wake();
}

void OrbitEngine::wake() {
    if (onWake) onWake();
}

void OrbitEngine::setSelected(std::optional<int> selected) {
    if (selected == selected_) return;
    selected_ = selected;
    // The lit set is rebuilt before the version rises and the drawing wakes, so a woken drawing
    // finds it up to date.
    refreshLit();
    labels_.markStale();
    bumpAttributes();
}

void OrbitEngine::setHover(std::optional<int> hover) {
    if (hover == hover_) return;
    hover_ = hover;
    refreshLit();
    labels_.markStale();
    bumpAttributes();
}

void OrbitEngine::setHidden(QSet<int> hidden) {
    if (hidden == hidden_) return;
    hidden_ = std::move(hidden);
    // The lit set does not depend on what is hidden, so it is not rebuilt.
    bumpAttributes();
}

void OrbitEngine::setWhose(std::optional<QSet<int>> whose) {
    if (whose == whose_) return;
    whose_ = std::move(whose);
    refreshLit();
    bumpAttributes();
}

void OrbitEngine::setShowPlumbing(bool show) {
    if (show == showPlumbing_) return;
    showPlumbing_ = show;
    bumpAttributes();
}

// Wakes the drawing without comparing or raising the attribute version; `needsFrames` then keeps
// frames coming while a pulse lives.
void OrbitEngine::setPulses(QHash<int, double> pulses) {
    pulses_ = std::move(pulses);
    wake();
}

#include "moc_OrbitEngine.cpp"
