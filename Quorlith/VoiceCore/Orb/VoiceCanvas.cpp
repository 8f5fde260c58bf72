#include "Quorlith/VoiceCore/Orb/VoiceCanvas.h"

#include "Quorlith/BotFace/FrameClock.h"
#include "Quorlith/BotFace/UiKit.h"
#include "Quorlith/Design/DesktopSettings.h"
#include "Quorlith/Design/Motion.h"

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QDateTime>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPainter>
#include <QPalette>

#include <cmath>

namespace voice {

namespace {

// The orb reads as one picture; a caller that shows it as decoration only hides it altogether.
class CanvasAccessible final : public QAccessibleWidget {
public:
    explicit CanvasAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::Graphic) {}
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        if (widget()->property("accessibleHidden").toBool()) s.invisible = true;
        return s;
    }
    int childCount() const override { return 0; }
};

// The overflow surface only shows the canvas's picture again: screen readers skip it.
class SurfaceAccessible final : public QAccessibleWidget {
public:
    explicit SurfaceAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::Graphic) {}
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.invisible = true;
        return s;
    }
    int childCount() const override { return 0; }
};

const QString surfaceName = QStringLiteral("voice.overflow");

QAccessibleInterface* canvasAccessible(const QString& className, QObject* object) {
    if (!object || !object->isWidgetType()) return nullptr;
    if (className == QLatin1String("voice::VoiceCanvas")) return new CanvasAccessible(static_cast<QWidget*>(object));
    if (className == QLatin1String("QWidget") && object->objectName() == surfaceName)
        return new SurfaceAccessible(static_cast<QWidget*>(object));
    return nullptr;
}

// Shows the canvas's whole image, pads included, over the canvas's rectangle widened by them.
class OverflowSurface final : public QWidget {
public:
    OverflowSurface(const VoiceCanvas* canvas, QWidget* host) : QWidget(host), canvas_(canvas) {
        setObjectName(surfaceName);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.drawImage(QPointF(0, 0), canvas_->image());
    }

private:
    const VoiceCanvas* canvas_;  // deletes this surface before it goes
};

// Where the overflow lives: the canvas's window, or the viewport of the scroll area it sits in, which
// clips it as it clips the canvas. None for a canvas that is its own window.
QWidget* hostOf(const QWidget* canvas) {
    for (QWidget* up = canvas->parentWidget(); up; up = up->parentWidget()) {
        if (up->isWindow()) return up;
        const auto* area = qobject_cast<const QAbstractScrollArea*>(up->parentWidget());
        if (area && area->viewport() == up) return up;
    }
    return nullptr;
}

}  // namespace

