/*
 * Translates a bot's appearance between enum values, raw names, picker choices, a compact face
 * code, colours and hashes. The name tables serve both directions: an enum value indexes its
 * table, and a search gives the index back as the enum. Names that match nothing yield an empty
 * optional, while unreadable face pieces and colour text fall back to fixed defaults. A default
 * look is computed from a stable hash of its key, so the same key gets the same look on every run.
 * Shared lists are built on first use and handed out by reference.
 */
#include "Quorlith/BotFace/BotLook.h"

#include <QHashFunctions>

namespace {

// Raw names in case order; the enums index these tables.
const std::array<const char*, botShapeKindCount> shapeNames = {
    "circle", "rounded", "squircle", "hexagon", "octagon", "shield", "diamond", "clover", "blob", "cloud",
    "gem", "pill", "flower", "star", "drop", "ghost", "bean", "crest", "droid", "cat",
};
const std::array<const char*, 4> eyeStyleNames = {"pill", "round", "bead", "oval"};
const std::array<const char*, 5> mouthNames = {"none", "smile", "line", "o", "cat"};
const std::array<const char*, 5> wearNames = {"none", "antenna", "halo", "glasses", "headphones"};

// Returns the position of the first exact, case-sensitive match, cast to the enum. This holds only
// while each table lists its names in the order of the enumerators.
template <typename Enum, size_t N>
std::optional<Enum> findName(const std::array<const char*, N>& names, QStringView name) {
    for (size_t i = 0; i < N; ++i) {
        if (name == QLatin1String(names[i])) return Enum(i);
    }
    return std::nullopt;
}

// Relies on the enumerators running from 0 to N - 1 without gaps, since it casts each index.
template <typename Enum, size_t N>
std::array<Enum, N> everyCase() {
    std::array<Enum, N> all{};
    for (size_t i = 0; i < N; ++i) all[i] = Enum(i);
    return all;
}

struct PickerShape {
    BotShapeKind kind;
    const char* title;
};
// The shapes offered for choosing, with the titles people see.
const std::array<PickerShape, 10> pickerTable = {{
    {BotShapeKind::circle, "Round"}, {BotShapeKind::squircle, "Soft square"}, {BotShapeKind::cloud, "Cloud"},
    {BotShapeKind::blob, "Blob"}, {BotShapeKind::droid, "Droid"}, {BotShapeKind::cat, "Cat"},
    {BotShapeKind::ghost, "Ghost"}, {BotShapeKind::flower, "Flower"}, {BotShapeKind::star, "Star"},
    {BotShapeKind::gem, "Gem"},
}};

// The result for colour text that cannot be read; as RGB it is 91, 108, 255.
constexpr quint32 fallbackColor = 0x5B6CFF;
// Changing either hash constant changes every stable hash, and with it the default looks derived
// from keys.
constexpr quint64 hashStart = 0x14650FB0739D0383ULL;
constexpr quint64 fnvPrime = 0x100000001B3ULL;

int hexDigit(QChar c) {
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9') return u - '0';
    if (u >= 'a' && u <= 'f') return u - 'a' + 10;
    if (u >= 'A' && u <= 'F') return u - 'A' + 10;
    return -1;
}

}  // namespace

const std::array<BotShapeKind, botShapeKindCount>& allBotShapeKinds() {
    static const auto all = everyCase<BotShapeKind, botShapeKindCount>();
    return all;
}
const std::array<BotEyeStyle, 4>& allBotEyeStyles() {
    static const auto all = everyCase<BotEyeStyle, 4>();
    return all;
}
const std::array<BotMouth, 5>& allBotMouths() {
    static const auto all = everyCase<BotMouth, 5>();
    return all;
}
const std::array<BotWear, 5>& allBotWears() {
    static const auto all = everyCase<BotWear, 5>();
    return all;
}

// The enum value indexes the table directly, without a range check, so it must be one of the
// declared cases.
QString toString(BotShapeKind kind) { return QLatin1String(shapeNames[size_t(kind)]); }
QString toString(BotEyeStyle style) { return QLatin1String(eyeStyleNames[size_t(style)]); }
QString toString(BotMouth mouth) { return QLatin1String(mouthNames[size_t(mouth)]); }
QString toString(BotWear wear) { return QLatin1String(wearNames[size_t(wear)]); }

