#pragma once

#include <QColor>

// The adaptive colours: each resolves to its light or its dark value by the appearance in force when
// it is asked (the application palette, which DesktopSettings keeps in step), so a paint routine that asks while painting follows a live switch.
//
//   name                    light      dark       opacity
//   adaptiveBackground      #FFFFFF    #000000    1
//   adaptiveLabel           #000000    #FFFFFF    1
//   adaptiveSecondaryLabel  #3C3C43    #EBEBF5    0.6
[[nodiscard]] QColor adaptiveBackground();
[[nodiscard]] QColor adaptiveLabel();
[[nodiscard]] QColor adaptiveSecondaryLabel();
// The same for a given appearance.
[[nodiscard]] QColor adaptiveBackground(bool dark);
[[nodiscard]] QColor adaptiveLabel(bool dark);
[[nodiscard]] QColor adaptiveSecondaryLabel(bool dark);

// The colours the design system draws with. `ink`, `paper` and `inkSecondary` are the three adaptive
// colours under the names the controls use; the others are the desktop stand-ins of the system
// colours the controls need, each with a light and a dark value.
namespace Color {
[[nodiscard]] inline QColor ink() { return adaptiveLabel(); }
[[nodiscard]] inline QColor paper() { return adaptiveBackground(); }
[[nodiscard]] inline QColor inkSecondary() { return adaptiveSecondaryLabel(); }

// Status colours: green, red, orange, and the secondary text colour.
[[nodiscard]] QColor positive();
[[nodiscard]] QColor negative();
[[nodiscard]] QColor caution();
[[nodiscard]] QColor neutral();

// System red (destructive text), the hierarchical primary/secondary/tertiary/quaternary text styles,
// and the hairline colour of separators and outlines.
//
//   level       light               dark
//   tertiary    #3C3C43 at 0.3      #EBEBF5 at 0.3
//   quaternary  #3C3C43 at 0.18     #EBEBF5 at 0.16
[[nodiscard]] QColor red();
[[nodiscard]] QColor primary();
[[nodiscard]] QColor secondary();
[[nodiscard]] QColor tertiary();
[[nodiscard]] QColor quaternary();
[[nodiscard]] QColor quaternary(bool dark);
[[nodiscard]] QColor separator();
[[nodiscard]] QColor separator(bool dark);
// A colour with its alpha multiplied by `opacity`.
[[nodiscard]] QColor withOpacity(QColor color, double opacity);
// The opaque colour a see-through `top` gives laid over an opaque `base`.
[[nodiscard]] QColor laidOver(const QColor& top, const QColor& base);
}
