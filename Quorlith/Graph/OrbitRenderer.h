#pragma once

#include <QColor>
#include <QLoggingCategory>
#include <QSize>
#include <QtGlobal>

#include <array>
#include <memory>
#include <vector>

class OrbitEngine;

// Which drawing a graph view uses, and why.
Q_DECLARE_LOGGING_CATEGORY(lcOrbitDraw)

// The values every drawing of a frame shares (the shaders' uniforms), six groups of four:
//   a:    camera centre x, y; k (points per layout unit); pixels per point
//   b:    view width, height in points; smallest node radius (0.9 pt); base link width
//   ink:  node grey x3, 1
//   line: link and highlight grey x3, link alpha
//   c:    selected index (-1 none); 1 when a lit set exists; 0; alpha of lit links
//   d:    hovered index (-1 none); width of lit links; drift clock; drift amplitude
struct OrbitUniforms {
    std::array<float, 4> a{}, b{}, ink{}, line{}, c{}, d{};
};

// The per-node flags the drawing reads.
namespace OrbitFlags {
constexpr int hidden = 1, lit = 2, bot = 4, flagged = 8, selected = 16;
}

// One frame of a graph view as the GUI thread hands it to the render thread: the drawn positions of its
// `count` nodes (x, y pairs), the node records and links (shared, replaced only when they change, so
// the render thread uploads them again only then), the frame values and the page colour under it.
struct OrbitFrame {
    QSize size;  // in points
    double pixelRatio = 1;
    int count = 0;
    std::vector<float> positions;
    std::shared_ptr<const std::vector<float>> attributes;
    std::shared_ptr<const std::vector<std::pair<quint32, quint32>>> links;
    OrbitUniforms uniforms;
    QColor paper;
};

// The OpenGL drawing of the graph, in OpenGL 3.3 core: every link as an antialiased line and every
// node as an antialiased disc (a bot as a ring with a dot, a selected node with an outer ring) in two
// instanced four-vertex strips, links first, with premultiplied blending. Positions go up every frame
// into a texture buffer; node records and links only when they change. Cleared to the page colour the
// hosts draw beneath, so it looks transparent over them.
//
// It draws offscreen, into a framebuffer, on the render thread (OrbitRenderHost), and each frame comes
// back as an image the canvas paints like any other widget: an OpenGL widget in a window would make Qt
// compose that whole window through OpenGL from then on (every repaint of every face and of the
// sidebar), which on a software rasterizer keeps a core busy for as long as the application runs.
// Here: what the GUI thread computes for a frame, and the shaders.
class OrbitRenderer final {
public:
    OrbitRenderer() = delete;

    // The shared frame values and per-node attribute records (radius, flags, 0, 0) of an engine.
    [[nodiscard]] static OrbitUniforms uniforms(const OrbitEngine& engine, double pixelRatio);
    [[nodiscard]] static std::vector<float> attributes(const OrbitEngine& engine);
    [[nodiscard]] static int flags(const OrbitEngine& engine, int i);

    // The shader sources, compiled at run time.
    static const char* const nodeVertex;
    static const char* const nodeFragment;
    static const char* const edgeVertex;
    static const char* const edgeFragment;
};
