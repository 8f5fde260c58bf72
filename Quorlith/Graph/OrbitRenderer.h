#pragma once

#include <QImage>
#include <QLoggingCategory>
#include <QObject>

#include <array>
#include <memory>
#include <vector>

class OrbitEngine;
struct OrbitGraph;
class QOffscreenSurface;
class QOpenGLContext;
class QOpenGLFramebufferObject;
class QOpenGLFunctions_3_3_Core;
class QOpenGLShaderProgram;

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

// Draws one engine's graph with OpenGL 3.3 core: every link as an antialiased line and every node as
// an antialiased disc (a bot as a ring with a dot, a selected node with an outer ring) in two instanced
// four-vertex strips, links first, with premultiplied blending. Positions go up every frame into a
// texture buffer; node attributes and links only when they change. Cleared to the page colour the
// hosts draw beneath, so it looks transparent over them.
//
// It draws offscreen, into a framebuffer of its own context, and hands each frame back as an image the
// canvas paints like any other widget: an OpenGL widget in a window would make Qt compose that whole
// window through OpenGL from then on (every repaint of every face and of the sidebar), which on a
// software rasterizer keeps a core busy for as long as the application runs. The context and its
// buffers are let go whenever the view goes off screen.
class OrbitRenderer final : public QObject {
    Q_OBJECT
public:
    explicit OrbitRenderer(OrbitEngine& engine, QObject* parent = nullptr);
    ~OrbitRenderer() override;

    // Whether this process can make an OpenGL 3.3 core context at all (asked once).
    [[nodiscard]] static bool available();
    // The context was made and the shaders built; false after a failure (`failed` was emitted).
    [[nodiscard]] bool ready() const { return ready_; }
    [[nodiscard]] qsizetype capacity() const { return capacity_; }
    [[nodiscard]] int frames() const { return frames_; }

    // One frame of the graph, `size` points at `pixelRatio`, as an image of that ratio (the names are
    // the canvas's to paint over it). A null image when the drawing could not start (`failed` is
    // emitted once).
    [[nodiscard]] QImage render(QSize size, double pixelRatio);
    // Lets go of the context, its programs, buffers and framebuffer; the next frame makes them again.
    void release();

    // The shared frame values and per-node attribute records (radius, flags, 0, 0) of an engine.
    [[nodiscard]] static OrbitUniforms uniforms(const OrbitEngine& engine, double pixelRatio);
    [[nodiscard]] static std::vector<float> attributes(const OrbitEngine& engine);
    [[nodiscard]] static int flags(const OrbitEngine& engine, int i);

    // The shader sources, compiled at run time.
    static const char* const nodeVertex;
    static const char* const nodeFragment;
    static const char* const edgeVertex;
    static const char* const edgeFragment;

Q_SIGNALS:
    // No 3.3 core context, or a shader failed: the canvas draws with the painter instead.
    void failed();
    // A frame was drawn.
    void drawn();

private:
    bool start();
    void draw(double pixelRatio);
    void upload(unsigned buffer, qsizetype bytes, const void* data);

    OrbitEngine& engine_;
    std::unique_ptr<QOpenGLContext> context_;
    std::unique_ptr<QOffscreenSurface> surface_;
    std::unique_ptr<QOpenGLFramebufferObject> target_;
    QOpenGLFunctions_3_3_Core* gl_ = nullptr;
    std::unique_ptr<QOpenGLShaderProgram> nodeProgram_;
    std::unique_ptr<QOpenGLShaderProgram> edgeProgram_;
    unsigned vao_ = 0;
    unsigned buffers_[3] = {0, 0, 0};   // positions, attributes, links
    unsigned textures_[3] = {0, 0, 0};  // their texture buffers
    std::vector<float> positions_;
    qsizetype capacity_ = 0;
    int attrVersion_ = -1;
    qsizetype edgeCount_ = 0;
    std::shared_ptr<const OrbitGraph> edgeGraph_;  // held, so a new graph never shares its address
    bool hasAttributes_ = false;
    bool ready_ = false;
    bool broken_ = false;  // the drawing failed once: it is not tried again
    bool named_ = false;   // the log named the renderer
    int frames_ = 0;
};
