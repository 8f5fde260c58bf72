/*
 * Draws part images on first request and keeps them in a hash, so a repeat costs one lookup. The
 * key has to tell apart whatever the render function draws differently, because a hit returns
 * before the frame, scale or render function is used.
 */
#include "Quorlith/BotFace/BotPartImages.h"

#include <QPainter>
#include <QSizeF>

#include <cmath>

QString BotPartImages::key(const QString& prefix, const QSizeF& frame, double scale) {
    const qint64 w = qint64(std::floor(frame.width() * 10));
    const qint64 h = qint64(std::floor(frame.height() * 10));
    // The scale as a decimal with at least one fractional digit: 2 → "2.0", 2.5 → "2.5".
    QString scaleText = QString::number(scale, 'g', 15);
    if (!scaleText.contains(QLatin1Char('.')) && !scaleText.contains(QLatin1Char('e'))) scaleText += QStringLiteral(".0");
    return prefix + QLatin1Char('.') + QString::number(w) + QLatin1Char('.') + QString::number(h) + QLatin1Char('.') +
           scaleText;
}

QImage BotPartImages::image(const QString& key, const QSizeF& frame, double scale, const Render& render) {
    const auto found = images_.constFind(key);
    if (found != images_.constEnd()) return *found;

    const double pixelRatio = 2 * scale;
    // At scale 2 the ratio is 4, so a frame 10.2 wide gets ceil(40.8) = 41 pixels.
    const QSize pixels(int(std::ceil(frame.width() * pixelRatio)), int(std::ceil(frame.height() * pixelRatio)));
    QImage image;
    if (pixels.width() > 0 && pixels.height() > 0) {
        image = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(pixelRatio, pixelRatio);
        render(painter, frame);
    }
    // Tested before the insert, so the table can reach 401 entries; the next uncached request
    // empties it.
    if (images_.size() > flushAbove) images_.clear();
    if (image.isNull()) {
        images_.remove(key);
        return image;
    }
    images_.insert(key, image);
    return image;
}
