/*
 * Draws Mind's icon and decides when it moves. updateTimer() alone starts and stops the timer; the
 * constructor, selection changes, show and hide events and each tick go through it. A running
 * timer is also what breathing() reports, and paintEvent() takes its phase from the clock only
 * then. The drawing itself is in the static paint(), which depends on nothing but its arguments
 * and works in fractions of the box size, so one set of numbers serves any size.
 */
#include "Quorlith/Mind/MindCell.h"

#include "Quorlith/Design/ContinuousShapes.h"
#include "Quorlith/Design/Motion.h"

#include <QDateTime>
#include <QPainter>
#include <QTimer>
#include <cmath>

namespace {

constexpr double pi = 3.14159265358979323846;

double referenceSeconds() {
    // Worked out on the first call and kept. Dividing by 1000.0 keeps the fraction, so a 50 ms
    // frame moves the time by 0.05 s.
    static const qint64 reference = QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();
    return double(QDateTime::currentMSecsSinceEpoch() - reference) / 1000.0;
}

// A circle `diameter` across, centred at the box centre moved by (dx, dy) fractions of the size.
QRectF circle(const QPointF& centre, qreal size, qreal diameter, qreal dx, qreal dy) {
    // `dx` and `dy` are fractions of the size, but `diameter` is already in drawing units. At size
    // 20, (0.22, -0.18) moves the centre 4.4 right and 3.6 up, since y grows downwards.
    const QPointF c = centre + QPointF(dx * size, dy * size);
    return QRectF(c.x() - diameter / 2, c.y() - diameter / 2, diameter, diameter);
}

QPen strokePen(const QColor& color, qreal width, Qt::PenCapStyle cap) {
    QPen pen(color, width, Qt::SolidLine, cap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    return pen;
}

}  // namespace

MindCell::MindCell(Style style, qreal size, bool selected, QWidget* parent, std::function<bool()> reduceMotion)
    : QWidget(parent), style_(style), size_(size), selected_(selected), reduceMotion_(std::move(reduceMotion)),
      timer_(new QTimer(this)) {
    setObjectName(QStringLiteral("mind.cell"));
    setAccessibleName(QStringLiteral("Mind"));
    // A fractional size is rounded up so the drawing is not cut off: 17.5 gives an 18 wide widget,
    // and paintEvent() centres the drawing with 0.25 to spare on each side.
    setFixedSize(qCeil(size), qCeil(size));
    timer_->setInterval(frameMs);
    // Each tick asks again, so a reduce-motion setting turned on stops the breath at once.
    connect(timer_, &QTimer::timeout, this, [this]() {
        updateTimer();
        update();
    });
    // The widget is not visible yet, so this leaves the timer stopped; showEvent() starts it for a
    // selected icon.
    updateTimer();
}

QString MindCell::toString(Style style) {
    switch (style) {
    case Style::cell: return QStringLiteral("cell");
    case Style::cluster: return QStringLiteral("cluster");
    case Style::helix: return QStringLiteral("helix");
    }
    return {};
}

void MindCell::setSelected(bool selected) {
    if (selected == selected_) return;
    selected_ = selected;
    updateTimer();
    // Needed even when the timer has just stopped: this last redraw brings a deselected icon back
    // to phase 0.
    update();
}

// No colour means the palette's window text colour, looked up at each paint.
void MindCell::setColor(std::optional<QColor> color) {
    color_ = std::move(color);
    update();
}

// Both sources answer "reduce motion", hence the negation; the desktop is asked only when the
// caller gave no function.
bool MindCell::motionAllowed() const { return !(reduceMotion_ ? reduceMotion_() : QLMotion::systemReduceMotion()); }

bool MindCell::breathing() const { return timer_->isActive(); }

void MindCell::updateTimer() {
    // Timed redraws only while selected, shown and allowed to move.
    if (selected_ && isVisible() && motionAllowed()) {
        // start() on a running timer would begin its interval anew, so a running one is left
        // alone.
        if (!timer_->isActive()) timer_->start();
    } else {
        timer_->stop();
    }
}

// Qt has already updated isVisible() when this event arrives, so updateTimer() sees the new state;
// the same holds for hideEvent().
void MindCell::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    updateTimer();
}

void MindCell::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    updateTimer();
}

QSize MindCell::sizeHint() const { return {qCeil(size_), qCeil(size_)}; }

// Shifts the sine from -1..1 to 0..1: 0 s gives 0.5, 0.8 s gives 1 and 2.4 s gives 0.
double MindCell::phaseAt(double seconds) { return (std::sin(2 * pi * seconds / breathSeconds) + 1) / 2; }

