/*
 * Shows an engine's graph in a widget and turns mouse, wheel, gesture and key input into camera
 * and engine calls. A timer whose rate follows visibility and movement marks a frame as due, and
 * paintEvent() then either paints it at once or sends it to the host, whose picture comes back
 * through pictureArrived(). Both ways end in frame_, with the labels painted on top, and in
 * afterFrame(), which sets the pace anew. The flags due_ and inFlight_ tie this together: the
 * first says a new frame is wanted, the second that one is still with the host.
 */
#include "Quorlith/Graph/OrbitCanvasView.h"

#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Graph/OrbitCamera.h"
#include "Quorlith/Graph/OrbitEngine.h"
#include "Quorlith/Graph/OrbitPainterRenderer.h"
#include "Quorlith/Graph/OrbitRenderHost.h"
#include "Quorlith/Graph/OrbitRenderer.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QScreen>
#include <QWindow>

#include <cmath>

// Without a host the drawing is the painter whatever was asked for. drawing_ has to be set before
// host_, which reads it and moves from the pointer that drawing_ tests.
OrbitCanvasView::OrbitCanvasView(OrbitEngine& engine, OrbitDrawing drawing, std::shared_ptr<OrbitRenderHost> host, QWidget* parent)
    : QWidget(parent),
      engine_(engine),
      drawing_(host ? drawing : OrbitDrawing::painter),
      host_(drawing_ == OrbitDrawing::painter ? nullptr : std::move(host)),
      painter_(std::make_unique<OrbitPainterRenderer>(engine)) {
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::ClickFocus);
    setInteractive(false);
    if (host_) {
        view_ = host_->join();
        // The renderer became known: the next frame is drawn the way it suits.
        connect(host_.get(), &OrbitRenderHost::supportKnown, this, [this] {
            qCInfo(lcOrbitDraw) << "orbit renderer:" << (drawsWithPainter() ? "painter" : "OpenGL") << "for" << host_->renderer();
            requestFrame();
        });
    } else {
        qCInfo(lcOrbitDraw) << "orbit renderer: painter";
    }
    pacer_.setTimerType(Qt::PreciseTimer);
    connect(&pacer_, &QTimer::timeout, this, &OrbitCanvasView::requestFrame);
    // The engine holds this callback beyond the call, so it goes through a QPointer and does
    // nothing once the canvas is gone.
    engine_.onWake = [self = QPointer<OrbitCanvasView>(this)] {
        if (self) self->updatePacing();
    };
}

OrbitCanvasView::~OrbitCanvasView() {
    engine_.onWake = nullptr;
    if (window_) window_->removeEventFilter(this);
    if (host_) {
        // hidden() is told just when shown() is still outstanding, so the host's calls stay
        // paired.
        if (shownToHost_) host_->hidden(drawing_);
        host_->drop(view_);
    }
}

// A failed picture sets glFailed_ for the rest of this view's life. The host's own answer can
// change while running, so it is asked each time.
bool OrbitCanvasView::drawsWithPainter() const { return !host_ || glFailed_ || host_->paintsWith(drawing_); }

void OrbitCanvasView::requestFrame() {
    // update() alone would just repaint the last frame; due_ is what makes paintEvent() produce a
    // new one.
    due_ = true;
    update();
}

void OrbitCanvasView::setInteractive(bool interactive) {
    const bool changed = interactive != interactive_;
    interactive_ = interactive;
    // A display-only canvas is not there for the mouse: clicks reach what lies below.
    setAttribute(Qt::WA_TransparentForMouseEvents, !interactive);
    setFocusPolicy(interactive ? Qt::ClickFocus : Qt::NoFocus);
    // The rate while something moves depends on it (a display-only view never goes past 30).
    if (changed) updatePacing();
}

void OrbitCanvasView::setRunning(bool running) {
    running_ = running;
    updatePacing();
}

bool OrbitCanvasView::exposed() const {
    const QWindow* handle = window()->windowHandle();
    // A widget not yet shown may have no native window, which counts as not exposed.
    if (!handle) return false;
    return handle->isExposed() && handle->visibility() != QWindow::Minimized && handle->visibility() != QWindow::Hidden;
}

