#pragma once

#include <QRectF>

#include <vector>

class OrbitEngine;
class QPainter;

// The graph drawn with QPainter where no OpenGL 3.3 context can be made (a virtual display without
// OpenGL, the offscreen platform): the same discs, rings, dots and lines, colours and dimming as the
// OpenGL drawing, from the same frame values, only slower on large graphs.
class OrbitPainterRenderer final {
public:
    explicit OrbitPainterRenderer(OrbitEngine& engine);

    // One frame into `bounds` (the view's rectangle in points), background included.
    void draw(QPainter& painter, const QRectF& bounds, double pixelRatio, double now);
    [[nodiscard]] qsizetype capacity() const { return capacity_; }

private:
    OrbitEngine& engine_;
    std::vector<float> positions_;
    std::vector<float> attributes_;
    qsizetype capacity_ = 0;
    int attrVersion_ = -1;
};
