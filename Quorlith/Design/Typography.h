#pragma once

#include <QFont>

// The text styles the controls use, at the sizes of the first design (in device-independent pixels).
namespace QLFont {
[[nodiscard]] QFont body(QFont::Weight weight = QFont::Normal);        // 13
[[nodiscard]] QFont callout(QFont::Weight weight = QFont::Normal);     // 12
[[nodiscard]] QFont subheadline(QFont::Weight weight = QFont::Normal); // 11
[[nodiscard]] QFont footnote(QFont::Weight weight = QFont::Normal);    // 10
[[nodiscard]] QFont caption(QFont::Weight weight = QFont::Normal);     // 10
[[nodiscard]] QFont caption2(QFont::Weight weight = QFont::Normal);    // 10
[[nodiscard]] QFont headline();                                        // 13 semibold
[[nodiscard]] QFont title2(QFont::Weight weight = QFont::Normal);      // 17
[[nodiscard]] QFont title3(QFont::Weight weight = QFont::Normal);      // 15
// The largest heading, the head of a screen and its lead figure.
[[nodiscard]] QFont largeTitle(QFont::Weight weight = QFont::Normal);  // 26
// The system font at a size and weight.
[[nodiscard]] QFont system(qreal pixelSize, QFont::Weight weight = QFont::Normal);
// The font at `factor` times its size plus `delta`, whether it was sized in pixels or in points (the
// styles above are in pixels, where QFont::pointSizeF() is -1). Never below one unit.
[[nodiscard]] QFont resized(QFont font, qreal factor, qreal delta = 0);
// The font at the size of `like`, in the unit `like` uses.
[[nodiscard]] QFont sizedLike(QFont font, const QFont& like);
}
