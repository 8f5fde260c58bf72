/*
 * Decides when a chat list should scroll and sends each request through hooks_.scroll; it moves
 * nothing itself. Geometry, touch phases, row counts and streaming come in through the public
 * calls, and follow_ records whether the view should keep to the bottom, while userMoved_ and
 * interacting_ hold automatic moves back. snap makes a single jump, and land repeats corrections
 * until the view rests at the end. Delayed steps wait in pending_ and run only from advance(), so
 * the owner has to call it when nextDue() falls due.
 */
#include "Quorlith/ChatScreen/ScrollKeeper.h"

#include "Quorlith/ChatScreen/ChatProbe.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr qint64 settleOpenMs = 1200;
constexpr qint64 settleShrinkMs = 900;
constexpr qint64 settleRowsMs = 800;
// Longer than settleOpenMs, so the fallback step of open runs after the settling window has ended.
constexpr qint64 afterOpenMs = 1250;
// Counted from the fallback step, not from open, so this check comes 3050 ms after opening at the
// earliest.
constexpr qint64 lateCheckMs = 1800;
constexpr qint64 revealCheckMs = 34;
constexpr qint64 snapGapMs = 50;
constexpr qint64 landingTickMs = 70;
constexpr qint64 landingMaxMs = 1600;
constexpr qint64 backgroundReopenMs = 60'000;

double rounded(double v) { return std::round(v); }

// Content shorter than the viewport can't scroll, so the largest offset is then 0 and not
// negative.
double maxY(const ScrollKeeper::Geometry& g) { return std::max(0.0, g.contentHeight - g.viewport); }

}

ScrollKeeper::ScrollKeeper(Hooks hooks) : hooks_(std::move(hooks)) {}

// With a viewport of 500 the view is far when more than 400 remains below; under a height of 200
// the fixed 160 takes over. Between this limit and the 80 of isAtBottom the view is neither far
// nor at the bottom.
bool ScrollKeeper::isFar(const Geometry& g) { return (maxY(g) - g.offsetY) > std::max(160.0, 0.8 * g.viewport); }
bool ScrollKeeper::isAtBottom(const Geometry& g) { return (maxY(g) - g.offsetY) < 80.0; }

void ScrollKeeper::after(qint64 ms, std::function<void()> step) { pending_.push_back({now() + ms, std::move(step)}); }

std::optional<qint64> ScrollKeeper::nextDue() const {
    std::optional<qint64> due;
    for (const Pending& p : pending_) due = due ? std::min(*due, p.due) : p.due;
    return due;
}

void ScrollKeeper::advance() {
    // Steps queued while running wait for the next call, so one call never loops on itself.
    const qint64 t = now();
    std::vector<Pending> due;
    std::vector<Pending> later;
    for (Pending& p : pending_) (p.due <= t ? due : later).push_back(std::move(p));
    pending_ = std::move(later);
    // Steps run in order of their due time, and those due at the same moment in the order they
    // were queued.
    std::stable_sort(due.begin(), due.end(), [](const Pending& a, const Pending& b) { return a.due < b.due; });
    for (Pending& p : due) p.step();
}

void ScrollKeeper::emitScroll(Scroll scroll) {
    if (hooks_.scroll) hooks_.scroll(scroll);
}

void ScrollKeeper::notify() {
    if (hooks_.changed) hooks_.changed();
}

void ScrollKeeper::endOpenMark() {
    if (hooks_.probe) hooks_.probe->endOpen();
}

// --- Scrolling routines ----------------------------------------------------------------------------

void ScrollKeeper::snap() {
    // Requests at most 50 ms after the last one are dropped, not queued; a later shape change or
    // landing has to make up for them.
    if (now() - lastSnap_ <= snapGapMs) return;
    lastSnap_ = now();
    scrollToBottom(false);
}

void ScrollKeeper::scrollToBottom(bool animated, bool rowCurve) { emitScroll({Scroll::Kind::bottom, 0, {}, 1, animated, rowCurve}); }

// One landing runs at a time. A landing that isn't quick is also refused for 1000 ms after the
// last one ended, so repeated shape changes can't chain landings.
void ScrollKeeper::land(bool quick) {
    if (landing_) return;
    if (!quick && now() - landedAt_ <= 1000) return;
    landing_ = true;
    const qint64 start = now();
    after(landingTickMs, [this, start] { landingStep(start, 0, 0); });
}

