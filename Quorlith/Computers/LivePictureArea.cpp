#include "Quorlith/Computers/LivePictureArea.h"

#include "Quorlith/Computers/LiveScreenGeometry.h"
#include "Quorlith/Design/Typography.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QWheelEvent>

namespace {

QColor paperColor(const QWidget* widget) {
    return widget->palette().color(QPalette::Window).lightness() < 128 ? QColor(0, 0, 0) : QColor(255, 255, 255);
}

}

LivePictureArea::LivePictureArea(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("live.picture"));
    setFocusPolicy(Qt::StrongFocus);
    // It takes the keyboard, so a screen reader needs a name for it: what it shows.
    setAccessibleName(QStringLiteral("Live screen"));
    setAttribute(Qt::WA_AcceptTouchEvents);
    setMinimumSize(200, 160);
}

void LivePictureArea::setImage(QImage image) {
    image_ = std::move(image);
    update();
}

void LivePictureArea::setZoom(double zoom) {
    zoom_ = LiveScreenGeometry::clampZoom(zoom);
    update();
}

void LivePictureArea::setOverlay(Overlay overlay) {
    overlay_ = std::move(overlay);
    update();
}

void LivePictureArea::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), paperColor(this));
    if (image_.isNull()) return;
    painter.setClipRect(rect());
    // Smooth scaling stands for the medium interpolation: the picture is scaled here, never decoded again.
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(LiveScreenGeometry::shownRect(QSizeF(size()), QSizeF(image_.size()), zoom_), image_);

    painter.setRenderHint(QPainter::Antialiasing);
    const QColor green(52, 199, 89), orange(255, 149, 0), secondary(142, 142, 147);
    const QColor& dot = overlay_.dot == Dot::green ? green : overlay_.dot == Dot::orange ? orange : secondary;
    // Status chip, top leading, inset 10.
    QFont caption = font();
    caption = QLFont::resized(caption, 0.85);
    caption.setWeight(QFont::DemiBold);
    painter.setFont(caption);
    const QFontMetrics metrics(caption);
    const QRectF statusBox(10, 10, 10 + 8 + 6 + metrics.horizontalAdvance(overlay_.status) + 10, metrics.height() + 12);
    paintChip(painter, statusBox, overlay_.status, &dot);

    if (overlay_.working) {
        const QRectF box(12, height() - 12 - 44, width() - 24, 44);
        QPainterPath capsule;
        capsule.addRoundedRect(box, box.height() / 2, box.height() / 2);
        painter.fillPath(capsule, QColor(236, 236, 240, 225));
        painter.setPen(Qt::black);
        painter.drawText(box.adjusted(16, 4, -16, -box.height() / 2), Qt::AlignLeft | Qt::AlignVCenter, overlay_.workingTitle);
        painter.setPen(secondary);
        const QString step = metrics.elidedText(overlay_.workingStep, Qt::ElideRight, int(box.width() - 32));
        painter.drawText(box.adjusted(16, box.height() / 2, -16, -4), Qt::AlignLeft | Qt::AlignVCenter, step);
    }
    if (overlay_.ownerDrives) {
        QPen border(orange, 3, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
        painter.setPen(border);
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), 2, 2);
    }
}

void LivePictureArea::paintChip(QPainter& painter, const QRectF& box, const QString& text, const QColor* dot) const {
    QPainterPath capsule;
    capsule.addRoundedRect(box, box.height() / 2, box.height() / 2);
    painter.fillPath(capsule, QColor(236, 236, 240, 225));
    qreal x = box.left() + 10;
    if (dot) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(*dot);
        painter.drawEllipse(QRectF(x, box.center().y() - 4, 8, 8));
        x += 8 + 6;
    }
    painter.setPen(Qt::black);
    painter.drawText(QRectF(x, box.top(), box.right() - x, box.height()), Qt::AlignLeft | Qt::AlignVCenter, text);
}

void LivePictureArea::mouseReleaseEvent(QMouseEvent* event) {
    // The release that ends a double click is not a second single click.
    if (doubleClicked_) {
        doubleClicked_ = false;
        return;
    }
    if (event->button() == Qt::LeftButton) Q_EMIT tapped(event->position());
}

void LivePictureArea::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    doubleClicked_ = true;
    Q_EMIT doubleTapped();
}

void LivePictureArea::zoomStep(double factor) {
    Q_EMIT pinchChanged(factor);
    Q_EMIT pinchEnded();
}

void LivePictureArea::wheelEvent(QWheelEvent* event) {
    if (!(event->modifiers() & Qt::ControlModifier)) return QWidget::wheelEvent(event);
    zoomStep(event->angleDelta().y() > 0 ? 1.25 : 0.8);
}

void LivePictureArea::keyPressEvent(QKeyEvent* event) {
    if (event->modifiers() & Qt::ControlModifier) {
        if (event->key() == Qt::Key_Plus || event->key() == Qt::Key_Equal) return zoomStep(1.25);
        if (event->key() == Qt::Key_Minus) return zoomStep(0.8);
    }
    QWidget::keyPressEvent(event);
}

bool LivePictureArea::event(QEvent* event) {
    if (event->type() == QEvent::NativeGesture) {
        auto* gesture = static_cast<QNativeGestureEvent*>(event);
        if (gesture->gestureType() == Qt::ZoomNativeGesture) {
            // Touchpad pinch: the value is the step since the last event; keep the product since its start.
            pinch_ = pinching_ ? pinch_ * (1 + gesture->value()) : (1 + gesture->value());
            pinching_ = true;
            Q_EMIT pinchChanged(pinch_);
            return true;
        }
        if (gesture->gestureType() == Qt::EndNativeGesture && pinching_) {
            pinching_ = false;
            pinch_ = 1.0;
            Q_EMIT pinchEnded();
            return true;
        }
    }
    return QWidget::event(event);
}

#include "moc_LivePictureArea.cpp"