std::optional<BotShapeKind> botShapeKindFromString(QStringView name) { return findName<BotShapeKind>(shapeNames, name); }
std::optional<BotEyeStyle> botEyeStyleFromString(QStringView name) { return findName<BotEyeStyle>(eyeStyleNames, name); }
std::optional<BotMouth> botMouthFromString(QStringView name) { return findName<BotMouth>(mouthNames, name); }
std::optional<BotWear> botWearFromString(QStringView name) { return findName<BotWear>(wearNames, name); }

QString botShapeTitle(BotShapeKind kind) {
    for (const PickerShape& entry : pickerTable) {
        if (entry.kind == kind) return QString::fromUtf8(entry.title);
    }
    // Shapes outside the picker have no title of their own, so the raw name gets a capital first
    // letter: "hexagon" becomes "Hexagon". Every table name has at least one character, so name[0]
    // exists.
    QString name = toString(kind);
    name[0] = name[0].toUpper();
    return name;
}

const QList<BotShapeKind>& botPickerShapes() {
    static const QList<BotShapeKind> shapes = [] {
        QList<BotShapeKind> list;
        for (const PickerShape& entry : pickerTable) list.append(entry.kind);
        return list;
    }();
    return shapes;
}

const QStringList& botPickerShapeNames() {
    static const QStringList names = [] {
        QStringList list;
        for (BotShapeKind kind : botPickerShapes()) list.append(toString(kind));
        return list;
    }();
    return names;
}

QList<BotShapeKind> botPickerShapes(QStringView current) {
    // A copy, so appending leaves the shared list untouched. A current shape outside the picker
    // stays selectable: "hexagon" gives eleven entries, while "cat" or an unknown name gives the
    // usual ten.
    QList<BotShapeKind> shapes = botPickerShapes();
    if (const auto kind = botShapeKindFromString(current); kind && !shapes.contains(*kind)) shapes.append(*kind);
    return shapes;
}

std::optional<BotFace> BotFace::fromCode(QStringView code) {
    // Pieces are read by position after the "f1" tag: eyes, mouth, wear. In "f1.round.smile" the
    // wear is absent and keeps the struct's initial value, whereas a present but unknown name
    // takes the explicit fallback. Pieces past the fourth are ignored.
    const QList<QStringView> pieces = code.split(u'.', Qt::SkipEmptyParts);
    if (pieces.isEmpty() || pieces.first() != u"f1") return std::nullopt;
    BotFace face;
    if (pieces.size() > 1) face.eyes = botEyeStyleFromString(pieces[1]).value_or(BotEyeStyle::pill);
    if (pieces.size() > 2) face.mouth = botMouthFromString(pieces[2]).value_or(BotMouth::none);
    if (pieces.size() > 3) face.wear = botWearFromString(pieces[3]).value_or(BotWear::none);
    return face;
}

size_t qHash(const BotFace& face, size_t seed) noexcept {
    return qHashMulti(seed, toString(face.eyes), toString(face.mouth), toString(face.wear));
}

const QList<BotPaletteEntry>& BotLook::palette() {
    static const QList<BotPaletteEntry> entries = {
        {QStringLiteral("graphite"), QStringLiteral("#6B6B73")},
        {QStringLiteral("red"), QStringLiteral("#D9434B")},
        {QStringLiteral("orange"), QStringLiteral("#D9731A")},
        {QStringLiteral("amber"), QStringLiteral("#B8860B")},
        {QStringLiteral("green"), QStringLiteral("#3A9A5B")},
        {QStringLiteral("teal"), QStringLiteral("#1F9AA0")},
        {QStringLiteral("sky"), QStringLiteral("#2F8FD9")},
        {QStringLiteral("blue"), QStringLiteral("#4F7FD9")},
        {QStringLiteral("indigo"), QStringLiteral("#6A6FE0")},
        {QStringLiteral("violet"), QStringLiteral("#8B63D6")},
        {QStringLiteral("pink"), QStringLiteral("#D45A9A")},
        {QStringLiteral("plum"), QStringLiteral("#9C4F9E")},
        {QStringLiteral("brown"), QStringLiteral("#A8714A")},
    };
    return entries;
}

const QStringList& BotLook::pickerColorNames() {
    // Every name here must also be in the palette, because pickerColors dereferences each lookup
    // without checking it. The order is that of the picker, not of the palette.
    static const QStringList names = {
        QStringLiteral("graphite"), QStringLiteral("blue"), QStringLiteral("sky"), QStringLiteral("teal"),
        QStringLiteral("green"), QStringLiteral("amber"), QStringLiteral("orange"), QStringLiteral("red"),
        QStringLiteral("pink"), QStringLiteral("violet"),
    };
    return names;
}