VoiceCanvas::VoiceCanvas(UiKit* kit, PresetResolver resolve, VoiceState state, VoiceSource source, VoiceStyle style,
                         std::optional<VoiceMood> mood, std::optional<double> direction, int size, bool colourful,
                         QWidget* parent)
    : QWidget(parent), kit_(kit), ownClock_(kit ? nullptr : std::make_unique<FrameClock>()),
      clock_(kit ? kit->frames() : *ownClock_), resolve_(std::move(resolve)), state_(state), source_(std::move(source)),
      style_(std::move(style)), mood_(mood), direction_(direction), size_(size), colourful_(colourful),
      engine_(std::make_unique<OrbEngine>()) {
    static const bool installed = [] {
        QAccessible::installFactory(canvasAccessible);
        return true;
    }();
    Q_UNUSED(installed);
    setFixedSize(size, size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setAccessibleName(VoiceStates::label(state_));
}

VoiceCanvas::~VoiceCanvas() {
    clock_.unsubscribe(this);
    delete overflow_.data();
}

void VoiceCanvas::setState(VoiceState state) {
    state_ = state;
    setAccessibleName(VoiceStates::label(state_));
}

void VoiceCanvas::setMood(std::optional<VoiceMood> mood) { mood_ = mood; }
void VoiceCanvas::setDirection(std::optional<double> direction) { direction_ = direction; }

void VoiceCanvas::setStyle(const VoiceStyle& style) {
    style_ = style;
    updateTicking();
}

void VoiceCanvas::setSaturation(double saturation) {
    saturation_ = saturation;
    update();
    if (overflow_) overflow_->update();
}

bool VoiceCanvas::ticking() const { return clock_.isSubscribed(this); }

double VoiceCanvas::timeNow() {
    // Seconds since 2001-01-01 00:00 UTC.
    return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0 - 978307200.0;
}

ResolvedPreset VoiceCanvas::presetNow() const {
    if (engine_->cache) return engine_->cache->second;
    return resolve_ ? resolve_(size_) : ResolvedPreset{};
}

double VoiceCanvas::leanMargin() const { return style_.leanMargin.value_or(presetNow().leanMargin); }

VoiceCanvas::Pads VoiceCanvas::pads() const {
    const ResolvedPreset preset = presetNow();
    Pads p;
    p.margin = style_.lean.value_or(preset.lean).reach(size_);
    p.roomLeft = std::min(room_.first, p.margin);
    p.roomRight = std::min(room_.second, p.margin);
    const double pad = p.margin > 0 ? style_.leanMargin.value_or(preset.leanMargin) : 0;
    p.left = pad + p.roomLeft;
    p.right = pad + p.roomRight;
    return p;
}

void VoiceCanvas::measureRoom(const QRectF& frame, double margin, double windowWidth) {
    const double left = std::max(0.0, std::floor(frame.left() - margin));
    const double right = std::max(0.0, std::floor(windowWidth - frame.right() - margin));
    if (std::abs(left - room_.first) > 1 || std::abs(right - room_.second) > 1 || std::isinf(room_.first))
        room_ = {left, right};
}

void VoiceCanvas::measure() {
    // The room is measured against this orb's own window: the one it is drawn in.
    const QWidget* top = window();
    if (!top || top == this) return;
    const QPoint origin = mapTo(top, QPoint(0, 0));
    measureRoom(QRectF(origin, QSizeF(width(), height())), leanMargin(), top->width());
}

bool VoiceCanvas::dark() const {
    switch (style_.theme) {
    case VoiceTheme::dark: return true;
    case VoiceTheme::light: return false;
    case VoiceTheme::automatic: break;
    }
    if (kit_) return kit_->desktop().dark();
    return QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
}

bool VoiceCanvas::still() const { return style_.paused || QLMotion::reduceMotion(); }

void VoiceCanvas::render(double time) {
    const double dpr = devicePixelRatioF();
    const Pads p = pads();
    // Whole points, so the square sits on the surface's pixel grid.
    imagePads_ = p;
    imagePads_.left = std::ceil(p.left);
    imagePads_.right = std::ceil(p.right);
    const double width = size_ + imagePads_.left + imagePads_.right;
    const QSize pixels(int(std::ceil(width * dpr)), int(std::ceil(size_ * dpr)));
    if (image_.size() != pixels) image_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    image_.setDevicePixelRatio(dpr);
    image_.fill(Qt::transparent);
    OrbEngine::Input input;
    input.resolve = resolve_;
    input.state = state_;
    input.source = source_;
    input.style = style_;
    input.mood = mood_;
    input.direction = direction_;
    input.left = p.roomLeft;
    input.right = p.roomRight;
    input.size = size_;
    input.colourful = colourful_;
    input.dark = dark();
    input.still = still();
    last_ = engine_->advance(input, time);
    paintOrb(last_.frame, last_.paint, image_, imagePads_.left);
    if (saturation_ <= 0) desaturate(image_);
    if (overflow_) {
        placeOverflow();
        overflow_->update();
    } else {
        update();
    }
}

void VoiceCanvas::attachOverflow() {
    for (const QPointer<QWidget>& up : std::as_const(watched_))
        if (up) up->removeEventFilter(this);
    watched_.clear();
    QWidget* host = hostOf(this);
    if (!host) {
        delete overflow_.data();
        update();
        return;
    }
    if (!overflow_)
        overflow_ = new OverflowSurface(this, host);
    else if (overflow_->parentWidget() != host)
        overflow_->setParent(host);
    // Moves of the canvas or of any widget between it and the host move the picture.
    for (QWidget* up = this; up && up != host; up = up->parentWidget()) {
        up->installEventFilter(this);
        watched_.append(up);
    }
    // Just above the branch that holds the canvas: what the host stacks above that branch (a sheet, a
    // popup) stays above the orb too.
    QWidget* branch = this;
    while (branch->parentWidget() != host) branch = branch->parentWidget();
    overflow_->stackUnder(branch);
    branch->stackUnder(overflow_);
    placeOverflow();
    overflow_->show();
}

void VoiceCanvas::placeOverflow() {
    if (!overflow_) return;
    const QPoint origin = mapTo(overflow_->parentWidget(), QPoint(0, 0));
    const int left = int(imagePads_.left), right = int(imagePads_.right);
    const QRect place(origin.x() - left, origin.y(), size_ + left + right, size_);
    if (overflow_->geometry() != place) overflow_->setGeometry(place);
}

bool VoiceCanvas::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize: placeOverflow(); break;
    case QEvent::ParentChange:
        // The host may have changed; find it again once the move has settled.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (isVisible()) attachOverflow();
            },
            Qt::QueuedConnection);
        break;
    default: break;
    }
    return QWidget::eventFilter(watched, event);
}

void VoiceCanvas::updateTicking() {
    const bool run = shown_ && !style_.paused;
    if (run == ticking()) return;
    if (run)
        subscribe();
    else
        clock_.unsubscribe(this);
}

void VoiceCanvas::subscribe() {
    clock_.subscribe(
        this,
        [this](double) {
            // Covered by another window or scrolled away: nothing to draw.
            if (visibleRegion().isEmpty()) return;
            measure();
            QElapsedTimer timer;
            timer.start();
            render(timeNow());
            adaptRate(double(timer.nsecsElapsed()) / 1e6);
        },
        divider_);
}

void VoiceCanvas::adaptRate(double millis) {
    // A frame that takes most of a display frame to draw (a large dark orb on a slow or busy machine)
    // would starve the window: the orb then draws every other display frame, and returns to every
    // frame once drawing is cheap again. Its motion is timed by the clock, not by the frame count.
    cost_ = cost_ == 0 ? millis : cost_ + (millis - cost_) * 0.1;
    const int wanted = cost_ > 11 ? 2 : (cost_ < 6 ? 1 : divider_);
    if (wanted == divider_) return;
    divider_ = wanted;
    if (ticking()) subscribe();
}

void VoiceCanvas::paintEvent(QPaintEvent*) {
    if (image_.isNull()) render(timeNow());
    if (overflow_ && overflow_->isVisible()) return;
    // No host to overflow into: the square's part of the picture.
    QPainter painter(this);
    painter.drawImage(QPointF(-imagePads_.left, 0), image_);
}

void VoiceCanvas::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    shown_ = true;
    measure();
    attachOverflow();
    updateTicking();
}

void VoiceCanvas::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    shown_ = false;
    if (overflow_) overflow_->hide();
    updateTicking();
}

}  // namespace voice
