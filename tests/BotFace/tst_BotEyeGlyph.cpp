#include "Quorlith/BotFace/Bot3D.h"
#include "Quorlith/BotFace/BotEyeGlyph.h"
#include "Quorlith/BotFace/BotIsolated.h"
#include "Quorlith/Platform/LowPower.h"
#include "tests/support/TestMain.h"

#include <QImage>
#include <QPainter>
#include <QVBoxLayout>
#include <QTest>

#include <cmath>

namespace {

bool near(double a, double b, double eps = 1e-9) { return std::abs(a - b) < eps; }

bool samePoint(QPointF a, QPointF b) { return near(a.x(), b.x(), 1e-6) && near(a.y(), b.y(), 1e-6); }

QImage glyphImage(BotEyeKind kind, double s, double swirl, BotEyeStyle style = BotEyeStyle::pill) {
    QImage image{int(s), int(s), QImage::Format_ARGB32_Premultiplied};
    image.fill(Qt::black);
    QPainter painter(&image);
    BotEyeGlyph::paint(painter, kind, s, swirl, style, QPointF(s / 2, s / 2));
    return image;
}

// The bounding box of the white pixels of an image.
QRect inkBox(const QImage& image) {
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) > 128) box |= QRect(x, y, 1, 1);
    return box;
}

}  // namespace

class BotEyeGlyphTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void smallShapes() {
        // HappyArc in (0, 0, 15, 8): (0, 8) to (15, 8) with control point (7.5, -7.2).
        const QPainterPath arc = HappyArc::path(QRectF(0, 0, 15, 8));
        // (QPainterPath keeps a quadratic as a cubic whose first control point lies 2/3 of the way
        // from the start to the quadratic's control point.)
        QCOMPARE(arc.elementCount(), 4);
        const QPointF start = arc.elementAt(0);
        QVERIFY(samePoint(start, QPointF(0, 8)));
        QVERIFY(samePoint(start + 1.5 * (QPointF(arc.elementAt(1)) - start), QPointF(7.5, -7.2)));
        QVERIFY(samePoint(arc.elementAt(3), QPointF(15, 8)));
        // Its middle reaches minY + 0.05 h.
        QVERIFY(near(arc.pointAtPercent(0.5).y(), 0.4, 1e-3));

        // SwirlShape in 16 × 10: radius 5 about (8, 5), 48 segments, ending at (13, 5).
        const QPainterPath swirl = SwirlShape::path(QRectF(0, 0, 16, 10));
        QCOMPARE(swirl.elementCount(), 49);
        QVERIFY(samePoint(swirl.elementAt(0), QPointF(8, 5)));
        QVERIFY(samePoint(swirl.currentPosition(), QPointF(13, 5)));

        // Sparkle: points at the edge midpoints, sides bowed in toward the centre.
        const QPainterPath sparkle = SparkleShape::path(QRectF(0, 0, 20, 20));
        QVERIFY(samePoint(sparkle.elementAt(0), QPointF(10, 0)));
        const QPointF top = sparkle.elementAt(0);
        QVERIFY(samePoint(top + 1.5 * (QPointF(sparkle.elementAt(1)) - top), QPointF(10.8, 9.2)));  // 8 % toward the corner
        QVERIFY(sparkle.contains(QPointF(10, 10)));
        QVERIFY(!sparkle.contains(QPointF(4, 4)));

