#pragma once

// Whether the desktop composites windows, so that a window's clear parts show what lies behind. An
// X11 desktop does only while a compositing manager runs; without one, clear pixels of a window come
// out black, and a rounded window needs a shape instead.
namespace WindowCompositing {

// Asked afresh each time (a compositing manager can come and go). True on every platform other than
// X11, where nothing is drawn behind a window's clear parts by the application itself.
[[nodiscard]] bool active();

}
