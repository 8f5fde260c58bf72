// Renders every body shape and every eye expression offscreen, drawn and as layers, into PNGs for a
// person to look at (build folder, "face-pictures"), and checks that the two forms of a face agree.
#include "Quorlith/BotFace/BotBake.h"
#include "Quorlith/BotFace/BotPartImages.h"
#include "Quorlith/BotFace/BotRig.h"
#include "Quorlith/BotFace/BotView.h"
#include "tests/support/TestMain.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTest>

#include <cmath>

namespace {

// Edge of one picture in pixels, and also the cell size of the contact sheets.
constexpr int side = 96;

// mkpath also succeeds when the folder exists. Its result is not needed here: if the folder cannot
// be made, the first save fails its check.
QString pictureFolder() {
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/face-pictures");
    QDir().mkpath(folder);
    return folder;
}

// A new QImage holds undefined pixels, so the fill is needed for everything outside the body to
// compare as equal.
QImage blank(int w, int h) {
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

QImage drawn(const BotLook& look, const BotPose& pose, int size = side) {
    QImage image = blank(size, size);
    QPainter painter(&image);
    BotView::paintPose(painter, look, size, pose);
    return image;
}

// The counterpart of drawn(): the pose is turned into frame values for the metrics of its shape,
// put on the rig and rendered at time 0. The part images are declared first so that they outlive
// the rig built on them.
QImage layered(const BotLook& look, const BotPose& pose, int size = side) {
    BotPartImages parts;
    BotRig rig(parts, look, size, 2);
    rig.apply(frameValues(pose, BotFaceMetrics::of(look.shape)), false);
    QImage image = blank(size, size);
    QPainter painter(&image);
    // Both hints are off by default in QPainter. Without them rough edges and unsmoothed bitmaps
    // would add to the difference from the drawn form.
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    rig.root()->render(painter, 0);
    return image;
}

// Mean difference per channel of two images of one size, 0 … 255.
double meanDifference(const QImage& a, const QImage& b) {
    // Only the size of a is used for the loops and the divisor, so b must match it and neither may
    // be empty. In a 96 by 96 picture, one pixel that is opaque white in one image and transparent
    // in the other adds 1020 / 36864, about 0.03; a limit of 3.0 is reached by roughly 108 such
    // pixels.
    double total = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
            total += std::abs(p.red() - q.red()) + std::abs(p.green() - q.green()) + std::abs(p.blue() - q.blue()) +
                     std::abs(p.alpha() - q.alpha());
        }
    return total / (4.0 * a.width() * a.height());
}

// The eyes faded from equal the eyes shown, so the picture has one clear expression and no fade
// between two.
BotPose withEyes(BotEyeKind kind) {
    BotPose pose;
    pose.eyes = {kind, kind};
    pose.fromEyes = pose.eyes;
    return pose;
}

}  // namespace

