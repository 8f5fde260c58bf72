#include "Quorlith/Computers/LivePictureArea.h"

#include "Quorlith/Computers/LiveScreenGeometry.h"
#include "Quorlith/BotFace/BotView.h"
#include "Quorlith/BotFace/UiKit.h"
#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/QLSpinner.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/Transitions.h"
#include "Quorlith/Design/Typography.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>
#include <cmath>
#include <QPalette>
#include <QWheelEvent>

namespace {

QColor paperColor(const QWidget* widget) {
    return widget->palette().color(QPalette::Window).lightness() < 128 ? QColor(0, 0, 0) : QColor(255, 255, 255);
}

// The chips' glass: the paper colour, a little see-through, inside a hairline; it holds in both
// appearances because it is asked while painting.
void paintGlass(QPainter& painter, const QRectF& box) {
    QPainterPath capsule;
    capsule.addRoundedRect(box, box.height() / 2, box.height() / 2);
    painter.fillPath(capsule, Color::withOpacity(Color::paper(), 0.86));
    painter.setPen(QPen(Color::separator(), 1));
    painter.drawPath(capsule);
}

// The working chip: the main bot's face, "<bot> is working" over the step, and a spinner, on glass.
class WorkingChip final : public QWidget {
public:
    explicit WorkingChip(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("live.working"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        row_ = new QHBoxLayout(this);
        row_->setContentsMargins(12, 8, 12, 8);
        row_->setSpacing(10);
    }
    QHBoxLayout* row() const { return row_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        paintGlass(painter, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    }

private:
    QHBoxLayout* row_;
};

// The user drives: an orange frame, 3 wide, corners of 2, over the whole area; it takes no clicks.
class ControlFrame final : public QWidget {
public:
    explicit ControlFrame(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("live.frame"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPen pen(QColor(255, 149, 0), 3, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
        pen.setMiterLimit(10);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), 2, 2);
    }
};

// Where the chip comes from and goes to: below the bottom edge, its own height and the inset away.
const QLTransition::Far chipFar{.offset = QPointF(0, LivePictureArea::chipInset), .edge = Qt::BottomEdge};

}

LivePictureArea::LivePictureArea(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("live.picture"));
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QStringLiteral("Live screen"));
    setAttribute(Qt::WA_AcceptTouchEvents);
    setMinimumSize(200, 160);

    auto* chip = new WorkingChip(this);
    chipWidget_ = chip;
    auto* column = new QVBoxLayout;
    column->setSpacing(1);
    chipTitle_ = new QLText(QString(), QLFont::caption(QFont::DemiBold), QLText::Tone::primary, 1, chip);
    chipTitle_->setObjectName(QStringLiteral("live.working.title"));
    chipStep_ = new QLText(QString(), QLFont::caption2(), QLText::Tone::secondary, 1, chip);
    chipStep_->setObjectName(QStringLiteral("live.working.step"));
    column->addWidget(chipTitle_);
    column->addWidget(chipStep_);
    chip->row()->addLayout(column, 1);
    chip->row()->addWidget(new QLSpinner(chip), 0, Qt::AlignVCenter);
    chip->hide();
    border_ = new ControlFrame(this);
    // Clear until the user takes control; it fades in from there.
    QLTransition::fadeTo(border_, 0, overlayMotion(), nullptr);
    border_->hide();
}

LivePictureArea::~LivePictureArea() = default;

void LivePictureArea::setFace(UiKit* kit, const BotLook& look, const QString& key) {
    if (!kit) return;
    kit_ = kit;
    BotViewInput input;
    input.look = look;
    input.key = key;
    input.size = 28;
    input.animated = true;
    if (!face_) {
        face_ = new BotView(*kit, input, chipWidget_);
        face_->setFixedSize(28, 28);
        static_cast<WorkingChip*>(chipWidget_)->row()->insertWidget(0, face_, 0, Qt::AlignVCenter);
    } else if (face_->input().look != look || face_->input().key != key) {
        face_->setInput(input);
    }
    placeOverlays();
}