void ScrollKeeper::landingStep(qint64 start, int steps, int calm) {
    // A touch made after the landing began ends it, even if the finger has already been lifted.
    if (interacting_ || touchedAt_ > start) return finishLanding();
    const double overshoot = shape_.offsetY - shape_.maxY;
    // A view that doesn't follow is corrected only while it rests well past the end; once back
    // within 24 it is left where it is.
    if (!follow_ && overshoot <= 24) return finishLanding();
    if (shape_.distance > 1 || overshoot > 1) {
        ++steps;
        // Clears the throttle so that the snap of this step isn't dropped.
        lastSnap_ = -1'000'000;
        // Every other step goes straight to the last screenful of content.
        if (steps % 2 == 0 && shape_.contentHeight > shape_.container)
            emitScroll({Scroll::Kind::toY, shape_.contentHeight - shape_.container, {}, 0, false});
        else
            snap();
        // Three ticks at rest in a row are needed, so content that is still changing height starts
        // the count again. At 70 ms a tick, a landing with nothing to correct ends after about 210
        // ms.
        calm = 0;
    } else if (++calm >= 3) {
        return finishLanding();
    }
    // Gives up after 1600 ms even if the bottom wasn't reached, so content that keeps changing
    // can't hold the landing open.
    if (now() >= start + landingMaxMs) return finishLanding();
    after(landingTickMs, [this, start, steps, calm] { landingStep(start, steps, calm); });
}

void ScrollKeeper::finishLanding() {
    if (arriving_) {
        arriving_ = false;
        notify();
    }
    landing_ = false;
    landedAt_ = now();
}

// Marks the content as revealed only if its height is the same 34 ms later and the view is at the
// end. Otherwise it snaps, and a later shape change can ask again; the fallback step in open
// reveals in any case.
void ScrollKeeper::reveal(double contentHeight) {
    if (revealPending_) return;
    revealPending_ = true;
    after(revealCheckMs, [this, contentHeight] {
        revealPending_ = false;
        if (revealed_) return;
        if (lastContentHeight_ != contentHeight || (shape_.distance > 1 && contentTaller_)) {
            snap();
        } else {
            revealed_ = true;
            notify();
        }
    });
}

void ScrollKeeper::settleThenLand() {
    // Right after open this gives 1200 + 250 = 1450 ms; with the window already over it is 50 +
    // 250 = 300 ms. The step checks settling() again, so a window extended in the meantime cancels
    // it.
    const qint64 wait = std::max<qint64>(settleUntil_ - now(), snapGapMs) + 250;
    after(wait, [this] {
        if (!settling() && follow_ && !userMoved_ && !interacting_ && revealed_ && contentTaller_ && shape_.distance > 1)
            land(true);
    });
}

// --- Inputs -----------------------------------------------------------------------------------------

void ScrollKeeper::open(const QString& reason) {
    if (hooks_.probe) hooks_.probe->beginOpen(reason);
    follow_ = true;
    userMoved_ = false;
    newBelow_ = 0;
    arriving_ = false;
    opened_ = false;
    settleUntil_ = now() + settleOpenMs;
    settleThenLand();
    snap();
    after(afterOpenMs, [this] {
        // shapeChanged normally ends the open mark when the bottom is reached; this covers content
        // that never got there in time.
        if (!opened_) {
            opened_ = true;
            endOpenMark();
        }
        if (!revealed_) {
            revealed_ = true;
            notify();
        }
        if (follow_ && !interacting_ && shape_.distance > 1) land(true);
        after(lateCheckMs, [this] {
            if (follow_ && !userMoved_ && !interacting_ && !landing_ && shape_.distance > std::max(200.0, shape_.container))
                land(true);
        });
    });
    notify();
}

