/*
 * Draws graph frames with OpenGL on a separate thread and hands them back as images, so the thread
 * that owns the views makes no GL call. Requests become jobs in a queue; the render thread takes
 * them one at a time, in order, and posts each outcome back as a queued call. The mutex covers
 * just the queue and the stop flag, because support, view counts, tickets and waiting callbacks
 * are touched on the host's own thread alone. A context appears with the first view that may need
 * it or with a frame, and goes after an idle spell with no view shown; the next frame makes it
 * again.
 */
#include "Quorlith/Graph/OrbitRenderHost.h"

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions_3_3_Core>
#include <QOpenGLShaderProgram>
#include <QOpenGLVersionFunctionsFactory>

#include <algorithm>
#include <cstdlib>
#include <pthread.h>
#include <unordered_map>
#include <xcb/xcb.h>

namespace {

// This is a request: the driver may give something else, so `start` checks the format the created
// context reports.
QSurfaceFormat coreFormat() {
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setVersion(3, 3);
    format.setProfile(QSurfaceFormat::CoreProfile);
    format.setAlphaBufferSize(8);
    return format;
}

// Pairs compare major version first: 4.1 passes because 4 > 3, while 3.2 fails on the minor
// number. OpenGL ES is refused whatever its version.
bool atLeast33(const QSurfaceFormat& format) {
    return format.renderableType() == QSurfaceFormat::OpenGL && format.version() >= qMakePair(3, 3);
}

constexpr GLenum texBuffer = 0x8C2A;  // GL_TEXTURE_BUFFER

// Whether the display can give OpenGL a hardware renderer. An X server with neither DRI3 nor DRI2
// (Xvfb, many virtual machines) only ever yields a software context, and making one maps Mesa's
// software rasteriser (tens of megabytes that stay mapped after the context goes) only to learn that
// the painter draws. Elsewhere this cannot be told without a context: the display is taken to offer it.
bool displayOffersDirectRendering() {
    if (!qGuiApp || QGuiApplication::platformName() != QLatin1String("xcb")) return true;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection) return true;
    // Both asked before either answer is read: one round trip.
    const xcb_query_extension_cookie_t asked[] = {xcb_query_extension(connection, 4, "DRI3"), xcb_query_extension(connection, 4, "DRI2")};
    bool present = false;
    for (const xcb_query_extension_cookie_t cookie : asked) {
        // No early exit once one extension is found: each reply asked for has to be collected and
        // freed. A null reply (the request failed) counts as absent, and freeing null does
        // nothing.
        xcb_query_extension_reply_t* reply = xcb_query_extension_reply(connection, cookie, nullptr);
        present = present || (reply && reply->present);
        std::free(reply);
    }
    return present;
}

}  // namespace

// The render thread's side: the context, its surface and programs, and each view's buffers and
// framebuffer. Made, used and destroyed on the render thread alone.
class OrbitRenderHost::Worker final {
public:
    // The worker is a local of `serve`, so this runs on the render thread, where the context was
    // made.
    ~Worker() { release(); }

    [[nodiscard]] bool ready() const { return ready_; }
    [[nodiscard]] bool broken() const { return broken_; }

