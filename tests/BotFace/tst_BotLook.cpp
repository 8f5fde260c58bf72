/*
 * Checks how a bot gets its look, how that look is drawn and how saved faces are read, using Qt
 * Test slots. One class covers the text side: hashes, default looks, face codes, colour parsing
 * and picker lists. The next measures painter paths against coordinates worked out by hand in a
 * 100-unit design box. The last writes a settings file, builds a store on it and compares the
 * codes it holds. Slots ending in _data fill a table, and the slot of the same name runs once for
 * each row, so column names and types must agree between the two.
 */
#include "Quorlith/BotFace/BotLook.h"
#include "Quorlith/BotFace/BotShapes.h"
#include "Quorlith/BotFace/FaceStore.h"
#include "tests/support/TestMain.h"
#include "tests/support/TestPreferences.h"

#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <cmath>

// Lets the optional face travel through the QVariant-based test table, from addColumn in
// faceCode_data to QFETCH in faceCode.
Q_DECLARE_METATYPE(std::optional<BotFace>)

class TestBotLook : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The expected numbers are written out rather than computed, so a change of algorithm fails
    // here even if it still gives equal results for equal input.
    void stableHashValues() {
        QCOMPARE(stableHash(u""), 0x14650FB0739D0383ULL);
        QCOMPARE(stableHash(u"abc"), 0xE16801510DB89EFDULL);
        // UTF-8 bytes, not UTF-16 units: "é" is two bytes.
        QCOMPARE(stableHash(u"\u00e9"), stableHash(QByteArray("\xc3\xa9")));
    }

    // The shape is stored as an int, so the column needs no enum support from the test table. The
    // colour is compared as text, which means upper-case digits and the leading # are part of the
    // expected result.
    void defaultLook_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("hex");
        QTest::addColumn<int>("shape");
        QTest::newRow("empty") << "" << "#6A6FE0" << int(BotShapeKind::hexagon);
        QTest::newRow("abc") << "abc" << "#2F8FD9" << int(BotShapeKind::hexagon);
        QTest::newRow("ops") << "ops" << "#D45A9A" << int(BotShapeKind::diamond);
        QTest::newRow("a") << "a" << "#4F7FD9" << int(BotShapeKind::shield);
    }
    void defaultLook() {
        QFETCH(QString, key);
        QFETCH(QString, hex);
        QFETCH(int, shape);
        const BotLook look = BotLook::defaultLook(key);
        QCOMPARE(look.hex, hex);
        QCOMPARE(int(look.shape), shape);
        QVERIFY(!look.face);
    }

    // Samples 2000 keys, bot-0 to bot-1999. The shape check compares enum numbers, so it depends
    // on declaration order: a kind inserted before diamond would silently be allowed here, while
    // one added after it is refused.
    void defaultLookNeverGraphiteNorLaterShapes() {
        for (int i = 0; i < 2000; ++i) {
            const BotLook look = BotLook::defaultLook(QStringLiteral("bot-%1").arg(i));
            QVERIFY(look.hex != QStringLiteral("#6B6B73"));
            QVERIFY(int(look.shape) <= int(BotShapeKind::diamond));
        }
    }

    // Expected faces are full values, so each row shows what every slot falls back to: pill eyes,
    // no mouth and no wear. An empty optional means the code as a whole was refused, which differs
    // from a face made of defaults.
    void faceCode_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<std::optional<BotFace>>("face");
        const auto face = [](BotEyeStyle e, BotMouth m, BotWear w) { return std::optional<BotFace>(BotFace{e, m, w}); };
        QTest::newRow("marker alone") << "f1" << face(BotEyeStyle::pill, BotMouth::none, BotWear::none);
        QTest::newRow("full") << "f1.round.smile.glasses" << face(BotEyeStyle::round, BotMouth::smile, BotWear::glasses);
        // Empty pieces are dropped before positions are counted. The code becomes f1, smile, halo,
        // so "smile" is tried as an eye style and "halo" as a mouth. Neither is known there, and
        // both slots take their defaults.
        QTest::newRow("empty piece shifts") << "f1..smile.halo" << face(BotEyeStyle::pill, BotMouth::none, BotWear::none);
        QTest::newRow("extra ignored") << "f1.round.smile.halo.extra" << face(BotEyeStyle::round, BotMouth::smile, BotWear::halo);
        // An unknown name costs its own slot its value but does not reject the code, because the
        // marker was valid.
        QTest::newRow("unknown names") << "f1.wide.grin" << face(BotEyeStyle::pill, BotMouth::none, BotWear::none);
        // Dropping empty pieces also applies in front of the marker, so f1 still counts as the
        // first piece.
        QTest::newRow("leading dots") << "..f1.oval" << face(BotEyeStyle::oval, BotMouth::none, BotWear::none);
        QTest::newRow("other marker") << "f2.round.smile.halo" << std::optional<BotFace>();
        QTest::newRow("marker case") << "F1.round" << std::optional<BotFace>();
        QTest::newRow("empty") << "" << std::optional<BotFace>();
        QTest::newRow("dots only") << "..." << std::optional<BotFace>();
    }
    void faceCode() {
        QFETCH(QString, code);
        QFETCH(std::optional<BotFace>, face);
        QVERIFY(BotFace::fromCode(code) == face);
    }

    void hexColour_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<uint>("value");
        // Expected for any text that cannot be read as a colour; such text raises no error.
        const uint fallback = 0x5B6CFF;
        QTest::newRow("plain") << "#4F7FD9" << 0x4F7FD9u;
        QTest::newRow("spaces and tabs") << " \t#4F7FD9\t " << 0x4F7FD9u;
        QTest::newRow("no hash") << "4F7FD9" << 0x4F7FD9u;
        QTest::newRow("lower case") << "#4f7fd9" << 0x4F7FD9u;
        // Digits are read as one plain number, not doubled as in CSS. #FFF is 0x000FFF, which
        // gives red 0, green 15 and blue 255.
        QTest::newRow("no shorthand") << "#FFF" << 0x000FFFu;
        // The number keeps all 32 bits, while the colour made from it uses the lower 24. The top
        // byte is not taken as alpha, as the opacity check in hexColour confirms.
        QTest::newRow("high byte ignored") << "#FF4F7FD9" << 0xFF4F7FD9u;
        // The limit is on the value, not on the count of digits. These sixteen digits fit in 32
        // bits and pass, while the nine digits of 1FF4F7FD9 below need 33 bits and give the
        // fallback.
        QTest::newRow("leading zeros") << "00000000004F7FD9" << 0x4F7FD9u;
        QTest::newRow("plus") << "+4F7FD9" << 0x4F7FD9u;
        // A minus sign is accepted as long as the result is zero; "-1" in the next row is out of
        // range and gives the fallback.
        QTest::newRow("minus zero") << "-0" << 0u;
        QTest::newRow("minus one") << "-1" << fallback;
        QTest::newRow("empty") << "" << fallback;
        QTest::newRow("hash alone") << "#" << fallback;
        // One leading # is removed. The second is left in place and counts as a bad digit.
        QTest::newRow("two hashes") << "##4F7FD9" << fallback;
        QTest::newRow("sign alone") << "#+" << fallback;
        QTest::newRow("bad digit") << "#12G456" << fallback;
        QTest::newRow("a name") << "blue" << fallback;
        QTest::newRow("nine digits") << "#1FF4F7FD9" << fallback;
        // Trimming takes off spaces and tabs at the ends but not line breaks, so both line-break
        // rows give the fallback.
        QTest::newRow("leading line break") << "\n#4F7FD9" << fallback;
        QTest::newRow("trailing line break") << "#4F7FD9\n" << fallback;
        QTest::newRow("inner space") << "#4F 7FD9" << fallback;
    }
    void hexColour() {
        QFETCH(QString, text);
        QFETCH(uint, value);
        QCOMPARE(uint(hexColorValue(text)), value);
        const QColor colour = colorFromHex(text);
        // Splits the number into bytes to build the expected colour. 0x4F7FD9 gives red 79, green
        // 127 and blue 217; the mask on red discards anything above bit 23.
        QCOMPARE(colour, QColor::fromRgb(int((value >> 16) & 255), int((value >> 8) & 255), int(value & 255)));
        QCOMPARE(colour.alphaF(), 1.0);
    }

    void shapeNames() {
        // A new kind must raise this count. The loop below then checks that its name converts to
        // text and back.
        QCOMPARE(allBotShapeKinds().size(), size_t(20));
        // Enums compare with QVERIFY: their toString overloads return QString, which QCOMPARE cannot print.
        for (BotShapeKind kind : allBotShapeKinds()) QVERIFY(botShapeKindFromString(toString(kind)) == kind);
        // Names must match exactly: case is not folded and spaces are not trimmed.
        QVERIFY(!botShapeKindFromString(u"Circle"));
        QVERIFY(!botShapeKindFromString(u"circle "));
        // Titles are separate display text and cannot be derived from the names: circle is shown
        // as "Round" and squircle as "Soft square".
        QCOMPARE(botShapeTitle(BotShapeKind::circle), QStringLiteral("Round"));
        QCOMPARE(botShapeTitle(BotShapeKind::squircle), QStringLiteral("Soft square"));
        QCOMPARE(botShapeTitle(BotShapeKind::hexagon), QStringLiteral("Hexagon"));
        QCOMPARE(botShapeTitle(BotShapeKind::pill), QStringLiteral("Pill"));
        QCOMPARE(botShapeTitle(BotShapeKind::droid), QStringLiteral("Droid"));
        QVERIFY(botMouthFromString(u"o") == BotMouth::o);
        QVERIFY(!botWearFromString(u"hat"));
    }

    // The picker offers ten shapes in a fixed order. A bound shape outside that list is added at
    // the end, so that the current choice can still be shown. A shape already offered, or an
    // unknown name, adds nothing.
    void pickerShapes() {
        const QStringList names = {"circle", "squircle", "cloud", "blob", "droid", "cat", "ghost", "flower", "star", "gem"};
        QCOMPARE(botPickerShapeNames(), names);
        QVERIFY(botPickerShapes(u"squircle") == botPickerShapes());
        QVERIFY(botPickerShapes(u"nothing") == botPickerShapes());
        const QList<BotShapeKind> withHexagon = botPickerShapes(u"hexagon");
        QCOMPARE(withHexagon.size(), 11);
        QVERIFY(withHexagon.last() == BotShapeKind::hexagon);
    }

    // The bound text may be a palette name or a palette colour. An empty "appended" cell means the
    // list must stay at its normal length.
    void pickerColours_data() {
        QTest::addColumn<QString>("bound");
        QTest::addColumn<QString>("appended");
        QTest::newRow("offered name") << "red" << "";
        QTest::newRow("palette name not offered") << "plum" << "plum";
        // Matched by its colour text, yet the added entry carries the palette name. #123456 in the
        // next row belongs to no palette entry and adds nothing.
        QTest::newRow("palette colour text") << "#9C4F9E" << "plum";
        QTest::newRow("other colour") << "#123456" << "";
        QTest::newRow("name case differs") << "Plum" << "";
    }
    void pickerColours() {
        QFETCH(QString, bound);
        QFETCH(QString, appended);
        const QList<BotPaletteEntry> choices = BotLook::pickerColors(bound);
        QCOMPARE(choices.first().name, QStringLiteral("graphite"));
        // Ten entries are offered as standard. A palette entry outside them becomes the eleventh
        // and last.
        QCOMPARE(choices.size(), appended.isEmpty() ? 10 : 11);
        if (!appended.isEmpty()) QCOMPARE(choices.last().name, appended);
    }

    // Equality works on the stored fields, not on what would be drawn, so two looks that paint the
    // same can still differ.
    void lookEquality() {
        const BotLook a{BotShapeKind::cat, QStringLiteral("#4F7FD9"), std::nullopt};
        BotLook b = a;
        QVERIFY(a == b);
        QCOMPARE(qHash(a), qHash(b));
        b.hex = QStringLiteral("#4f7fd9");  // the same colour, another look
        QVERIFY(a != b);
        b = a;
        b.face = BotFace{};  // the default face written out is not a missing face
        QVERIFY(a != b);
        // Unequal looks may share a hash in general. This checks that the face takes part in the
        // hash for this pair, since the two looks differ in nothing else.
        QVERIFY(qHash(a) != qHash(b));
    }
};

