/*
 * Adds a bottom line and a focus ring to a line edit, and keeps its accessible name in step with
 * the placeholder.
 */
#include "Quorlith/Design/QLUnderlinedField.h"

#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/FocusRing.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>

QLUnderlinedField::QLUnderlinedField(Line line, QWidget* parent) : QLineEdit(parent), line_(line) {}

void QLUnderlinedField::paintEvent(QPaintEvent* event) {
    // The base paints first, so the ring and the line lie on top of its background.
    QLineEdit::paintEvent(event);
    QPainter painter(this);
    if (FocusRing::shows(this)) FocusRing::paint(painter, QRectF(rect()), 6, palette());
    if (line_ == Line::ink) {
        painter.fillRect(QRectF(0, height() - 1, width(), 1), Color::ink());
        return;
    }
    painter.setPen(QPen(Color::separator(), 0.5));
    // Half the pen's width up from the edge: at height 30 the line covers 29.5 to 30 and is not
    // clipped.
    const qreal y = height() - 0.25;
    painter.drawLine(QPointF(0, y), QPointF(width(), y));
}

bool QLUnderlinedField::event(QEvent* event) {
    // The placeholder is set freely after construction; the name is settled when the field is
    // about to show, and again whenever it shows.
    if (event->type() == QEvent::Polish || event->type() == QEvent::Show) nameAfterPlaceholder();
    return QLineEdit::event(event);
}

void QLUnderlinedField::nameAfterPlaceholder() {
    // A name that differs from the last one taken here was set by the caller and is kept.
    const bool ownName = !accessibleName().isEmpty() && accessibleName() != namedAfter_;
    if (ownName || placeholderText() == namedAfter_) return;
    if (parentWidget()) {
        for (const QLabel* label : parentWidget()->findChildren<QLabel*>())
            if (label->buddy() == this) return;
    }
    namedAfter_ = placeholderText();
    setAccessibleName(namedAfter_);
}

#include "moc_QLUnderlinedField.cpp"
