#include "Quorlith/BotFace/BotLayerView.h"

#include "Quorlith/BotFace/BotBakeCache.h"
#include "Quorlith/BotFace/BotRig.h"
#include "Quorlith/BotFace/FrameClock.h"
#include "Quorlith/BotFace/Layer.h"
#include "Quorlith/BotFace/UiKit.h"

#include <QCoreApplication>
#include <QFuture>
#include <QGuiApplication>
#include <QPainter>
#include <QWindow>

#include <cmath>

namespace {

BotBakeAction actionFor(BotLayerView::Action action, const BotLayerInput& input) {
    const bool calm = input.flags.calm;
    switch (action) {
    case BotLayerView::Action::poke: {
        const BotTrick trick = input.poke ? input.poke->trick : BotTrick::blink;
        return [calm, trick](BotMotion& motion, BotDate start) {
            if (calm)
                motion.play(BotTrick::blink, false, start);
            else
                motion.play(trick, botTrickIsBig(trick), start);
        };
    }
    case BotLayerView::Action::trick: {
        const BotTrick trick = input.trick ? input.trick->trick : BotTrick::blink;
        return [calm, trick](BotMotion& motion, BotDate start) { motion.play(calm ? BotTrick::blink : trick, true, start); };
    }
    case BotLayerView::Action::event: {
        const BotEvent event = input.event ? input.event->kind : BotEvent::newMessage;
        return [calm, event](BotMotion& motion, BotDate start) { motion.react(event, calm, start); };
    }
    case BotLayerView::Action::attention: {
        const QPointF at = input.attention.value_or(QPointF());
        return [at](BotMotion& motion, BotDate start) { motion.point(at, start); };
    }
    }
    return {};
}

bool differentId(const auto& now, const auto& before) {
    if (!now) return false;
    return !before || now->id != before->id;
}

}  // namespace

BotLayerView::BotLayerView(UiKit& kit, QWidget* parent)
    : QWidget(parent), clock_(kit.frames()), bakes_(kit.bakes()), partImages_(kit.partImages()),
      rest_(new FaceRest(clock_, this)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(rest_, &FaceRest::changed, this, &BotLayerView::applyPause);
    setAttribute(Qt::WA_NoSystemBackground);
    connect(&window_, &WindowOnScreen::changed, this, &BotLayerView::applyPause);
    // The application being hidden (or suspended) holds every face's clock.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        appPaused_ = state == Qt::ApplicationHidden || state == Qt::ApplicationSuspended;
        applyPause();
    });
}

BotLayerView::~BotLayerView() {
    // A background bake still running finishes, fills the cache and finds this view gone.
    clock_.unsubscribe(this);
}

double BotLayerView::now() const { return clock_.now(); }

double BotLayerView::rootTime() const { return rig_ ? rig_->root()->localTime(now()) : now(); }

QString BotLayerView::bakeKey(const BotLayerInput& input) const {
    return ::bakeKey(input.seed, input.flags, input.look.shape, rig_ ? rig_->wearsMouth() : false,
                     rig_ ? rig_->wearsGlasses() : false);
}

// ---------------------------------------------------------------------------------------------
// Inputs

void BotLayerView::apply(const BotLayerInput& next) {
    const std::optional<BotLayerInput> old = input_;
    input_ = next;
    userPaused_ = next.paused;

    const bool reuse = old && old->look == next.look && old->size == next.size && old->seed == next.seed && rig_ &&
                       old->frozen.has_value() == next.frozen.has_value();
    if (!reuse) {
        rebuild(next);
        return;
    }
    if (next.frozen) {
        showFrozen(next);
        return;
    }
    if (rested_) {
        // A face at rest holds still: a change of flags only changes the eyes it rests with, and
        // one-offs are not played to a window nobody uses.
        settle();
        applyPause();
        return;
    }
    if (old->flags != next.flags) {
        rig_->startAmbient(next.flags, phase_, now());
        changeFlags(next, old->flags);
    }
    if (differentId(next.poke, old->poke)) playOnce(next, Action::poke);
    if (differentId(next.trick, old->trick)) playOnce(next, Action::trick);
    if (differentId(next.event, old->event)) playOnce(next, Action::event);
    if (next.attention && (!old->attention || *old->attention != *next.attention)) playOnce(next, Action::attention);
    applyPause();
}