// Geometry tests. Expected points come from the design box: a square of 100 units, scaled to the
// shorter side of the target rectangle and centred in it, with y growing downwards.
class TestBotShapes : public QObject {
    Q_OBJECT
private:
    // Compares x and y separately within a tolerance. Callers pass a wider one where curves are
    // measured, since arcs are approximated by Bézier segments.
    static bool near(QPointF a, QPointF b, qreal eps = 1e-6) {
        return std::abs(a.x() - b.x()) < eps && std::abs(a.y() - b.y()) < eps;
    }
    // The path must not be empty, because element 0 is read without a check.
    static QPointF start(const QPainterPath& path) { return path.elementAt(0); }

private Q_SLOTS:
    void designBoxMapping() {
        // Unit 1, design box x 50…150 in a 200 × 100 rectangle.
        const QRectF circle = botShapePath(BotShapeKind::circle, QRectF(0, 0, 200, 100)).boundingRect();
        // The circle spans 14 to 86 in the design box. At unit 1 the box starts at x 50, so the
        // circle runs from 64 to 136 across and keeps 14 to 86 down.
        QVERIFY(near(circle.topLeft(), {64, 14}));
        QVERIFY(near(circle.bottomRight(), {136, 86}));
        const QRectF diamond = botShapePath(BotShapeKind::diamond, QRectF(10, 20, 50, 80)).boundingRect();
        QVERIFY(near(diamond.topLeft(), {16, 41}));  // unit 0.5, box from (10, 35)
        QVERIFY(near(diamond.bottomRight(), {54, 79}));
    }

