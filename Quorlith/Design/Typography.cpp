#include "Quorlith/Design/Typography.h"

#include <QGuiApplication>

namespace QLFont {

QFont system(qreal pixelSize, QFont::Weight weight) {
    QFont font = QGuiApplication::font();
    font.setPixelSize(qMax(1, qRound(pixelSize)));
    font.setWeight(weight);
    return font;
}

QFont body(QFont::Weight weight) { return system(13, weight); }
QFont callout(QFont::Weight weight) { return system(12, weight); }
QFont subheadline(QFont::Weight weight) { return system(11, weight); }
QFont footnote(QFont::Weight weight) { return system(10, weight); }
QFont caption(QFont::Weight weight) { return system(10, weight); }
QFont caption2(QFont::Weight weight) { return system(10, weight); }
QFont headline() { return system(13, QFont::DemiBold); }
QFont title2(QFont::Weight weight) { return system(17, weight); }

}
