#pragma once

#include <QLoggingCategory>
#include <QOpenGLWidget>

#include <array>
#include <memory>
#include <vector>

class OrbitEngine;
struct OrbitGraph;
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
// texture buffer; node attributes and links only when they change. The names and pulse rings are
// painted over the result with QPainter. Cleared to the page colour the hosts draw beneath, so it looks
// transparent over them.
class OrbitRenderer final : public QOpenGLWidget {
    Q_OBJECT
public:
    explicit OrbitRenderer(OrbitEngine& engine, QWidget* parent = nullptr);
    ~OrbitRenderer() override;

    // Whether this process can make an OpenGL 3.3 core context at all (asked once).
    [[nodiscard]] static bool available();
    // The context was made and the shaders built; false after a failure (`failed` was emitted).
    [[nodiscard]] bool ready() const { return ready_; }
    [[nodiscard]] qsizetype capacity() const { return capacity_; }
    [[nodiscard]] int frames() const { return frames_; }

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
    // A frame was drawn (after the names); the canvas paces the next one.
    void drawn();

protected:
    void initializeGL() override;
    void paintGL() override;

private:
    void release();
    void upload(unsigned buffer, qsizetype bytes, const void* data);

    OrbitEngine& engine_;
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
    int frames_ = 0;
};
