#pragma once

#include <QColor>
#include <QList>
#include <QRectF>
#include <QWidget>

#include <functional>
#include <optional>

class QPainter;
class UiKit;

// The microphone level smoothed for a meter: quick to rise (0.06 s), slow to fall (0.32 s).
struct LevelEnvelope {
    double value = 0;
    std::optional<double> last;  // seconds, of the previous update

    // Takes the raw level at `now` (seconds) and returns the smoothed one. The first step counts as
    // 0.016 s; a clock going backwards counts as no time, a long gap as 0.1 s.
    double update(double x, double now);
};

// The bars the waveform remembers, oldest first: a smoothed level every 0.06 s, at most `bars`.
struct WaveHistory {
    LevelEnvelope envelope;
    QList<double> samples;
    std::optional<double> lastPush;  // none: the first frame pushes

    static constexpr double pushEvery = 0.06;
    // Appends `value` when 0.06 s have passed since the last push; false when it was too soon.
    bool push(double value, double now, int bars);
};

// The "Listening" meter of dictation: thin bars that scroll from right to left, the newest in the
// accent colour; under reduced motion one level bar instead. It ticks on the kit's frame clock while it
// can be seen (at most 5 times a second under reduced motion) and reads the level once per tick.
class DictationWaveform final : public QWidget {
    Q_OBJECT
public:
    DictationWaveform(UiKit& kit, std::function<double()> level, QColor accent, int bars = 30, QWidget* parent = nullptr);

    [[nodiscard]] const WaveHistory& history() const { return history_; }
    [[nodiscard]] bool ticking() const;
    [[nodiscard]] QSize sizeHint() const override { return {200, height}; }

    // The bars of a canvas `width` × `height` for `samples`: 6 apart, 3 wide, right-aligned, the newest
    // last; at most `bars` of them and as many as fit.
    [[nodiscard]] static QList<QRectF> barRects(const QList<double>& samples, int bars, double width, double height);
    // One frame: the bars of `history`, or under `reduceMotion` a track with the level `value` filled.
    static void paint(QPainter& painter, QSizeF size, const WaveHistory& history, double value, int bars, bool reduceMotion,
                      const QColor& accent, bool dark);
    // One step of the clock at `now`: the envelope moves and, with motion, a bar may be pushed.
    void step(double now);

    static constexpr int height = 28;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void follow();

    UiKit& kit_;
    std::function<double()> level_;
    QColor accent_;
    int bars_;
    WaveHistory history_;
    double value_ = 0;
};
