#include "Quorlith/VoiceCore/Thinking/ThinkingOrb.h"

#include "Quorlith/BotFace/FrameClock.h"
#include "Quorlith/BotFace/UiKit.h"
#include "Quorlith/Design/DesktopSettings.h"
#include "Quorlith/Platform/LowPower.h"
#include "Quorlith/VoiceCore/Thinking/ThinkingFrames.h"

#include <QDateTime>
#include <QPainter>

#include <algorithm>
#include <cmath>

ThinkingOrb::ThinkingOrb(UiKit& kit, OrbState state, qreal size, QWidget* parent)
    : QWidget(parent), kit_(kit), state_(state), size_(size), time_(clock()) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleName(OrbStates::label(state_));
    connect(&kit_.desktop(), &DesktopSettings::reduceMotionChanged, this, [this] {
        follow();
        update();
    });
    connect(&kit_.desktop(), &DesktopSettings::appearanceChanged, this, [this] { update(); });
    connect(&kit_.lowPower(), &LowPower::changed, this, [this] {
        follow();
        update();
    });
}

void ThinkingOrb::setState(OrbState state) {
    if (state == state_) return;
    state_ = state;
    setAccessibleName(OrbStates::label(state_));
    update();
}

bool ThinkingOrb::calm() const { return kit_.desktop().reduceMotion() || kit_.lowPower().enabled(); }

bool ThinkingOrb::reduceMotion() const { return kit_.desktop().reduceMotion(); }

bool ThinkingOrb::ticking() const { return kit_.frames().isSubscribed(this); }

QSize ThinkingOrb::sizeHint() const {
    const int side = int(std::ceil(size_));
    return {side, side};
}

double ThinkingOrb::clock() {
    const double sinceReference = double(QDateTime::currentMSecsSinceEpoch()) / 1000.0 - 978307200.0;
    return std::fmod(sinceReference, 10000.0);
}

void ThinkingOrb::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    follow();
}

void ThinkingOrb::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    follow();
}

void ThinkingOrb::follow() {
    if (!isVisible() || calm()) {
        kit_.frames().unsubscribe(this);
        return;
    }
    // Half the display rate: at most 30 frames a second.
    kit_.frames().subscribe(this, [this](double) {
        time_ = clock();
        update();
    }, 2);
}

void ThinkingOrb::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const qreal side = std::min<qreal>(size_, std::min(width(), height()));
    paint(painter, QRectF((width() - side) / 2, (height() - side) / 2, side, side), state_, kit_.desktop().dark(),
          calm() ? stillTime : time_);
}

QColor ThinkingOrb::ink(double white, double alpha, bool dark) {
    double g = std::clamp(white, 0.0, 1.0);
    if (dark) g = 1 - g;
    QColor color = QColor::fromRgbF(float(g), float(g), float(g));
    color.setAlphaF(float(std::clamp(alpha, 0.0, 1.0)));
    return color;
}

void ThinkingOrb::paint(QPainter& painter, const QRectF& disc, OrbState state, bool dark, double time) {
    const thinking::OrbEngine::Setup setup = thinking::OrbEngine::params(state, disc.width());
    const thinking::OrbEngine::Frame frame = thinking::OrbEngine::build(state, setup.set, setup.base, time * setup.speed);
    const double k = disc.width() / setup.base;
    const auto grey = [dark](double white, double alpha) { return ink(white, alpha, dark); };
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(disc.topLeft());
    // Lines first, under every dot whatever their depth; then the dots far to near.
    for (const thinking::OrbEngine::Line& line : frame.lines) {
        painter.setPen(QPen(grey(line.white, line.a), line.w * k, Qt::SolidLine, Qt::FlatCap));
        painter.drawLine(QPointF(line.x1 * k, line.y1 * k), QPointF(line.x2 * k, line.y2 * k));
    }
    painter.setPen(Qt::NoPen);
    for (const thinking::OrbEngine::Dot& dot : frame.dots) {
        painter.setBrush(grey(dot.white, dot.a));
        painter.drawEllipse(QRectF(dot.x * k - dot.r * k, dot.y * k - dot.r * k, 2 * dot.r * k, 2 * dot.r * k));
    }
    painter.restore();
}

#include "moc_ThinkingOrb.cpp"
