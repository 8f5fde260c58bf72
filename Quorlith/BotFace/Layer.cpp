#include "Quorlith/BotFace/Layer.h"

#include <QElapsedTimer>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <limits>

double mediaTime() {
    // Started once and never changed: every reader shares one origin.
    static const QElapsedTimer clock = [] {
        QElapsedTimer timer;
        timer.start();
        return timer;
    }();
    // Offset by one second so that a fresh process never hands out time 0, which animations read
    // as "not set".
    return 1.0 + double(clock.nsecsElapsed()) / 1e9;
}


// ---------------------------------------------------------------------------------------------
// LayerAnimation

bool LayerAnimation::appliesAt(double layerTime) const {
    const double begin = beginTime.value_or(0);
    if (layerTime < begin) return false;
    if (values.empty()) return false;
    return !finishedAt(layerTime);
}

bool LayerAnimation::finishedAt(double layerTime) const {
    if (std::isinf(repeatCount)) return false;
    const double begin = beginTime.value_or(0);
    return layerTime - begin >= duration * repeatCount;
}

void LayerAnimation::sample(double layerTime, std::vector<double>& out) const {
    const double begin = beginTime.value_or(0);
    double elapsed = std::max(0.0, layerTime - begin) + timeOffset;
    double fraction = 0;
    if (duration > 0) {
        if (std::isinf(repeatCount) || repeatCount > 1) {
            const double cycles = elapsed / duration;
            fraction = cycles - std::floor(cycles);
        } else {
            fraction = std::clamp(elapsed / duration, 0.0, 1.0);
        }
    }
    sampleFraction(fraction, out);
}

void LayerAnimation::sampleFraction(double fraction, std::vector<double>& out) const {
    out.clear();
    const size_t count = values.size();
    if (count == 0) return;
    if (count == 1) {
        out = values.front();
        return;
    }
    auto keyTime = [&](size_t i) {
        if (keyTimes.size() == count) return keyTimes[i];
        return double(i) / double(count - 1);
    };
    if (fraction <= keyTime(0)) {
        out = values.front();
        return;
    }
    if (fraction >= keyTime(count - 1)) {
        out = values.back();
        return;
    }
    // First key at or after the fraction.
    size_t hi = 0;
    if (keyTimes.size() == count) {
        hi = size_t(std::lower_bound(keyTimes.begin(), keyTimes.end(), fraction) - keyTimes.begin());
    } else {
        hi = size_t(std::ceil(fraction * double(count - 1)));
    }
    hi = std::clamp<size_t>(hi, 1, count - 1);
    const size_t lo = hi - 1;
    const double t0 = keyTime(lo);
    const double t1 = keyTime(hi);
    const double u = t1 > t0 ? (fraction - t0) / (t1 - t0) : 0.0;
    const auto& a = values[lo];
    const auto& b = values[hi];
    const size_t n = std::min(a.size(), b.size());
    out.resize(n);
    for (size_t i = 0; i < n; ++i) out[i] = a[i] + (b[i] - a[i]) * u;
}


double LayerAnimation::changesIn(double layerTime, const Differs& differs) const {
    constexpr double never = std::numeric_limits<double>::infinity();
    const size_t count = values.size();
    if (count == 0 || duration <= 0) return never;
    const double begin = beginTime.value_or(0);
    if (layerTime < begin) return begin - layerTime;  // it takes hold then
    if (finishedAt(layerTime)) return never;
    // Its end hands the property back to the model value.
    const double untilEnd = std::isinf(repeatCount) ? never : begin + duration * repeatCount - layerTime;
    if (count == 1) return untilEnd;
    const bool repeats = std::isinf(repeatCount) || repeatCount > 1;
    const double elapsed = std::max(0.0, layerTime - begin) + timeOffset;
    const double cycles = elapsed / duration;
    const double fraction = repeats ? cycles - std::floor(cycles) : std::clamp(cycles, 0.0, 1.0);
    auto keyTime = [&](size_t i) { return keyTimes.size() == count ? keyTimes[i] : double(i) / double(count - 1); };
    // The segment the fraction is in (before the first key: none, and the first value holds).
    std::vector<double> current;
    size_t first = 0;
    bool inside = false;
    if (fraction >= keyTime(0)) {
        inside = true;
        if (keyTimes.size() == count)
            first = size_t(std::upper_bound(keyTimes.begin(), keyTimes.end(), fraction) - keyTimes.begin()) - 1;
        else
            first = size_t(std::floor(fraction * double(count - 1)));
        first = std::min(first, count - 2);
        sampleFraction(fraction, current);
    } else {
        current = values.front();
    }
    // The first key that looks different from now; the change starts in the segment that leads there.
    for (size_t j = first + 1; j < count; ++j) {
        if (!differs(current, values[j])) continue;
        if (inside && j - 1 == first) {
            // Moving now, towards a key that looks different: how far along this segment the value
            // first looks different (a slow segment of a bake can take seconds to get there). The
            // earlier end of the last bracket is returned, never a moment past the change.
            double lo = fraction;
            double hi = keyTime(j);
            std::vector<double> probe;
            for (int step = 0; step < 12 && (hi - lo) * duration > 1e-4; ++step) {
                const double mid = (lo + hi) / 2;
                sampleFraction(mid, probe);
                (differs(current, probe) ? hi : lo) = mid;
            }
            return std::min(untilEnd, (lo - fraction) * duration);
        }
        return std::min(untilEnd, std::max(0.0, (keyTime(j - 1) - fraction) * duration));
    }
    // Still to the end of the cycle: look again when the next one begins.
    return std::min(untilEnd, repeats ? (1 - fraction) * duration : never);
}

