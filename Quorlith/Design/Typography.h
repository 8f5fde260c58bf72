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
[[nodiscard]] QFont title(QFont::Weight weight = QFont::Normal);       // 22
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
// Whether every digit of the font takes the same advance, measured.
[[nodiscard]] bool hasEqualWidthDigits(const QFont& font);
// The font for a figure whose digits must keep one width (a count that changes in place). Qt 6.4 has
// no switch for a face's tabular figures, so this measures: the font itself when its digits already
// take one width (the common desktop sans faces draw them so), else the first installed common face
// whose digits do, at the same size and weight; the font unchanged when there is none.
[[nodiscard]] QFont monospacedDigits(QFont font);
}