void OrbitCanvasView::updatePacing() {
    const double now = engine_.now();
    bool paused = !running_ || !isVisible() || !exposed();
    const bool moving = engine_.needsFrames(now);
    // With reduced motion or low power a still graph needs no frames at all; otherwise it keeps a
    // slow pace.
    if (!paused && (engine_.reduceMotion || engine_.lowPower) && !moving) paused = true;
    int rate = 0;
    // Moving on a 60 Hz screen, an interactive view runs at 60, a timer interval of 16 ms; a
    // display-only one runs at 30, or 33 ms. A still view that is not paused runs at 20, or 50 ms.
    if (!paused) rate = moving ? (interactive_ ? int(std::lround(engine_.hz)) : 30) : 20;
    // This runs after every frame, and starting the timer again would put off its next tick, so
    // nothing is touched while rate and timer already agree.
    if (rate == fps_ && (rate == 0) == !pacer_.isActive()) return;
    const bool resumed = fps_ == 0 && rate > 0;
    fps_ = rate;
    if (rate == 0) {
        pacer_.stop();
        return;
    }
    // Whole division gives 0 for rates above 1000, hence the floor of 1 ms.
    pacer_.start(std::max(1, 1000 / rate));
    // Coming out of a pause draws at once instead of waiting for the first tick.
    if (resumed) requestFrame();
}

void OrbitCanvasView::afterFrame() {
    engine_.updateFaces();
    Q_EMIT frameDrawn();
    // Pacing comes last, so a movement that ended with this frame slows or stops the timer right
    // away.
    updatePacing();
}

void OrbitCanvasView::drawFrame() {
    due_ = false;
    const double ratio = devicePixelRatioF();
    const double now = engine_.now();
    // The image is in device pixels: 800 by 600 at a ratio of 1.5 needs 1200 by 900. It is kept
    // between frames and made anew when the size or format differs, as after a picture from the
    // host in another format.
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    if (frame_.size() != pixels || frame_.format() != QImage::Format_ARGB32_Premultiplied)
        frame_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    frame_.setDevicePixelRatio(ratio);
    QPainter painter(&frame_);
    painter_->draw(painter, QRectF(rect()), ratio, now);
    // The names and pulse rings, over the drawing.
    engine_.labels().paint(painter, engine_, QRectF(rect()), now, engine_.clock().reference());
}

// Packs what the host needs into one frame. Positions are copied each time, while links and
// attributes are shared read-only and rebuilt when they change. An empty graph still sends its
// size and paper colour.
void OrbitCanvasView::sendFrame() {
    due_ = false;
    inFlight_ = true;
    const double ratio = devicePixelRatioF();
    engine_.size = size();
    OrbitFrame frame;
    frame.size = size();
    frame.pixelRatio = ratio;
    frame.paper = adaptiveBackground(engine_.dark);
    const int n = engine_.count();
    if (n > 0) {
        // Position buffers hold at least 256 nodes and only grow.
        if (qsizetype(positions_.size()) < qsizetype(n) * 2) positions_.assign(size_t(std::max(256, n)) * 2, 0.0f);
        // The capacity is passed in nodes, two floats each: 512 floats hold 256.
        engine_.frame(positions_.data(), qsizetype(positions_.size() / 2), engine_.now());
        if (engine_.index()) {
            // linksOf_ is a weak pointer, so the cache does not keep an old graph alive. Another
            // graph also resets attrVersion_, since a matching version number would say nothing
            // about new nodes.
            if (linksOf_.lock() != engine_.sharedGraph() || !links_) {
                linksOf_ = engine_.sharedGraph();
                links_ = std::make_shared<const std::vector<std::pair<quint32, quint32>>>(engine_.edges());
                attrVersion_ = -1;
            }
            if (attrVersion_ != engine_.attrsVersion() || !attributes_) {
                attrVersion_ = engine_.attrsVersion();
                attributes_ = std::make_shared<const std::vector<float>>(OrbitRenderer::attributes(engine_));
            }
            frame.count = n;
            // The buffer may be larger than the graph, so just the used part goes along: 20 floats
            // for 10 nodes.
            frame.positions.assign(positions_.begin(), positions_.begin() + qsizetype(n) * 2);
            frame.attributes = attributes_;
            frame.links = links_;
            frame.uniforms = OrbitRenderer::uniforms(engine_, ratio);
        }
    }
    host_->draw(view_, std::move(frame), [this](QImage picture) { pictureArrived(std::move(picture)); });
}