void BotLayerView::rebuild(const BotLayerInput& input) {
    rig_.reset();
    // Sharp at any density: the window's pixel ratio, never below 2.
    const double scale = std::max(2.0, window() && window()->windowHandle() ? window()->windowHandle()->devicePixelRatio()
                                                                            : 2.0);
    rig_ = std::make_unique<BotRig>(partImages_, input.look, input.size, scale);
    paintedValid_ = false;  // the picture on screen is of the old rig's layers
    ++rigBuilds_;
    phase_ = BotMotion(input.seed, botDateNow(), 0).phase;
    centreRoot();
    layerPaused_ = false;
    rested_ = false;
    loopBake_.reset();
    onceBigAt_.reset();
    onceEnd_ = 0;
    if (input.frozen) {
        showFrozen(input);
    } else {
        startLoop(input, rootTime());
        rig_->startAmbient(input.flags, phase_, now());
        applyPause();
    }
    update();
}

void BotLayerView::showFrozen(const BotLayerInput& input) {
    ++bakeGeneration_;
    bakingKey_.reset();
    rig_->apply(frameValues(*input.frozen, BotFaceMetrics::of(input.look.shape)), false);
    updateTicking();
    update();
}

// ---------------------------------------------------------------------------------------------
// Loops and one-offs

void BotLayerView::startLoop(const BotLayerInput& input, double t) {
    ++bakeGeneration_;  // an earlier background bake may still land in the cache, but not here
    bakingKey_.reset();
    const QString key = bakeKey(input);
    if (BotBakePtr cached = bakes_.cachedBake(key)) {
        loopBake_ = cached;
        loopBegin_ = t;
        if (rig_) applyLoop(*cached, t, *rig_);
        updateTicking();
        update();
        return;
    }
    loopBake_.reset();
    if (rig_) {
        const BotEyes eyes = botStartEyes(input.flags);
        rig_->apply(frameValues(botRestPose(eyes), BotFaceMetrics::of(input.look.shape)), true);
        // The placeholder took the one-off's animations away: the loop that lands need not wait for
        // it to end.
        onceEnd_ = 0;
    }
    bakeInBackground(input, key);
    updateTicking();
    update();
}

void BotLayerView::bakeInBackground(const BotLayerInput& input, const QString& key) {
    bakingKey_ = key;
    const quint64 generation = bakeGeneration_;
    QPointer<BotLayerView> self(this);
    const bool mouth = rig_ ? rig_->wearsMouth() : false;
    const bool glasses = rig_ ? rig_->wearsGlasses() : false;
    // The cache outlives the view: a bake that lands after the view went still fills it (and one that
    // lands after the kit went is dropped). The continuation's context must outlive every bake (Qt
    // asserts that it still lives), so it is the application.
    QPointer<BotBakeCache> cache(&bakes_);
    bakes_.bakeLoop(input.seed, input.flags, input.look.shape, mouth, glasses)
        .then(QCoreApplication::instance(), [self, cache, generation, key, input](BotBake bake) {
            auto shared = std::make_shared<const BotBake>(std::move(bake));
            if (cache) cache->storeBake(shared, key);  // always, even when nobody shows it now
            if (!self || generation != self->bakeGeneration_) return;
            self->bakingKey_.reset();
            if (self->bakeKey(self->input_.value_or(input)) != key) return;
            if (self->rested_) {
                self->loopBake_ = shared;  // played when the face wakes
                return;
            }
            double begin = self->rootTime();
            // A one-off still playing hands over to the loop when it ends.
            if (self->onceEnd_ > begin) begin = self->onceEnd_;
            self->loopBake_ = shared;
            self->loopBegin_ = begin;
            if (self->rig_) applyLoop(*shared, begin, *self->rig_);
            self->updateTicking();
            self->update();
            Q_EMIT self->loopInstalled();
        });
}

void BotLayerView::changeFlags(const BotLayerInput& input, const BotBakeFlags& from) {
    if (!rig_ || layerPaused_) {
        startLoop(input, rootTime());
        return;
    }
    const double now = rootTime();
    const OnceBake once = bakeTransition(input.seed, input.flags, from, input.look.shape, rig_->wearsMouth(),
                                         rig_->wearsGlasses(), sinceBig(now));
    if (once.startedBig) onceBigAt_ = now;
    installOnce(input, once);
}

