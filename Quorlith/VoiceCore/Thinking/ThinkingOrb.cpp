#include "Quorlith/VoiceCore/Thinking/ThinkingOrb.h"

#include "Quorlith/BotFace/FrameClock.h"
#include "Quorlith/BotFace/UiKit.h"
#include "Quorlith/Design/DesktopSettings.h"
#include "Quorlith/Platform/LowPower.h"
#include "Quorlith/VoiceCore/Thinking/ThinkingFrames.h"

#include <QDateTime>
#include <QHash>
#include <QImage>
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

namespace {

// Antialiased dots drawn from sprites: the rasteriser's own disc, drawn once per radius and position
// within the pixel (to 1/16 of a pixel in radius, 1/8 in place) as a coverage mask, tinted with the
// dot's grey and copied at whole device pixels with the dot's opacity. A tint and a copy cost a fraction
// of rasterising a disc, and the orb draws dozens to hundreds of them a frame, each of its own grey.
class DotSprites {
public:
    struct Sprite {
        const QImage* image = nullptr;
        QPoint origin;  // where the sprite's top left lies from the dot's whole device pixel
    };
    // `radius` in device pixels, the phases in eighths of a pixel (0 to 7), `ratio` the device's own
    // pixel ratio under the painter's transform (the sprite is drawn at its native pixels). The sprite
    // holds until the next call.
    Sprite get(double radius, double grey, int px, int py, double ratio) {
        const int rq = std::clamp(int(std::lround(radius * 16)), 1, 16000);
        const int dq = std::clamp(int(std::lround(ratio * 64)), 1, 1023);
        const QImage& mask = maskOf((quint64(dq) << 40) | (quint64(rq) << 16) | quint64(px << 3) | quint64(py), rq, px, py);
        const int side = mask.width();
        if (tinted_.width() != side || tinted_.devicePixelRatio() != ratio) {
            tinted_ = QImage(side, side, QImage::Format_ARGB32_Premultiplied);
            tinted_.setDevicePixelRatio(ratio);
        }
        // The disc in the grey: what the rasteriser gives for an opaque brush of that grey.
        const int level = int(std::lround(std::clamp(grey, 0.0, 1.0) * 255));
        const uchar* from = mask.constBits();
        uchar* to = tinted_.bits();
        const qsizetype inLine = mask.bytesPerLine(), outLine = tinted_.bytesPerLine();
        for (int y = 0; y < side; ++y) {
            const uchar* in = from + y * inLine;
            auto* out = reinterpret_cast<QRgb*>(to + y * outLine);
            for (int x = 0; x < side; ++x) {
                const int c = (level * in[x] + 127) / 255;
                out[x] = qRgba(c, c, c, in[x]);
            }
        }
        return {&tinted_, QPoint(-(side / 2), -(side / 2))};
    }

private:
    const QImage& maskOf(quint64 key, int rq, int px, int py) {
        auto found = masks_.constFind(key);
        if (found != masks_.constEnd()) return *found;
        // A frame or two of new sizes at most; a cache grown past any use is started again.
        if (masks_.size() > 4096) masks_.clear();
        const double r = rq / 16.0;
        const int reach = int(std::ceil(r)) + 2;
        QImage mask(2 * reach + 1, 2 * reach + 1, QImage::Format_Alpha8);
        mask.fill(0);
        QPainter painter(&mask);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        painter.drawEllipse(QPointF(reach + px / 8.0, reach + py / 8.0), r, r);
        painter.end();
        return *masks_.insert(key, std::move(mask));
    }