void OrbitCanvasView::pictureArrived(QImage picture) {
    // Cleared before anything else, so that the repaint asked for on either path may send or draw
    // again.
    inFlight_ = false;
    if (picture.isNull()) {
        // A null picture means the host could not draw. From here on drawsWithPainter() is true,
        // and the requested frame is painted locally.
        glFailed_ = true;
        qCInfo(lcOrbitDraw) << "orbit renderer: painter (the OpenGL drawing could not start)";
        requestFrame();
        return;
    }
    frame_ = std::move(picture);
    ++glFrames_;
    // The names and pulse rings, over the drawing, at the positions it was drawn with.
    {
        QPainter painter(&frame_);
        const double now = engine_.now();
        engine_.labels().paint(painter, engine_, QRectF(rect()), now, engine_.clock().reference());
    }
    // A plain update() shows the picture without asking for another; if a tick set due_ in the
    // meantime, the same paint also sends the next frame.
    update();
    afterFrame();
}

void OrbitCanvasView::paintEvent(QPaintEvent* event) {
    // A new frame when one was asked for or the whole view is painted (shown, resized, grabbed); a
    // part painted again under a moving face gets the last one. Nothing new while a layout warms.
    // An OpenGL frame is asked for and painted once it is back; one at a time.
    bool drew = false;
    if (!engine_.warming()) {
        if (!drawsWithPainter()) {
            // While a picture is out, due_ stays set, so ticks that come too early merge into one
            // later request instead of piling up.
            if ((due_ || frame_.isNull()) && !inFlight_) sendFrame();
        } else if (due_ || event->rect().contains(rect()) || frame_.isNull()) {
            drawFrame();
            drew = true;
        }
    }
    QPainter painter(this);
    const QSizeF shown = frame_.isNull() ? QSizeF() : QSizeF(frame_.size()) / frame_.devicePixelRatio();
    // The widget is marked opaque, so Qt does not clear it. Where the frame is missing or smaller
    // than a view that has just grown, the background has to be filled here.
    if (shown.width() < width() || shown.height() < height()) painter.fillRect(rect(), adaptiveBackground(engine_.dark));
    if (!frame_.isNull()) painter.drawImage(QPointF(0, 0), frame_);
    painter.end();
    // Runs after the widget's painter has ended, because frameDrawn may set off other work.
    if (drew) afterFrame();
}

void OrbitCanvasView::resizeEvent(QResizeEvent*) {
    engine_.size = size();
    // A camera that has been fitted keeps its framing when the size changes.
    if (!engine_.camera().fitted) engine_.fit(false);
    due_ = true;
}

void OrbitCanvasView::showEvent(QShowEvent*) {
    // The native window exists by now, and it may be another one than at the last show.
    watchWindow();
    if (host_ && !shownToHost_) {
        shownToHost_ = true;
        host_->shown(drawing_);
    }
    updatePacing();
}

void OrbitCanvasView::hideEvent(QHideEvent*) {
    updatePacing();
    // Off screen nothing of the graph is drawn: its buffers and the last frame go, and the host starts
    // counting towards letting go of the context.
    if (host_ && shownToHost_) {
        shownToHost_ = false;
        host_->hidden(drawing_);
        host_->drop(view_);
    }
    // A picture that did not come back after the drop would otherwise leave this set, and no
    // further frame would be sent on the next show.
    inFlight_ = false;
    frame_ = QImage();
    due_ = true;
}

// Moves the event filter and the visibility connection from the old window to the current one.
// Calling it again for the same window does nothing, so neither is installed twice.
void OrbitCanvasView::watchWindow() {
    QWindow* handle = window()->windowHandle();
    if (handle == window_) return;
    if (window_) {
        window_->removeEventFilter(this);
        disconnect(window_, nullptr, this, nullptr);
    }
    window_ = handle;
    if (!handle) return;
    handle->installEventFilter(this);
    connect(handle, &QWindow::visibilityChanged, this, &OrbitCanvasView::updatePacing);
    // The moving rate follows the screen, with 60 where it reports no usable rate.
    if (const QScreen* screen = handle->screen()) engine_.hz = screen->refreshRate() > 0 ? screen->refreshRate() : 60;
}

