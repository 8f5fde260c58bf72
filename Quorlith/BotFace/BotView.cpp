/*
 * Picks how a bot's face is drawn and keeps that choice in step with input, taps and visibility.
 * New inputs, taps, show, hide and a change of visibility end in refresh(), which works out the
 * accessibility state and the face again from the stored fields. Still faces are painted by the
 * view itself from a stored pose, while moving ones are child widgets that are made when needed
 * and deleted when the choice changes. The view owns the motion and the live face only borrows a
 * pointer to it, so chooseFace() must run after anything that may replace the motion.
 */
#include "Quorlith/BotFace/BotView.h"

#include "Quorlith/BotFace/Bot3D.h"
#include "Quorlith/BotFace/BotIsolated.h"
#include "Quorlith/BotFace/BotLayerFace.h"
#include "Quorlith/BotFace/FrameClock.h"
#include "Quorlith/BotFace/SeededRandom.h"
#include "Quorlith/BotFace/UiKit.h"
#include "Quorlith/Design/FocusRing.h"
#include "Quorlith/Design/Motion.h"
#include "Quorlith/Platform/Haptics.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

#include <cmath>

namespace {

// Both eye fields get the same value, so the pose carries one pair of eyes whichever of the two is
// read.
BotPose neutralPose(BotEyes eyes = {}) {
    BotPose pose;
    pose.eyes = eyes;
    pose.fromEyes = eyes;
    return pose;
}

// The rectangles of a QRegion do not overlap, so their areas add up without counting a pixel
// twice.
double regionArea(const QRegion& region) {
    double area = 0;
    for (const QRect& r : region) area += double(r.width()) * double(r.height());
    return area;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Motion holder

BotMotion& BotMotionHolder::motion(const QString& seed) {
    // A new seed destroys the old motion, so a pointer from an earlier call is good only while the
    // seed stays the same. chooseFace() therefore fetches the motion again each time and hands it
    // to the live face.
    if (m_ && seed_ == seed) return *m_;
    m_ = std::make_unique<BotMotion>(seed, botDateNow(), 0);
    seed_ = seed;
    return *m_;
}

// ---------------------------------------------------------------------------------------------
// Bot view

BotView::BotView(UiKit& kit, const BotViewInput& input, QWidget* parent) : QWidget(parent), kit_(kit), input_(input) {
    setAttribute(Qt::WA_NoSystemBackground);
    // With a fixed policy a layout gives the view exactly its sizeHint(), so a change of size or
    // overflow has to call updateGeometry().
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The moving face is a child that covers the square: the ring is drawn above it, round the square.
    FocusRing::attach(this, [this] {
        QPainterPath shape;
        const QRectF square(faceRect());
        shape.addRoundedRect(square, square.width() / 4, square.height() / 4);
        return shape;
    });
    updateGeometry();
    // The view is not on screen yet, so a moving face made here starts paused; showEvent()
    // refreshes again and lets it run.
    refresh();
}

BotView::~BotView() = default;

QSize BotView::sizeHint() const {
    // Rounded up so that a fractional size is not cut off: size 40.5 with an overflow of 6 asks
    // for 41 + 12 = 53.
    const int side = int(std::ceil(input_.size)) + 2 * overflow_;
    return {side, side};
}

void BotView::setOverflow(int margin) {
    margin = std::max(0, margin);
    if (margin == overflow_) return;
    overflow_ = margin;
    updateGeometry();
    placeChild();
}

QRect BotView::faceRect() const {
    const int side = int(std::ceil(input_.size));
    // Centred with whole-number division, so an odd remainder goes to the right and bottom: a side
    // of 40 in a width of 53 starts at 6 and leaves 7 after it.
    return {(width() - side) / 2, (height() - side) / 2, side, side};
}

void BotView::setInput(const BotViewInput& input) {
    // The old input is copied before it is overwritten because handleChanges() finds new triggers
    // by comparing the two. It runs before refresh(), so the motion already has the trigger when
    // the live face is updated.
    const BotViewInput old = input_;
    input_ = input;
    if (old.size != input.size) updateGeometry();
    handleChanges(old);
    refresh();
}

void BotView::setTrick(std::optional<BotTrickTrigger> trick) {
    // Goes through setInput() so that the trigger is compared like any other change: one equal to
    // the current trigger starts nothing on the live face.
    BotViewInput next = input_;
    next.trick = trick;
    setInput(next);
}

void BotView::setEvent(std::optional<BotEventTrigger> event) {
    BotViewInput next = input_;
    next.event = event;
    setInput(next);
}

void BotView::setAttention(std::optional<QPointF> attention) {
    BotViewInput next = input_;
    next.attention = attention;
    setInput(next);
}

BotMotionTier BotView::tier(const BotViewInput& input) {
    // This comes before the override, so a bot that is neither animated nor lively stays still
    // whatever tier is asked for.
    if (!input.animated && !input.lively) return BotMotionTier::still;
    if (input.tierOverride) return *input.tierOverride;
    // Size 40 and tappable gives hero; size 39 and tappable gives row, and so does size 64 when
    // neither playful nor tappable.
    return input.size >= 40 && (input.playful || input.tappable) ? BotMotionTier::hero : BotMotionTier::row;
}

bool BotView::calm() const { return kit_.calm(); }

BotBakeFlags BotView::bakeFlags() const {
    BotBakeFlags flags;
    flags.busy = input_.busy;
    flags.thinking = input_.thinking;
    // Lively is enough by itself, while playful counts only with animated. An empty override
    // compares unequal to still, so having no override does not switch this off.
    flags.playful = (input_.lively || (input_.playful && input_.animated)) && input_.tierOverride != BotMotionTier::still;
    flags.calm = calm();
    flags.hero = tier() == BotMotionTier::hero;
    flags.restEyes = input_.restEyes;
    return flags;
}

BotPose BotView::trickPose(BotTrick trick, double fraction) {
    BotPose pose = neutralPose();
    BotMotion& m = motion();
    // The fraction becomes elapsed time: 0.5 of a trick lasting 1.2 seconds is posed at 0.6. The
    // bot's own motion is used, and is created here if there is none yet.
    m.applyTrick(trick, pose, fraction * botTrickDuration(trick), true, botDateNow());
    if (botTrickIsBig(trick)) {
        // Set after applyTrick() so that a big trick has happy eyes whatever eyes the trick left
        // in the pose.
        pose.eyes = {BotEyeKind::happy, BotEyeKind::happy};
        pose.fromEyes = pose.eyes;
    }
    return pose;
}

void BotView::paintPose(QPainter& painter, const BotLook& look, double size, const BotPose& pose) {
    painter.save();
    const QPointF centre(size / 2, size / 2);
    const QPointF bottom(size / 2, size);
    // The painter applies these to the drawing in reverse order: squash and scale first, then the
    // turn, then the hop, so a turned bot still hops straight up. The hop is a fraction of the
    // size and y grows downward: -0.25 at size 40 lifts the bot by 10.
    painter.translate(0, pose.hop * size);
    painter.translate(centre);
    painter.rotate(pose.tilt + pose.spin);
    painter.translate(-centre);
    painter.translate(bottom);
    // What the height loses the width gains: squashY 0.8 at scale 1 draws 1.2 times as wide and
    // 0.8 times as high. The bottom edge stays in place because the origin is at the bottom
    // centre.
    painter.scale((2 - pose.squashY) * pose.scale, pose.squashY * pose.scale);
    painter.translate(-bottom);
    Bot3D::of(look, size, pose).paint(painter);
    painter.restore();
}

// Applies the changes of attention, trick and event to the live face's motion; the layer face
// receives them through its input instead.
void BotView::handleChanges(const BotViewInput& old) {
    if (!input_.follow) return;
    const BotDate now = botDateNow();
    // Only a new direction is passed on; clearing the attention tells the motion nothing.
    if (input_.attention != old.attention && input_.attention) motion().point(*input_.attention, now);
    if (input_.trick != old.trick && input_.trick)
        motion().play(calm() ? BotTrick::blink : input_.trick->trick, true, now);
    // A calm bot swaps a trick for a blink above, but an event keeps its kind and the motion is
    // told about the calm.
    if (input_.event != old.event && input_.event) motion().react(input_.event->kind, calm(), now);
}

void BotView::tapped() {
    // Counted before the test below, so taps 4, 8 and 12 are the big ones. Calm taps count too,
    // though they only blink and leave bigTaps_ alone.
    ++taps_;
    kit_.haptics().impact(Haptics::Impact::Light, 0.8);
    BotTrick trick = BotTrick::blink;
    if (!calm()) {
        if (taps_ % 4 != 0) {
            trick = systemRandomBelow(2) == 0 ? BotTrick::hop : BotTrick::wiggle;
        } else {
            static constexpr BotTrick bigs[] = {BotTrick::backflip, BotTrick::frontflip, BotTrick::spin360,
                                                BotTrick::sideSpin};
            // The bound must equal the number of entries in bigs: a larger one would read past the
            // array, a smaller one would never pick the last entries.
            trick = bigs[systemRandomBelow(4)];
            ++bigTaps_;
            kit_.haptics().impact(Haptics::Impact::Soft, 1.0);
        }
    }
    // The layer face gets the trick as poke_ when refresh() rebuilds its input; the live face
    // takes no poke, so its motion is told directly.
    poke_ = BotTrickTrigger::make(trick);
    if (input_.follow) motion().play(trick, botTrickIsBig(trick), botDateNow());
    refresh();
}

void BotView::refresh() {
    updateAccessibility();
    chooseFace();
}

void BotView::chooseFace() {
    const BotMotionTier motionTier = tier();
    Face next;
    // The order is the priority: pinned eyes win over a pinned trick, and both win over the tier.
    // A still bot stays still even with a target to follow.
    if (input_.pinnedEyes)
        next = Face::pinnedEyes;
    else if (input_.pinnedTrick)
        next = Face::pinnedTrick;
    else if (motionTier == BotMotionTier::still)
        next = Face::still;
    else if (!input_.follow)
        next = Face::layer;
    else
        next = Face::live;
    face_ = next;

    if (next != Face::layer && layerFace_) {
        delete layerFace_;
        layerFace_ = nullptr;
    }
    // The live face was handed to isolated_, so both pointers are dropped together and the null
    // checks on liveFace_ elsewhere hold.
    if (next != Face::live && isolated_) {
        delete isolated_;
        isolated_ = nullptr;
        liveFace_ = nullptr;
    }
    const int side = int(std::ceil(input_.size));
    const bool isPaused = paused();
    switch (next) {
    case Face::pinnedEyes:
        stillPose_ = neutralPose(*input_.pinnedEyes);
        break;
    case Face::pinnedTrick:
        stillPose_ = trickPose(input_.pinnedTrick->first, input_.pinnedTrick->second);
        break;
    case Face::still:
        stillPose_ = neutralPose();
        break;
    case Face::layer: {
        if (!layerFace_) {
            layerFace_ = new BotLayerFace(kit_, this);
            // A child added to a parent that is already visible stays hidden until it is shown.
            layerFace_->show();
        }
        BotLayerInput layerInput;
        layerInput.look = input_.look;
        layerInput.size = input_.size;
        layerInput.seed = seed();
        layerInput.flags = bakeFlags();
        layerInput.paused = isPaused;
        layerInput.poke = poke_;
        layerInput.trick = input_.trick;
        layerInput.event = input_.event;
        layerInput.attention = input_.attention;
        placeChild();
        layerFace_->view()->setDisplayScale(displayScale_);
        // Gives a newly made layer face the stored backdrop; later changes reach it directly from
        // setBackdrop().
        if (layerFace_->view()->hasBackdrop() != bool(backdrop_)) layerFace_->view()->setBackdrop(backdrop_);
        layerFace_->setInput(layerInput);
        break;
    }
    case Face::live: {
        BotMotion* driver = &motion();
        BotLiveFace::Input liveInput;
        liveInput.look = input_.look;
        liveInput.size = input_.size;
        liveInput.paused = isPaused;
        liveInput.restEyes = input_.restEyes;
        liveInput.busy = input_.busy;
        liveInput.thinking = input_.thinking;
        liveInput.playful = bakeFlags().playful;
        liveInput.calm = calm();
        liveInput.hero = motionTier == BotMotionTier::hero;
        liveInput.follow = input_.follow;
        if (!isolated_) {
            liveFace_ = new BotLiveFace(kit_.frames(), driver);
            isolated_ = new BotIsolated(side, liveFace_, this);
            isolated_->show();
        }
        placeChild();
        liveFace_->setDisplayScale(displayScale_);
        liveFace_->setInput(liveInput, driver);
        break;
    }
    }
    // A still face has no child to repaint it, so a new stillPose_ appears only through this.
    update();
}

void BotView::setDisplayScale(double scale) {
    if (scale == displayScale_) return;
    // Kept even when no moving face exists: chooseFace() passes it to a face made later, and
    // paintEvent() uses it for still ones.
    displayScale_ = scale;
    if (layerFace_) layerFace_->view()->setDisplayScale(scale);
    if (liveFace_) liveFace_->setDisplayScale(scale);
    update();
}

void BotView::setBackdrop(BotLayerView::Backdrop backdrop) {
    backdrop_ = std::move(backdrop);
    if (layerFace_) layerFace_->view()->setBackdrop(backdrop_);
}

// The face children fill the whole view (their drawing centred), so what a bot draws outside its
// square shows within the overflow.
void BotView::placeChild() {
    if (layerFace_) layerFace_->setGeometry(rect());
    if (isolated_) {
        // The holder is square, so it takes the longer edge and is centred, which can give a
        // negative position: a holder 60 wide in a view 40 wide sits at x = -10.
        isolated_->setSide(std::max(width(), height()));
        isolated_->move((width() - isolated_->width()) / 2, (height() - isolated_->height()) / 2);
    }
}

void BotView::updateAccessibility() {
    if (input_.tappable) {
        setObjectName(QStringLiteral("bot.face"));
        setAccessibleName(QStringLiteral("Face, ") + botShapeTitle(input_.look.shape));
        setAccessibleDescription(QStringLiteral("Plays a little move"));
        setCursor(Qt::PointingHandCursor);
        // Like the kit's buttons: Tab reaches it, a click does not take the focus from a field.
        setFocusPolicy(Qt::TabFocus);
    } else {
        setFocusPolicy(Qt::NoFocus);
        // Changing the policy does not take away focus the view already has.
        if (hasFocus()) clearFocus();
        // Only the name set above is removed; a name given by the host stays.
        if (objectName() == QLatin1String("bot.face")) setObjectName(QString());
        setAccessibleName(QString());
        setAccessibleDescription(QString());
        unsetCursor();
    }
}

void BotView::paintEvent(QPaintEvent*) {
    // The child draws the moving faces; painting here as well would put a second bot beneath it.
    if (face_ == Face::layer || face_ == Face::live) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double side = input_.size;
    // Scales about the view's centre: in a width of 52, size 40 starts at 26 - 20 = 6 at scale 1
    // and at 26 - 10 = 16 at scale 0.5.
    painter.translate(width() / 2.0, height() / 2.0);
    painter.scale(displayScale_, displayScale_);
    painter.translate(-side / 2, -side / 2);
    paintPose(painter, input_.look, side, stillPose_);
}

void BotView::mousePressEvent(QMouseEvent* event) {
    // A press in the overflow around the square goes to the base class, which ignores it, so the
    // parent widget can have it.
    if (input_.tappable && event->button() == Qt::LeftButton && faceRect().contains(event->position().toPoint())) {
        pressed_ = true;
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void BotView::mouseReleaseEvent(QMouseEvent* event) {
    if (pressed_ && event->button() == Qt::LeftButton) {
        // Cleared whether or not the tap counts: letting go outside the square cancels it.
        // Tappable is tested again because the input may have changed while the button was down.
        pressed_ = false;
        // The whole square takes taps.
        if (faceRect().contains(event->position().toPoint()) && input_.tappable) tapped();
        event->accept();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void BotView::keyPressEvent(QKeyEvent* event) {
    const bool press = event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // The keypad flag is let through so that the number pad's Enter works; with Ctrl, Alt or Shift
    // held the key is passed on.
    if (input_.tappable && press && !(event->modifiers() & ~Qt::KeypadModifier)) {
        // Repeats of a held key are accepted but play nothing, so holding Space is one tap.
        if (!event->isAutoRepeat()) tapped();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

// ---------------------------------------------------------------------------------------------
// Visibility: on screen between show and hide; visible while at least 20 % of the square shows.

double BotView::visibleFraction() const {
    // Of the face's square: the room around it for wearables and hops is not the face.
    const QRect square = faceRect();
    const double area = double(square.width()) * double(square.height());
    // An empty square counts as not showing, which also avoids dividing by zero.
    if (area <= 0) return 0;
    QRegion shown = visibleRegion();
    // An opaque face (one painting its backdrop) is cut out of this view's own visible region, as
    // any opaque child is: what shows of it shows of the bot.
    if (layerFace_ && layerFace_->view()->testAttribute(Qt::WA_OpaquePaintEvent)) {
        const BotLayerView* view = layerFace_->view();
        // The child's region is in its own coordinates and is moved into this view's before the
        // two are joined.
        shown += view->visibleRegion().translated(view->mapTo(this, QPoint(0, 0)));
    }
    return std::min(1.0, regionArea(shown.intersected(square)) / area);
}

void BotView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Set before the check is scheduled, which does nothing for a view that is off screen. Until
    // that check runs, refresh() goes by the last known visible_.
    onScreen_ = true;
    // ParentChange reaches only the widget that was moved, so a change higher up the tree is
    // picked up here.
    watchAncestors();
    scheduleVisibilityCheck();
    refresh();
}

void BotView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Pauses the face at once through refresh(), without waiting for a visibility check.
    onScreen_ = false;
    refresh();
}

void BotView::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    scheduleVisibilityCheck();
}

void BotView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeChild();
    scheduleVisibilityCheck();
}

bool BotView::event(QEvent* event) {
    if (event->type() == QEvent::ParentChange) watchAncestors();
    return QWidget::event(event);
}

void BotView::watchAncestors() {
    // Old ancestors are let go first, so a parent the view has left no longer triggers checks.
    // Those destroyed meanwhile read as null.
    for (const auto& ancestor : ancestors_)
        if (ancestor) ancestor->removeEventFilter(this);
    ancestors_.clear();
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        w->installEventFilter(this);
        ancestors_.emplace_back(w);
    }
}

bool BotView::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::LayoutRequest:
        // The ancestors' events are only observed: the base class returns false, so they still
        // reach their own widgets.
        scheduleVisibilityCheck();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

// Scrolling moves an ancestor many times a frame; one check after the moves settle is enough.
void BotView::scheduleVisibilityCheck() {
    if (visibilityCheckPending_ || !onScreen_) return;
    visibilityCheckPending_ = true;
    // Tied to this view, so the check is dropped if the view is destroyed before it runs.
    QTimer::singleShot(0, this, [this] {
        // Cleared first so that a move caused by the check itself can schedule another.
        visibilityCheckPending_ = false;
        checkVisibility();
    });
}

void BotView::checkVisibility() {
    // The view may have been hidden since the check was scheduled.
    if (!onScreen_) return;
    // Of a 40 × 40 square, a strip 10 high is 400 / 1600 = 0.25 and keeps moving; one 7 high is
    // 0.175 and pauses.
    const bool now = visibleFraction() >= 0.2;
    if (now == visible_) return;
    visible_ = now;
    refresh();
}

// ---------------------------------------------------------------------------------------------
// Live face

BotLiveFace::BotLiveFace(FrameClock& clock, BotMotion* driver, QWidget* parent)
    : QWidget(parent), clock_(clock), rest_(new FaceRest(clock, this)), driver_(driver) {
    // Presses pass through to what lies beneath, as the face itself handles no taps.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    connect(rest_, &FaceRest::changed, this, &BotLiveFace::updateTicking);
}

// The clock's callback captures this face, so it must not outlive it.
BotLiveFace::~BotLiveFace() { clock_.unsubscribe(this); }

void BotLiveFace::setInput(const Input& input, BotMotion* driver) {
    input_ = input;
    // Borrowed: the motion has to outlive its use here, or be replaced by another call.
    driver_ = driver;
    updateTicking();
    // Repaints even when paused, since the look or size may have changed without a new frame.
    update();
}

bool BotLiveFace::isTicking() const { return clock_.isSubscribed(this); }

void BotLiveFace::updateTicking() {
    rest_->rewatch();
    const bool resting = driver_ && rest_->resting();
    const bool run = !input_.paused && driver_ && !resting;
    // Stops a second subscription, and leaves a face that is already stopped with the pose it has.
    if (run == isTicking()) return;
    if (resting && isTicking()) {
        // In a window nobody uses the face settles into its rest pose and holds it.
        driver_->lastPose = botRestPose(input_.restEyes.value_or(BotEyes{}));
        update();
    }
    if (run) {
        clock_.subscribe(this, [this](double) {
            const BotDate now = botDateNow();
            // With an interval of 0.1 and frames 0.04 apart, the frames at 0.04 and 0.08 are
            // skipped and the one at 0.12 is drawn. lastFrame_ starts in the distant past, so the
            // first frame is not held back.
            if (input_.interval && now - lastFrame_ < *input_.interval) return;
            step(now);
            update();
        });
    } else {
        clock_.unsubscribe(this);
    }
}

void BotLiveFace::step(BotDate date) {
    if (!driver_) return;
    lastFrame_ = date;
    driver_->restEyes = input_.restEyes;
    const BotPose pose =
        driver_->pose(date, input_.busy, input_.thinking, input_.playful, input_.calm, input_.hero, input_.follow);
    // The pose is kept in the motion, not in this widget, so painting needs no new step and a
    // paused face can be redrawn. The caller asks for the repaint.
    driver_->lastPose = pose;
}

void BotLiveFace::paintEvent(QPaintEvent*) {
    if (!driver_) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double side = input_.size;
    // The widget can be larger than the bot's square, so the square is centred and scaled just as
    // BotView::paintEvent() does it, which keeps the bot in place when the kind of face changes.
    painter.translate(width() / 2.0, height() / 2.0);
    painter.scale(displayScale_, displayScale_);
    painter.translate(-side / 2, -side / 2);
    BotView::paintPose(painter, input_.look, side, driver_->lastPose);
}

void BotLiveFace::setDisplayScale(double scale) {
    if (scale == displayScale_) return;
    displayScale_ = scale;
    update();
}
