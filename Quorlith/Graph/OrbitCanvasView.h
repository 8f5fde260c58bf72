#pragma once

#include <QImage>
#include <QPointF>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <optional>

class OrbitEngine;
class OrbitPainterRenderer;
class OrbitRenderer;
class QNativeGestureEvent;

// The drawing surface of one engine: draws a frame whenever one is due, paces the frames by what moves
// (the display's rate while anything moves in an interactive view, 30 in a display-only one, 20 for the
// idle drift, none while hidden, covered or not running), and turns mouse, wheel, trackpad, pinch and
// Ctrl-keys into engine and camera moves. Draws with OpenGL when it can (offscreen, into an image), else
// with the painter; either way the frame is an image this plain widget paints, so the window around it
// stays on the raster path. A repaint that is not a new frame (a face moving over the graph) paints the
// last image again, and so does every repaint while a new layout warms. Off screen it lets go of its
// OpenGL context. A display-only canvas lets every click through.
class OrbitCanvasView final : public QWidget {
    Q_OBJECT
public:
    OrbitCanvasView(OrbitEngine& engine, bool gl, QWidget* parent = nullptr);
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
    // The OpenGL drawing, when drawing with OpenGL.
    [[nodiscard]] OrbitRenderer* glSurface() const { return gl_; }
    // The last frame drawn (null before the first).
    [[nodiscard]] const QImage& lastFrame() const { return frame_; }
    [[nodiscard]] bool drawsWithPainter() const { return painter_ != nullptr; }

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
    void usePainter();
    void drawFrame();
    void afterFrame();
    // Asks for a new frame: the next paint draws one.
    void requestFrame();
    void watchWindow();
    void pinch(QNativeGestureEvent* event);
    [[nodiscard]] bool exposed() const;

    OrbitEngine& engine_;
    OrbitRenderer* gl_ = nullptr;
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
