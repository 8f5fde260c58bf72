#include "Quorlith/Bots/BotPlaceholderText.h"

#include "Quorlith/Design/AdaptiveColors.h"

#include <QFontMetrics>
#include <QPainter>

BotPlaceholderText::BotPlaceholderText(const QString& text, const QFont& font, QWidget* parent)
    : QWidget(parent), text_(text), font_(font) {
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    // Nothing to read: a placeholder says nothing to accessibility tools.
    setAccessibleName(QString());
}

QSize BotPlaceholderText::sizeHint() const {
    const QFontMetrics metrics(font_);
    return {metrics.horizontalAdvance(text_), metrics.height()};
}

void BotPlaceholderText::paintEvent(QPaintEvent*) {
    // The words' own box, filled: a bar as wide as the words, a little shorter than the line.
    //   |  ▆▆▆▆▆▆▆▆▆▆▆▆▆▆  |   height: 70 % of the line, centred, corners of a quarter of its height
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = Color::ink();
    fill.setAlphaF(0.12);
    const qreal bar = height() * 0.7;
    const QRectF box(0, (height() - bar) / 2, qMin<qreal>(width(), sizeHint().width()), bar);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(box, bar / 4, bar / 4);
}