    // Makes the context and the programs; the renderer's name goes to `renderer`.
    bool start(QString* renderer) {
        // Repeated calls are cheap: a live context is kept, and one failure is final for this
        // worker, so later frames don't pay for another attempt.
        if (ready_) return true;
        if (broken_) return false;
        const auto giveUp = [this](const char* why) {
            qCInfo(lcOrbitDraw) << why;
            release();
            broken_ = true;
            return false;
        };
        context_ = std::make_unique<QOpenGLContext>();
        context_->setFormat(coreFormat());
        if (!context_->create() || !atLeast33(context_->format())) return giveUp("no OpenGL 3.3 core context: the graph is drawn with the painter");
        surface_ = std::make_unique<QOffscreenSurface>();
        // The surface takes the format the context really got, not the one requested, since the
        // two must be compatible to be made current together. The context then stays current on
        // this thread until `release`, which is why the later jobs make no `makeCurrent` call of
        // their own.
        surface_->setFormat(context_->format());
        surface_->create();
        if (!surface_->isValid() || !context_->makeCurrent(surface_.get()))
            return giveUp("no OpenGL 3.3 core context: the graph is drawn with the painter");
        gl_ = QOpenGLVersionFunctionsFactory::get<QOpenGLFunctions_3_3_Core>(context_.get());
        if (!gl_ || !gl_->initializeOpenGLFunctions()) return giveUp("no OpenGL 3.3 core context: the graph is drawn with the painter");
        *renderer = QString::fromLatin1(reinterpret_cast<const char*>(gl_->glGetString(GL_RENDERER)));
        const auto build = [](const char* vertex, const char* fragment) {
            auto program = std::make_unique<QOpenGLShaderProgram>();
            if (!program->addShaderFromSourceCode(QOpenGLShader::Vertex, vertex) ||
                !program->addShaderFromSourceCode(QOpenGLShader::Fragment, fragment) || !program->link()) {
                qCWarning(lcOrbitDraw) << "orbit shader:" << program->log();
                return std::unique_ptr<QOpenGLShaderProgram>();
            }
            return program;
        };
        nodeProgram_ = build(OrbitRenderer::nodeVertex, OrbitRenderer::nodeFragment);
        edgeProgram_ = build(OrbitRenderer::edgeVertex, OrbitRenderer::edgeFragment);
        if (!nodeProgram_ || !edgeProgram_) return giveUp("orbit shaders did not build: the graph is drawn with the painter");
        ready_ = true;
        qCInfo(lcOrbitDraw) << "orbit renderer: OpenGL" << context_->format().majorVersion() << context_->format().minorVersion()
                            << *renderer << "(drawn offscreen on the render thread)";
        return true;
    }

    // Lets go of everything; whether there was a context to let go of.
    bool release() {
        const bool had = context_ != nullptr;
        // GL objects can be deleted only while their context is current, so views and programs go
        // first and the context after them. The second round of resets below covers a context that
        // could not be made current. `broken_` is left as it is, so a release after a failure
        // doesn't reopen the way to `start`.
        if (context_ && surface_ && context_->makeCurrent(surface_.get())) {
            for (auto& [id, view] : views_) free(view);
            nodeProgram_.reset();
            edgeProgram_.reset();
            context_->doneCurrent();
        }
        views_.clear();
        nodeProgram_.reset();
        edgeProgram_.reset();
        gl_ = nullptr;
        ready_ = false;
        context_.reset();
        surface_.reset();
        return had;
    }

    // An id without an entry is normal: the view may not have had a frame yet, or a `release` has
    // already cleared the map.
    void drop(int id) {
        const auto found = views_.find(id);
        if (found == views_.end()) return;
        if (ready_) free(found->second);
        views_.erase(found);
    }