bool OrbitCanvasView::eventFilter(QObject* watched, QEvent* event) {
    // Covered or uncovered: exposure is the occlusion this desktop reports.
    if (watched == window_ && event->type() == QEvent::Expose) QTimer::singleShot(0, this, &OrbitCanvasView::updatePacing);
    return QWidget::eventFilter(watched, event);
}

void OrbitCanvasView::mousePressEvent(QMouseEvent* event) {
    if (!interactive_) return event->ignore();
    setFocus(Qt::MouseFocusReason);
    engine_.touched();
    const QPointF p = event->position();
    downAt_ = p;
    lastDrag_ = p;
    moved_ = false;
    lastDragTime_ = engine_.now();
    dragVelocity_ = {};
    // A press either grabs a node or holds the camera, which stops a running throw or flight. The
    // release tells the two apart by dragNode().
    if (!engine_.beginDrag(p)) engine_.camera().hold();
}

void OrbitCanvasView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (!interactive_) return event->ignore();
    engine_.touched();
    const QPointF p = event->position();
    // Qt's first press began a press of its own: end it without a throw.
    if (engine_.dragNode()) engine_.endDrag();
    engine_.camera().touching = false;
    if (!engine_.doubleClick(p)) engine_.zoom(2, p);
    // The release that follows finds no press and returns early, so it neither clicks nor throws.
    downAt_.reset();
}

void OrbitCanvasView::mouseMoveEvent(QMouseEvent* event) {
    if (!interactive_) return event->ignore();
    const QPointF p = event->position();
    if (!downAt_) {
        // Without a press of its own the move is a hover, which is left alone while a node is
        // being dragged.
        if (engine_.dragNode()) return;
        const std::optional<int> n = engine_.node(p, 6);
        // Moving about without a change of hover does not count as a touch.
        if (n != engine_.hover()) engine_.touched();
        engine_.setHover(n);
        return;
    }
    engine_.touched();
    const double now = engine_.now();
    // Up to 3 points of travel still count as a click. Once passed, the mark stays, so returning
    // to the start does not turn a drag into a click.
    if (!moved_ && QLineF(*downAt_, p).length() > 3) moved_ = true;
    const QSizeF bounds = size();
    if (engine_.dragNode()) {
        engine_.dragTo(p);
    } else {
        const QPointF delta = p - lastDrag_;
        engine_.camera().pan(delta.x(), delta.y(), {bounds.width(), bounds.height()});
        // Speed in points per second: 6 points in 0.01 s give 600. The floor keeps two events at
        // the same instant from dividing by zero.
        dragVelocity_ = delta / std::max(now - lastDragTime_, 0.001);
    }
    lastDrag_ = p;
    lastDragTime_ = now;
}

void OrbitCanvasView::mouseReleaseEvent(QMouseEvent* event) {
    if (!interactive_) return event->ignore();
    if (!downAt_) return;
    downAt_.reset();
    const QSizeF bounds = size();
    if (!engine_.dragNode()) {
        // A pointer that rested for 0.08 s or more before the release leaves the view where it is.
        const bool recent = engine_.now() - lastDragTime_ < 0.08;
        const QPointF velocity = moved_ && recent ? dragVelocity_ : QPointF();
        // Called even with zero speed, because fling() is also what releases the hold.
        engine_.camera().fling(velocity.x(), velocity.y(), {bounds.width(), bounds.height()});
    } else {
        engine_.endDrag();
    }
    if (!moved_) engine_.click(event->position());
    engine_.wake();
}

void OrbitCanvasView::leaveEvent(QEvent*) { engine_.setHover(std::nullopt); }

