#pragma once

#include "Quorlith/BotFace/BotBake.h"
#include "Quorlith/BotFace/BotLayerView.h"
#include "Quorlith/BotFace/BotLook.h"
#include "Quorlith/BotFace/BotMotion.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

class BotIsolated;
class BotLayerFace;
class BotLiveFace;
class FaceRest;
class FrameClock;
class UiKit;

// How much a bot moves: the fullest motion, ordinary motion, or a still face.
enum class BotMotionTier { hero, row, still };

// Keeps one motion for as long as its seed stays the same.
class BotMotionHolder final {
public:
    BotMotion& motion(const QString& seed);
    [[nodiscard]] const std::optional<QString>& seed() const { return seed_; }
    [[nodiscard]] BotMotion* current() const { return m_.get(); }

private:
    std::optional<QString> seed_;
    std::unique_ptr<BotMotion> m_;
};

// What a caller gives a bot view. Only look, key and size always matter; the rest tune the motion.
struct BotViewInput {
    BotLook look;
    QString key;
    double size = 40;
    bool animated = true;
    bool tappable = false;
    bool playful = false;
    bool busy = false;
    std::optional<QPointF> attention;  // a direction to look toward, components in -1 ... 1
    std::optional<QString> motionSeed;
    std::optional<QPointF> follow;     // a gaze target followed every frame (the live face)
    std::optional<BotTrickTrigger> trick;
    std::optional<BotEventTrigger> event;
    bool thinking = false;
    bool lively = false;
    std::optional<BotEyes> restEyes;
    std::optional<BotMotionTier> tierOverride;
    std::optional<BotEyes> pinnedEyes;
    std::optional<std::pair<BotTrick, double>> pinnedTrick;  // trick and fraction 0 ... 1 of its length
};

// One bot's face wherever a bot is shown. Chooses a still drawing, the layer face (the normal form
// of a moving bot) or the live face (stepped every frame, used while following a gaze target); adds
// taps that play tricks, reactions to triggers, pausing while less than 20 % shows or the view is
// off screen, and accessibility ("bot.face"). A face that can be tapped is a stop for Tab and is
// tapped with Space or Return as well; one that cannot takes no focus.
class BotView final : public QWidget {
    Q_OBJECT
public:
    enum class Face { pinnedEyes, pinnedTrick, still, layer, live };

    explicit BotView(UiKit& kit, const BotViewInput& input = {}, QWidget* parent = nullptr);
    ~BotView() override;

    // A new set of inputs, as a caller re-evaluating its view hands them over.
    void setInput(const BotViewInput& input);
    [[nodiscard]] const BotViewInput& input() const { return input_; }
    // Shorthands that change one input.
    void setTrick(std::optional<BotTrickTrigger> trick);
    void setEvent(std::optional<BotEventTrigger> event);
    void setAttention(std::optional<QPointF> attention);

    // The tier rule, the bake flags and the calm condition (reduce motion or low power, read afresh).
    [[nodiscard]] static BotMotionTier tier(const BotViewInput& input);
    [[nodiscard]] bool calm() const;
    [[nodiscard]] BotMotionTier tier() const { return tier(input_); }
    [[nodiscard]] BotBakeFlags bakeFlags() const;
    [[nodiscard]] QString seed() const { return input_.motionSeed.value_or(input_.key); }
    [[nodiscard]] Face face() const { return face_; }

    // The still pose of a trick at a fraction of its length.
    [[nodiscard]] BotPose trickPose(BotTrick trick, double fraction);
    // Draws a pose into the square (0, 0, size, size): the drawn bot, squashed and scaled about its
    // bottom centre, turned by tilt + spin about the centre, lifted by hop.
    static void paintPose(QPainter& painter, const BotLook& look, double size, const BotPose& pose);

    // The tap action.
    void tapped();