// No slot depends on another: each makes sure of the folder and draws its own pictures,
// overwriting those of an earlier run.
class FacePicturesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void everyShapeDrawnAndLayeredAlike() {
        const QString folder = pictureFolder();
        // Ten columns and four rows, with two rows to each group of ten shapes, give room for 20;
        // a shape beyond that would be painted outside the sheet and not appear.
        QImage sheet = blank(side * 10, side * 4);
        QPainter sheetPainter(&sheet);
        int i = 0;
        for (BotShapeKind shape : allBotShapeKinds()) {
            const BotLook look{shape, QStringLiteral("#4F7FD9"), BotFace::fromCode(u"f1.pill.smile")};
            const QImage a = drawn(look, BotPose{});
            const QImage b = layered(look, BotPose{});
            // The single pictures are saved before the comparisons, so a shape that fails leaves
            // its files to look at. The sheet is saved only when all have passed.
            QVERIFY(a.save(folder + QStringLiteral("/shape-") + toString(shape) + QStringLiteral(".png")));
            QVERIFY(b.save(folder + QStringLiteral("/layer-shape-") + toString(shape) + QStringLiteral(".png")));
            // Shape 12, for example, goes to x = 2 * 96 = 192 and y = 1 * 2 * 96 = 192, with its
            // layered twin one cell lower at 288.
            sheetPainter.drawImage((i % 10) * side, (i / 10) * 2 * side, a);
            sheetPainter.drawImage((i % 10) * side, (i / 10) * 2 * side + side, b);
            // The body colour fills the face below the eyes.
            QCOMPARE(a.pixelColor(side / 2, int(side * 0.6)), colorFromHex(look.hex));
            // The layer form and the drawn form show the same face (bitmaps differ only in filtering).
            const double difference = meanDifference(a, b);
            QVERIFY2(difference < 3.0, qPrintable(toString(shape) + QStringLiteral(" differs by ") + QString::number(difference)));
            ++i;
        }
        // Painting has to end before the sheet is saved.
        sheetPainter.end();
        QVERIFY(sheet.save(folder + QStringLiteral("/shapes.png")));
    }

    void everyExpressionDrawnAndLayeredAlike() {
        const QString folder = pictureFolder();
        const BotLook look{BotShapeKind::squircle, QStringLiteral("#D45A9A"), std::nullopt};
        // One column for each expression, with the drawn form above the layered one, so the count
        // has to match the list that the loop runs over.
        QImage sheet = blank(side * botEyeKindCount, side * 2);
        QPainter sheetPainter(&sheet);
        int i = 0;
        for (BotEyeKind kind : allBotEyeKinds()) {
            const QImage a = drawn(look, withEyes(kind));
            const QImage b = layered(look, withEyes(kind));
            QVERIFY(a.save(folder + QStringLiteral("/eyes-") + toString(kind) + QStringLiteral(".png")));
            sheetPainter.drawImage(i * side, 0, a);
            sheetPainter.drawImage(i * side, side, b);
            QVERIFY2(meanDifference(a, b) < 3.0, qPrintable(toString(kind)));
            ++i;
        }
        sheetPainter.end();
        QVERIFY(sheet.save(folder + QStringLiteral("/expressions.png")));
    }

    // Faces with every wearable and mouth, and a few poses (turned, squashed, mid-fade), for review.
    void wearablesAndPoses() {
        // The likeness of the two forms is not measured here. Rows one and two show the codes
        // drawn and layered, row three shows the poses drawn only; the one check on content is
        // that of the back.
        const QString folder = pictureFolder();
        const QStringList codes = {QStringLiteral("f1.round.smile.antenna"), QStringLiteral("f1.bead.line.halo"),
                                   QStringLiteral("f1.oval.o.glasses"), QStringLiteral("f1.pill.cat.headphones")};
        QImage sheet = blank(side * 4, side * 3);
        QPainter sheetPainter(&sheet);
        for (int i = 0; i < codes.size(); ++i) {
            const BotLook look{BotShapeKind::circle, QStringLiteral("#3A9A5B"), BotFace::fromCode(codes[i])};
            sheetPainter.drawImage(i * side, 0, drawn(look, BotPose{}));
            sheetPainter.drawImage(i * side, side, layered(look, BotPose{}));
        }
        const BotLook look{BotShapeKind::cat, QStringLiteral("#D9731A"), BotFace::fromCode(u"f1.round.smile")};
        BotPose turned;
        turned.yaw = 35;
        turned.gaze = QPointF(0.1, 0.05);
        BotPose squashed;
        squashed.squashY = 0.85;
        squashed.hop = -0.1;
        squashed.tilt = 12;
        BotPose fading = withEyes(BotEyeKind::heart);
        // withEyes() set both ends to hearts, so the start is replaced by pills; at morph 0.5 the
        // picture shows the middle of the change.
        fading.fromEyes = {BotEyeKind::pill, BotEyeKind::pill};
        fading.morph = 0.5;
        BotPose back;
        back.yaw = 180;
        const BotPose poses[] = {turned, squashed, fading, back};
        for (int i = 0; i < 4; ++i) sheetPainter.drawImage(i * side, 2 * side, drawn(look, poses[i]));
        sheetPainter.end();
        QVERIFY(sheet.save(folder + QStringLiteral("/wear-and-poses.png")));
        // The back of the bot shows no face: nothing white on it.
        const QImage backImage = drawn(look, back);
        // Looks for fully opaque white, alpha included, so the transparent surroundings pass, and
        // the orange body colour does too.
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) QVERIFY(backImage.pixelColor(x, y) != QColor(Qt::white));
    }
};

QL_TEST(FacePicturesTest)
#include "tst_FacePictures.moc"
