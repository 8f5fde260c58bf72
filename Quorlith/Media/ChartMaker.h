#pragma once

#include "Quorlith/Platform/MediaKit.h"

// Draws a chart the application has worked out with Qt Charts: a chart view on a transparent
// background, anti-aliased, without a frame.
class ChartMaker final {
public:
    [[nodiscard]] static QWidget* make(const MediaKit::Chart& chart, QWidget* parent);
};
