#pragma once

#include "Quorlith/VoiceCore/Orb/OrbEngine.h"
#include "Quorlith/VoiceCore/VoiceStyle.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <limits>
#include <memory>
#include <optional>

class FrameClock;
class UiKit;

namespace voice {

// The widget that shows the voice orb: one engine for its life, a frame drawn on every display frame
// while it can be seen and is not paused, into a cached image at device pixels. To a screen reader it is
// one image named by its state.
//
// Its layout size is the orb's square, but a leaning orb, its wall and its lens reach beyond it: the
// image is wider by the pads on both sides. A widget cannot paint outside its own rectangle, so the
// image is shown by an overflow surface: a mouse-transparent widget in the canvas's host (its window,
// or the viewport of the scroll area it sits in), kept over the canvas's rectangle widened by the pads
// and stacked just above the branch that holds the canvas. Without a host (a canvas that is its own
// window) the canvas shows the square's part of the image itself.
class VoiceCanvas final : public QWidget {
    Q_OBJECT
public:
    // `kit` gives the shared frame clock and the desktop's appearance and motion; without one the canvas
    // runs a clock of its own and follows the palette.
    VoiceCanvas(UiKit* kit, PresetResolver resolve, VoiceState state, VoiceSource source, VoiceStyle style,
                std::optional<VoiceMood> mood, std::optional<double> direction, int size, bool colourful,
                QWidget* parent = nullptr);
    ~VoiceCanvas() override;

    void setState(VoiceState state);
    void setMood(std::optional<VoiceMood> mood);
    void setDirection(std::optional<double> direction);
    void setStyle(const VoiceStyle& style);
    // 0 draws the orb in greys, 1 in its colours.
    void setSaturation(double saturation);

    [[nodiscard]] VoiceState state() const { return state_; }
    [[nodiscard]] const std::optional<VoiceMood>& mood() const { return mood_; }
    [[nodiscard]] const OrbEngine& engine() const { return *engine_; }
    [[nodiscard]] const OrbEngine::Step& lastStep() const { return last_; }
    [[nodiscard]] const QImage& image() const { return image_; }
    [[nodiscard]] bool ticking() const;
    // Display frames per drawn frame: 1, or 2 while frames take too long to draw at the display's rate.
    [[nodiscard]] int divider() const { return divider_; }

    // The drawing's pads beside the orb's square: the lean's margin (its reach, limited by the room the
    // window leaves) plus the lean margin when the lean reaches at all.
    struct Pads {
        double margin = 0, left = 0, right = 0, roomLeft = 0, roomRight = 0;
    };
    [[nodiscard]] Pads pads() const;
    // The pads of the last frame's image: the orb's square lies `left` points from its left edge.
    [[nodiscard]] const Pads& imagePads() const { return imagePads_; }
    // The surface that shows the image beyond the square (null while the canvas has no host).
    [[nodiscard]] QWidget* overflow() const { return overflow_; }
    // The free room beside the orb, as last measured (infinity until the first measure).
    [[nodiscard]] std::pair<double, double> room() const { return room_; }
    // Measures the room from the orb's square in its window (`frame`) and the window's width.
    void measureRoom(const QRectF& frame, double margin, double windowWidth);
    // Whether the background counts as dark now: the style's theme, else the desktop's appearance.
    [[nodiscard]] bool dark() const;
    // Whether the orb keeps still: reduced motion or a paused style.
    [[nodiscard]] bool still() const;

    // Draws one frame at `time` (seconds since the start of 2001) into the cached image.
    void render(double time);
    [[nodiscard]] static double timeNow();

    [[nodiscard]] QSize sizeHint() const override { return {size_, size_}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updateTicking();
    void subscribe();
    void adaptRate(double millis);
    void measure();
    void attachOverflow();
    void placeOverflow();
    [[nodiscard]] double leanMargin() const;
    [[nodiscard]] ResolvedPreset presetNow() const;

    UiKit* kit_;
    std::unique_ptr<FrameClock> ownClock_;
    FrameClock& clock_;
    PresetResolver resolve_;
    VoiceState state_;
    VoiceSource source_;
    VoiceStyle style_;
    std::optional<VoiceMood> mood_;
    std::optional<double> direction_;
    int size_;
    bool colourful_;
    double saturation_ = 1;
    std::unique_ptr<OrbEngine> engine_;
    std::pair<double, double> room_{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};
    QImage image_;
    Pads imagePads_;
    QPointer<QWidget> overflow_;
    QList<QPointer<QWidget>> watched_;  // the ancestors up to the host, whose moves move the surface
    OrbEngine::Step last_;
    bool shown_ = false;
    int divider_ = 1;
    double cost_ = 0;  // smoothed milliseconds a frame takes to draw
};

}  // namespace voice
