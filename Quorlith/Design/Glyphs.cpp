/*
 * Turns symbol names into pictures and paints them, with the bot mark drawn from geometry and
 * other symbols from image resources. Names lead through lookup maps to a resource path, which
 * `renderImage` rasterises at the exact pixel size, tints and keeps in Qt's pixmap cache. The
 * widgets hold only size, colour and name, and hand their painting to the static `paint`
 * functions. `Glyphs::paint` and `BotMark::paint` call each other: the first for bot names, the
 * second for its plus badge.
 */
#include "Quorlith/Design/Glyphs.h"

#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/ContinuousShapes.h"
#include "Quorlith/Design/Typography.h"

#include <QFile>
#include <QHash>
#include <QImage>
#include <QMutex>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <QSvgRenderer>

#include <cmath>
#include <iterator>

// Stands outside the unnamed namespace because Q_INIT_RESOURCE declares an external function,
// which inside a namespace would be looked for there and fail to link.
static void initGlyphResources() { Q_INIT_RESOURCE(glyphs); }

namespace {

struct Drawing {
    const char* name;
    const char* drawing;
};

// The table is included once for each array: the macro for the wanted kind expands to an entry and
// the other two expand to nothing.
constexpr Drawing drawings[] = {
#define QL_GLYPH(name, drawing) {name, drawing},
#define QL_GLYPH_BOLD(name, drawing)
#define QL_LOGO(name, drawing)
#include "Quorlith/Resources/GlyphTable.inc"
#undef QL_GLYPH
#undef QL_GLYPH_BOLD
#undef QL_LOGO
};

constexpr Drawing boldDrawings[] = {
#define QL_GLYPH(name, drawing)
#define QL_GLYPH_BOLD(name, drawing) {name, drawing},
#define QL_LOGO(name, drawing)
#include "Quorlith/Resources/GlyphTable.inc"
#undef QL_GLYPH
#undef QL_GLYPH_BOLD
#undef QL_LOGO
    {nullptr, nullptr},  // keeps the array non-empty when the table lists no bold drawing
};

// Runs at compile time, so a misspelt bold name stops the build. The closing null entry is
// skipped.
consteval bool boldDrawingsNameListedSymbols() {
    for (const Drawing& entry : boldDrawings)
        if (entry.name && !SymbolName::isKnown(entry.name)) return false;
    return true;
}
static_assert(boldDrawingsNameListedSymbols(), "A bold drawing in the glyph table names a symbol the table does not list");

void ensureResources() {
    // A function-local static is initialised once, even with several threads calling, so repeated
    // calls cost next to nothing.
    static const bool done = [] {
        initGlyphResources();
        return true;
    }();
    Q_UNUSED(done);
}

// Maps a symbol name to ":/glyph/<drawing>.svg". Entries without a name are skipped, and of two
// entries with the same name the later one wins.
QHash<QString, QString> pathsOf(const Drawing* begin, const Drawing* end) {
    QHash<QString, QString> map;
    for (const Drawing* entry = begin; entry != end; ++entry) {
        if (!entry->name) continue;
        map.insert(QString::fromLatin1(entry->name),
                   QStringLiteral(":/glyph/") + QString::fromLatin1(entry->drawing) + QStringLiteral(".svg"));
    }
    return map;
}

const QHash<QString, QString>& resourcePaths() {
    static const QHash<QString, QString> paths = pathsOf(std::begin(drawings), std::end(drawings));
    return paths;
}

const QHash<QString, QString>& boldResourcePaths() {
    static const QHash<QString, QString> paths = pathsOf(std::begin(boldDrawings), std::end(boldDrawings));
    return paths;
}

// Renders an image resource at a pixel size, tinted when asked. SVGs are rendered afresh at each size
// so they stay sharp; the result is cached by path, size and colour.
QPixmap renderImage(const QString& resource, QSize pixels, std::optional<QColor> tint) {
    ensureResources();
    if (pixels.isEmpty()) return {};
    // Every input that changes the pixels is part of the key. An untinted image has "-" where a
    // tinted one has its colour in hexadecimal, so the two never share an entry.
    const QString key = QStringLiteral("qlimg:%1:%2x%3:%4")
                            .arg(resource)
                            .arg(pixels.width())
                            .arg(pixels.height())
                            .arg(tint ? QString::number(tint->rgba64(), 16) : QStringLiteral("-"));
    QPixmap cached;
    if (QPixmapCache::find(key, &cached)) return cached;

    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, and the fitted drawing may leave margins uncovered.
    image.fill(Qt::transparent);
    {
        // The block ends the painter before the image is moved into the pixmap. A resource that
        // fails to load returns a null pixmap from inside it and is not cached, so the next call
        // tries again.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        QRectF target(QPointF(0, 0), QSizeF(pixels));
        if (resource.endsWith(QLatin1String(".svg"))) {
            QSvgRenderer renderer(resource);
            if (!renderer.isValid()) return {};
            QSizeF natural = renderer.viewBoxF().size();
            // An empty view box has no proportions to keep, so the drawing is treated as square.
            if (natural.isEmpty()) natural = QSizeF(1, 1);
            // Fits the whole drawing and centres it: a 24x12 view box in 48x48 pixels becomes
            // 48x24, with 12 transparent rows above and below.
            const QSizeF fitted = natural.scaled(target.size(), Qt::KeepAspectRatio);
            renderer.render(&painter, QRectF(target.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted));
        } else {
            QImage source(resource);
            if (source.isNull()) return {};
            const QSizeF fitted = QSizeF(source.size()).scaled(target.size(), Qt::KeepAspectRatio);
            painter.drawImage(QRectF(target.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted), source);
        }
        if (tint) {
            // Keep the drawing's coverage, replace its colour.
            painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
            painter.fillRect(target, *tint);
        }
    }
    QPixmap pixmap = QPixmap::fromImage(std::move(image));
    QPixmapCache::insert(key, pixmap);
    return pixmap;
}

// The largest square in the middle of the box: 30x20 gives a side of 20, starting 5 from the left.
QRectF centredSquare(const QRectF& box) {
    const qreal side = qMin(box.width(), box.height());
    return QRectF(box.center() - QPointF(side / 2, side / 2), QSizeF(side, side));
}

// A capsule standing upright in a rectangle.
// The mark's eyes: capsules with continuous corners.
QPainterPath capsule(const QRectF& rect) { return continuousCapsule(rect); }

}

