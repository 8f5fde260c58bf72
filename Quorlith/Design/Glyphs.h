#pragma once

#include "Quorlith/Design/SymbolName.h"

#include <QColor>
#include <QFont>
#include <QWidget>

#include <optional>

class QPainter;

// Drawing symbols. Every symbol comes from the glyph resource built from the glyph table; the bot
// marks "ql.bot" and "ql.bot.plus" are drawn from shapes (BotMark).
namespace Glyphs {
// Which of a name's drawings to use. `listed` is the table's drawing of the name. `bold` is for a
// control that draws its symbol bold: the table's bold drawing of the name where it lists one, else the
// table's drawing (already bold for the names controls mostly draw so).
enum class Weight { listed, bold };
// The resource path of a symbol's drawing (empty for the bot marks).
[[nodiscard]] QString resourcePath(SymbolName name, Weight weight = Weight::listed);
// Whether the glyph resource holds the drawing (always true for a name of the table in a sound build).
[[nodiscard]] bool hasDrawing(SymbolName name, Weight weight = Weight::listed);
// Draws a symbol fitted into a square box, in one colour. Bot marks are drawn outlined.
void paint(QPainter& painter, const QRectF& box, SymbolName name, const QColor& color, Weight weight = Weight::listed);
// The symbol as a tinted pixmap `side` pixels across (device-independent), cached.
[[nodiscard]] QPixmap pixmap(SymbolName name, qreal side, const QColor& color, qreal devicePixelRatio,
                             Weight weight = Weight::listed);
// Draws a resource image (an SVG or PNG) fitted into a box, tinted to `color` when given.
void paintImage(QPainter& painter, const QRectF& box, const QString& resource, std::optional<QColor> tint);
}

// The bot's own mark: a rounded head with two capsule eyes, filled or outlined, with an optional plus
// badge. Fractions of `size`:
//
//            filled                       outlined
//   head     0.86 x 0.78, radius 0.34     0.80 x 0.72, radius 0.34, line max(0.085 x size, 1.2)
//   eyes     0.11 x 0.24 capsules         0.10 x 0.22 capsules
//   spacing  0.17 between the eyes        the same
//
// The filled mark's eyes are punched out of the head, so whatever lies behind shows through them.
// The badge ("plus.circle.fill", 0.46 x size, on a paper circle inset by 1) sits at the bottom-right
// corner, moved 0.12 x size right and 0.10 x size down, partly outside the square.
class BotMark final : public QWidget {
    Q_OBJECT
public:
    BotMark(qreal size, bool filled, bool plus, QWidget* parent = nullptr);

    [[nodiscard]] static qreal strokeWidth(qreal size) { return qMax(0.085 * size, 1.2); }
    // Paints the mark into the square `box` in `color`; the badge uses Color::paper() behind it.
    static void paint(QPainter& painter, const QRectF& box, bool filled, bool plus, const QColor& color);

    void setColor(std::optional<QColor> color);
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal size_;
    bool filled_;
    bool plus_;
    std::optional<QColor> color_;
};

// A symbol shown as a widget: the bot mark for "ql.bot" and "ql.bot.plus", the icon set's drawing for
// every other name. `size` is the side of the bot mark and the point size of other symbols. Colour:
// the given one, else Color::ink().
class QLGlyph final : public QWidget {
    Q_OBJECT
public:
    QLGlyph(SymbolName name, qreal size, bool filled, QWidget* parent = nullptr);

    void setName(SymbolName name);
    void setColor(std::optional<QColor> color);
    void setGlyphSize(qreal size);
    [[nodiscard]] SymbolName name() const { return name_; }
    [[nodiscard]] qreal glyphSize() const { return size_; }
    [[nodiscard]] bool filled() const { return filled_; }
    [[nodiscard]] QSize sizeHint() const override;

    // Draws a symbol the way the widget does, into a square box.
    static void paint(QPainter& painter, const QRectF& box, SymbolName name, bool filled, const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SymbolName name_;
    qreal size_;
    bool filled_;
    std::optional<QColor> color_;
};

// A symbol size that follows the text size between a base and a cap: min(max(scaled, base), base x cap).
// The desktop has no system text size, so `textScale` (1 by default) stands for it.
struct QLScaledGlyph {
    qreal base = 17;
    QFont::Weight weight = QFont::Normal;
    qreal cap = 1.3;
    bool monospacedDigits = false;

    [[nodiscard]] qreal size(qreal textScale = 1.0) const;
    [[nodiscard]] QFont font(qreal textScale = 1.0) const;
};
