#pragma once

#include <QColor>
#include <QImage>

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