void BotLayerView::playOnce(const BotLayerInput& input, Action action) {
    if (!rig_) {
        startLoop(input, now());
        return;
    }
    if (layerPaused_) {
        startLoop(input, rootTime());
        return;
    }
    const double now = rootTime();
    const OnceBake once = bakeOnce(input.seed, input.flags, input.look.shape, rig_->wearsMouth(), rig_->wearsGlasses(),
                                   sinceBig(now), actionFor(action, input));
    if (once.startedBig) onceBigAt_ = now;
    installOnce(input, once);
}

// The one-off plays from now; the loop follows it without a gap when it is baked already, else the
// loop is baked in the background and joins when it lands (the face rests meanwhile).
void BotLayerView::installOnce(const BotLayerInput& input, const OnceBake& once) {
    const double now = rootTime();
    ++oneOffs_;
    onceEnd_ = now + once.bake.duration;
    const QString key = bakeKey(input);
    BotBakePtr loop = bakes_.cachedBake(key);
    if (loop) {
        loopBake_ = loop;
        loopBegin_ = onceEnd_;
        applyOnce(once.bake, loop.get(), now, this->now(), *rig_);
    } else {
        loopBake_.reset();
        applyOnce(once.bake, nullptr, now, this->now(), *rig_);
        // A bake of the same key already under way will install itself; else start one.
        if (bakingKey_ != key) {
            ++bakeGeneration_;
            bakeInBackground(input, key);
        }
    }
    updateTicking();
    update();
}

std::optional<double> BotLayerView::sinceBig(double now) const {
    return sinceBig(loopBake_.get(), loopBegin_, onceBigAt_, now);
}

std::optional<double> BotLayerView::sinceBig(const BotBake* loop, double loopBegin, std::optional<double> onceBigAt,
                                             double now) {
    std::optional<double> fromOnce;
    if (onceBigAt) fromOnce = now - *onceBigAt;
    if (loop && now > loopBegin && loop->duration > 0) {
        const double pos = std::fmod(now - loopBegin, loop->duration);
        for (auto it = loop->bigs.rbegin(); it != loop->bigs.rend(); ++it) {
            if (*it <= pos) {
                const double sinceLoop = pos - *it;
                return fromOnce ? std::min(sinceLoop, *fromOnce) : sinceLoop;
            }
        }
    }
    return fromOnce;
}

// ---------------------------------------------------------------------------------------------
// Pausing

bool BotLayerView::hidden() const {
    if (!isVisible()) return true;
    const QWidget* top = window();
    return !WindowOnScreen::isOnScreen(top ? top->windowHandle() : nullptr);
}

void BotLayerView::applyPause() {
    // In a window nobody uses, the face settles into its rest pose and holds it with no frames at
    // all; it starts its loop again when the window is used again.
    const bool rest = rig_ && input_ && !input_->frozen && rest_->resting();
    if (rest && !rested_) {
        rested_ = true;
        settle();
    } else if (!rest && rested_) {
        rested_ = false;
        startLoop(*input_, rootTime());
        rig_->startAmbient(input_->flags, phase_, now());
    }
    if (userPaused_ || appPaused_) {
        if (!layerPaused_ && rig_) {
            layerPaused_ = true;
            stopClock();
        }
    } else if (rig_) {
        const bool isHidden = hidden();
        if (isHidden != layerPaused_) {
            layerPaused_ = isHidden;
            if (isHidden)
                stopClock();
            else
                restartClock();
        }
    }
    updateTicking();
}

// The rest pose in one step: every animation goes, loops and ambient motion alike.
void BotLayerView::settle() {
    if (!rig_ || !input_) return;
    onceEnd_ = 0;
    rig_->apply(frameValues(botRestPose(botStartEyes(input_->flags)), BotFaceMetrics::of(input_->look.shape)), false);
    updateTicking();
    update();
}

void BotLayerView::stopClock() {
    Layer* root = rig_->root();
    const double t = root->localTime(now());
    root->speed = 0;
    root->timeOffset = t;
}

