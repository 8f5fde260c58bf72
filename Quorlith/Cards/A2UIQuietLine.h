#pragma once

#include "Quorlith/Design/SymbolName.h"

#include <QWidget>
#include <optional>

class QLGlyph;
class QLText;

// The one quiet line a settled or too-old card becomes: an optional symbol (footnote, semibold,
// secondary) and the text (subheadline, secondary), 8 apart, 4 above and below; one accessible element
// with the line's identifier.
class A2UIQuietLine final : public QWidget {
    Q_OBJECT
public:
    A2UIQuietLine(std::optional<SymbolName> symbol, const QString& text, const QString& id, QWidget* parent = nullptr);
    [[nodiscard]] QString text() const;
    [[nodiscard]] bool hasSymbol() const { return glyph_ != nullptr; }

private:
    QLGlyph* glyph_ = nullptr;
    QLText* text_;
};
