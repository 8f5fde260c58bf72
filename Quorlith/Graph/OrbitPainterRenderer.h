#pragma once

#include <QHash>
#include <QPainter>
#include <QPixmap>
#include <QPointF>
#include <QRectF>

#include <vector>

class OrbitEngine;

// The graph drawn with QPainter where OpenGL is missing or is a software rasteriser: the same discs,
// rings, dots and lines, colours and dimming as the OpenGL drawing, from the same frame values.
//
// Made to keep a frame of a few thousand nodes within a few milliseconds: every node is a pre-drawn
// sprite (one per kind, shade and size in device pixels, kept between frames) stamped with
// `drawPixmapFragments`, one call per sprite, its dimming the fragment's opacity; the links are one
// batch per stroke. Only nodes larger than a sprite is worth are drawn as shapes. Into an image the
// painter reaches unclipped (the canvas's own frame), the paper and the faint one-pixel links are
// written straight into its pixels, the same pixels the raster engine draws, band by band.
class OrbitPainterRenderer final {
public:
    explicit OrbitPainterRenderer(OrbitEngine& engine);

    // One frame into `bounds` (the view's rectangle in points), background included.
    void draw(QPainter& painter, const QRectF& bounds, double pixelRatio, double now);
    [[nodiscard]] qsizetype capacity() const { return capacity_; }
    // The sprites kept now (a handful per graph and zoom).
    [[nodiscard]] qsizetype sprites() const { return sprites_.size(); }

    // Largest on-screen radius, in device pixels, drawn from a sprite.
    static constexpr double largestSprite = 24;

private:
    enum class Shape : quint8 { disc, bot };
    const QPixmap& sprite(Shape shape, int shade, int radiusSteps, const QColor& colour, double pixelRatio);

    OrbitEngine& engine_;
    std::vector<float> positions_;
    std::vector<float> attributes_;
    std::vector<QPointF> screen_;
    qsizetype capacity_ = 0;
    int attrVersion_ = -1;
    // Sprites by shape, shade and radius (quarter device pixels); let go when the look changes.
    QHash<quint32, QPixmap> sprites_;
    double spriteRatio_ = 0;
    bool spriteDark_ = false;
    QHash<quint32, std::vector<QPainter::PixmapFragment>> batches_;
};
