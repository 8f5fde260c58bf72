#include "Quorlith/Bots/UnderlinedTextEdit.h"

#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/GrowingField.h"

#include <QEvent>
#include <QPainter>

UnderlinedTextEdit::UnderlinedTextEdit(int minLines, int maxLines, QWidget* parent) : QPlainTextEdit(parent) {
    setFrameShape(QFrame::NoFrame);
    // The padding is measured from the text: no document margin, the viewport inset above and below.
    document()->setDocumentMargin(0);
    setViewportMargins(0, padding, 0, padding);
    // No box of its own: the text stands on the page, over its divider. Only the base role is set,
    // so the text colours still follow the appearance.
    QPalette clear = palette();
    clear.setColor(QPalette::Base, Qt::transparent);
    setPalette(clear);
    viewport()->setAutoFillBackground(false);
    GrowingField::attach(this, minLines, maxLines, 2 * padding);
}

bool UnderlinedTextEdit::event(QEvent* event) {
    const bool handled = QPlainTextEdit::event(event);
    if (event->type() == QEvent::Paint) {
        // The divider, drawn in the separator colour of the appearance in force.
        QPainter painter(this);
        painter.setPen(QPen(Color::separator(), 0.5));
        const qreal y = height() - 0.25;
        painter.drawLine(QPointF(0, y), QPointF(width(), y));
    }
    return handled;
}

#include "moc_UnderlinedTextEdit.cpp"