// Each result is built from a literal or the table's own text, never from `name`, whose buffer may
// be short-lived. An unlisted name gives nullopt.
std::optional<SymbolName> SymbolName::find(QStringView name) {
    if (name == QLatin1String("ql.bot")) return SymbolName("ql.bot", Trusted{});
    if (name == QLatin1String("ql.bot.plus")) return SymbolName("ql.bot.plus", Trusted{});
    for (std::string_view known : table)
        if (name == QLatin1String(known.data(), qsizetype(known.size()))) return SymbolName(known.data(), Trusted{});
    return std::nullopt;
}

void SymbolName::symbolNameMissingFromGlyphTable() {}

namespace Glyphs {

// A bold request falls back to the regular drawing when the table has no bold one. The bot mark
// has no resource, so its path is empty.
QString resourcePath(SymbolName name, Weight weight) {
    if (name.isBotMark()) return {};
    const QString key = name.toString();
    if (weight == Weight::bold) {
        const QString bold = boldResourcePaths().value(key);
        if (!bold.isEmpty()) return bold;
    }
    return resourcePaths().value(key);
}

bool hasDrawing(SymbolName name, Weight weight) {
    if (name.isBotMark()) return true;
    // Without this the file check could run before the resources are registered and report a
    // listed drawing as missing.
    ensureResources();
    return QFile::exists(resourcePath(name, weight));
}

QPixmap pixmap(SymbolName name, qreal side, const QColor& color, qreal dpr, Weight weight) {
    // Rounded up so the picture is not smaller than asked: side 17 at ratio 1.25 is 21.25, so 22
    // pixels. The minimum of 1 avoids an empty image.
    const int pixels = qMax(1, int(std::ceil(side * dpr)));
    QPixmap result;
    if (name.isBotMark()) {
        QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        BotMark::paint(painter, QRectF(0, 0, pixels, pixels), false, name.view() == "ql.bot.plus", color);
        painter.end();
        result = QPixmap::fromImage(std::move(image));
    } else {
        result = renderImage(resourcePath(name, weight), QSize(pixels, pixels), color);
    }
    // The pixmap may share its data with the cached one; Qt detaches this copy on the change, so
    // the cache entry keeps its own ratio.
    result.setDevicePixelRatio(dpr);
    return result;
}

void paint(QPainter& painter, const QRectF& box, SymbolName name, const QColor& color, Weight weight) {
    const QRectF square = centredSquare(box);
    if (name.isBotMark()) {
        BotMark::paint(painter, square, false, name.view() == "ql.bot.plus", color);
        return;
    }
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // The square root of the determinant is the painter's average scale: scale(2, 2) has
    // determinant 4 and gives 2, so a 16-wide box is rendered 32 pixels wide at ratio 1. Below 1
    // the size is not reduced.
    const qreal scale = std::sqrt(std::abs(painter.worldTransform().determinant()));
    const QPixmap image = pixmap(name, square.width() * qMax(scale, 1.0), color, dpr, weight);
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The source rectangle is in the pixmap's own pixels, so it takes `image.size()` undivided by
    // the device ratio.
    painter.drawPixmap(square, image, QRectF(QPointF(0, 0), QSizeF(image.size())));
    painter.restore();
}

void paintImage(QPainter& painter, const QRectF& box, const QString& resource, std::optional<QColor> tint) {
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // Width and height are rounded up separately; `renderImage` keeps the proportions within them
    // and leaves any rest transparent.
    const QSize pixels(qMax(1, int(std::ceil(box.width() * dpr))), qMax(1, int(std::ceil(box.height() * dpr))));
    const QPixmap image = renderImage(resource, pixels, tint);
    if (image.isNull()) return;
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(box, image, QRectF(QPointF(0, 0), QSizeF(image.size())));
    painter.restore();
}

}

