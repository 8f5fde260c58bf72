#pragma once

#include <numbers>

// Angles the face's rig and its motion share: both drive sines over whole cycles.
namespace FaceAngles {
inline constexpr double twoPi = 2 * std::numbers::pi;
}
