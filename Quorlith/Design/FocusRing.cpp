/*
 * Draws the keyboard focus ring, either from a control's own painting or through an overlay child
 * laid over it. Both ways end in the path version of `paint`, while `shows` decides whether a ring
 * appears. The overlay stores nothing about focus: it filters the control's events and asks
 * `shows` again when focus, size or children change.
 */
#include "Quorlith/Design/FocusRing.h"

#include "Quorlith/Design/AdaptiveColors.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QWidget>

namespace {

class FocusRingOverlay final : public QWidget {
public:
    FocusRingOverlay(QWidget* control, std::function<QPainterPath()> shape)
        : QWidget(control), control_(control), shape_(std::move(shape)) {
        setObjectName(QStringLiteral("focusRing"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        control->installEventFilter(this);
        follow();
    }

protected:
    // Returns false throughout, so the control still handles its events. Focus and size are
    // already updated when these events arrive, so `follow` reads the new values.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != control_) return false;
        switch (event->type()) {
        case QEvent::FocusIn:
        case QEvent::FocusOut:
        case QEvent::Resize:
        // A child added later would lie above the overlay, so it has to be raised again.
        case QEvent::ChildAdded: follow(); break;
        default: break;
        }
        return false;
    }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // The shape is asked for at each paint, so it can depend on the control's current size.
        FocusRing::paint(painter, shape_(), control_->palette());
    }

private:
    void follow() {
        setGeometry(control_->rect());
        setVisible(FocusRing::shows(control_));
        raise();
        update();
    }

    // The overlay is this widget's child and is deleted with it, so the plain pointer is enough.
    QWidget* control_;
    std::function<QPainterPath()> shape_;
};

}

namespace FocusRing {

bool shows(const QWidget* widget) {
    // Qt marks a window once the focus moves in it by Tab or a shortcut; focus given by a click or
    // by the program alone leaves it unmarked.
    return widget && widget->hasFocus() && widget->window()->testAttribute(Qt::WA_KeyboardFocusChange);
}

void paint(QPainter& painter, const QRectF& shape, qreal radius, const QPalette& palette) {
    QPainterPath path;
    path.addRoundedRect(shape, radius, radius);
    paint(painter, path, palette);
}

void paint(QPainter& painter, const QPainterPath& shape, const QPalette& palette) {
    // The stroke of twice the width, kept to its inner half: a ring inside the shape's edge whatever
    // the shape is.
    QPainterPathStroker stroker;
    // With `width` 2 the stroke is 4 wide, 2 on each side of the edge; the intersection leaves the
    // inner 2.
    stroker.setWidth(2 * width);
    stroker.setJoinStyle(Qt::RoundJoin);
    const QPainterPath ring = stroker.createStroke(shape).intersected(shape);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(1.0);
    // The Active group keeps the ring's colour the same when the window is inactive.
    painter.fillPath(ring, palette.color(QPalette::Active, QPalette::Highlight));
    painter.restore();
}

QWidget* attach(QWidget* control, std::function<QPainterPath()> shape) { return new FocusRingOverlay(control, std::move(shape)); }

bool pressOnReturn(QAbstractButton* button, QKeyEvent* event) {
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) return false;
    // Enter on the numeric pad carries the keypad modifier, so that one is let through;
    // Ctrl+Return, for example, is left to others.
    if (event->modifiers() & ~Qt::KeypadModifier) return false;
    if (!button->isEnabled()) return false;
    event->accept();
    button->click();
    return true;
}

void paintFocusedRow(QWidget* row) {
    if (!row->hasFocus()) return;
    QPainter painter(row);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Color::withOpacity(Color::ink(), 0.06));
    painter.drawRoundedRect(QRectF(row->rect()), 8, 8);
    if (shows(row)) paint(painter, QRectF(row->rect()), 8, row->palette());
}

}