BotMark::BotMark(qreal size, bool filled, bool plus, QWidget* parent)
    : QWidget(parent), size_(size), filled_(filled), plus_(plus) {
    // The mark is decoration: it takes no clicks and says nothing to assistive technology.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleName(QString());
}

void BotMark::setColor(std::optional<QColor> color) {
    color_ = color;
    update();
}

// The badge hangs 0.12 x size past the right edge and 0.10 x size below: a widget with the badge
// leaves room for it, its square at the top left.
static QSizeF markExtent(qreal size, bool plus) {
    return plus ? QSizeF(size * 1.12 + 1, size * 1.10 + 1) : QSizeF(size, size);
}

// With the badge the square stays at the top left, since centring would push the badge out of the
// widget. Without it, a 16 mark in a 24 widget starts 4 in.
static QRectF markSquare(const QSize& widget, qreal size, bool plus) {
    if (plus) return QRectF(0, 0, size, size);
    return QRectF(QPointF((widget.width() - size) / 2, (widget.height() - size) / 2), QSizeF(size, size));
}

QSize BotMark::sizeHint() const {
    const QSizeF extent = markExtent(size_, plus_);
    return {int(std::ceil(extent.width())), int(std::ceil(extent.height()))};
}

void BotMark::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paint(painter, markSquare(size(), size_, plus_), filled_, plus_, color_.value_or(Color::ink()));
}