void LivePictureArea::placeOverlays() {
    // The chip at the bottom, inset 12 from the area's edges; the frame over everything.
    const int height = chipWidget_->sizeHint().height();
    chipWidget_->setGeometry(int(chipInset), this->height() - int(chipInset) - height, width() - 2 * int(chipInset), height);
    border_->setGeometry(rect());
    border_->raise();
}

void LivePictureArea::showChip(bool shown) {
    if (shown == chipShown_) return;
    chipShown_ = shown;
    const LowPower* power = kit_ ? &kit_->lowPower() : nullptr;
    if (shown) {
        chipWidget_->show();
        QLTransition::arrive(chipWidget_, chipFar, overlayMotion(), power);
    } else {
        QLTransition::leave(chipWidget_, chipFar, overlayMotion(), power, [chip = QPointer<QWidget>(chipWidget_), this] {
            // Called back only for the leave that stood: a newer arrival replaced any other.
            if (chip && !chipShown_) chip->hide();
        });
    }
}

void LivePictureArea::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeOverlays();
}

void LivePictureArea::setImage(QImage image) {
    image_ = std::move(image);
    // The chips stand on a picture: none without one.
    showChip(overlay_.working && !image_.isNull());
    update();
}

void LivePictureArea::setZoom(double zoom, bool animated) {
    const double target = LiveScreenGeometry::clampZoom(zoom);
    // Already on its way there: a redraw of the same state leaves the motion alone.
    if (animated && zoomMotion_ && zoomMotion_->endValue().toDouble() == target) return;
    if (zoomMotion_) {
        zoomMotion_->disconnect();
        zoomMotion_->stop();
    }
    if (target == zoom_) return;
    if (animated) {
        zoomMotion_ = QLMotion::run(this, zoom_, target, overlayMotion(), [this](const QVariant& step) {
            zoom_ = step.toDouble();
            update();
        });
        return;
    }
    zoom_ = target;
    update();
}

void LivePictureArea::setOverlay(Overlay overlay) {
    overlay_ = std::move(overlay);
    // A screen reader hears what the chips on the picture say.
    QStringList said{overlay_.status};
    if (overlay_.working) said << overlay_.workingTitle << overlay_.workingStep;
    said.removeAll(QString());
    const QString description = said.join(QStringLiteral(", "));
    if (description != accessibleDescription()) setAccessibleDescription(description);
    chipTitle_->setText(overlay_.workingTitle);
    chipStep_->setText(overlay_.workingStep);
    const LowPower* power = kit_ ? &kit_->lowPower() : nullptr;
    if (overlay_.ownerDrives != borderShown_) {
        borderShown_ = overlay_.ownerDrives;
        border_->show();
        QLTransition::fadeTo(border_, borderShown_ ? 1.0 : 0.0, overlayMotion(), power);
    }
    showChip(overlay_.working && !image_.isNull());
    placeOverlays();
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
    const QColor green(52, 199, 89), orange(255, 149, 0);
    const QColor dot = overlay_.dot == Dot::green ? green : overlay_.dot == Dot::orange ? orange : Color::inkSecondary();
    // Status chip, top leading, inset 10: the dot and the words, 10 in from the sides, 6 above and below.
    const QFont caption = QLFont::caption(QFont::DemiBold);
    painter.setFont(caption);
    const QFontMetrics metrics(caption);
    const QRectF statusBox(10, 10, 10 + 8 + 6 + metrics.horizontalAdvance(overlay_.status) + 10, metrics.height() + 12);
    paintChip(painter, statusBox, overlay_.status, &dot);

}

void LivePictureArea::paintChip(QPainter& painter, const QRectF& box, const QString& text, const QColor* dot) const {
    paintGlass(painter, box);
    qreal x = box.left() + 10;
    if (dot) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(*dot);
        painter.drawEllipse(QRectF(x, box.center().y() - 4, 8, 8));
        x += 8 + 6;
    }
    painter.setPen(Color::ink());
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
    // From the keyboard there is no point to click at: Return or Space does what a double click does.
    if (event->modifiers() == Qt::NoModifier &&
        (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)) {
        Q_EMIT doubleTapped();
        return;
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