    // One view's frame; null when the framebuffer could not be made (the drawing is given up).
    QImage render(int id, const OrbitFrame& frame) {
        // The entry is made on a view's first frame, and again on the first frame after a release,
        // which empties the map. GL names are therefore generated anew for each context.
        View& view = views_[id];
        if (!view.made) {
            gl_->glGenVertexArrays(1, &view.vao);
            gl_->glGenBuffers(3, view.buffers);
            gl_->glGenTextures(3, view.textures);
            view.made = true;
        }
        // Points become device pixels, rounded: 801 x 600 at ratio 1.25 is 1001.25 x 750, hence
        // 1001 x 750. An empty view still gets one pixel, as a framebuffer of no size cannot be
        // made.
        const QSize pixels = (QSizeF(frame.size) * frame.pixelRatio).toSize().expandedTo(QSize(1, 1));
        if (!view.target || view.target->size() != pixels) {
            // The old framebuffer goes before the new one is made, so a resize doesn't hold both
            // at once.
            view.target.reset();
            view.target = std::make_unique<QOpenGLFramebufferObject>(pixels, QOpenGLFramebufferObject::NoAttachment, GL_TEXTURE_2D, GL_RGBA8);
            if (!view.target->isValid()) {
                qCInfo(lcOrbitDraw) << "orbit renderer: no framebuffer; the graph is drawn with the painter";
                broken_ = true;
                // This clears `views_`, so the reference `view` is dead from here on and the
                // function has to return at once.
                release();
                return {};
            }
        }
        view.target->bind();
        gl_->glViewport(0, 0, pixels.width(), pixels.height());
        draw(view, frame);
        // Reading back waits for the GPU to finish, a wait that falls on the render thread rather
        // than on the views' thread.
        QImage image = view.target->toImage();
        view.target->release();
        image.setDevicePixelRatio(frame.pixelRatio);
        return image;
    }

private:
    struct View {
        std::unique_ptr<QOpenGLFramebufferObject> target;
        unsigned vao = 0;
        unsigned buffers[3] = {0, 0, 0};   // positions, attributes, links
        unsigned textures[3] = {0, 0, 0};  // their texture buffers
        bool made = false;
        qsizetype capacity = 0;
        // What the buffers hold, kept so a new list never shares an old one's address.
        std::shared_ptr<const std::vector<float>> attributes;
        std::shared_ptr<const std::vector<std::pair<quint32, quint32>>> links;
    };

    // Needs the context current. `capacity`, `attributes` and `links` keep their old values, so
    // the entry must be discarded afterwards, as both callers do; reused, it would skip uploads
    // into its new, empty buffers.
    void free(View& view) {
        view.target.reset();
        if (view.made) {
            gl_->glDeleteTextures(3, view.textures);
            gl_->glDeleteBuffers(3, view.buffers);
            gl_->glDeleteVertexArrays(1, &view.vao);
        }
        view.made = false;
    }

    void upload(unsigned buffer, qsizetype bytes, const void* data) {
        gl_->glBindBuffer(texBuffer, buffer);
        gl_->glBufferData(texBuffer, GLsizeiptr(bytes), data, GL_DYNAMIC_DRAW);
    }

