#pragma once

#include "Quorlith/VoiceCore/Orb/OrbColors.h"
#include "Quorlith/VoiceCore/Orb/OrbFrame.h"

#include <QPainterPath>

#include <optional>
#include <vector>

class QImage;
class QPainter;

namespace voice {

struct PaintStyle {
    bool dark = false;
    std::optional<OrbColors> colors;  // the accent ramp of the ink look; none: plain ink
    std::optional<Glow> glow;         // the mood glow of the lit and tube looks
};

// The quantised look of an ink mark; the ink look draws every mark of one key with one path.
struct InkKey {
    int q = 0, white = 0, width = 0, ci = 0;
    bool operator==(const InkKey&) const = default;
};

struct InkBatch {
    InkKey key;
    QPainterPath path;
};

// The ink look's batches, keys in first-appearance order.
[[nodiscard]] std::vector<InkBatch> strokeBatches(const std::vector<Stroke>& strokes, const ColorRamp* ramp);
[[nodiscard]] std::vector<InkBatch> dotBatches(const std::vector<Dot>& dots, const ColorRamp* ramp, bool square);

// Draws one frame into `canvas`, an ARGB32_Premultiplied image whose device pixel ratio maps orb
// points to its pixels, cleared by the caller. The orb's square starts `offset` points from the
// canvas's left edge: a canvas wider than the square by pads on both sides shows a leaning orb whole.
// Its looks: lit (a light), ink (neither light nor tube) or tube. A contact with a lens bends the
// image where the orb presses the wall.
void paintOrb(const OrbFrame& frame, const PaintStyle& style, QImage& canvas, double offset = 0);
// The same look without the refraction.
void paintBody(const OrbFrame& frame, const PaintStyle& style, QImage& canvas, double offset = 0);
// Bends the pixels of `canvas` within the lens's zone of the contact line `x` (orb points, the square
// `offset` points from the canvas's left edge) on `side`.
void refract(QImage& canvas, const OrbLens& lens, double side, double x, double offset = 0);
// A Gaussian blur of `sigma` pixels, in place (premultiplied ARGB).
void blurImage(QImage& image, double sigma);
// Takes every colour of the image to its grey (the orb drawn without colour).
void desaturate(QImage& image);

}  // namespace voice
