#pragma once

#include <QColor>
#include <QString>
#include <utility>

// The colour rules the chat's screens share: a fill that white text stays readable on, and the grey
// of the composer's prompt.
namespace ColorHelpers {

struct RGB {
    double red = 0;    // 0 ... 1, sRGB
    double green = 0;
    double blue = 0;
    friend bool operator==(const RGB&, const RGB&) = default;
};

// A hex text read as one number: spaces and tabs trimmed (line breaks are not), one "#" dropped, the
// rest an unsigned 32-bit base-16 number whose low 24 bits are red, green and blue. Short forms are
// not expanded ("#FFF" is 0x000FFF); anything unreadable is black.
[[nodiscard]] RGB rgbComponents(const QString& hex);

// The colour darkened by 0.96 a step (at most 40 steps) until white text on it reaches a contrast of
// 4.5, as "#RRGGBB" in capitals, with the text colour to use on it ("#FFFFFF").
[[nodiscard]] std::pair<QString, QString> readableFill(const QString& hex);

// The composer's prompt grey in the appearance: #9A9AA0 dark, #6C6C70 light.
[[nodiscard]] QColor promptGray(bool dark);

}  // namespace ColorHelpers