void OrbitCanvasView::wheelEvent(QWheelEvent* event) {
    if (!interactive_) return event->ignore();
    engine_.touched();
    const QPointF p = event->position();
    const QSizeF bounds = size();
    const OrbitCamera::Size s{bounds.width(), bounds.height()};
    OrbitCamera& camera = engine_.camera();
    const bool precise = !event->pixelDelta().isNull();
    const bool ctrl = event->modifiers().testFlag(Qt::ControlModifier);
    // Notched wheels zoom, and so does a trackpad with Control held: one notch gives a factor of
    // about 1.083, ten precise points about 1.105.
    if (!precise || ctrl) {
        // A notch is 120 eighths of a degree; one notch zooms by e^0.08, a precise point by e^0.01.
        const double factor = precise ? std::exp(event->pixelDelta().y() * 0.01) : std::exp(event->angleDelta().y() / 120.0 * 0.08);
        camera.zoomBy(factor, p.x(), p.y(), s);
        // A notch has no end event, so a zoom past the limit flies back at once: from 40, one
        // notch reaches about 41 and returns to 40.
        camera.settle();
        // The camera's pan(), zoomBy() and hold() do not call onWake, so the engine is woken here
        // for the change to be drawn.
        engine_.wake();
        return;
    }
    // A trackpad: libinput sends no momentum, so the pan is thrown at its own speed when it ends.
    const double now = engine_.now();
    if (event->phase() == Qt::ScrollBegin) {
        camera.hold();
        scrollVelocity_ = {};
        lastScrollTime_ = now;
    }
    const QPointF delta = event->pixelDelta();
    camera.pan(delta.x(), delta.y(), s);
    // The speed is measured on updates alone, so the end event does not overwrite it. A device
    // that reports no phase just pans, without a throw.
    if (event->phase() == Qt::ScrollUpdate || event->phase() == Qt::ScrollMomentum) {
        scrollVelocity_ = delta / std::max(now - lastScrollTime_, 0.001);
        lastScrollTime_ = now;
    }
    if (event->phase() == Qt::ScrollEnd) {
        const QPointF velocity = now - lastScrollTime_ < 0.08 ? scrollVelocity_ : QPointF();
        camera.fling(velocity.x(), velocity.y(), s);
    }
    engine_.wake();
}

void OrbitCanvasView::pinch(QNativeGestureEvent* event) {
    engine_.touched();
    OrbitCamera& camera = engine_.camera();
    const QSizeF bounds = size();
    const OrbitCamera::Size s{bounds.width(), bounds.height()};
    switch (event->gestureType()) {
    case Qt::BeginNativeGesture:
        // Fingers on the pad stop any throw or flight, so it does not work against the pinch.
        camera.hold();
        break;
    case Qt::ZoomNativeGesture:
        // The value is the change in scale, so 0.1 zooms by 1.1.
        camera.zoomBy(1 + event->value(), event->position().x(), event->position().y(), s);
        break;
    case Qt::EndNativeGesture:
        // Zero speed releases the hold without a throw. Limits overrun during the pinch are
        // settled here, once the fingers lift, and not at each step.
        camera.fling(0, 0, s);
        camera.settle();
        break;
    case Qt::SmartZoomNativeGesture:
        // A two-finger double tap: in on a far view, back out on a near one.
        engine_.zoom(camera.zoom > 1.5 ? 0.5 : 2, event->position());
        break;
    default:
        break;
    }
    engine_.wake();
}

bool OrbitCanvasView::event(QEvent* event) {
    if (event->type() == QEvent::NativeGesture && interactive_) {
        pinch(static_cast<QNativeGestureEvent*>(event));
        return true;
    }
    return QWidget::event(event);
}

void OrbitCanvasView::keyPressEvent(QKeyEvent* event) {
    if (!keyEquivalent(event)) QWidget::keyPressEvent(event);
}

// Returns whether the key was taken, so the caller can pass on the rest. Without Control, or on a
// display-only view, nothing is taken.
bool OrbitCanvasView::keyEquivalent(QKeyEvent* event) {
    if (!interactive_ || !event->modifiers().testFlag(Qt::ControlModifier)) return false;
    const QPointF pointer = mapFromGlobal(QCursor::pos());
    // Zooms about the pointer when it is over the view, otherwise about the middle.
    const QPointF at = rect().contains(pointer.toPoint()) ? pointer : QPointF(width() / 2.0, height() / 2.0);
    switch (event->key()) {
    // Equal is accepted too, since on many keyboards plus needs Shift. The factors 1.6 and 0.625
    // multiply to 1, so one step in and one out cancel within the limits.
    case Qt::Key_Equal:
    case Qt::Key_Plus:
        engine_.zoom(1.6, at);
        break;
    case Qt::Key_Minus:
        engine_.zoom(0.625, at);
        break;
    case Qt::Key_0:
        engine_.fit(true);
        break;
    default:
        return false;
    }
    event->accept();
    return true;
}

#include "moc_OrbitCanvasView.cpp"
