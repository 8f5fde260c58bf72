#pragma once

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QTransform>

#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

class QPainter;

// A small retained layer engine: a tree of layers with geometry, contents and keyframe animations,
// played against one monotonic clock. Nothing is drawn until a host asks a root to render at a
// time, so any number of faces can share one repaint timer and a stopped clock costs nothing.
//
// Time. Every layer has a time space: local = (parent - beginTime) * speed + timeOffset, the
// parent of a root being mediaTime(). Stopping a root (speed 0, timeOffset = its current time)
// freezes every animation below it at its exact value; restarting it continues from there.

// Seconds on the process's monotonic clock (the global time space of every root layer, unless the
// host's frame clock was given another one).
[[nodiscard]] double mediaTime();

// What an animation drives. Transform animations carry channel values and build the matrix from
// the interpolated values through `transform`, so rotations of a full turn keep their spin; the
// three sub-paths set one component of the layer's own transform.
enum class LayerKeyPath { Transform, Opacity, Scale, TranslationX, TranslationY };

// A keyframe animation with linear interpolation between keys.
struct LayerAnimation {
    using TransformBuilder = std::function<QTransform(const std::vector<double>& values)>;

    LayerKeyPath keyPath = LayerKeyPath::Transform;
    std::vector<double> keyTimes;             // 0...1, ascending; empty = evenly spaced
    std::vector<std::vector<double>> values;  // one value list per key
    TransformBuilder transform;               // Transform animations only
    double duration = 0;
    // In the layer's time space. nullopt = the layer's current time when the animation is added.
    std::optional<double> beginTime;
    double timeOffset = 0;
    double repeatCount = 1;  // infinity() repeats for ever
    bool removedOnCompletion = true;

    [[nodiscard]] static constexpr double forever() { return std::numeric_limits<double>::infinity(); }
    // Whether the animation sets its property at this local time of its layer.
    [[nodiscard]] bool appliesAt(double layerTime) const;
    // Whether it has run its whole length at this local time.
    [[nodiscard]] bool finishedAt(double layerTime) const;
    // The interpolated value list at this local time (the first list before the start).
    void sample(double layerTime, std::vector<double>& out) const;
    // The value list at a normalised time of one cycle.
    void sampleFraction(double fraction, std::vector<double>& out) const;
    // Seconds of layer time from `layerTime` until the animation's value may become one that
    // `differs` from its value now: within the segment it is in, the moment found by halving it (0
    // when the change is already under way); the start of the segment that reaches such a key
    // otherwise; infinity when it never changes again.
    using Differs = std::function<bool(const std::vector<double>& from, const std::vector<double>& to)>;
    [[nodiscard]] double changesIn(double layerTime, const Differs& differs) const;
    // The fastest its first value changes anywhere, per second of layer time.
    [[nodiscard]] double maxRate() const;
    // The fastest its first value changes between `layerTime` and `span` seconds later.
    [[nodiscard]] double maxRateWithin(double layerTime, double span) const;
    // How fast its first value changes between key i and key i + 1, per second of layer time.
    [[nodiscard]] double segmentRate(size_t i) const;
};

class Layer;

// One layer as a render draws it: the layer, its drawing matrix (layer to root coordinates) and the
// opacity it is drawn with. A tree's picture at a time is the list of these in drawing order.
struct LayerDrawn {
    const Layer* layer = nullptr;
    QTransform matrix;
    double opacity = 1;
};
using LayerPicture = std::vector<LayerDrawn>;

class Layer final {
public:
    Layer();
    ~Layer();
    Layer(const Layer&) = delete;
    Layer& operator=(const Layer&) = delete;

    // Model values, as set (the presentation adds running animations on top).
    QRectF bounds;
    QPointF anchorPoint{0.5, 0.5};
    QPointF position;
    QTransform transform;
    // The channel values `transform` was built from, when a rig posed the layer from a frame; a
    // one-off joins from these (or from the running animation's) so it never blends matrices.
    std::vector<double> transformValues;
    double opacity = 1.0;
    bool hidden = false;

    // Contents: an image stretched over the bounds, or a filled path in the layer's coordinates.
    QImage contents;
    QPainterPath path;
    QColor fillColor;

    // Time space.
    double beginTime = 0;
    double speed = 1;
    double timeOffset = 0;

    QString name;  // for tests and debugging only