    void polarStartPoints_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QPointF>("first");
        QTest::newRow("clover") << int(BotShapeKind::clover) << QPointF(50, 24);
        QTest::newRow("flower") << int(BotShapeKind::flower) << QPointF(50, 12);
        QTest::newRow("star") << int(BotShapeKind::star) << QPointF(50, 8);
        // The gem starts halfway along an edge, not at a corner: the middle of (12, 50) and (32,
        // 16) is (22, 33).
        QTest::newRow("gem edge middle") << int(BotShapeKind::gem) << QPointF(22, 33);
        QTest::newRow("crest edge middle") << int(BotShapeKind::crest) << QPointF(32.5, 17);
    }
    void polarStartPoints() {
        QFETCH(int, kind);
        QFETCH(QPointF, first);
        const QPainterPath path = botShapePath(BotShapeKind(kind), QRectF(0, 0, 100, 100));
        QVERIFY2(near(start(path), first), qPrintable(QStringLiteral("%1,%2").arg(start(path).x()).arg(start(path).y())));
        // The clover, flower and star are traced point by point: one move plus 180 lines makes 181
        // elements, and element 180 must return to the start to close the outline. The gem and
        // crest are built from edges and corners, so this count does not apply to them.
        if (kind != int(BotShapeKind::gem) && kind != int(BotShapeKind::crest)) {
            QCOMPARE(path.elementCount(), 181);  // 180 segments
            QVERIFY(near(path.elementAt(180), first));
        }
    }

    void everyShapeFillsItsMiddle() {
        for (BotShapeKind kind : allBotShapeKinds()) {
            const QPainterPath path = botShapePath(kind, QRectF(0, 0, 100, 100));
            const QRectF bounds = path.boundingRect();
            QVERIFY2(path.contains(QPointF(50, 55)), qPrintable(toString(kind)));
            // The design limits are 8 and 92, with 0.1 of slack. The star's top point at y 8
            // touches the limit.
            QVERIFY2(bounds.left() >= 7.9 && bounds.top() >= 7.9 && bounds.right() <= 92.1 && bounds.bottom() <= 92.1,
                qPrintable(toString(kind)));
            // With odd-even filling, places where two pieces of an outline overlap could turn into
            // holes. Winding fill keeps them solid when the pieces run in the same direction.
            QCOMPARE(path.fillRule(), Qt::WindingFill);
        }
    }

    // Probes one point inside each piece, so a piece lost while joining is noticed. The negative
    // probes catch an outline that fills the gaps as well. At unit 2, (34, 112) is (17, 56) in the
    // design box.
    void unionsCoverEveryPiece() {
        const QRectF box(0, 0, 200, 200);  // unit 2
        const QPainterPath droid = botShapePath(BotShapeKind::droid, box);
        QVERIFY(droid.contains(QPointF(100, 30)));   // the ball on the stalk
        QVERIFY(droid.contains(QPointF(100, 50)));   // the stalk
        QVERIFY(droid.contains(QPointF(34, 112)));   // left ear
        QVERIFY(droid.contains(QPointF(166, 112)));  // right ear
        QVERIFY(!droid.contains(QPointF(30, 60)));
        const QPainterPath cat = botShapePath(BotShapeKind::cat, box);
        QVERIFY(cat.contains(QPointF(50, 40)));   // left ear, near its tip
        QVERIFY(cat.contains(QPointF(150, 40)));  // right ear
        QVERIFY(!cat.contains(QPointF(100, 40))); // between the ears
        const QPainterPath cloud = botShapePath(BotShapeKind::cloud, box);
        QVERIFY(cloud.contains(QPointF(124, 44)));  // the big puff
        QVERIFY(cloud.contains(QPointF(40, 130)));  // the base's rounded end
    }

    void joinedShapesFollowTheirBox() {
        // A joined outline in an off-centre, oblong rectangle is the unit one scaled into the centred
        // square and moved with it (unit 1.5, the square's corner at (85, 20)).
        const QRectF rect(10, 20, 300, 150);
        for (BotShapeKind kind : {BotShapeKind::cloud, BotShapeKind::droid, BotShapeKind::cat}) {
            // The unit outline serves as the reference, so this test repeats no design coordinates
            // and keeps working if a shape is redrawn.
            const QRectF unit = botShapePath(kind, QRectF(0, 0, 100, 100)).boundingRect();
            const QRectF placed = botShapePath(kind, rect).boundingRect();
            const QRectF expected(85 + 1.5 * unit.x(), 20 + 1.5 * unit.y(), 1.5 * unit.width(), 1.5 * unit.height());
            QVERIFY2(std::abs(placed.left() - expected.left()) < 1e-6 && std::abs(placed.top() - expected.top()) < 1e-6 &&
                         std::abs(placed.width() - expected.width()) < 1e-6 && std::abs(placed.height() - expected.height()) < 1e-6,
                     qPrintable(toString(kind)));
            // Asked again for the placed path, because the fill rule has to survive scaling and
            // moving too.
            QCOMPARE(botShapePath(kind, rect).fillRule(), Qt::WindingFill);
        }
    }

    void gemCornersAreRounded() {
        // The left corner (12, 50) joins edges from (32, 84) and to (32, 16); an arc of radius 9
        // tangent to both keeps the outline's leftmost point at centre.x - 9.
        const QRectF bounds = botShapePath(BotShapeKind::gem, QRectF(0, 0, 100, 100)).boundingRect();
        // The edges leave the corner 20 across and 34 up or down, mirrored about the horizontal,
        // so the angle of one edge is half the angle between them: about 59.5 degrees.
        const double half = std::atan2(34.0, 20.0);  // half the angle between the two edges
        // A circle tangent to both edges has its centre at radius / sin(half) from the corner. 9 /
        // 0.862 is about 10.44, which puts the centre at x 22.44 and the leftmost point at 13.44.
        const double leftmost = 12 + 9 / std::sin(half) - 9;
        QVERIFY(std::abs(bounds.left() - leftmost) < 1e-3);
        QVERIFY(std::abs(bounds.top() - 16) < 1e-6);  // the straight top edge stays
    }

    // The path must already have a current point, as the first line runs from there to the corner.
    // For a right angle the tangent points lie one radius from the corner: with corner (10, 0) and
    // radius 2 they are (8, 0) and (10, 2).
    void arcToTangentPoints() {
        QPainterPath path;
        path.moveTo(0, 0);
        addArcToTangentPoints(path, QPointF(10, 0), QPointF(10, 10), 2);
        QVERIFY(near(path.elementAt(1), {8, 0}));      // line to the first tangent point
        QVERIFY(near(path.currentPosition(), {10, 2}));  // the arc ends on the second line
        const QRectF bounds = path.boundingRect();
        QVERIFY(std::abs(bounds.right() - 10) < 1e-6);
        // Control points are included here, so this also catches an arc that swings round the
        // outside of the corner.
        QVERIFY(!path.controlPointRect().contains(QPointF(10.5, -0.5)));
        // Collinear lines: nothing to round.
        QPainterPath straight;
        straight.moveTo(0, 0);
        addArcToTangentPoints(straight, QPointF(5, 0), QPointF(10, 0), 2);
        // The path stops at the corner point (5, 0) and does not run on to the end of the second
        // line.
        QVERIFY(near(straight.currentPosition(), {5, 0}));
    }

    void continuousCorners() {
        const QRectF rect(0, 0, 100, 100);
        const QPainterPath rounded = continuousRoundedRect(rect, 20);
        QVERIFY(near(rounded.boundingRect().topLeft(), {0, 0}, 1e-3));
        QVERIFY(near(rounded.boundingRect().bottomRight(), {100, 100}, 1e-3));
        // (2, 2) lies in the part cut off by the corner, while (50, 1) below is just under the
        // straight top edge and must remain inside.
        QVERIFY(!rounded.contains(QPointF(2, 2)));
        QVERIFY(rounded.contains(QPointF(50, 1)));
        // A corner that cannot fit the continuous curve becomes a capsule end.
        const QPainterPath capsule = continuousCapsule(QRectF(0, 0, 40, 10));
        QVERIFY(capsule.contains(QPointF(5, 5)));
        // The end has radius 5 around (5, 5). This point is about 6.36 from that centre, so it
        // falls outside.
        QVERIFY(!capsule.contains(QPointF(0.5, 0.5)));
        QVERIFY(near(capsule.boundingRect().bottomRight(), {40, 10}, 1e-3));
    }

    // The rectangle spans x 10 to 50 and y 20 to 30. Start and end points are checked because a
    // mouth is an open line, whose direction and ends a bounding box would not show.
    void mouths() {
        const QRectF rect(10, 20, 40, 10);
        QVERIFY(botMouthPath(BotMouth::none, rect).isEmpty());
        const QPainterPath smile = botMouthPath(BotMouth::smile, rect);
        QVERIFY(near(smile.elementAt(0), {10, 20}));
        QVERIFY(near(smile.currentPosition(), {50, 20}));
        // A quadratic reaches half the depth of its control point. A depth of 8 therefore means
        // the control point is 16 below the ends, at y 36, outside the rectangle.
        QVERIFY(std::abs(smile.boundingRect().bottom() - (20 + 0.8 * 10)) < 1e-6);  // the quadratic's middle
        const QRectF o = botMouthPath(BotMouth::o, QRectF(0, 0, 100, 20)).boundingRect();
        // The o is not stretched to the rectangle: it is 18 wide in a width of 100, centred on x
        // 50, and uses the full height.
        QVERIFY(near(o.topLeft(), {41, 0}) && near(o.bottomRight(), {59, 20}));
        const QPainterPath line = botMouthPath(BotMouth::line, rect);
        // The line is inset by 6 at each side and runs at half height, y 25.
        QVERIFY(near(line.elementAt(0), {16, 25}) && near(line.currentPosition(), {44, 25}));
        const QPainterPath cat = botMouthPath(BotMouth::cat, rect);
        QVERIFY(near(cat.currentPosition(), {50, 20}));
    }

    void styledEyes() {
        QCOMPARE(botStyledEyeSize(BotEyeStyle::pill, 100), QSizeF(10, 20));
        QCOMPARE(botStyledEyeSize(BotEyeStyle::round, 100), QSizeF(15, 15));
        QCOMPARE(botStyledEyeSize(BotEyeStyle::bead, 100), QSizeF(9, 9));
        QCOMPARE(botStyledEyeSize(BotEyeStyle::oval, 100), QSizeF(12, 19));
    }

    void wearLinesStayVisibleOnSmallFaces() {
        // Returns the width of the first stroked part. The -1 for "no stroked part" matches no
        // expected width, so a missing line fails the comparison.
        const auto width = [](BotWear wear, qreal s) {
            for (const BotWearPart& part : botWearParts(wear, s, u"#4F7FD9")) {
                if (part.stroked) return part.lineWidth;
            }
            return -1.0;
        };
        // Line widths grow with the face but have a lower limit. The halo is 4 wide at size 100;
        // plain scaling would give 0.4 at size 10, and the limit holds it at 1.5.
        QCOMPARE(width(BotWear::halo, 10), 1.5);
        QCOMPARE(width(BotWear::glasses, 10), 1.2);
        QCOMPARE(width(BotWear::headphones, 10), 1.5);
        QCOMPARE(width(BotWear::halo, 100), 4.0);
        QCOMPARE(width(BotWear::glasses, 100), 3.0);
        // The order of parts matters to these tests: the ball comes first and takes the bot's
        // colour, and the stalk comes second.
        const QList<BotWearPart> antenna = botWearParts(BotWear::antenna, 10, u"#4F7FD9");
        QCOMPARE(antenna.size(), 2);
        QCOMPARE(antenna[1].path.boundingRect().width(), 1.5);  // the stalk
        QCOMPARE(antenna[0].color, colorFromHex(u"#4F7FD9"));
        QVERIFY(botWearParts(BotWear::none, 64, u"#4F7FD9").isEmpty());
    }

    // Wear is placed relative to the middle of the face at (0, 0), so parts above it have negative
    // y.
    void wearPlacement() {
        const qreal s = 100;
        const QList<BotWearPart> antenna = botWearParts(BotWear::antenna, s, u"#000000");
        // The stack (ball 12 over stalk 16) is centred 53 above the middle.
        QCOMPARE(antenna[0].path.boundingRect().top(), -67.0);
        // The stack is 28 high, so it reaches 14 either side of -53: from -67 to -39. The ball
        // ends and the stalk begins at -55.
        QCOMPARE(antenna[1].path.boundingRect().bottom(), -39.0);
        const QRectF halo = botWearParts(BotWear::halo, s, u"").first().path.boundingRect();
        // Centre and corner together fix the size: 50 wide and 12 high.
        QVERIFY(near(halo.center(), {0, -60}) && near(halo.topLeft(), {-25, -66}));
        const QList<BotWearPart> glasses = botWearParts(BotWear::glasses, s, u"");
        QVERIFY(near(glasses[0].path.boundingRect().center(), {-16, 0}));
        QVERIFY(near(glasses[1].path.boundingRect().center(), {16, 0}));
        const QList<BotWearPart> phones = botWearParts(BotWear::headphones, s, u"");
        QCOMPARE(phones.size(), 3);
        // Parts come as the band, then the left cup, then the right cup.
        const QPainterPath band = phones[0].path;
        // The upper arc, from just above the left side to just above the right side.
        QVERIFY(band.elementAt(0).y < 0 && band.elementAt(0).x < -50);
        QVERIFY(band.currentPosition().y() < 0 && band.currentPosition().x() > 50);
        // The top of the band must be at y -54. The tolerance allows for the curve approximation
        // of the arc.
        QVERIFY(std::abs(band.boundingRect().top() + 54) < 1e-3);
        QVERIFY(near(phones[1].path.boundingRect().center(), {-53, 0}));
        QVERIFY(near(phones[2].path.boundingRect().center(), {53, 0}));
    }
};