double LayerAnimation::segmentRate(size_t i) const {
    const size_t count = values.size();
    if (values[i].empty() || values[i + 1].empty()) return 0;
    const double change = std::abs(values[i + 1].front() - values[i].front());
    if (change == 0) return 0;
    auto keyTime = [&](size_t k) { return keyTimes.size() == count ? keyTimes[k] : double(k) / double(count - 1); };
    const double span = (keyTime(i + 1) - keyTime(i)) * duration;
    if (span <= 0) return std::numeric_limits<double>::infinity();  // a jump
    return change / span;
}

double LayerAnimation::maxRate() const {
    const size_t count = values.size();
    if (count < 2 || duration <= 0) return 0;
    double fastest = 0;
    for (size_t i = 0; i + 1 < count; ++i) fastest = std::max(fastest, segmentRate(i));
    return fastest;
}

double LayerAnimation::maxRateWithin(double layerTime, double span) const {
    const size_t count = values.size();
    if (count < 2 || duration <= 0) return 0;
    const bool repeats = std::isinf(repeatCount) || repeatCount > 1;
    if (span >= duration && repeats) return maxRate();
    auto keyTime = [&](size_t i) { return keyTimes.size() == count ? keyTimes[i] : double(i) / double(count - 1); };
    // The segment a fraction of the cycle lies in (the last one at the very end).
    auto segmentAt = [&](double fraction) {
        size_t i = 0;
        if (keyTimes.size() == count)
            i = size_t(std::max<std::ptrdiff_t>(
                0, std::upper_bound(keyTimes.begin(), keyTimes.end(), fraction) - keyTimes.begin() - 1));
        else
            i = size_t(std::max(0.0, std::floor(fraction * double(count - 1))));
        return std::min(i, count - 2);
    };
    const double begin = beginTime.value_or(0);
    const double elapsed = std::max(0.0, layerTime - begin) + timeOffset;
    double from = elapsed / duration;
    double to = (elapsed + span) / duration;
    if (repeats) {
        const double whole = std::floor(from);
        from -= whole;
        to -= whole;
    } else {
        from = std::clamp(from, 0.0, 1.0);
        to = std::clamp(to, 0.0, 1.0);
    }
    double fastest = 0;
    // Walks the segments the window crosses, wrapping into the next cycle when it reaches one.
    double at = from;
    for (size_t steps = 0; at < to && steps <= count + 1; ++steps) {
        const double cycle = std::floor(at);
        const size_t i = segmentAt(at - cycle);
        fastest = std::max(fastest, segmentRate(i));
        double next = cycle + keyTime(i + 1);
        if (i + 2 == count || next <= at) next = cycle + 1;  // on into the next cycle
        at = next;
    }
    return fastest;
}

// ---------------------------------------------------------------------------------------------
// Layer

Layer::Layer() = default;
Layer::~Layer() = default;

void Layer::setFrame(const QRectF& frame) {
    bounds = QRectF(0, 0, frame.width(), frame.height());
    position = QPointF(frame.x() + anchorPoint.x() * frame.width(), frame.y() + anchorPoint.y() * frame.height());
}

QRectF Layer::frame() const {
    return QRectF(position.x() - anchorPoint.x() * bounds.width(), position.y() - anchorPoint.y() * bounds.height(),
                  bounds.width(), bounds.height());
}

Layer* Layer::addSublayer(std::unique_ptr<Layer> layer) {
    if (!layer) return nullptr;
    layer->superlayer_ = this;
    sublayers_.push_back(std::move(layer));
    return sublayers_.back().get();
}