void ScrollKeeper::setGeometry(const Geometry& g) {
    const bool farNow = isFar(g);
    const bool bottomNow = isAtBottom(g);
    Shape next;
    // Whole numbers keep sub-pixel jitter from counting as a new shape, which would start
    // corrections again and again.
    next.maxY = rounded(maxY(g));
    next.distance = std::max(0.0, rounded(maxY(g) - g.offsetY));
    next.container = rounded(g.viewport);
    next.contentHeight = rounded(g.contentHeight);
    next.offsetY = rounded(g.offsetY);
    if (!haveShape_ || !(next == shape_)) {
        const Shape old = haveShape_ ? shape_ : Shape{};
        haveShape_ = true;
        shapeChanged(old, next);
    }
    if (farNow != far_) {
        far_ = farNow;
        if (!far_ && arriving_) arriving_ = false;
        notify();
    }
    if (bottomNow != atBottom_) {
        atBottom_ = bottomNow;
        if (atBottom_) {
            newBelow_ = 0;
            // Coming back within 80 of the end after moving away resumes following; userMoved_
            // stays set.
            if (userMoved_) follow_ = true;
        }
        notify();
    }
}

void ScrollKeeper::shapeChanged(const Shape& old, const Shape& n) {
    shape_ = n;
    contentTaller_ = n.contentHeight > n.container + 1;
    lastContentHeight_ = n.contentHeight;
    // Resting past the end (the content shrank under it): land.
    const double overshoot = n.offsetY - n.maxY;
    // If content of 2000 in a viewport of 500 shrinks to 1500 while the offset stays 1500, the new
    // maximum is 1000 and the overshoot 500, so the view lands. An overshoot that merely persists
    // doesn't trigger this again.
    if (overshoot > 24 && (old.offsetY - old.maxY <= 24 || n.contentHeight < old.contentHeight - 1) && !userMoved_ && !interacting_
        && !animating_ && revealed_)
        land(false);
    // The list shrank under a view that follows: settle, then land.
    if (follow_ && !userMoved_ && !interacting_ && !animating_ && !settling() && revealed_ && contentTaller_
        && n.contentHeight < old.contentHeight - 40) {
        // The new window also makes the condition above false, so further shrinking during these
        // 900 ms doesn't restart it.
        settleUntil_ = now() + settleShrinkMs;
        settleThenLand();
        if (n.distance > 1) land(true);
    }
    if (!revealed_ && n.contentHeight > 0 && n.container > 0 && (!contentTaller_ || n.distance <= 1)) reveal(n.contentHeight);
    // A streaming reply grows: keep to the bottom.
    if (streaming_ && !userMoved_ && !interacting_ && !settling() && n.contentHeight > old.contentHeight && n.distance > 1
        && contentTaller_) {
        // showMessage clears follow_ without setting userMoved_, so growth of a streaming reply
        // turns following on again here.
        if (!follow_) {
            follow_ = true;
            notify();
        }
        snap();
        // The snap may have been dropped by its throttle, so a larger gap also gets a landing.
        if (n.distance > 60) land(false);
    }
    // The viewport got shorter (the composer grew).
    if (contentTaller_ && n.container < old.container - 1 && !interacting_ && !settling()
        && (follow_ || (!streaming_ && old.distance <= 40) || (streaming_ && (old.distance <= 40 || !userMoved_))) && n.distance > 1)
        snap();
    if (settling() && !interacting_ && follow_) {
        // A height that has just changed calls for a snap even at the bottom, because the layout
        // is still moving during the window.
        if (contentTaller_ && !(n.distance <= 1 && n.contentHeight == old.contentHeight)) snap();
        if (contentTaller_ && n.distance > 40 && !landing_) land(false);
        if (!opened_ && contentTaller_ && n.distance <= 1) {
            opened_ = true;
            endOpenMark();
        }
    }
}

void ScrollKeeper::setPhase(Phase phase) {
    interacting_ = phase == Phase::interacting || phase == Phase::decelerating;
    animating_ = phase == Phase::animating;
    if (phase != Phase::interacting) return;
    // Only a real touch gets this far; decelerating counts as interacting but doesn't renew the
    // time that stops a landing.
    touchedAt_ = now();
    settleUntil_ = 0;
    userMoved_ = true;
    // A touch within 80 of the end keeps following; further up it stops it.
    if (!atBottom_) follow_ = false;
    notify();
}

void ScrollKeeper::userScrolled() {
    const bool wasInteracting = interacting_;
    setPhase(Phase::interacting);
    // Applies the effects of a touch without leaving interacting_ on, which would block automatic
    // scrolling until another phase arrived.
    interacting_ = wasInteracting;
}