    // Sets bounds to the frame's size and the position so that the frame lands where asked.
    void setFrame(const QRectF& frame);
    [[nodiscard]] QRectF frame() const;

    // Tree. A layer owns its sublayers; later sublayers draw over earlier ones.
    Layer* addSublayer(std::unique_ptr<Layer> layer);
    std::unique_ptr<Layer> removeFromSuperlayer();
    [[nodiscard]] Layer* superlayer() const { return superlayer_; }
    [[nodiscard]] const std::vector<std::unique_ptr<Layer>>& sublayers() const { return sublayers_; }

    // Animations by key. Adding under a key in use replaces that animation (and moves it last).
    // An animation without a begin time begins at `globalNow` in this layer's time (at its time 0
    // when no time is given).
    void addAnimation(LayerAnimation animation, const QString& key, std::optional<double> globalNow = std::nullopt);
    void removeAnimation(const QString& key);
    void removeAllAnimations();
    [[nodiscard]] const LayerAnimation* animation(const QString& key) const;
    [[nodiscard]] QStringList animationKeys() const;

    // Time conversion.
    [[nodiscard]] double convertFromParent(double parentTime) const;
    [[nodiscard]] double localTime(double globalTime) const;  // through every superlayer

    // Presentation values at a global time: the model with every animation that applies then.
    [[nodiscard]] QTransform presentationTransform(double globalTime) const;
    [[nodiscard]] double presentationOpacity(double globalTime) const;
    // The channel values behind the presentation transform: those of the last transform animation
    // that applies, else `transformValues`.
    [[nodiscard]] std::vector<double> presentationTransformValues(double globalTime) const;

    // Draws the tree at a global time through the painter's current transform and opacity, and
    // drops animations that have finished and are removed on completion.
    void render(QPainter& painter, double globalTime);
    // `render` that also leaves what it drew in `drawn` (its storage kept): the tree is walked once.
    void render(QPainter& painter, double globalTime, LayerPicture& drawn);
    // What `render` would draw at a global time, without drawing: `out` is refilled (its storage kept).
    void picture(double globalTime, LayerPicture& out) const;
    // Draws a picture through the painter's current transform and opacity.
    static void draw(QPainter& painter, const LayerPicture& picture);
    // Whether two pictures look the same: the same layers drawn, none moved by `tolerance` or more
    // (in root units, at any corner of what it draws) and no opacity changed by 1/64 or more.
    [[nodiscard]] static bool samePicture(const LayerPicture& a, const LayerPicture& b, double tolerance);
    // The earliest global time after `globalTime` at which the tree may draw a picture that is not
    // `samePicture` with the one at `globalTime` (never later; earlier is allowed, and a picture
    // already changing gives `globalTime`). Keyframe tracks are read exactly, held keys included;
    // scale and translation loops are bounded by how fast they can move what the layer draws.
    [[nodiscard]] double nextChange(double globalTime, double tolerance) const;
    // Whether anything in the tree may still change after this global time (a running clock with
    // an animation that has not finished).
    [[nodiscard]] bool isAnimating(double globalTime) const;
    // Number of layers in the tree (this one included).
    [[nodiscard]] int treeSize() const;

private:
    struct Keyed {
        QString key;
        LayerAnimation animation;
    };
    [[nodiscard]] QTransform transformAt(double layerTime) const;
    [[nodiscard]] double opacityAt(double layerTime) const;
    // The walk behind `picture` and `render`; with `prune` it also drops finished animations on the
    // way (only `render` asks for that, on a layer tree it may change).
    void pictureAt(double parentTime, const QTransform& parentMatrix, double parentOpacity, LayerPicture& out,
                   bool prune);
    [[nodiscard]] QTransform drawMatrix(const QTransform& own, const QTransform& parentMatrix) const;
    [[nodiscard]] QRectF drawnRect() const;
    struct LoopSpeeds {
        double fastest = 0;  // pixels a second, anywhere in the loops' cycles
        double soon = 0;     // pixels a second, in the next moments
    };
    void nextChangeAt(double parentTime, double parentRate, double tolerance, double& soonest,
                      LoopSpeeds& speeds) const;
    [[nodiscard]] bool animatingAt(double parentTime) const;

    Layer* superlayer_ = nullptr;
    std::vector<std::unique_ptr<Layer>> sublayers_;
    std::vector<Keyed> animations_;
    mutable std::vector<double> scratch_;
};