void BotMark::paint(QPainter& painter, const QRectF& box, bool filled, bool plus, const QColor& color) {
    const qreal size = qMin(box.width(), box.height());
    const QPointF centre = box.center();
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const qreal scale = qMax(1.0, std::sqrt(std::abs(painter.worldTransform().determinant())));
    // The layer has as many pixels as the mark covers on the device, so it is not enlarged when
    // drawn. At size 16, ratio 1.25 and no scaling that is 20 pixels.
    const int pixels = qMax(1, int(std::ceil(size * dpr * scale)));

    // The head and eyes are drawn as one group on their own layer, so the filled mark's eyes erase
    // only the head beneath them.
    QImage layer(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    {
        QPainter group(&layer);
        group.setRenderHint(QPainter::Antialiasing);
        // From here on the coordinates run from 0 to `size`, whatever the layer's pixel count.
        group.scale(pixels / size, pixels / size);
        const QPointF middle(size / 2, size / 2);
        const qreal headWidth = (filled ? 0.86 : 0.80) * size;
        const qreal headHeight = (filled ? 0.78 : 0.72) * size;
        // A radius beyond half the shorter side would not fit the head. For the outlined mark at
        // size 100 the head is 80x72, and 34 stays under the limit of 36.
        const qreal radius = qMin(0.34 * size, qMin(headWidth, headHeight) / 2);
        const QRectF head(middle - QPointF(headWidth / 2, headHeight / 2), QSizeF(headWidth, headHeight));
        const QPainterPath headPath = continuousRoundedRect(head, radius);
        if (filled) {
            group.fillPath(headPath, color);
        } else {
            const qreal line = strokeWidth(size);
            QPen pen(color, line, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
            pen.setMiterLimit(10);
            group.strokePath(headPath, pen);
        }
        const qreal eyeWidth = (filled ? 0.11 : 0.10) * size;
        const qreal eyeHeight = (filled ? 0.24 : 0.22) * size;
        const qreal spacing = 0.17 * size;
        // The eyes and the gap are centred as one row. Outlined at size 100 the row is 37 wide, so
        // the eyes span 31.5 to 41.5 and 58.5 to 68.5.
        const qreal rowWidth = eyeWidth * 2 + spacing;
        const qreal left = middle.x() - rowWidth / 2;
        const qreal top = middle.y() - eyeHeight / 2;
        QPainterPath eyes = capsule(QRectF(left, top, eyeWidth, eyeHeight));
        eyes.addPath(capsule(QRectF(left + eyeWidth + spacing, top, eyeWidth, eyeHeight)));
        if (filled) group.setCompositionMode(QPainter::CompositionMode_DestinationOut);
        // When erasing, only the alpha counts: opaque black clears the eyes fully, where a
        // translucent `color` would leave part of the head showing.
        group.fillPath(eyes, filled ? QColor(Qt::black) : color);
    }
    layer.setDevicePixelRatio(dpr * scale);
    const QRectF square(centre - QPointF(size / 2, size / 2), QSizeF(size, size));
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(square, layer);
    painter.restore();

    if (plus) {
        const qreal badge = 0.46 * size;
        // At size 100 the badge is 46 wide and runs from 66 to 112 across and 64 to 110 down, the
        // overhang `markExtent` allows for.
        const QRectF badgeBox(square.right() - badge + 0.12 * size, square.bottom() - badge + 0.10 * size, badge, badge);
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Color::paper());
        // The paper disc hides the head behind the badge. It is 1 smaller on each side so that no
        // rim of it shows around the symbol.
        painter.drawEllipse(badgeBox.adjusted(1, 1, -1, -1));
        painter.restore();
        // This name is not a bot mark, so the call goes to a table drawing and does not come back
        // here.
        Glyphs::paint(painter, badgeBox, "plus.circle.fill", color);
    }
}

QLGlyph::QLGlyph(SymbolName name, qreal size, bool filled, QWidget* parent)
    : QWidget(parent), name_(name), size_(size), filled_(filled) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void QLGlyph::setName(SymbolName name) {
    if (name == name_) return;
    name_ = name;
    update();
}

void QLGlyph::setColor(std::optional<QColor> color) {
    color_ = color;
    update();
}

void QLGlyph::setGlyphSize(qreal size) {
    if (size == size_) return;
    size_ = size;
    // The size hint depends on the size, so the layout has to ask for it again; a repaint alone
    // would keep the old space.
    updateGeometry();
    update();
}

QSize QLGlyph::sizeHint() const {
    const QSizeF extent = markExtent(size_, name_.view() == "ql.bot.plus");
    return {int(std::ceil(extent.width())), int(std::ceil(extent.height()))};
}

// `filled` matters only to the bot mark; other symbols are drawn the same either way.
void QLGlyph::paint(QPainter& painter, const QRectF& box, SymbolName name, bool filled, const QColor& color) {
    if (name.view() == "ql.bot") BotMark::paint(painter, box, filled, false, color);
    else if (name.view() == "ql.bot.plus") BotMark::paint(painter, box, filled, true, color);
    else Glyphs::paint(painter, box, name, color);
}

void QLGlyph::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Without a colour of its own the glyph asks for the ink at each paint, so it follows a change
    // of appearance on the next repaint.
    paint(painter, markSquare(size(), size_, name_.view() == "ql.bot.plus"), name_, filled_, color_.value_or(Color::ink()));
}

// The size grows with the text but never shrinks below `base`, and stops at `base * cap`. With
// base 16 and cap 1.5, scale 0.8 gives 16, 1.25 gives 20 and 2 gives 24.
qreal QLScaledGlyph::size(qreal textScale) const {
    const qreal scaled = base * textScale;
    return qMin(qMax(scaled, base), base * cap);
}

QFont QLScaledGlyph::font(qreal textScale) const {
    QFont font;
    // Qt refuses a pixel size of zero or less, so a tiny result is raised to 1.
    font.setPixelSize(qMax(1, qRound(size(textScale))));
    font.setWeight(weight);
    return monospacedDigits ? QLFont::monospacedDigits(font) : font;
}

#include "moc_Glyphs.cpp"
