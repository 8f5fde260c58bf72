#pragma once

// The look of a bot: body shape, colour text and optional face, the words the service uses for them,
// the palette, the colour-text rule, the stable text hash and the default look of a key.
// Pure values and functions: no state, no I/O; safe on any thread.

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <array>
#include <optional>

// The 20 body shapes, in their fixed order (picker lists, drawing, the default-look rule).
enum class BotShapeKind : quint8 {
    circle, rounded, squircle, hexagon, octagon, shield, diamond, clover, blob, cloud,
    gem, pill, flower, star, drop, ghost, bean, crest, droid, cat,
};
inline constexpr int botShapeKindCount = 20;

enum class BotEyeStyle : quint8 { pill, round, bead, oval };
enum class BotMouth : quint8 { none, smile, line, o, cat };
enum class BotWear : quint8 { none, antenna, halo, glasses, headphones };

// Every case, in case order.
[[nodiscard]] const std::array<BotShapeKind, botShapeKindCount>& allBotShapeKinds();
[[nodiscard]] const std::array<BotEyeStyle, 4>& allBotEyeStyles();
[[nodiscard]] const std::array<BotMouth, 5>& allBotMouths();
[[nodiscard]] const std::array<BotWear, 5>& allBotWears();

// Raw names are the case names; reading one matches exactly (case-sensitive, no trimming).
[[nodiscard]] QString toString(BotShapeKind kind);
[[nodiscard]] QString toString(BotEyeStyle style);
[[nodiscard]] QString toString(BotMouth mouth);
[[nodiscard]] QString toString(BotWear wear);
[[nodiscard]] std::optional<BotShapeKind> botShapeKindFromString(QStringView name);
[[nodiscard]] std::optional<BotEyeStyle> botEyeStyleFromString(QStringView name);
[[nodiscard]] std::optional<BotMouth> botMouthFromString(QStringView name);
[[nodiscard]] std::optional<BotWear> botWearFromString(QStringView name);

// The name shown to people ("Round" for circle, "Soft square" for squircle, else the raw name with
// its first letter in upper case).
[[nodiscard]] QString botShapeTitle(BotShapeKind kind);

// The ten shapes offered for choosing, in their order, and their raw names. Built once.
[[nodiscard]] const QList<BotShapeKind>& botPickerShapes();
[[nodiscard]] const QStringList& botPickerShapeNames();
// The ten picker shapes, plus the shape named by `current` appended when it is a valid shape that
// is not among them.
[[nodiscard]] QList<BotShapeKind> botPickerShapes(QStringView current);

// Eyes, mouth and wearable of a face.
struct BotFace {
    BotEyeStyle eyes = BotEyeStyle::pill;
    BotMouth mouth = BotMouth::none;
    BotWear wear = BotWear::none;

    // Reads a face code: "f1" then the eyes', mouth's and wear's raw names joined by ".", empty
    // pieces dropped. A missing or unknown piece takes that field's first case; no "f1" marker gives
    // no face. The application reads codes, it never writes them.
    [[nodiscard]] static std::optional<BotFace> fromCode(QStringView code);

    friend bool operator==(const BotFace&, const BotFace&) = default;
};
[[nodiscard]] size_t qHash(const BotFace& face, size_t seed = 0) noexcept;

struct BotPaletteEntry {
    QString name;
    QString hex;
    friend bool operator==(const BotPaletteEntry&, const BotPaletteEntry&) = default;
};

struct BotLook {
    BotShapeKind shape = BotShapeKind::circle;
    QString hex;                    // colour text, read with colorFromHex; compared exactly
    std::optional<BotFace> face;    // none: the default face (pill eyes, no mouth, no wear)

    // Views cache rigs and bakes by this equality: colour texts compare case-sensitively.
    friend bool operator==(const BotLook&, const BotLook&) = default;

    // The 13 named colours; index 0 (graphite) is never picked by the default-look rule.
    [[nodiscard]] static const QList<BotPaletteEntry>& palette();
    // The ten names the colour picker offers, in their order.
    [[nodiscard]] static const QStringList& pickerColorNames();
    // The ten offered entries, plus the palette entry whose name or colour text equals `current`
    // exactly (first in palette order) appended when it is not among the ten.
    [[nodiscard]] static QList<BotPaletteEntry> pickerColors(QStringView current);
    // The palette entry of a name (exact match), used where a stored colour may be a name.
    [[nodiscard]] static std::optional<BotPaletteEntry> paletteEntry(QStringView name);
    // The look a bot has before anyone chose one: stable for the key on every run and device.
    [[nodiscard]] static BotLook defaultLook(QStringView key);

    // The face the views draw: the look's face, or the default face.
    [[nodiscard]] BotFace faceOrDefault() const { return face.value_or(BotFace{}); }
};
[[nodiscard]] size_t qHash(const BotLook& look, size_t seed = 0) noexcept;

// The colour value a colour text stands for ("#" and hexadecimal digits, an optional sign; bits above
// 24 ignored; no shorthand), or 0x5B6CFF when the text cannot be read. Never fails.
[[nodiscard]] quint32 hexColorValue(QStringView text);
// The sRGB colour of a colour text, opacity 1.
[[nodiscard]] QColor colorFromHex(QStringView text);

// 64-bit FNV-1a over the UTF-8 bytes of the text with this product's own start value. The same on
// every platform and run: default looks and motion depend on it.
[[nodiscard]] quint64 stableHash(QStringView text);
[[nodiscard]] quint64 stableHash(const QByteArray& utf8);