std::unique_ptr<Layer> Layer::removeFromSuperlayer() {
    if (!superlayer_) return nullptr;
    auto& siblings = superlayer_->sublayers_;
    for (auto it = siblings.begin(); it != siblings.end(); ++it) {
        if (it->get() == this) {
            std::unique_ptr<Layer> self = std::move(*it);
            siblings.erase(it);
            superlayer_ = nullptr;
            return self;
        }
    }
    return nullptr;
}

void Layer::addAnimation(LayerAnimation animation, const QString& key, std::optional<double> globalNow) {
    if (!animation.beginTime) animation.beginTime = globalNow ? localTime(*globalNow) : 0.0;
    removeAnimation(key);
    animations_.push_back({key, std::move(animation)});
}

void Layer::removeAnimation(const QString& key) {
    animations_.erase(std::remove_if(animations_.begin(), animations_.end(),
                                     [&](const Keyed& keyed) { return keyed.key == key; }),
                      animations_.end());
}

void Layer::removeAllAnimations() { animations_.clear(); }

const LayerAnimation* Layer::animation(const QString& key) const {
    for (const auto& keyed : animations_)
        if (keyed.key == key) return &keyed.animation;
    return nullptr;
}

QStringList Layer::animationKeys() const {
    QStringList keys;
    for (const auto& keyed : animations_) keys << keyed.key;
    return keys;
}

double Layer::convertFromParent(double parentTime) const { return (parentTime - beginTime) * speed + timeOffset; }

double Layer::localTime(double globalTime) const {
    const double parent = superlayer_ ? superlayer_->localTime(globalTime) : globalTime;
    return convertFromParent(parent);
}

double Layer::opacityAt(double layerTime) const {
    double value = opacity;
    for (const auto& keyed : animations_) {
        const LayerAnimation& anim = keyed.animation;
        if (anim.keyPath != LayerKeyPath::Opacity || !anim.appliesAt(layerTime)) continue;
        anim.sample(layerTime, scratch_);
        if (!scratch_.empty()) value = scratch_.front();
    }
    return value;
}

QTransform Layer::transformAt(double layerTime) const {
    QTransform out = transform;
    for (const auto& keyed : animations_) {
        const LayerAnimation& anim = keyed.animation;
        if (anim.keyPath == LayerKeyPath::Opacity || !anim.appliesAt(layerTime)) continue;
        anim.sample(layerTime, scratch_);
        if (scratch_.empty()) continue;
        const double v = scratch_.front();
        switch (anim.keyPath) {
        case LayerKeyPath::Transform:
            if (anim.transform) out = anim.transform(scratch_);
            break;
        case LayerKeyPath::Opacity:
            break;
        case LayerKeyPath::Scale:
            out.setMatrix(v, out.m12(), out.m13(), out.m21(), v, out.m23(), out.m31(), out.m32(), out.m33());
            break;
        case LayerKeyPath::TranslationX:
            out.setMatrix(out.m11(), out.m12(), out.m13(), out.m21(), out.m22(), out.m23(), v, out.m32(), out.m33());
            break;
        case LayerKeyPath::TranslationY:
            out.setMatrix(out.m11(), out.m12(), out.m13(), out.m21(), out.m22(), out.m23(), out.m31(), v, out.m33());
            break;
        }
    }
    return out;
}

QTransform Layer::presentationTransform(double globalTime) const { return transformAt(localTime(globalTime)); }

std::vector<double> Layer::presentationTransformValues(double globalTime) const {
    const double t = localTime(globalTime);
    std::vector<double> values = transformValues;
    for (const auto& keyed : animations_) {
        const LayerAnimation& anim = keyed.animation;
        if (anim.keyPath != LayerKeyPath::Transform || !anim.appliesAt(t)) continue;
        anim.sample(t, values);
    }
    return values;
}

double Layer::presentationOpacity(double globalTime) const { return opacityAt(localTime(globalTime)); }

void Layer::render(QPainter& painter, double globalTime) {
    LayerPicture drawn;
    render(painter, globalTime, drawn);
}

void Layer::render(QPainter& painter, double globalTime, LayerPicture& drawn) {
    drawn.clear();
    const double parentTime = superlayer_ ? superlayer_->localTime(globalTime) : globalTime;
    pictureAt(parentTime, QTransform(), 1.0, drawn, true);
    draw(painter, drawn);
}