std::optional<BotPaletteEntry> BotLook::paletteEntry(QStringView name) {
    for (const BotPaletteEntry& entry : palette()) {
        if (entry.name == name) return entry;
    }
    return std::nullopt;
}

QList<BotPaletteEntry> BotLook::pickerColors(QStringView current) {
    QList<BotPaletteEntry> choices;
    for (const QString& name : pickerColorNames()) choices.append(*paletteEntry(name));
    for (const BotPaletteEntry& entry : palette()) {
        // The current colour may be given by name or by hex text, both compared exactly. "plum" or
        // "#9C4F9E" adds an eleventh choice, "blue" is already offered, and a colour outside the
        // palette adds nothing.
        if (entry.name == current || entry.hex == current) {
            if (!pickerColorNames().contains(entry.name)) choices.append(entry);
            break;
        }
    }
    return choices;
}

BotLook BotLook::defaultLook(QStringView key) {
    static constexpr std::array<BotShapeKind, 7> firstSeven = {
        BotShapeKind::circle, BotShapeKind::rounded, BotShapeKind::squircle, BotShapeKind::hexagon,
        BotShapeKind::octagon, BotShapeKind::shield, BotShapeKind::diamond,
    };
    const quint64 h = stableHash(key);
    BotLook look;
    // The remainder plus 1 covers indices 1 to 12 of the thirteen entries, so graphite at 0 is
    // never a default. The shape uses the hash from bit 8 up, so it doesn't simply follow the
    // colour. A hash of 0x1234 gives 4660 % 12 = 4, index 5, teal; then 0x12 % 7 = 4, octagon.
    // Reordering either list would give existing keys other looks.
    look.hex = palette().at(int(1 + h % 12)).hex;
    look.shape = firstSeven[size_t((h >> 8) % 7)];
    return look;
}

size_t qHash(const BotLook& look, size_t seed) noexcept {
    size_t h = qHashMulti(seed, toString(look.shape), look.hex);
    // The 0 or 1 mixed in marks whether a face is present, keeping a look without one apart from a
    // look with one.
    if (!look.face) return qHashMulti(h, 0);
    return qHashMulti(h, 1, toString(look.face->eyes), toString(look.face->mouth), toString(look.face->wear));
}

quint32 hexColorValue(QStringView text) {
    // Only spaces and tabs are trimmed: a line break makes the text unreadable.
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && (text[begin] == u' ' || text[begin] == u'\t')) ++begin;
    while (end > begin && (text[end - 1] == u' ' || text[end - 1] == u'\t')) --end;
    QStringView rest = text.mid(begin, end - begin);
    // One leading # is dropped before the sign is read, so "#+FF" is accepted and "+#FF" is not.
    if (rest.startsWith(u'#')) rest = rest.mid(1);

    bool negative = false;
    if (!rest.isEmpty() && (rest[0] == u'+' || rest[0] == u'-')) {
        negative = rest[0] == u'-';
        rest = rest.mid(1);
    }
    if (rest.isEmpty()) return fallbackColor;
    quint64 value = 0;
    for (QChar c : rest) {
        const int digit = hexDigit(c);
        if (digit < 0) return fallbackColor;
        // Digits accumulate as one plain number with no fixed length, so "#FFF" is 0x000FFF and
        // not white. Checking the limit after each digit keeps the value below 2^36 even before
        // rejection, so 64 bits cannot overflow however long the text is.
        value = value * 16 + quint64(digit);
        if (value > 0xFFFFFFFFULL) return fallbackColor;  // more than 32 bits
    }
    // A minus sign is accepted only in front of zero: "-0" gives 0, "-1" the fallback.
    if (negative && value != 0) return fallbackColor;
    return quint32(value);
}

QColor colorFromHex(QStringView text) {
    const quint32 value = hexColorValue(text);
    // Bits above the low 24 are dropped and the colour is opaque: 0x80D9434B gives 217, 67, 75.
    return QColor::fromRgb(int((value >> 16) & 255), int((value >> 8) & 255), int(value & 255));
}

quint64 stableHash(const QByteArray& utf8) {
    quint64 h = hashStart;
    for (char byte : utf8) {
        // Going through quint8 stops a signed char from extending its sign into the upper bits, so
        // bytes above 127 hash alike on every platform. The multiplication wraps modulo 2^64 by
        // design of unsigned arithmetic, and empty input returns the start value.
        h ^= quint64(quint8(byte));
        h *= fnvPrime;
    }
    return h;
}

// Hashes the UTF-8 bytes, so a string and its encoded form give the same result.
quint64 stableHash(QStringView text) { return stableHash(text.toUtf8()); }