// Runs the store against a real settings file. Each test writes its value first and then builds
// the store, so the order inside a test matters.
class TestFaceStore : public QObject {
    Q_OBJECT
    std::unique_ptr<TestPreferences> preferences;  // opened on each test's own HOME
private:
    // Writes through a separate QSettings object on the same file. The sync puts the value on disk
    // at once, before the test goes on to build a store.
    void storeFaces(const QVariant& value) const {
        QSettings settings(preferences->app().filePath(), QSettings::IniFormat);
        settings.setValue(FaceStore::preferenceKey, value);
        settings.sync();
    }

private Q_SLOTS:
    // Qt Test calls this before each test slot and each data row. The environment is reset first,
    // because the preferences must open in the fresh one.
    void init() {
        resetTestEnvironment();
        preferences = std::make_unique<TestPreferences>();
    }
    // Closes the preferences before the next init resets the environment beneath them.
    void cleanup() { preferences.reset(); }

    void readsTextCodes() {
        storeFaces(QVariantMap{{"ops", "f1.round.smile"}, {"bot-2", "f1"}});
        FaceStore store(preferences->app());
        QCOMPARE(store.codes().size(), 2);
        // The store keeps the code as raw text; turning it into a face is a separate step, done by
        // BotFace::fromCode.
        QCOMPARE(store.codes().value("ops"), QStringLiteral("f1.round.smile"));
    }