void Layer::draw(QPainter& painter, const LayerPicture& picture) {
    const QTransform base = painter.transform();
    const double baseOpacity = painter.opacity();
    for (const LayerDrawn& drawn : picture) {
        const Layer& layer = *drawn.layer;
        painter.setTransform(drawn.matrix * base);
        painter.setOpacity(baseOpacity * drawn.opacity);
        if (!layer.contents.isNull()) painter.drawImage(layer.bounds, layer.contents);
        if (!layer.path.isEmpty()) painter.fillPath(layer.path, layer.fillColor);
    }
    painter.setTransform(base);
    painter.setOpacity(baseOpacity);
}

// The anchor point sits at `position` in the parent; the transform turns the layer about it.
QTransform Layer::drawMatrix(const QTransform& own, const QTransform& parentMatrix) const {
    const QTransform toAnchor =
        QTransform::fromTranslate(-bounds.x() - anchorPoint.x() * bounds.width(), -bounds.y() - anchorPoint.y() * bounds.height());
    return toAnchor * own * QTransform::fromTranslate(position.x(), position.y()) * parentMatrix;
}

QRectF Layer::drawnRect() const {
    QRectF rect;
    if (!contents.isNull()) rect = bounds;
    if (!path.isEmpty()) rect = rect.united(path.boundingRect());
    return rect;
}

void Layer::picture(double globalTime, LayerPicture& out) const {
    out.clear();
    const double parentTime = superlayer_ ? superlayer_->localTime(globalTime) : globalTime;
    // Without pruning the walk changes nothing: the tree is only read.
    const_cast<Layer*>(this)->pictureAt(parentTime, QTransform(), 1.0, out, false);
}

// What is drawn, in drawing order; finished animations apply in neither kind of walk.
void Layer::pictureAt(double parentTime, const QTransform& parentMatrix, double parentOpacity, LayerPicture& out,
                      bool prune) {
    if (hidden) return;
    const double t = convertFromParent(parentTime);
    if (prune) {
        animations_.erase(std::remove_if(animations_.begin(), animations_.end(),
                                         [&](const Keyed& keyed) {
                                             return keyed.animation.removedOnCompletion && keyed.animation.finishedAt(t);
                                         }),
                          animations_.end());
    }
    // Opacity first: most glyph layers are hidden, and a hidden layer needs no transform.
    const double total = parentOpacity * std::clamp(opacityAt(t), 0.0, 1.0);
    if (total <= 0.001) return;  // an invisible layer hides its whole subtree
    const QTransform matrix = drawMatrix(transformAt(t), parentMatrix);
    if (!contents.isNull() || !path.isEmpty()) out.push_back({this, matrix, total});
    for (const auto& sub : sublayers_) sub->pictureAt(t, matrix, total, out, prune);
}

bool Layer::samePicture(const LayerPicture& a, const LayerPicture& b, double tolerance) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const LayerDrawn& x = a[i];
        const LayerDrawn& y = b[i];
        if (x.layer != y.layer || std::abs(x.opacity - y.opacity) >= 1.0 / 64) return false;
        const QRectF rect = x.layer->drawnRect();
        for (const QPointF corner : {rect.topLeft(), rect.topRight(), rect.bottomLeft(), rect.bottomRight()}) {
            const QPointF moved = x.matrix.map(corner) - y.matrix.map(corner);
            if (std::abs(moved.x()) >= tolerance || std::abs(moved.y()) >= tolerance) return false;
        }
    }
    return true;
}

namespace {
// How far ahead the loops' speeds are read when working out how long a picture holds.
constexpr double rateWindow = 0.25;

bool opacityDiffers(const std::vector<double>& from, const std::vector<double>& to) {
    if (from.empty() || to.empty()) return from.size() != to.size();
    return std::abs(from.front() - to.front()) >= 1.0 / 128;
}
}  // namespace

double Layer::nextChange(double globalTime, double tolerance) const {
    const double parentTime = superlayer_ ? superlayer_->localTime(globalTime) : globalTime;
    double rate = 1;
    for (const Layer* up = superlayer_; up; up = up->superlayer_) rate *= up->speed;
    double soonest = std::numeric_limits<double>::infinity();
    LoopSpeeds speeds;
    nextChangeAt(parentTime, rate, tolerance, soonest, speeds);
    if (speeds.fastest > 0) {
        // Anywhere in their cycles the loops take this long to move anything by a tolerance; in the
        // next `rateWindow` seconds they may be slower (near their turning points) and hold longer.
        double holds = tolerance / speeds.fastest;
        if (holds < rateWindow)
            holds = std::max(holds, speeds.soon > 0 ? std::min(tolerance / speeds.soon, rateWindow) : rateWindow);
        soonest = std::min(soonest, holds);
    }
    return globalTime + std::max(0.0, soonest);
}

