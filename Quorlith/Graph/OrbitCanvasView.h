#pragma once

#include <QImage>
#include <QPointF>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

class OrbitEngine;
struct OrbitGraph;
class OrbitPainterRenderer;
class OrbitRenderHost;
class QKeyEvent;
class QNativeGestureEvent;
enum class OrbitDrawing;

// The drawing surface of one engine: draws a frame whenever one is due, paces the frames by what moves
// (the display's rate while anything moves in an interactive view, 30 in a display-only one, 20 for the
// idle drift, none while hidden, covered or not running), and turns mouse, wheel, trackpad, pinch and
// Ctrl-keys into engine and camera moves. Draws with OpenGL when asked and worth it (on the render
// host's thread, offscreen, into an image that comes back a moment later), else with the painter;
// either way the frame is an image this plain widget paints, so the window around it stays on the
// raster path. A repaint that is not a new frame (a face moving over the graph) paints the last image
// again, and so does every repaint while a new layout warms. Off screen it lets go of its buffers and
// last frame, and tells the host, which lets go of the context once no graph has shown for a while.
// A display-only canvas lets every click through.
class OrbitCanvasView final : public QWidget {
    Q_OBJECT
public:
    // `host`: the application's render thread and context (none: the painter draws).
    OrbitCanvasView(OrbitEngine& engine, OrbitDrawing drawing, std::shared_ptr<OrbitRenderHost> host, QWidget* parent = nullptr);
    ~OrbitCanvasView() override;

    void setInteractive(bool interactive);
    [[nodiscard]] bool interactive() const { return interactive_; }
    // The host wants frames (on screen, active and the application in front).
    void setRunning(bool running);
    [[nodiscard]] bool running() const { return running_; }
    // Pauses or resumes drawing and sets the rate.
    void updatePacing();
    // Frames per second now: 0 paused, 20 idle, 30 small, or the display's rate.
    [[nodiscard]] int fps() const { return fps_; }
    // Asks for a new frame: the next paint draws one (with OpenGL: sends one, once none is out).
    void requestFrame();
    [[nodiscard]] OrbitRenderHost* renderHost() const { return host_.get(); }
    // A frame is out on the render thread.
    [[nodiscard]] bool framePending() const { return inFlight_; }
    // The last frame drawn (null before the first), and how many came from OpenGL.
    [[nodiscard]] const QImage& lastFrame() const { return frame_; }
    [[nodiscard]] int openGLFrames() const { return glFrames_; }
    // Whether the next frame is drawn with the painter (asked to, no OpenGL worth using, not known yet,
    // or the OpenGL drawing failed).
    [[nodiscard]] bool drawsWithPainter() const;
    // The zoom keys (Ctrl with "=" or "+", "-", "0"), as a key equivalent of the window: whichever of
    // the graph's screen has the keyboard hands them here. Whether the key was one of them.
    bool keyEquivalent(QKeyEvent* event);

Q_SIGNALS:
    // A frame was drawn (the scene moves its faces).
    void frameDrawn();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void drawFrame();
    // Hands the render thread a frame; its picture arrives in `pictureArrived`.
    void sendFrame();
    void pictureArrived(QImage picture);
    void afterFrame();
    void watchWindow();
    void pinch(QNativeGestureEvent* event);
    [[nodiscard]] bool exposed() const;

    OrbitEngine& engine_;
    OrbitDrawing drawing_;
    std::shared_ptr<OrbitRenderHost> host_;
    int view_ = 0;               // this canvas's number at the host
    bool shownToHost_ = false;
    bool inFlight_ = false;      // a frame is being drawn on the render thread
    bool glFailed_ = false;
    int glFrames_ = 0;
    // What the last frame sent held: the positions, and the node records and links it shares.
    std::vector<float> positions_;
    std::shared_ptr<const std::vector<float>> attributes_;
    std::shared_ptr<const std::vector<std::pair<quint32, quint32>>> links_;
    int attrVersion_ = -1;
    // The graph the links were taken from, held weakly: a graph freed since, and a new one made at its
    // address, must not pass for it.
    std::weak_ptr<const OrbitGraph> linksOf_;
    std::unique_ptr<OrbitPainterRenderer> painter_;
    QTimer pacer_;
    QImage frame_;
    bool due_ = true;  // the next paint draws a new frame
    QPointer<QWindow> window_;
    bool interactive_ = false;
    bool running_ = false;
    int fps_ = 0;

    // The press being tracked: where it began, the previous pointer, whether it moved past 3 points,
    // and the pointer's speed at the last drag (points per second).
    std::optional<QPointF> downAt_;
    QPointF lastDrag_;
    double lastDragTime_ = 0;
    bool moved_ = false;
    QPointF dragVelocity_;
    // A trackpad pan: its speed, measured from the scroll events, thrown at its end.
    QPointF scrollVelocity_;
    double lastScrollTime_ = 0;
};