    // State, for tests.
    [[nodiscard]] int taps() const { return taps_; }
    [[nodiscard]] int bigTaps() const { return bigTaps_; }
    [[nodiscard]] const std::optional<BotTrickTrigger>& poke() const { return poke_; }
    [[nodiscard]] bool visibleEnough() const { return visible_; }
    [[nodiscard]] bool onScreen() const { return onScreen_; }
    [[nodiscard]] bool paused() const { return !(visible_ && onScreen_); }
    [[nodiscard]] double visibleFraction() const;
    [[nodiscard]] BotMotion& motion() { return holder_.motion(seed()); }
    [[nodiscard]] BotLayerFace* layerFace() const { return layerFace_; }
    [[nodiscard]] BotLiveFace* liveFace() const { return liveFace_; }
    // The pose a still face draws (pinned eyes, pinned trick or neutral).
    [[nodiscard]] const BotPose& stillPose() const { return stillPose_; }

    // Room around the face's square, on every side, for what a bot draws outside it (antenna, halo,
    // headphones, hops and flips); the face stays centred and only its square takes taps. None by
    // default, so the view takes exactly its size in a layout.
    void setOverflow(int margin);
    [[nodiscard]] int overflow() const { return overflow_; }
    // The face's square inside the view.
    [[nodiscard]] QRect faceRect() const;

    // An extra scale about the centre over whatever face shows (a stage's entrance grows the bot in).
    void setDisplayScale(double scale);
    [[nodiscard]] double displayScale() const { return displayScale_; }

    // The colour beneath the view, when its host knows it: the moving face paints it and repaints
    // alone (see BotLayerView::setBackdrop). The host's rows keep their own look around the face.
    void setBackdrop(BotLayerView::Backdrop backdrop);

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;

private:
    void refresh();
    void chooseFace();
    void handleChanges(const BotViewInput& old);
    void watchAncestors();
    void scheduleVisibilityCheck();
    void checkVisibility();
    void updateAccessibility();
    void placeChild();

    UiKit& kit_;
    BotViewInput input_;
    BotMotionHolder holder_;
    int taps_ = 0;
    int bigTaps_ = 0;
    std::optional<BotTrickTrigger> poke_;
    bool visible_ = true;
    bool onScreen_ = false;
    bool pressed_ = false;
    bool visibilityCheckPending_ = false;
    Face face_ = Face::still;
    double displayScale_ = 1;
    int overflow_ = 0;
    BotLayerView::Backdrop backdrop_;
    BotPose stillPose_;
    BotLayerFace* layerFace_ = nullptr;
    BotIsolated* isolated_ = nullptr;
    BotLiveFace* liveFace_ = nullptr;
    std::vector<QPointer<QWidget>> ancestors_;
};

// The live face: steps its motion on every frame of the shared clock and draws each pose. Paused, it
// draws the motion's last pose and takes no frames.
class BotLiveFace final : public QWidget {
    Q_OBJECT
public:
    struct Input {
        BotLook look;
        double size = 40;
        std::optional<double> interval;  // minimum seconds between frames; none: every frame
        bool paused = false;
        std::optional<BotEyes> restEyes;
        bool busy = false;
        bool thinking = false;
        bool playful = false;
        bool calm = false;
        bool hero = false;
        std::optional<QPointF> follow;
    };

    BotLiveFace(FrameClock& clock, BotMotion* driver, QWidget* parent = nullptr);
    ~BotLiveFace() override;

    void setInput(const Input& input, BotMotion* driver);
    [[nodiscard]] const Input& input() const { return input_; }
    void setDisplayScale(double scale);
    [[nodiscard]] bool isTicking() const;
    // Steps the motion to a date and keeps the pose (the frame clock calls it).
    void step(BotDate date);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void updateTicking();
    FrameClock& clock_;
    FaceRest* rest_;
    Input input_;
    BotMotion* driver_;
    BotDate lastFrame_ = botDistantPast;
    double displayScale_ = 1;
};
