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
// A status symbol's indefinite pulse, shown while a computer works: its opacity breathes from 1 to 0.35
// and back every 1.4 s, for as long as it is on; off, the symbol stands at full opacity again.
void setSymbolPulse(QWidget* symbol, bool on);
[[nodiscard]] bool symbolPulses(const QWidget* symbol);

class DeskBadge final : public QWidget {
    Q_OBJECT
public:
    using Tint = std::function<QColor()>;

    DeskBadge(SymbolName symbol, const QString& text, Tint tint, const QFont& font, QWidget* parent = nullptr);

    void set(SymbolName symbol, const QString& text, Tint tint);
    [[nodiscard]] QString text() const;
    [[nodiscard]] SymbolName symbol() const;
    [[nodiscard]] QColor color() const { return tint_(); }
    // The symbol's indefinite pulse (see setSymbolPulse).
    void setPulsing(bool on);
    [[nodiscard]] bool pulsing() const;

private:
    void applyTint();

    QLGlyph* glyph_;
    QLText* text_;
    Tint tint_;
};