    void draw(View& view, const OrbitFrame& frame) {
        gl_->glClearColor(frame.paper.redF(), frame.paper.greenF(), frame.paper.blueF(), 1.0f);
        gl_->glClear(GL_COLOR_BUFFER_BIT);
        const int n = frame.count;
        // Each node takes four attribute floats and two position floats. A frame with fewer than
        // that, or with no nodes, leaves just the cleared paper instead of letting the shaders
        // read past the buffers.
        if (n < 1 || !frame.attributes || qsizetype(frame.attributes->size()) < qsizetype(n) * 4 ||
            qsizetype(frame.positions.size()) < qsizetype(n) * 2)
            return;
        // Position buffers hold at least 256 nodes and only grow.
        gl_->glBindBuffer(texBuffer, view.buffers[0]);
        // Eight bytes per node, two floats. With 100 nodes the buffer is made for 256; 300 nodes
        // enlarge it to 300, or 2400 bytes, and going back to 200 keeps that size.
        if (view.capacity < n) {
            view.capacity = std::max(256, n);
            gl_->glBufferData(texBuffer, GLsizeiptr(view.capacity * 8), nullptr, GL_STREAM_DRAW);
        }
        gl_->glBufferSubData(texBuffer, 0, GLsizeiptr(qsizetype(n) * 8), frame.positions.data());
        // Links and attributes are compared by pointer, not content: a changed list must arrive as
        // a new object or the GPU keeps the old one. An empty list uploads nothing, and the zero
        // link count then skips the draw.
        if (view.links != frame.links) {
            view.links = frame.links;
            if (view.links && !view.links->empty()) upload(view.buffers[2], qsizetype(view.links->size()) * 8, view.links->data());
        }
        if (view.attributes != frame.attributes) {
            view.attributes = frame.attributes;
            upload(view.buffers[1], qsizetype(view.attributes->size() * sizeof(float)), view.attributes->data());
        }
        const qsizetype linkCount = view.links ? qsizetype(view.links->size()) : 0;

        const OrbitUniforms& u = frame.uniforms;
        gl_->glEnable(GL_BLEND);
        gl_->glBlendEquation(GL_FUNC_ADD);
        // Expects premultiplied colours from the shaders: the source is added as it is, and what
        // lies beneath is scaled by one minus the source's alpha.
        gl_->glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        // No vertex attributes are set up, as the data is fetched from buffer textures, but a core
        // profile still refuses to draw without a bound vertex array.
        gl_->glBindVertexArray(view.vao);
        // Index t ties together the texture unit, the texture, the buffer and the sampler number
        // set below, so the order must match `View::buffers`: two floats per position, four per
        // attribute, two unsigned integers per link.
        const GLenum formats[3] = {GL_RG32F, GL_RGBA32F, GL_RG32UI};
        for (int t = 0; t < 3; ++t) {
            gl_->glActiveTexture(GLenum(GL_TEXTURE0 + t));
            gl_->glBindTexture(texBuffer, view.textures[t]);
            gl_->glTexBuffer(texBuffer, formats[t], view.buffers[t]);
        }
        // Both programs get the full set; Qt ignores a uniform name that a program doesn't have.
        const auto set = [&u](QOpenGLShaderProgram& program) {
            program.bind();
            program.setUniformValue("positions", 0);
            program.setUniformValue("attrs", 1);
            program.setUniformValue("links", 2);
            program.setUniformValue("a", u.a[0], u.a[1], u.a[2], u.a[3]);
            program.setUniformValue("b", u.b[0], u.b[1], u.b[2], u.b[3]);
            program.setUniformValue("ink", u.ink[0], u.ink[1], u.ink[2], u.ink[3]);
            program.setUniformValue("line", u.line[0], u.line[1], u.line[2], u.line[3]);
            program.setUniformValue("c", u.c[0], u.c[1], u.c[2], u.c[3]);
            program.setUniformValue("d", u.d[0], u.d[1], u.d[2], u.d[3]);
        };
        // Links go first so that nodes cover their ends; there is no depth buffer, so draw order
        // alone decides. Each instance is one four-vertex strip, a single quad.
        if (linkCount > 0) {
            set(*edgeProgram_);
            gl_->glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, GLsizei(linkCount));
        }
        set(*nodeProgram_);
        gl_->glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, GLsizei(n));
        gl_->glBindVertexArray(0);
        gl_->glBindBuffer(texBuffer, 0);
        // Counting down leaves unit 0 active, the GL default.
        for (int t = 2; t >= 0; --t) {
            gl_->glActiveTexture(GLenum(GL_TEXTURE0 + t));
            gl_->glBindTexture(texBuffer, 0);
        }
        nodeProgram_->release();
        gl_->glDisable(GL_BLEND);
    }

    std::unique_ptr<QOpenGLContext> context_;
    std::unique_ptr<QOffscreenSurface> surface_;
    QOpenGLFunctions_3_3_Core* gl_ = nullptr;
    std::unique_ptr<QOpenGLShaderProgram> nodeProgram_;
    std::unique_ptr<QOpenGLShaderProgram> edgeProgram_;
    std::unordered_map<int, View> views_;
    bool ready_ = false;
    bool broken_ = false;  // the drawing failed once: it is not tried again
};

// `after` is the timer the idle release relies on; without one, `releaseWhenIdle` does nothing.
OrbitRenderHost::OrbitRenderHost(After after, QObject* parent) : QObject(parent), after_(std::move(after)) {}