        // Heart: tip at the bottom centre, lobes over their centres, nothing below the tip.
        const QPainterPath heart = HeartShape::path(QRectF(0, 0, 20, 20));
        QVERIFY(samePoint(heart.elementAt(0), QPointF(10, 20)));
        QVERIFY(heart.contains(QPointF(5, 3)));   // over the left lobe's centre (5, 6)
        QVERIFY(heart.contains(QPointF(15, 3)));
        QVERIFY(!heart.contains(QPointF(10, 0.5)));  // the notch between the lobes
        QVERIFY(near(heart.boundingRect().bottom(), 20, 1e-6));
    }

    void glyphFrames_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<double>("s");
        QTest::addColumn<QSizeF>("frame");
        QTest::newRow("pill at 100") << int(BotEyeKind::pill) << 100.0 << QSizeF(10, 20);
        QTest::newRow("dot") << int(BotEyeKind::dot) << 100.0 << QSizeF(11, 11);
        QTest::newRow("wide") << int(BotEyeKind::wide) << 100.0 << QSizeF(14, 23);
        QTest::newRow("sleepy slit at 20 keeps 1.6") << int(BotEyeKind::sleepy) << 20.0 << QSizeF(2.6, 1.6);
        QTest::newRow("shut") << int(BotEyeKind::shut) << 100.0 << QSizeF(13, 5);
    }
    void glyphFrames() {
        QFETCH(int, kind);
        QFETCH(double, s);
        QFETCH(QSizeF, frame);
        const QSizeF got = BotEyeGlyph::frameSize(BotEyeKind(kind), s, BotEyeStyle::pill);
        QVERIFY(near(got.width(), frame.width()) && near(got.height(), frame.height()));
    }

    void strokesNeverTooThin() {
        QCOMPARE(BotEyeGlyph::strokeWidth(20), 1.4);
        QCOMPARE(BotEyeGlyph::strokeWidth(100), 5.0);
    }

    void drawnGlyphs() {
        // A pill eye at s = 100 is a white capsule about 10 × 20 in the middle.
        const QRect pill = inkBox(glyphImage(BotEyeKind::pill, 100, 0));
        QVERIFY(std::abs(pill.width() - 10) <= 1 && std::abs(pill.height() - 20) <= 1);
        // With another eye style the pill kind draws that style (round: 15 across).
        const QRect round = inkBox(glyphImage(BotEyeKind::pill, 100, 0, BotEyeStyle::round));
        QVERIFY(std::abs(round.width() - 15) <= 1 && std::abs(round.height() - 15) <= 1);
        // The sleepy slit sits 0.04 s below the centre.
        const QRect sleepy = inkBox(glyphImage(BotEyeKind::sleepy, 100, 0));
        QVERIFY(std::abs(sleepy.center().y() - 54) <= 1);
        // The swirl angle does not change the drawing.
        QCOMPARE(glyphImage(BotEyeKind::swirl, 100, 0), glyphImage(BotEyeKind::swirl, 100, 7.3));
        // The shut arc opens upward: its ink sits low at the ends and high in the middle... flipped.
        const QImage happy = glyphImage(BotEyeKind::happy, 100, 0);
        const QImage shut = glyphImage(BotEyeKind::shut, 100, 0);
        QVERIFY(qGray(happy.pixel(50, 47)) > 128);  // the happy arc peaks above its frame's middle
        QVERIFY(qGray(shut.pixel(50, 52)) > 128);   // the shut arc dips below it
    }

    void bot3DTurnsAndFades() {
        Bot3D side;
        side.size = 100;
        side.yaw = 90;
        QVERIFY(near(side.bodyScale().x(), 0.08));
        QCOMPARE(side.faceOpacity(), 0.0);
        Bot3D back;
        back.size = 100;
        back.yaw = 180;
        QVERIFY(near(back.bodyScale().x(), 1.0));
        QCOMPARE(back.faceOpacity(), 0.0);

        // From (pill, pill) to (heart, pill) at morph 0.5: a half-faded pill under a half-grown heart.
        const auto left = Bot3D::crossFade(BotEyeKind::pill, BotEyeKind::heart, 0.5);
        QCOMPARE(left.size(), size_t(2));
        QVERIFY(left[0] == (Bot3D::Glyph{BotEyeKind::pill, 0.75, 0.5}));
        QVERIFY(left[1] == (Bot3D::Glyph{BotEyeKind::heart, 0.75, 0.5}));
        const auto right = Bot3D::crossFade(BotEyeKind::pill, BotEyeKind::pill, 0.5);
        QVERIFY(right.size() == 1 && right[0] == (Bot3D::Glyph{BotEyeKind::pill, 1, 1}));
        const auto done = Bot3D::crossFade(BotEyeKind::pill, BotEyeKind::heart, 1);
        QVERIFY(done.size() == 1 && done[0] == (Bot3D::Glyph{BotEyeKind::heart, 1, 1}));
    }

    void mouthAndWearThresholds() {
        Bot3D bot;
        bot.look = BotLook{BotShapeKind::circle, QStringLiteral("#4F7FD9"), BotFace::fromCode(u"f1.pill.smile.antenna")};
        bot.size = 31;
        QVERIFY(!bot.drawsMouth());
        bot.size = 32;
        QVERIFY(bot.drawsMouth());
        bot.size = 27;
        QVERIFY(!bot.drawsWear());
        bot.size = 28;
        QVERIFY(bot.drawsWear());
        bot.look.face.reset();
        QVERIFY(!bot.drawsMouth() && !bot.drawsWear());
    }

    // The gaze moves the eye row by gx × s and shrinks it to 0.88 × E.
    void gazeMovesTheEyes() {
        const BotLook look{BotShapeKind::circle, QStringLiteral("#000000"), std::nullopt};
        auto render = [&](QPointF gaze) {
            Bot3D bot;
            bot.look = look;
            bot.size = 100;
            bot.gaze = gaze;
            QImage image(100, 100, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            bot.paint(painter);
            return inkBox(image);
        };
        const QRect ahead = render(QPointF());
        const QRect aside = render(QPointF(0.2, 0));
        QVERIFY(std::abs(aside.center().x() - ahead.center().x() - 20) <= 1);
        QVERIFY(std::abs(aside.width() - ahead.width() * 0.88) <= 1.5);
    }

    void isolatedHostHasAFixedSizeAndPassesClicks() {
        QWidget container;
        auto* layout = new QVBoxLayout(&container);
        auto* host = new BotIsolated(64, new QWidget);
        layout->addWidget(host);
        container.resize(300, 300);
        QCOMPARE(host->sizeHint(), QSize(64, 64));
        QCOMPARE(host->minimumSize(), QSize(64, 64));
        QCOMPARE(host->maximumSize(), QSize(64, 64));
        QVERIFY(host->testAttribute(Qt::WA_TransparentForMouseEvents));
        QVERIFY(host->content()->testAttribute(Qt::WA_TransparentForMouseEvents));
    }

    void lowPowerFollowsItsSource() {
        LowPower power(false);
        QSignalSpy changed(&power, &LowPower::changed);
        power.setOverride(true);
        QVERIFY(power.enabled());
        power.setOverride(false);
        QVERIFY(!power.enabled());
        power.setOverride(std::nullopt);
        // Not watching the daemon: off.
        QVERIFY(!power.enabled());
        QCOMPARE(changed.count(), 2);
    }
};

QL_TEST(BotEyeGlyphTest)
#include "tst_BotEyeGlyph.moc"