    void missingOrOddValuesGiveAnEmptyStore_data() {
        QTest::addColumn<QVariant>("stored");
        // An invalid QVariant marks the row where nothing is written, so the key is missing from
        // the file.
        QTest::newRow("none") << QVariant();
        // One value that is not text discards the whole dictionary, including the valid code for
        // "ops".
        QTest::newRow("one number voids the texts") << QVariant(QVariantMap{{"ops", "f1"}, {"bot-2", 3}});
        QTest::newRow("nested dictionary") << QVariant(QVariantMap{{"ops", QVariantMap{{"a", "b"}}}});
        QTest::newRow("not a dictionary") << QVariant(QStringLiteral("f1"));
    }
    void missingOrOddValuesGiveAnEmptyStore() {
        QFETCH(QVariant, stored);
        if (stored.isValid()) storeFaces(stored);
        FaceStore store(preferences->app());
        QVERIFY(store.codes().isEmpty());
    }

    // The spy is attached after the store is built, so it counts signals from setCodes alone.
    // Setting equal codes must stay silent; changing "f1" to "f1.round" must signal once.
    void setterNotifiesOnlyOnChange() {
        storeFaces(QVariantMap{{"ops", "f1"}});
        FaceStore store(preferences->app());
        QSignalSpy spy(&store, &FaceStore::changed);
        store.setCodes({{"ops", "f1"}});
        QCOMPARE(spy.count(), 0);
        store.setCodes({{"ops", "f1.round"}});
        QCOMPARE(spy.count(), 1);
        QCOMPARE(store.codes().value("ops"), QStringLiteral("f1.round"));
        // Never written back.
        QCOMPARE(FaceStore::readCodes(preferences->app()).value("ops"), QStringLiteral("f1"));
    }
};

// The test classes use Q_OBJECT inside a .cpp file, so the generated .moc must be included at the
// end, after their definitions.
QL_TEST(TestBotLook)
QL_TEST(TestBotShapes)
QL_TEST(TestFaceStore)
#include "tst_BotLook.moc"