void ScrollKeeper::userLeftEnd() {
    userScrolled();
    if (!follow_) return;
    // Ends following even within 80 of the end, where userScrolled alone would keep it.
    follow_ = false;
    notify();
}

void ScrollKeeper::userReachedEnd() {
    if (follow_ || !userMoved_) return;
    follow_ = true;
    newBelow_ = 0;
    notify();
}

void ScrollKeeper::setRows(int rows) {
    const int old = rows_;
    rows_ = rows;
    if (rows == old) return;
    if (settling() && follow_) {
        // Rows that load while the view settles at the bottom are not counted as new.
        snap();
        return;
    }
    if (rows > old && !atBottom_) {
        newBelow_ += rows - old;
        if (hooks_.newBelowGrew) hooks_.newBelowGrew();
        notify();
    }
    if (!follow_) return;
    if (!atBottom_ && userMoved_) return;
    // Three or more rows at once are treated as a batch and settled without animation. One or two,
    // or a removal, scroll with animation and are checked again 450 ms later.
    if (rows - old > 2 && !interacting_) {
        settleUntil_ = now() + settleRowsMs;
        settleThenLand();
        snap();
        land(false);
        return;
    }
    scrollToBottom(true, true);
    after(450, [this] {
        if (follow_ && !interacting_ && shape_.distance > 1) land(true);
    });
}

void ScrollKeeper::setStreaming(bool streaming) {
    if (streaming == streaming_) return;
    streaming_ = streaming;
    notify();
    if (streaming) return;
    auto settle = [this] {
        if (follow_ && !userMoved_ && !interacting_ && revealed_ && contentTaller_ && shape_.distance > 1) land(true);
    };
    // Checked now and again after 700 ms, since the height can still change once the stream has
    // ended.
    settle();
    after(700, settle);
}

void ScrollKeeper::streamGrew() {
    if (!streaming_ || userMoved_ || interacting_ || !contentTaller_) return;
    if (!follow_) {
        follow_ = true;
        notify();
    }
    snap();
}

void ScrollKeeper::sent() {
    // Sending cancels an earlier move by the user, so the view follows again wherever it was.
    userMoved_ = false;
    settleUntil_ = 0;
    follow_ = true;
    scrollToBottom(true);
    notify();
}

void ScrollKeeper::showMessage(const QString& id) {
    if (id.isEmpty()) return;
    follow_ = false;
    settleUntil_ = 0;
    emitScroll({Scroll::Kind::toRow, 0, id, 0.5, true});
    notify();
}

void ScrollKeeper::jump() {
    ++jumps_;
    follow_ = true;
    userMoved_ = true;
    newBelow_ = 0;
    settleUntil_ = 0;
    arriving_ = true;
    if (hooks_.jumped) hooks_.jumped();
    const bool farAway = shape_.distance > 1.5 * shape_.container && shape_.container > 0;
    // A long way is first shortened to one screen above the bottom, so the animated rest is short.
    if (farAway || hooks_.reduceMotion) {
        // With a maximum of 5000, a container of 600 and a distance of 4000, which is over 900,
        // the view jumps to 4400 and animates the last 600. With reduced motion it goes straight
        // to 5000.
        const double y = shape_.maxY - (hooks_.reduceMotion ? 0 : shape_.container);
        emitScroll({Scroll::Kind::toY, std::max(0.0, y), {}, 0, false});
    }
    notify();
    auto finish = [this] {
        scrollToBottom(true);
        after(hooks_.reduceMotion ? 60 : 480, [this] { land(true); });
    };
    // The short delay keeps the animated scroll from being requested in the same call as the jump
    // before it.
    if (farAway) after(16, finish);
    else finish();
}

void ScrollKeeper::setActive(bool active) {
    if (!active) {
        // Repeated calls keep the first time, so the absence is measured from when it began.
        if (!backgroundAt_) backgroundAt_ = now();
        return;
    }
    if (!backgroundAt_) return;
    const qint64 away = now() - *backgroundAt_;
    backgroundAt_.reset();
    // Someone reading further up who returns within 60 seconds keeps their place; otherwise the
    // chat is opened afresh at the bottom.
    if (follow_ || atBottom_ || away > backgroundReopenMs) open(QStringLiteral("foreground"));
}

void ScrollKeeper::setAllowJump(bool allow) {
    if (allow == allowJump_) return;
    allowJump_ = allow;
    notify();
}