QPainterPath MindCell::helixPath(const QRectF& rect, double phase) {
    const double w = rect.width();
    const double h = rect.height();
    const double mid = rect.center().x();
    const double top = rect.top();
    constexpr int segments = 24;
    constexpr double turns = 1.2;
    QPainterPath path;
    // Starting the second strand half a turn later puts it opposite the first at every height;
    // `phase` turns both together.
    for (const double o : {0.0, pi}) {
        path.moveTo(mid + std::sin(o + phase) * w / 2, top);
        for (int i = 1; i <= segments; ++i) {
            const double f = double(i) / segments;
            path.lineTo(mid + std::sin(f * 2 * pi * turns + phase + o) * w / 2, top + f * h);
        }
    }
    // Rungs use the same steps as the strands, so their ends land on strand points. With a width
    // of 10 and phase 0, k = 3 gives f = 0.125 and a sine of about 0.81, so the rung runs about
    // 4.05 to each side of the middle. Near a crossing the rungs shrink towards nothing.
    for (const int k : {3, 8, 13, 18, 23}) {
        const double f = double(k) / segments;
        const double a = f * 2 * pi * turns + phase;
        path.moveTo(mid + std::sin(a) * w / 2, top + f * h);
        path.lineTo(mid + std::sin(a + pi) * w / 2, top + f * h);
    }
    return path;
}

void MindCell::paint(QPainter& painter, const QRectF& box, Style style, double phase, const QColor& color) {
    const qreal s = qMin(box.width(), box.height());
    const QPointF c = box.center();
    const qreal lw = strokeWidth(s);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QPen line = strokePen(color, lw, Qt::FlatCap);
    auto stroke = [&](const QRectF& r) {
        painter.setPen(line);
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(r);
    };
    auto fill = [&](const QRectF& r) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawEllipse(r);
    };
    switch (style) {
    case Style::cell: {
        // A circle framed 0.9 by 0.86 is 0.86 across.
        stroke(circle(c, s, 0.86 * s, 0, 0));
        // Only the nucleus breathes in this style, from 0.30 to 0.33 of the size.
        fill(circle(c, s, nucleusDiameter(s, phase), -0.05, 0.02));
        fill(circle(c, s, 0.1 * s, 0.22, -0.18));
        // The rod: a 0.16 by 0.08 capsule turned 30 degrees about its own centre.
        painter.save();
        // The origin moves to the rod's centre before the turn, so the rectangle around (0, 0)
        // spins in place; the inner save and restore keep the turn from what is drawn later.
        painter.translate(c + QPointF(0.18 * s, 0.22 * s));
        painter.rotate(30);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        const QRectF rod(-0.08 * s, -0.04 * s, 0.16 * s, 0.08 * s);
        painter.drawPath(continuousCapsule(rod));
        painter.restore();
        break;
    }
    // Each dot repeats the offsets of its ring, so a ring and its dot must be moved together. Only
    // the third ring changes with the phase.
    case Style::cluster:
        stroke(circle(c, s, 0.56 * s, -0.16, 0.10));
        stroke(circle(c, s, 0.46 * s, 0.20, 0.16));
        stroke(circle(c, s, thirdRingDiameter(s, phase), 0.06, -0.24));
        fill(circle(c, s, 0.13 * s, -0.16, 0.10));
        fill(circle(c, s, 0.10 * s, 0.20, 0.16));
        fill(circle(c, s, 0.09 * s, 0.06, -0.24));
        break;
    case Style::helix: {
        stroke(circle(c, s, 0.86 * s, 0, 0));
        const QRectF frame(c.x() - 0.17 * s, c.y() - 0.28 * s, 0.34 * s, 0.56 * s);
        painter.setPen(strokePen(color, 0.9 * lw, Qt::RoundCap));
        painter.setBrush(Qt::NoBrush);
        // A phase of 0 to 1 becomes 0 to half a turn, so the helix swings there and back rather
        // than spinning on.
        painter.drawPath(helixPath(frame, phase * pi));
        break;
    }
    }
    painter.restore();
}

void MindCell::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // A resting icon uses 0.0 and not the clock, so a chance repaint cannot shift it.
    const double phase = breathing() ? phaseAt(referenceSeconds()) : 0.0;
    const QRectF box((width() - size_) / 2, (height() - size_) / 2, size_, size_);
    paint(painter, box, style_, phase, color_.value_or(palette().color(QPalette::WindowText)));
}

#include "moc_MindCell.cpp"
