/*
 * Draws a live level meter. While the widget is visible, the frame clock calls step(), which reads
 * the level callback, smooths the value through the envelope kept in the history and, with motion
 * on, may append a bar. update() then leads to paintEvent(), which hands the stored state to the
 * static paint(). Subscribing goes through follow(), so visibility and the reduced motion setting
 * are weighed in one place.
 */
#include "Quorlith/VoiceCore/Input/DictationWaveform.h"

#include "Quorlith/BotFace/FrameClock.h"
#include "Quorlith/BotFace/UiKit.h"
#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/ContinuousShapes.h"
#include "Quorlith/Design/DesktopSettings.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

double LevelEnvelope::update(double x, double now) {
    double dt = 0.016;
    if (last) dt = std::clamp(now - *last, 0.0, 0.1);
    last = now;
    // The share of the gap closed depends on elapsed time, so the curve keeps its shape at any
    // frame rate. With dt 0.016, a jump from 0 to 1 gives about 0.23 on the first step, while a
    // drop from 1 to 0 still leaves about 0.95.
    const double tau = x > value ? 0.06 : 0.32;
    value += (1 - std::exp(-dt / tau)) * (x - value);
    return value;
}

bool WaveHistory::push(double value, double now, int bars) {
    // The next wait counts from the actual push, so bars are at least 0.06 s apart: with frames
    // every 16.7 ms, one lands on every fourth frame.
    if (lastPush && now - *lastPush < pushEvery) return false;
    lastPush = now;
    samples.append(value);
    const int keep = std::max(0, bars);
    if (samples.size() > keep) samples.remove(0, samples.size() - keep);
    return true;
}

DictationWaveform::DictationWaveform(UiKit& kit, std::function<double()> level, QColor accent, int bars, QWidget* parent)
    : QWidget(parent), kit_(kit), level_(std::move(level)), accent_(std::move(accent)), bars_(bars) {
    setObjectName(QStringLiteral("dictation.waveform"));
    setAccessibleName(QStringLiteral("Listening"));
    setFixedHeight(height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(&kit_.desktop(), &DesktopSettings::reduceMotionChanged, this, [this] { follow(); });
}

bool DictationWaveform::ticking() const { return kit_.frames().isSubscribed(this); }

void DictationWaveform::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    follow();
}

void DictationWaveform::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    follow();
}

void DictationWaveform::follow() {
    if (!isVisible()) {
        kit_.frames().unsubscribe(this);
        return;
    }
    // Reduced motion redraws at most 5 times a second (every twelfth display frame).
    const int divider = kit_.desktop().reduceMotion() ? 12 : 1;
    kit_.frames().subscribe(this, [this](double now) { step(now); }, divider);
}

void DictationWaveform::step(double now) {
    const double raw = level_ ? level_() : 0;
    // A NaN let into the envelope would stay there, since each value builds on the previous one.
    value_ = history_.envelope.update(std::isfinite(raw) ? raw : 0, now);
    // Under reduced motion the bars stand still but the envelope keeps moving; when motion
    // returns, new bars join the ones kept.
    if (!kit_.desktop().reduceMotion()) history_.push(value_, now, bars_);
    update();
}

QList<QRectF> DictationWaveform::barRects(const QList<double>& samples, int bars, double width, double height) {
    // The last bar needs no gap after it, so n bars take 6n - 3: a width of 57 holds exactly 10. A
    // very small width may give a negative fit, which the next line turns into no bars.
    const int fit = std::min(bars, int(std::floor((width + 3) / 6)));
    const int count = std::clamp(int(samples.size()), 0, std::max(0, fit));
    QList<QRectF> rects;
    rects.reserve(count);
    const qsizetype first = samples.size() - count;
    for (int i = 0; i < count; ++i) {
        const double sample = samples[first + i];
        // Silence still shows as a 3 by 3 dot. Nothing here caps a sample above 1, whose bar would
        // be taller than the canvas.
        const double h = std::max(3.0, sample * height);
        // The last bar ends exactly at the right edge: for width 200 and 30 bars, the first starts
        // at 23 and the last at 197.
        rects.append(QRectF(width - 6.0 * count + 3 + 6.0 * i, (height - h) / 2, 3, h));
    }
    return rects;
}

void DictationWaveform::paint(QPainter& painter, QSizeF size, const WaveHistory& history, double value, int bars,
                              bool reduceMotion, const QColor& accent, bool dark) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const double w = size.width();
    const double h = size.height();
    if (reduceMotion) {
        // The track and its fill with continuous corners of radius 2.
        const QRectF track(0, (h - 4) / 2, w, 4);
        painter.fillPath(continuousRoundedRect(track, 2), Color::withOpacity(Color::secondary(), 0.35));
        painter.fillPath(continuousRoundedRect(QRectF(0, track.y(), std::clamp(value, 0.0, 1.0) * w, 4), 2), accent);
        painter.restore();
        return;
    }
    const QList<QRectF> rects = barRects(history.samples, bars, w, h);
    const QColor ink = Color::withOpacity(dark ? QColor(Qt::white) : QColor(Qt::black), 0.85);
    for (qsizetype i = 0; i < rects.size(); ++i) {
        painter.fillPath(continuousRoundedRect(rects[i], 1.5), i == rects.size() - 1 ? accent : ink);
    }
    painter.restore();
}

void DictationWaveform::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paint(painter, size(), history_, value_, bars_, kit_.desktop().reduceMotion(), accent_, kit_.desktop().dark());
}

#include "moc_DictationWaveform.cpp"
