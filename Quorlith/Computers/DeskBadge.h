#pragma once

#include "Quorlith/Design/SymbolName.h"

#include <QColor>
#include <QFont>
#include <QWidget>
#include <functional>

class QLGlyph;
class QLText;

// A symbol followed by a short text, both in one colour: "Allowed" with a green check, "Waiting for
// …" with an hourglass, a state badge. The colour is asked again when the appearance changes.
class DeskBadge final : public QWidget {
    Q_OBJECT
public:
    using Tint = std::function<QColor()>;

    DeskBadge(SymbolName symbol, const QString& text, Tint tint, const QFont& font, QWidget* parent = nullptr);

    void set(SymbolName symbol, const QString& text, Tint tint);
    [[nodiscard]] QString text() const;
    [[nodiscard]] SymbolName symbol() const;
    [[nodiscard]] QColor color() const { return tint_(); }

private:
    void applyTint();

    QLGlyph* glyph_;
    QLText* text_;
    Tint tint_;
};
