#pragma once

#include "Quorlith/VoiceCore/Orb/OrbColors.h"
#include "Quorlith/VoiceCore/Orb/OrbFrame.h"

#include <optional>
#include <vector>

class QPainter;

namespace voice {

// A piece of at most six segments of one stroke; `from` may be -1 or reach the point count, and is
// read modulo that count.
struct TubeRun {
    int s = 0, from = 0, to = 0;
    double z = 0;
};

// The runs of all strokes, sorted by depth (stable).
[[nodiscard]] std::vector<TubeRun> tubeRuns(const std::vector<Stroke>& strokes);
// Draws the strokes as glossy tubes, far runs first; each run's rim erases what lies under it, so the
// painter must draw into an image of its own, never onto a window.
void paintTubes(const std::vector<Stroke>& strokes, const FrameTube& tube, bool dark, const std::optional<Glow>& glow,
                QPainter& painter);

}  // namespace voice
