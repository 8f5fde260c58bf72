/*
 * Derives the text styles from the application's font, changing only pixel size and weight, so the
 * family follows the application. The size helpers keep to the unit a font already carries,
 * because a QFont is sized in pixels or in points, not both. The digit functions measure real
 * advances, look for a substitute family when the digits differ, and remember the result per font.
 */
#include "Quorlith/Design/Typography.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QHash>
#include <QGuiApplication>

namespace QLFont {

QFont system(qreal pixelSize, QFont::Weight weight) {
    QFont font = QGuiApplication::font();
    // Whole pixels, at least 1: 12.5 becomes 13 and 0.3 becomes 1.
    font.setPixelSize(qMax(1, qRound(pixelSize)));
    font.setWeight(weight);
    return font;
}

QFont resized(QFont font, qreal factor, qreal delta) {
    // Pixel sizes round to whole numbers (13 at factor 1.5 is 19.5, so 20); point sizes keep their
    // fraction.
    if (font.pixelSize() > 0)
        font.setPixelSize(qMax(1, qRound(font.pixelSize() * factor + delta)));
    else
        font.setPointSizeF(qMax(1.0, font.pointSizeF() * factor + delta));
    return font;
}

QFont sizedLike(QFont font, const QFont& like) {
    if (like.pixelSize() > 0)
        font.setPixelSize(like.pixelSize());
    else
        font.setPointSizeF(like.pointSizeF());
    return font;
}

bool hasEqualWidthDigits(const QFont& font) {
    const QFontMetricsF metrics(font);
    const qreal zero = metrics.horizontalAdvance(QLatin1Char('0'));
    // The zero is the reference, and one differing digit settles it; advances are floating point,
    // hence the fuzzy comparison.
    for (char digit = '1'; digit <= '9'; ++digit)
        if (!qFuzzyCompare(metrics.horizontalAdvance(QLatin1Char(digit)), zero)) return false;
    return true;
}

namespace {

QFont findMonospacedDigits(const QFont& font) {
    if (hasEqualWidthDigits(font)) return font;
    static const QStringList faces{QStringLiteral("Noto Sans"), QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans"),
                                   QStringLiteral("Cantarell")};
    const QStringList installed = QFontDatabase::families();
    for (const QString& face : faces) {
        if (!installed.contains(face)) continue;
        QFont other = font;
        // Replaces only the family list, so the copy keeps the requested size and weight and is
        // measured with them.
        other.setFamilies({face});
        if (hasEqualWidthDigits(other)) return other;
    }
    return font;
}

}

QFont monospacedDigits(QFont font) {
    // Asked for on every scaled glyph and figure label built; the measuring and the look through the
    // installed faces are done once per font (fonts are used on the GUI thread only).
    static QHash<QFont, QFont> found;
    const auto known = found.constFind(font);
    if (known != found.constEnd()) return *known;
    // A font without a match is stored as itself, so a failed search is not repeated either.
    return *found.insert(font, findMonospacedDigits(font));
}

QFont body(QFont::Weight weight) { return system(13, weight); }
QFont callout(QFont::Weight weight) { return system(12, weight); }
QFont subheadline(QFont::Weight weight) { return system(11, weight); }
QFont footnote(QFont::Weight weight) { return system(10, weight); }
QFont caption(QFont::Weight weight) { return system(10, weight); }
QFont caption2(QFont::Weight weight) { return system(10, weight); }
QFont headline() { return system(13, QFont::DemiBold); }
QFont title(QFont::Weight weight) { return system(22, weight); }
QFont title2(QFont::Weight weight) { return system(17, weight); }
QFont title3(QFont::Weight weight) { return system(15, weight); }
QFont largeTitle(QFont::Weight weight) { return system(26, weight); }

}
