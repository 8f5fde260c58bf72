/*
 * Animates a widget's first appearance by painting it through a graphics effect that reads opacity
 * and vertical offset from the entrance object. The constructor installs the effect and an event
 * filter, the first Show event leads to start(), and setProgress() stores each animation step and
 * repaints. When progress reaches 1 both effect and filter are removed, so the widget paints
 * directly from then on.
 */
#include "Quorlith/Design/QLEntrance.h"

#include <QEvent>
#include <QGraphicsEffect>
#include <QPainter>
#include <QWidget>

namespace {

// Draws the widget moved down and faded while it arrives.
class EntranceEffect final : public QGraphicsEffect {
public:
    EntranceEffect(QLEntrance* entrance, QObject* parent) : QGraphicsEffect(parent), entrance_(entrance) {}

protected:
    void draw(QPainter* painter) override {
        if (!entrance_) return drawSource(painter);
        painter->save();
        painter->setOpacity(painter->opacity() * entrance_->opacity());
        painter->translate(0, entrance_->offset());
        drawSource(painter);
        painter->restore();
    }

private:
    QPointer<QLEntrance> entrance_;
};

}

QLEntrance* QLEntrance::apply(QWidget* widget, int index, bool enabled) { return new QLEntrance(widget, index, enabled); }

QLEntrance::QLEntrance(QWidget* widget, int index, bool enabled)
    : QObject(widget), widget_(widget), index_(index), enabled_(enabled) {
    // Without an effect or filter nothing ever starts; opacity() then reports 1 and offset() 0.
    if (!enabled) return;
    startOffset_ = QLMotion::systemReduceMotion() ? 0 : rise;
    widget->setGraphicsEffect(new EntranceEffect(this, widget));
    widget->installEventFilter(this);
    // A widget that is already visible may get no further Show event, so the run begins here.
    if (widget->isVisible()) start();
}

double QLEntrance::delaySeconds(int index, bool systemReduced) {
    if (systemReduced) return 0;
    // Index 3 waits 0.12 s, index 9 is capped at 4 and waits 0.16 s, and a negative index does not
    // wait.
    return qMin(qMax(index, 0), 4) * 0.04;
}

qreal QLEntrance::opacity() const { return !enabled_ || shown_ ? 1.0 : progress_; }

qreal QLEntrance::offset() const {
    if (!enabled_ || shown_) return 0;
    // With a start offset of 8, progress 0.25 leaves the widget 6 low.
    return startOffset_ * (1.0 - progress_);
}

bool QLEntrance::eventFilter(QObject* watched, QEvent* event) {
    if (watched == widget_ && event->type() == QEvent::Show) start();
    return false;
}

void QLEntrance::start() {
    // started_ keeps a hide and re-show in mid-run from launching a second animation.
    if (!enabled_ || shown_ || started_) return;
    started_ = true;
    const bool systemReduced = QLMotion::systemReduceMotion();
    startOffset_ = systemReduced ? 0 : rise;
    if (QLMotion::reduceMotion()) animation_ = QLMotion::easeInOut(QLMotion::reducedSeconds);
    else animation_ = QLMotion::springAnimation(0.3, 1.0).delayed(delaySeconds(index_, systemReduced));
    // The last step always delivers 1, which marks the item as arrived.
    QLMotion::run(this, 0.0, 1.0, animation_, [this](const QVariant& value) { setProgress(value.toReal()); });
}

void QLEntrance::setProgress(qreal progress) {
    progress_ = progress;
    if (progress >= 1.0 && !shown_) {
        shown_ = true;
        if (widget_) {
            widget_->removeEventFilter(this);
            // Arrived: draw the widget directly again.
            widget_->setGraphicsEffect(nullptr);
        }
        Q_EMIT arrived();
    }
    if (widget_) widget_->update();
}

#include "moc_QLEntrance.cpp"
