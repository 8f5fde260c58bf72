#include "Quorlith/Design/ColorHelpers.h"

#include <cmath>

namespace ColorHelpers {

namespace {

bool blank(QChar c) { return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space; }

double linear(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }

double contrastWithWhite(const RGB& c) {
    const double luminance = 0.2126 * linear(c.red) + 0.7152 * linear(c.green) + 0.0722 * linear(c.blue);
    return (std::max(luminance, 1.0) + 0.05) / (std::min(luminance, 1.0) + 0.05);
}

int byte(double component) {
    if (component < 0) return 0;
    return int(std::round(std::min(component, 1.0) * 255));
}

}  // namespace

RGB rgbComponents(const QString& hex) {
    qsizetype start = 0;
    qsizetype end = hex.size();
    while (start < end && blank(hex.at(start))) ++start;
    while (end > start && blank(hex.at(end - 1))) --end;
    QStringView text = QStringView(hex).mid(start, end - start);
    if (text.startsWith(QLatin1Char('#'))) text = text.mid(1);
    // A sign is read as whole numbers are read; a negative value does not fit an unsigned number.
    bool negative = false;
    if (text.startsWith(QLatin1Char('+')) || text.startsWith(QLatin1Char('-'))) {
        negative = text.front() == QLatin1Char('-');
        text = text.mid(1);
    }
    if (text.isEmpty()) return {};
    quint64 value = 0;
    for (QChar c : text) {
        const int digit = c.isDigit() && c.unicode() < 128 ? c.unicode() - '0'
                          : (c.unicode() >= 'a' && c.unicode() <= 'f') ? c.unicode() - 'a' + 10
                          : (c.unicode() >= 'A' && c.unicode() <= 'F') ? c.unicode() - 'A' + 10
                                                                       : -1;
        if (digit < 0) return {};
        value = value * 16 + quint64(digit);
        if (value > 0xFFFFFFFFull) return {};
    }
    if (negative && value != 0) return {};
    return RGB{double((value >> 16) & 0xFF) / 255.0, double((value >> 8) & 0xFF) / 255.0, double(value & 0xFF) / 255.0};
}

std::pair<QString, QString> readableFill(const QString& hex) {
    RGB color = rgbComponents(hex);
    for (int steps = 0; contrastWithWhite(color) < 4.5 && steps < 40; ++steps) {
        color.red *= 0.96;
        color.green *= 0.96;
        color.blue *= 0.96;
    }
    return {QString::asprintf("#%02X%02X%02X", byte(color.red), byte(color.green), byte(color.blue)), QStringLiteral("#FFFFFF")};
}

QColor promptGray(bool dark) { return dark ? QColor(154, 154, 160) : QColor(108, 108, 112); }

}  // namespace ColorHelpers