void BotLayerView::restartClock() {
    Layer* root = rig_->root();
    const double t0 = root->timeOffset;
    root->speed = 1;
    root->timeOffset = 0;
    root->beginTime = 0;
    root->beginTime = root->localTime(now()) - t0;
}

bool BotLayerView::isTicking() const { return clock_.isSubscribed(this); }

void BotLayerView::updateTicking() {
    const bool run = rig_ && !layerPaused_ && rig_->root()->isAnimating(now());
    // Whatever changed (a new loop, a one-off, a resumed clock) may move at once.
    if (run && isTicking()) clock_.wake(this);
    if (run == isTicking()) return;
    if (run) {
        // The face is drawn at the pace its loop was sampled at (30 a second at rest, 60 busy or
        // playful), not at the display's rate; small faces move little per frame, so half that is
        // plenty for them.
        int divider = input_ && botLoopRate(input_->flags) < 60 ? 2 : 1;
        if (input_ && input_->size <= 24) divider *= 2;
        QPointer<BotLayerView> self(this);
        clock_.subscribe(
            this,
            [self](double now) {
                if (self) self->frame(now);
            },
            divider);
    } else {
        clock_.unsubscribe(this);
        update();
    }
}

// A frame of the clock repaints only when the picture would look different from the one on screen:
// a face at rest between its blinks and glances changes nothing but its breathing and drift, a
// fraction of a pixel at a time, and most of its frames would draw what is already there.
void BotLayerView::frame(double now) {
    if (!rig_) {
        clock_.unsubscribe(this);
        return;
    }
    if (!rig_->root()->isAnimating(now)) {
        clock_.unsubscribe(this);
        update();
        return;
    }
    if (!paintedValid_) {
        update();
        return;
    }
    const double tolerance = pictureTolerance();
    rig_->root()->picture(now, next_);
    if (!Layer::samePicture(next_, painted_, tolerance)) update();
    // Whether drawn now or already on screen, the picture of this moment holds until something
    // could move by a tolerance: sleep until then (between blinks and glances only the slow loops of
    // breathing and drift run). A picture that is changing right now keeps the face awake.
    const double wakeAt = rig_->root()->nextChange(now, tolerance);
    if (wakeAt > now) clock_.sleepUntil(this, wakeAt);
}

// A quarter of a device pixel: an edge moved by less shows as a faint change of its antialiased
// shade, and slow motion stepped by quarter pixels still looks smooth.
double BotLayerView::pictureTolerance() const { return 0.25 / std::max(1.0, pixelRatio_); }

void BotLayerView::setBackdrop(Backdrop backdrop) {
    backdrop_ = std::move(backdrop);
    // Painting its own backdrop, the face repaints alone: nothing beneath it is drawn again.
    setAttribute(Qt::WA_OpaquePaintEvent, bool(backdrop_));
    update();
}

// ---------------------------------------------------------------------------------------------
// Window, painting

void BotLayerView::watchWindow() { window_.watch(window() ? window()->windowHandle() : nullptr); }

bool BotLayerView::event(QEvent* event) {
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::WinIdChange) {
        rest_->rewatch();
        watchWindow();
        applyPause();
    }
    return QWidget::event(event);
}

void BotLayerView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    rest_->rewatch();
    watchWindow();
    applyPause();
}

void BotLayerView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    applyPause();
}

void BotLayerView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    centreRoot();
}

void BotLayerView::centreRoot() {
    if (rig_) rig_->root()->position = QPointF(width() / 2.0, height() / 2.0);
}

void BotLayerView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (backdrop_) painter.fillRect(rect(), backdrop_());
    if (!rig_) {
        paintedValid_ = false;
        return;
    }
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (displayScale_ != 1) {
        painter.translate(width() / 2.0, height() / 2.0);
        painter.scale(displayScale_, displayScale_);
        painter.translate(-width() / 2.0, -height() / 2.0);
    }
    // What is drawn is what the next frames compare with.
    rig_->root()->render(painter, now(), painted_);
    paintedValid_ = true;
    pixelRatio_ = devicePixelRatioF();
}

void BotLayerView::setDisplayScale(double scale) {
    if (scale == displayScale_) return;
    displayScale_ = scale;
    paintedValid_ = false;
    update();
}
