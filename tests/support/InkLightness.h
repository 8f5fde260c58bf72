#pragma once

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRegion>
#include <QWidget>

// The lightness (0 to 255) of a picture's most covered pixel: the colour its symbol or words were drawn
// in, whatever the ground (drawn on a clear one), for telling light ink from dark after a switch of
// appearance.
inline int inkLightness(const QImage& image) {
    QColor most(Qt::transparent);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y).alpha() > most.alpha()) most = image.pixelColor(x, y);
    return most.lightness();
}

// A widget and its children drawn on a clear ground, at the widget's size.
inline QImage drawnOnClear(QWidget& widget) {
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// The lightness of the colour a widget draws its words or symbol in (see inkLightness).
inline int widgetInk(QWidget& widget) { return inkLightness(drawnOnClear(widget)); }
