#pragma once

#include "Quorlith/ChatScreen/ChatButton.h"
#include "Quorlith/Design/Glyphs.h"

#include <optional>

class PressScale;

// A symbol in a target of the composer's input row, drawn by itself so the symbol is the size the row
// asks for and its coming in can be the kit's transition: the plus (17 relative to the body, medium,
// up to 1.3 times, in a circle-shaped 44 px target), the permission mode (14 relative to the
// subheadline, semibold, up to 1.4 times, in a 32 x 44 target) and stop (11 relative to the smallest
// caption, bold, up to 1.4 times, in a 30 px circle ringed 1.5 in ink at 0.35, inside 44 px). In
// ink unless tinted. Pressed, it shrinks to 0.92 and dims to 0.85 as icon buttons do; reached by Tab,
// while a click leaves the focus in the field.
class ComposerGlyphButton final : public ChatButton {
public:
    enum class Shape { circle, ringedCircle, rectangle };

    ComposerGlyphButton(const QString& id, const QString& label, SymbolName symbol, QLScaledGlyph glyph, Shape shape,
                        QSize target, QWidget* parent = nullptr);

    void setSystemName(SymbolName name);
    [[nodiscard]] SymbolName systemName() const { return symbol_; }
    void setTint(std::optional<QColor> tint);

    static constexpr qreal circle = 30;
    static constexpr qreal ringWidth = 1.5;
    static constexpr qreal ringOpacity = 0.35;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PressScale* press_;
    SymbolName symbol_;
    QLScaledGlyph glyph_;
    Shape shape_;
    std::optional<QColor> tint_;
};