// `soonest` gathers, in global seconds, the first change of any keyframe track; `speeds` the most
// the scale and translation loops can move anything drawn, together, anywhere in their cycles and in
// the next `rateWindow` seconds.
void Layer::nextChangeAt(double parentTime, double parentRate, double tolerance, double& soonest,
                         LoopSpeeds& speeds) const {
    if (hidden || soonest <= 0) return;
    const double rate = parentRate * speed;
    if (rate <= 0) return;  // a stopped clock: nothing below it moves
    const double t = convertFromParent(parentTime);
    if (opacityAt(t) <= 0.001) {
        // Unseen, with all it holds, until its opacity moves.
        for (const auto& keyed : animations_)
            if (keyed.animation.keyPath == LayerKeyPath::Opacity)
                soonest = std::min(soonest, keyed.animation.changesIn(t, opacityDiffers) / rate);
        return;
    }
    // How far a unit of scale moves the farthest corner of the layer (what it holds may stick out
    // of its bounds by a quarter); a translation moves everything by itself, times the little the
    // layers above scale it.
    const double reach = 1.25 * std::max(bounds.width(), bounds.height());
    // A keyframe track moves this layer visibly once a key's transform puts a corner of the layer a
    // quarter of the tolerance away from where it is now (several layers may move at once), or once
    // its opacity differs by 1/128.
    const QRectF rect = bounds;
    const double moveLimit = tolerance / 4;
    for (const auto& keyed : animations_) {
        const LayerAnimation& anim = keyed.animation;
        switch (anim.keyPath) {
        case LayerKeyPath::Transform: {
            if (!anim.transform) break;
            const auto differs = [&](const std::vector<double>& from, const std::vector<double>& to) {
                const QTransform a = anim.transform(from);
                const QTransform b = anim.transform(to);
                for (const QPointF corner : {rect.topLeft(), rect.topRight(), rect.bottomLeft(), rect.bottomRight()}) {
                    const QPointF moved = a.map(corner) - b.map(corner);
                    if (std::abs(moved.x()) >= moveLimit || std::abs(moved.y()) >= moveLimit) return true;
                }
                return false;
            };
            soonest = std::min(soonest, anim.changesIn(t, differs) / rate);
            break;
        }
        case LayerKeyPath::Opacity:
            soonest = std::min(soonest, anim.changesIn(t, opacityDiffers) / rate);
            break;
        case LayerKeyPath::Scale:
        case LayerKeyPath::TranslationX:
        case LayerKeyPath::TranslationY: {
            const double begin = anim.beginTime.value_or(0);
            if (t < begin) {
                soonest = std::min(soonest, (begin - t) / rate);
                break;
            }
            if (anim.finishedAt(t)) break;
            if (!std::isinf(anim.repeatCount))
                soonest = std::min(soonest, (begin + anim.duration * anim.repeatCount - t) / rate);
            // A loop that does not end where it began jumps back at the end of each cycle.
            if (anim.duration > 0 && anim.values.size() > 1 && anim.values.front() != anim.values.back()) {
                const double cycles = (std::max(0.0, t - begin) + anim.timeOffset) / anim.duration;
                soonest = std::min(soonest, (1 - (cycles - std::floor(cycles))) * anim.duration / rate);
            }
            const double lever = anim.keyPath == LayerKeyPath::Scale ? reach : 1.1;
            if (anim.keyPath == LayerKeyPath::Scale && lever <= 0) {
                soonest = 0;  // nothing to measure the scale by: look at every frame
                break;
            }
            speeds.fastest += lever * anim.maxRate() * rate;
            speeds.soon += lever * anim.maxRateWithin(t, rateWindow * rate) * rate;
            break;
        }
        }
    }
    for (const auto& sub : sublayers_) sub->nextChangeAt(t, rate, tolerance, soonest, speeds);
}

bool Layer::animatingAt(double parentTime) const {
    if (hidden) return false;
    if (speed != 0) {
        const double t = convertFromParent(parentTime);
        for (const auto& keyed : animations_)
            if (!keyed.animation.finishedAt(t)) return true;
        for (const auto& sub : sublayers_)
            if (sub->animatingAt(t)) return true;
    }
    return false;
}

bool Layer::isAnimating(double globalTime) const {
    const double parentTime = superlayer_ ? superlayer_->localTime(globalTime) : globalTime;
    return animatingAt(parentTime);
}

int Layer::treeSize() const {
    int n = 1;
    for (const auto& sub : sublayers_) n += sub->treeSize();
    return n;
}
