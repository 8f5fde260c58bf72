#pragma once

#include "Quorlith/Graph/OrbitRenderer.h"

#include <QHash>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

// How a graph view draws: with the painter always; with OpenGL where a hardware renderer offers a 3.3
// core context (a software rasteriser draws slower than the painter and keeps cores busy); or with
// OpenGL whenever a context can be made, software included.
enum class OrbitDrawing { painter, automatic, openGL };

// The one OpenGL context of the graph views and the thread that makes it and draws with it, so the GUI
// thread never waits on the driver: loading it, building the shaders, drawing and reading a frame back
// all happen on "orbit.render". A view hands in a frame (positions and what to draw them with) and gets
// the picture back on the GUI thread.
//
// The context lives while any view shows and for `idleMs` after the last one was hidden, on the clock
// the owner hands in, then it is let go with every buffer, program and framebuffer, and the memory the
// driver held comes back; the next show makes it again. What renderer the context had is remembered,
// so a view learns at once whether OpenGL is worth using; the first time, views draw with the painter
// until it is known.
//
// GUI thread only, except what the render thread runs inside.
class OrbitRenderHost final : public QObject {
    Q_OBJECT
public:
    // Runs `action` once, `ms` from now, on the GUI thread, unless `context` is gone by then.
    using After = std::function<void(int ms, QObject* context, std::function<void()> action)>;

    explicit OrbitRenderHost(After after, QObject* parent = nullptr);
    ~OrbitRenderHost() override;

    static constexpr int idleMs = 30000;

    // What was learnt of OpenGL: not yet asked, no 3.3 core context, or a context whose renderer is named.
    enum class Support { unknown, none, available };
    [[nodiscard]] Support support() const { return support_; }
    [[nodiscard]] const QString& renderer() const { return renderer_; }
    // A software rasteriser by its renderer string (llvmpipe, softpipe, SwiftShader).
    [[nodiscard]] static bool softwareRenderer(const QString& renderer);
    // Whether a view asking for `drawing` draws with the painter, given what is known of the renderer
    // (none known yet: the painter, until it is) and whether the display offers direct rendering (where
    // it does not, any context would be a software one: `automatic` paints without making it).
    [[nodiscard]] static bool paintsWith(OrbitDrawing drawing, Support support, const QString& renderer, bool directRendering = true);
    [[nodiscard]] bool paintsWith(OrbitDrawing drawing) const {
        return paintsWith(drawing, support_, renderer_, directRendering_.value_or(true));
    }

    // A view came on screen or went off it. The first view shown asks the render thread for the context
    // (when the renderer is not known yet, to learn it); the last one hidden starts the idle wait.
    // `drawing` is what the view asks for: a context found to be a software one is let go at once
    // unless a shown view asked for OpenGL whatever the renderer.
    void shown(OrbitDrawing drawing);
    void hidden(OrbitDrawing drawing);

    // A view's frames: its number, then each frame handed in (one at a time: the picture comes back
    // through `done` on the GUI thread, never after `drop`). A null picture: the drawing failed, and
    // the view draws with the painter from then on.
    [[nodiscard]] int join();
    void draw(int view, OrbitFrame frame, std::function<void(QImage)> done);
    // Lets go of the view's buffers and framebuffer (it went off screen or is gone); its next frame
    // makes them again.
    void drop(int view);

    // Whether the context exists now (as the render thread last told), and how many times it was made.
    [[nodiscard]] bool hasContext() const { return hasContext_; }
    [[nodiscard]] int contextsMade() const { return made_; }
    [[nodiscard]] int shownViews() const { return shownViews_; }

Q_SIGNALS:
    // The renderer became known (`support` and `renderer` answer).
    void supportKnown();
    // The context was made, or let go.
    void contextChanged(bool exists);

private:
    class Worker;
    void post(std::function<void(Worker&)> job);
    void serve();
    void releaseWhenIdle();
    void learnt(bool made, const QString& renderer);

    After after_;
    Support support_ = Support::unknown;
    QString renderer_;
    bool hasContext_ = false;
    int made_ = 0;
    int shownViews_ = 0;
    int anyRenderer_ = 0;    // shown views that draw with OpenGL whatever the renderer
    quint64 idleTicket_ = 0;  // a newer show or hide cancels the pending release
    bool asked_ = false;     // the renderer was asked for
    std::optional<bool> directRendering_;  // asked of the display at the first show
    int nextView_ = 0;
    quint64 drawTicket_ = 0;
    QHash<int, std::pair<quint64, std::function<void(QImage)>>> waiting_;

    // The render thread and its queue.
    std::unique_ptr<Worker> worker_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void(Worker&)>> jobs_;
    bool stopping_ = false;
    std::thread thread_;
};