    QHash<quint64, QImage> masks_;
    QImage tinted_;
};

// Painting happens on the GUI thread; a thread that paints gets its own sprites.
DotSprites& dotSprites() {
    thread_local DotSprites sprites;
    return sprites;
}

// The connecting lines, each stroked opaque on a scratch image and laid on the painter at its opacity:
// the same pixels as a translucent stroke, but an opaque stroke is filled in place, where a translucent
// one long enough is handed to the rasteriser's worker threads and waits on them, which costs many
// times the stroke.
QImage& lineScratch(int width, int height) {
    thread_local QImage scratch;
    if (scratch.width() < width || scratch.height() < height)
        scratch = QImage(std::max(width, scratch.width()), std::max(height, scratch.height()), QImage::Format_ARGB32_Premultiplied);
    return scratch;
}

}  // namespace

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
    const QTransform toDevice = painter.deviceTransform();
    // Sprites where the painter only moves and scales evenly (every widget and image paint); a turned
    // or sheared painter draws the lines and discs themselves.
    if (!(toDevice.type() <= QTransform::TxScale && std::abs(toDevice.m11() - toDevice.m22()) < 1e-9 && toDevice.m11() > 0)) {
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
        return;
    }
    const double scale = toDevice.m11();
    const double opacity = painter.opacity();
    // What remains under no transform of ours: the device's own pixel ratio and, for a widget drawn
    // inside its window (or into a parent's grab), the widget's place there. Sprites and scratch are
    // placed in device pixels, which already hold that place, so they go through its inverse.
    painter.resetTransform();
    const QTransform rest = painter.deviceTransform();
    const double ratio = rest.m11() > 0 ? rest.m11() : 1.0;
    const auto logical = [&rest, ratio](double x, double y) { return QPointF((x - rest.dx()) / ratio, (y - rest.dy()) / ratio); };

    // Lines first, under every dot whatever their depth; then the dots far to near.
    if (!frame.lines.empty()) {
        struct Stroke {
            QPointF a, b;
            QRect box;  // the whole device pixels it can touch
        };
        std::vector<Stroke> strokes;
        strokes.reserve(frame.lines.size());
        QSize most;
        for (const thinking::OrbEngine::Line& line : frame.lines) {
            const QPointF a = toDevice.map(QPointF(line.x1 * k, line.y1 * k)), b = toDevice.map(QPointF(line.x2 * k, line.y2 * k));
            const double reach = line.w * k * scale / 2 + 1;
            const QPoint from(int(std::floor(std::min(a.x(), b.x()) - reach)), int(std::floor(std::min(a.y(), b.y()) - reach)));
            const QPoint to(int(std::ceil(std::max(a.x(), b.x()) + reach)), int(std::ceil(std::max(a.y(), b.y()) + reach)));
            strokes.push_back({a - from, b - from, QRect(from, QSize(to.x() - from.x(), to.y() - from.y()))});
            most = most.expandedTo(strokes.back().box.size());
        }
        QImage& scratch = lineScratch(most.width(), most.height());
        QPainter stroke(&scratch);
        stroke.setRenderHint(QPainter::Antialiasing);
        // An opaque stroke onto transparency is the same over it or in its place; in place also clears.
        stroke.setCompositionMode(QPainter::CompositionMode_Source);
        for (std::size_t i = 0; i < strokes.size(); ++i) {
            const thinking::OrbEngine::Line& line = frame.lines[i];
            const QRect box = strokes[i].box;
            const QRect local(QPoint(0, 0), box.size());
            stroke.fillRect(local, Qt::transparent);
            stroke.setPen(QPen(grey(line.white, 1), line.w * k * scale, Qt::SolidLine, Qt::FlatCap));
            stroke.drawLine(strokes[i].a, strokes[i].b);
            painter.setOpacity(opacity * std::clamp(line.a, 0.0, 1.0));
            painter.drawImage(QRectF(logical(box.left(), box.top()), QSizeF(box.size()) / ratio), scratch, local);
        }
    }
    DotSprites& sprites = dotSprites();
    for (const thinking::OrbEngine::Dot& dot : frame.dots) {
        const QPointF centre = toDevice.map(QPointF(dot.x * k, dot.y * k));
        // Eighths of a pixel: the whole pixel and the phase within it.
        const qint64 qx = std::llround(centre.x() * 8), qy = std::llround(centre.y() * 8);
        const qint64 cx = qx >= 0 ? qx / 8 : -((-qx + 7) / 8), cy = qy >= 0 ? qy / 8 : -((-qy + 7) / 8);
        double g = std::clamp(dot.white, 0.0, 1.0);
        if (dark) g = 1 - g;
        const DotSprites::Sprite sprite = sprites.get(dot.r * k * scale, g, int(qx - 8 * cx), int(qy - 8 * cy), ratio);
        painter.setOpacity(opacity * std::clamp(dot.a, 0.0, 1.0));
        painter.drawImage(logical(double(cx + sprite.origin.x()), double(cy + sprite.origin.y())), *sprite.image);
    }
    painter.restore();
}

#include "moc_ThinkingOrb.cpp"
