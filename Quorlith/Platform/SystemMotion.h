#pragma once

// The desktop's reduced-motion setting as the design kit's desktop watch keeps it on the application
// object, readable below the kit: the chat's live text reveals whole under reduced motion.
namespace SystemMotion {

// The application property the desktop watch sets (absent: no watch, not reduced).
inline constexpr const char* reduceMotionProperty = "quorlith.systemReduceMotion";

// True while the desktop asks for reduced motion; false without an application object.
[[nodiscard]] bool reduceMotion();

}