// The flag is set under the lock so that the thread cannot miss it between testing its condition
// and going to sleep. Jobs still queued are discarded and their callbacks are not called.
OrbitRenderHost::~OrbitRenderHost() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    // The thread lets go of the context before it ends; a frame being drawn is finished first.
    if (thread_.joinable()) thread_.join();
}

// A substring test, since drivers add details around the name: "llvmpipe (LLVM, 256 bits)"
// matches.
bool OrbitRenderHost::softwareRenderer(const QString& renderer) {
    static const char* const software[] = {"llvmpipe", "softpipe", "swiftshader"};
    return std::any_of(std::begin(software), std::end(software),
                       [&renderer](const char* name) { return renderer.contains(QLatin1String(name), Qt::CaseInsensitive); });
}

// Support still unknown counts as painting. With `openGL` asked for, neither a software renderer
// nor a display without direct rendering turns the view to the painter; under `automatic` either
// one does.
bool OrbitRenderHost::paintsWith(OrbitDrawing drawing, Support support, const QString& renderer, bool directRendering) {
    if (drawing == OrbitDrawing::painter) return true;
    if (drawing == OrbitDrawing::automatic && !directRendering) return true;
    if (support != Support::available) return true;
    return drawing == OrbitDrawing::automatic && softwareRenderer(renderer);
}

// To be called on the host's thread, as `thread_` itself is not locked. The thread starts with the
// first job, which is already queued by then, and its wait tests the queue before sleeping, so no
// wake-up is lost.
void OrbitRenderHost::post(std::function<void(Worker&)> job) {
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    if (!thread_.joinable()) thread_ = std::thread([this] { serve(); });
    wake_.notify_one();
}

void OrbitRenderHost::serve() {
    pthread_setname_np(pthread_self(), "orbit.render");
    Worker worker;
    for (;;) {
        std::function<void(Worker&)> job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            if (stopping_) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        // Run outside the lock, so posting doesn't wait for a frame to finish.
        job(worker);
    }
}

// Comes back each time a context is made, not just the first. `supportKnown` goes out for the
// first answer and for failures, while `contextChanged` follows every context made.
void OrbitRenderHost::learnt(bool made, const QString& renderer) {
    const bool first = support_ == Support::unknown;
    if (made) {
        ++made_;
        hasContext_ = true;
        if (first || support_ == Support::none) {
            support_ = Support::available;
            renderer_ = renderer;
        }
        Q_EMIT contextChanged(true);
    } else {
        support_ = Support::none;
    }
    if (first || !made) Q_EMIT supportKnown();
    // A software renderer nobody shown draws with: its memory comes back at once.
    if (made && softwareRenderer(renderer_) && anyRenderer_ == 0) {
        // A new ticket voids any idle release still pending, as this one replaces it.
        ++idleTicket_;
        post([this](Worker& worker) {
            if (worker.release()) QMetaObject::invokeMethod(this, [this] {
                    hasContext_ = false;
                    Q_EMIT contextChanged(false);
                }, Qt::QueuedConnection);
        });
    } else if (made && shownViews_ == 0) {
        releaseWhenIdle();
    }
}

