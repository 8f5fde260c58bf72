#pragma once

#include "Quorlith/BotFace/BotBake.h"
#include "Quorlith/BotFace/BotLook.h"
#include "Quorlith/BotFace/BotMotion.h"
#include "Quorlith/Design/WindowOnScreen.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class BotBakeCache;
class BotPartImages;
class BotRig;
class FaceRest;
class FrameClock;
class Layer;
struct LayerDrawn;
class QWindow;
class UiKit;

// What the layer face is to show.
struct BotLayerInput {
    BotLook look;
    double size = 40;
    QString seed;
    BotBakeFlags flags;
    bool paused = false;
    std::optional<BotTrickTrigger> poke;
    std::optional<BotTrickTrigger> trick;
    std::optional<BotEventTrigger> event;
    std::optional<QPointF> attention;
    std::optional<BotPose> frozen;  // when set: this pose, still
};

// The layer form of the animated face. Owns one rig, keeps the baked loop that plays, turns each new
// input into the least work that shows it (a new rig, a new loop, a transition, a one-off, or only a
// pause), and stops the rig's clock whenever the face cannot be seen. Loop bakes are sampled on the
// thread pool; until one lands the face shows its rest pose (or the one-off that was asked for), so
// the GUI thread never samples a long loop. Mouse events pass through to whatever lies behind.
class BotLayerView final : public QWidget {
    Q_OBJECT
public:
    // A one-off action run on a bake's motion.
    enum class Action { poke, trick, event, attention };

    // The kit's frame clock times and repaints the face; its caches keep the loop bakes and the rigs'
    // part images.
    explicit BotLayerView(UiKit& kit, QWidget* parent = nullptr);
    ~BotLayerView() override;

    void apply(const BotLayerInput& input);
    void applyPause();

    // Seconds since the bot's last big trick at a root time, or none.
    [[nodiscard]] std::optional<double> sinceBig(double now) const;
    // The same over a loop that began at `loopBegin` (searching its current repetition) and the
    // root time of the last big one-off.
    [[nodiscard]] static std::optional<double> sinceBig(const BotBake* loop, double loopBegin,
                                                        std::optional<double> onceBigAt, double now);
    // The loop cache key of an input for this view's rig.
    [[nodiscard]] QString bakeKey(const BotLayerInput& input) const;

    // State, for the host and tests.
    [[nodiscard]] BotRig* rig() const { return rig_.get(); }
    [[nodiscard]] const std::optional<BotLayerInput>& input() const { return input_; }
    [[nodiscard]] double phase() const { return phase_; }
    [[nodiscard]] bool userPaused() const { return userPaused_; }
    [[nodiscard]] bool appPaused() const { return appPaused_; }
    [[nodiscard]] bool layerPaused() const { return layerPaused_; }
    // Whether the face holds its rest pose in a window nobody uses.
    [[nodiscard]] bool rested() const { return rested_; }
    [[nodiscard]] double loopBegin() const { return loopBegin_; }
    [[nodiscard]] const BotBakePtr& loopBake() const { return loopBake_; }
    [[nodiscard]] std::optional<double> onceBigAt() const { return onceBigAt_; }
    [[nodiscard]] bool isBaking() const { return bakingKey_.has_value(); }
    [[nodiscard]] int rigBuilds() const { return rigBuilds_; }
    [[nodiscard]] int oneOffs() const { return oneOffs_; }
    // The current time of the rig's root layer (the media clock without a rig).
    [[nodiscard]] double rootTime() const;
    // Whether the view repaints on the shared frame clock now.
    [[nodiscard]] bool isTicking() const;

    // An extra scale about the centre over the face.
    void setDisplayScale(double scale);

    // The colour of what lies beneath the face, when its host knows it. The face then fills its
    // square with it and paints opaquely, so its frames repaint the face alone and never the host's
    // rows and panels beneath. None (the default): the face is see-through.
    using Backdrop = std::function<QColor()>;
    void setBackdrop(Backdrop backdrop);
    [[nodiscard]] bool hasBackdrop() const { return bool(backdrop_); }


Q_SIGNALS:
    // A loop bake was installed (after the placeholder).
    void loopInstalled();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool event(QEvent* event) override;

private:
    void rebuild(const BotLayerInput& input);
    void showFrozen(const BotLayerInput& input);
    void startLoop(const BotLayerInput& input, double t);
    void changeFlags(const BotLayerInput& input, const BotBakeFlags& from);
    void playOnce(const BotLayerInput& input, Action action);
    void installOnce(const BotLayerInput& input, const OnceBake& once);
    void bakeInBackground(const BotLayerInput& input, const QString& key);
    void stopClock();
    void restartClock();
    void settle();
    void centreRoot();
    void updateTicking();
    void watchWindow();
    void frame(double now);
    [[nodiscard]] double pictureTolerance() const;
    [[nodiscard]] bool hidden() const;

    [[nodiscard]] double now() const;

    FrameClock& clock_;
    BotBakeCache& bakes_;
    BotPartImages& partImages_;
    std::unique_ptr<BotRig> rig_;
    std::optional<BotLayerInput> input_;
    double phase_ = 0;
    bool userPaused_ = false;
    bool appPaused_ = false;
    bool layerPaused_ = false;
    bool rested_ = false;
    FaceRest* rest_;
    double loopBegin_ = 0;
    BotBakePtr loopBake_;
    std::optional<double> onceBigAt_;
    double onceEnd_ = 0;                 // root time at which the last one-off ends
    quint64 bakeGeneration_ = 0;         // a newer startLoop drops an older bake's installation
    std::optional<QString> bakingKey_;   // the key of the background bake this view waits for
    WindowOnScreen window_;
    double displayScale_ = 1;
    Backdrop backdrop_;
    // The picture last painted, and the scratch a frame compares with it.
    std::vector<LayerDrawn> painted_;
    std::vector<LayerDrawn> next_;
    bool paintedValid_ = false;
    // The device pixel ratio of the last paint: the frames' tolerance is a part of a device pixel.
    double pixelRatio_ = 1;
    int rigBuilds_ = 0;
    int oneOffs_ = 0;
};
