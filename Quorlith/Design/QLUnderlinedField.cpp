#include "Quorlith/Design/QLUnderlinedField.h"

#include "Quorlith/Design/AdaptiveColors.h"

#include <QPainter>

QLUnderlinedField::QLUnderlinedField(Line line, QWidget* parent) : QLineEdit(parent), line_(line) {}

void QLUnderlinedField::paintEvent(QPaintEvent* event) {
    QLineEdit::paintEvent(event);
    QPainter painter(this);
    if (line_ == Line::ink) {
        painter.fillRect(QRectF(0, height() - 1, width(), 1), Color::ink());
        return;
    }
    painter.setPen(QPen(Color::separator(), 0.5));
    const qreal y = height() - 0.25;
    painter.drawLine(QPointF(0, y), QPointF(width(), y));
}

#include "moc_QLUnderlinedField.cpp"
