#pragma once

#include <QString>

#include <optional>
#include <string_view>

// The name of a symbol the application draws ("plus", "stop.fill", "ql.bot"). A name written in the
// code is checked against the glyph table while compiling: an unknown name does not build, so no
// symbol can turn into a blank icon. Names that arrive at run time go through find().
class SymbolName {
public:
    consteval SymbolName(const char* name) : name_(name) {
        if (!isKnown(name)) symbolNameMissingFromGlyphTable();
    }

    // The symbol of a name known only at run time, or nothing when the glyph table lacks it.
    [[nodiscard]] static std::optional<SymbolName> find(QStringView name);

    [[nodiscard]] constexpr const char* data() const { return name_; }
    [[nodiscard]] QString toString() const { return QString::fromLatin1(name_); }
    [[nodiscard]] constexpr std::string_view view() const { return name_; }
    // "ql.bot" and "ql.bot.plus" are drawn from shapes, not from the icon set.
    [[nodiscard]] constexpr bool isBotMark() const { return view() == "ql.bot" || view() == "ql.bot.plus"; }

    friend constexpr bool operator==(SymbolName a, SymbolName b) { return a.view() == b.view(); }

    [[nodiscard]] static constexpr bool isKnown(std::string_view name) {
        if (name == "ql.bot" || name == "ql.bot.plus") return true;
        for (std::string_view known : table)
            if (known == name) return true;
        return false;
    }

private:
    struct Trusted {};
    constexpr SymbolName(const char* name, Trusted) : name_(name) {}
    // Deliberately not constexpr: reaching it while compiling is the error an unknown name gives.
    static void symbolNameMissingFromGlyphTable();

    static constexpr std::string_view table[] = {
#define QL_GLYPH(name, drawing) name,
#define QL_GLYPH_BOLD(name, drawing)
#define QL_LOGO(name, drawing)
#include "Quorlith/Resources/GlyphTable.inc"
#undef QL_GLYPH
#undef QL_GLYPH_BOLD
#undef QL_LOGO
    };

    const char* name_;
};