// Each call needs a matching `hidden` with the same drawing, or the counts drift and the context
// stays or goes at the wrong time.
void OrbitRenderHost::shown(OrbitDrawing drawing) {
    if (drawing == OrbitDrawing::painter) return;
    ++shownViews_;
    if (drawing == OrbitDrawing::openGL) ++anyRenderer_;
    ++idleTicket_;
    // The first time, the context is made at once to learn what draws; later, only when a view will
    // draw with it (its first frame makes it).
    if (support_ != Support::unknown || asked_) return;
    // The display is asked once and the answer kept for later views.
    const bool firstLook = !directRendering_;
    if (firstLook) directRendering_ = displayOffersDirectRendering();
    // Without direct rendering, only a view drawing with OpenGL whatever the renderer makes the context.
    if (paintsWith(drawing, Support::available, QString(), *directRendering_)) {
        if (firstLook) qCInfo(lcOrbitDraw) << "orbit renderer: painter (no direct rendering on this display: no OpenGL context is made)";
        return;
    }
    // Set before the answer arrives, so a second view shown meanwhile doesn't ask again. The early
    // return above leaves it false, so a later view that insists on OpenGL can still have the
    // context made.
    asked_ = true;
    post([this](Worker& worker) {
        // A frame queued earlier may have made the context already, and that job reports it
        // itself.
        if (worker.ready()) return;
        QString renderer;
        const bool made = worker.start(&renderer);
        QMetaObject::invokeMethod(this, [this, made, renderer] { learnt(made, renderer); }, Qt::QueuedConnection);
    });
}

void OrbitRenderHost::hidden(OrbitDrawing drawing) {
    if (drawing == OrbitDrawing::painter) return;
    shownViews_ = std::max(0, shownViews_ - 1);
    if (drawing == OrbitDrawing::openGL) anyRenderer_ = std::max(0, anyRenderer_ - 1);
    ++idleTicket_;
    if (shownViews_ == 0) releaseWhenIdle();
}

void OrbitRenderHost::releaseWhenIdle() {
    if (!hasContext_ || !after_) return;
    const quint64 ticket = ++idleTicket_;
    after_(idleMs, this, [this, ticket] {
        if (ticket != idleTicket_ || shownViews_ > 0) return;
        // A frame posted after this job runs after it and makes a fresh context, so the two cannot
        // cross.
        post([this](Worker& worker) {
            if (worker.release()) QMetaObject::invokeMethod(this, [this] {
                    hasContext_ = false;
                    Q_EMIT contextChanged(false);
                }, Qt::QueuedConnection);
        });
    });
}

int OrbitRenderHost::join() { return ++nextView_; }

// A newer frame replaces the view's waiting callback. If frames 4 and 5 are both queued, both are
// drawn, but the answer to 4 finds ticket 5 and is dropped, and only 5 reaches its caller.
void OrbitRenderHost::draw(int view, OrbitFrame frame, std::function<void(QImage)> done) {
    const quint64 ticket = ++drawTicket_;
    waiting_.insert(view, {ticket, std::move(done)});
    // Shared because a `std::function` must be copyable; copies of the job then share one frame.
    auto shared = std::make_shared<const OrbitFrame>(std::move(frame));
    post([this, view, ticket, shared](Worker& worker) {
        bool made = false;
        QString renderer;
        if (!worker.ready() && !worker.broken()) made = worker.start(&renderer);
        // Taken before rendering, so it speaks of the context alone. When nothing can draw, the
        // callback still runs, with a null image.
        const bool failedToMake = !worker.ready() && !made;
        QImage image = worker.ready() ? worker.render(view, *shared) : QImage();
        QMetaObject::invokeMethod(this, [this, view, ticket, made, failedToMake, renderer, image = std::move(image)] {
                // A failure is passed on only while support is unknown; otherwise each later frame
                // of a broken worker would announce it again.
                if (made || (failedToMake && support_ == Support::unknown)) learnt(made, renderer);
                // A view dropped meanwhile (hidden, gone) is not answered, nor one waiting on a later frame.
                const auto found = waiting_.constFind(view);
                if (found == waiting_.constEnd() || found->first != ticket) return;
                // Taken out before the call, so the callback can ask for the view's next frame
                // without its new entry being removed.
                const std::function<void(QImage)> done = waiting_.take(view).second;
                done(image);
            }, Qt::QueuedConnection);
    });
}

// The callback goes at once, while the GL objects go in queue order, after the view's frames
// already posted.
void OrbitRenderHost::drop(int view) {
    waiting_.remove(view);
    post([view](Worker& worker) { worker.drop(view); });
}

#include "moc_OrbitRenderHost.cpp"
