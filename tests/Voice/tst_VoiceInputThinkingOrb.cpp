/*
 * Checks the thinking orb from the choice of its state down to the pixels it paints. An activity
 * selects an OrbState, params turns state and size into a parameter set with a base and a speed,
 * build makes a frame of dots and lines from that set and a time, and ThinkingOrb::paint draws it.
 * The frame functions take the time as an argument, so the cases ask for exact moments. The last
 * two cases paint the same moment in two ways and compare the images with a small tolerance, since
 * edge pixels may differ slightly.
 */
#include "Quorlith/BotFace/FrameClock.h"
#include "Quorlith/BotFace/UiKit.h"
#include "Quorlith/Design/DesktopSettings.h"
#include "Quorlith/Platform/LowPower.h"
#include "Quorlith/VoiceCore/Thinking/ThinkingFrames.h"
#include "Quorlith/VoiceCore/Thinking/ThinkingOrb.h"
#include "tests/support/AppWorld.h"
#include "tests/support/TestMain.h"

#include <QImage>
#include <QPainter>
#include <QTest>
#include <QWidget>

#include <array>
#include <cmath>
#include <numbers>

using namespace thinking::OrbEngine;

namespace {

// The dots per latitude of a sphere, in order.
QList<int> latitudeCounts(const std::vector<SpherePoint>& points) {
    // Counts runs of equal height, so the points of one latitude must follow each other. The first
    // point starts a run through isEmpty(), because a comparison with the not-a-number start value
    // is false.
    QList<int> counts;
    double y = std::nan("");
    for (const SpherePoint& point : points) {
        if (counts.isEmpty() || std::abs(point.y - y) > 1e-12) counts.append(0);
        y = point.y;
        ++counts.last();
    }
    return counts;
}

}  // namespace

class TestThinkingOrb final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void theStateOfAStep_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<bool>("writing");
        QTest::addColumn<OrbState>("state");
        QTest::newRow("a search step") << "Search" << "" << "" << false << OrbState::searching;
        // The tool's name decides here although the kind is bash; in the row with "Looking up
        // prices" the detail decides although the kind is read.
        QTest::newRow("a tool that reads the web") << "bash" << "WebFetch" << "" << false << OrbState::searching;
        QTest::newRow("a connected server") << "mcp" << "" << "" << false << OrbState::connecting;
        QTest::newRow("any other tool") << "edit" << "Edit" << "" << false << OrbState::connecting;
        QTest::newRow("words that look up") << "read" << "" << "Looking up prices" << false << OrbState::searching;
        QTest::newRow("writing") << "" << "" << "" << true << OrbState::composing;
        QTest::newRow("thinking") << "" << "" << "" << false << OrbState::solving;
    }
    void theStateOfAStep() {
        QFETCH(QString, kind);
        QFETCH(QString, tool);
        QFETCH(QString, detail);
        QFETCH(bool, writing);
        QFETCH(OrbState, state);
        // A table cell cannot be absent, so an empty one is passed on as no value.
        const auto given = [](const QString& text) { return text.isEmpty() ? std::nullopt : std::optional<QString>(text); };
        QCOMPARE(OrbStates::forActivity(kind, given(tool), given(detail), writing), state);
    }

    // Each state's name and spoken label, every state listed once, in order; a name that is no state
    // reads as none.
    void statesByNameAndLabel() {
        // The order here is the order of allCases, and each label stands at the index of its name.
        // Name and label can differ: solving is spoken as Thinking, composing as Writing.
        const QStringList names{"solving", "searching", "listening", "connecting", "composing"};
        const QStringList labels{"Thinking", "Searching", "Listening", "Connecting", "Writing"};
        QCOMPARE(qsizetype(OrbStates::allCases.size()), names.size());
        for (qsizetype i = 0; i < names.size(); ++i) {
            const OrbState state = OrbStates::allCases.at(std::size_t(i));
            QCOMPARE(OrbStates::rawValue(state), names.at(i));
            QCOMPARE(OrbStates::fromRawValue(names.at(i)), std::optional(state));
            QCOMPARE(OrbStates::label(state), labels.at(i));
        }
        // Names are matched with their case.
        QVERIFY(!OrbStates::fromRawValue(QStringLiteral("Solving")));
    }

    void parameterSetsAndSpheres() {
        // Size 40 still belongs to the small set with base 20; anything above, such as 40.5, gets
        // the large one with base 64.
        QCOMPARE(params(OrbState::solving, 40).base, 20.0);
        QCOMPARE(params(OrbState::solving, 40.5).base, 64.0);
        QCOMPARE(params(OrbState::connecting, 24).speed, 6.63);
        // Four steps from pole to pole make five latitudes. Each count follows the circle's width,
        // rounded: 12 * sin(45°) is 8.49, so 8. A pole would come to nought but holds one dot.
        QCOMPARE(latitudeCounts(spherePoints(4, 12)), (QList<int>{1, 8, 12, 8, 1}));
        // Ten latitudes, 20 degrees apart: 24 * sin(60°) is 20.8, so 21, and 24 * sin(80°) is
        // 23.6, so 24.
        QCOMPARE(latitudeCounts(spherePoints(9, 24)), (QList<int>{1, 8, 15, 21, 24, 24, 21, 15, 8, 1}));
    }

    void framesHoldTheirCounts_data() {
        QTest::addColumn<OrbState>("state");
        QTest::addColumn<double>("size");
        QTest::addColumn<int>("dots");
        // These are the sums of the latitudes checked above: 1 + 8 + 12 + 8 + 1 is 30, and the ten
        // latitudes of the larger sphere make 138.
        QTest::newRow("solving small") << OrbState::solving << 24.0 << 30;
        QTest::newRow("solving large") << OrbState::solving << 96.0 << 138;
        QTest::newRow("searching small") << OrbState::searching << 24.0 << 54;
        QTest::newRow("searching large") << OrbState::searching << 96.0 << 204;
        QTest::newRow("listening small") << OrbState::listening << 24.0 << 42;
        QTest::newRow("listening large") << OrbState::listening << 96.0 << 134;
        QTest::newRow("composing small") << OrbState::composing << 24.0 << 8 + 10 * 20;
        QTest::newRow("composing large") << OrbState::composing << 96.0 << 38 + 12 * 44;
    }
    void framesHoldTheirCounts() {
        QFETCH(OrbState, state);
        QFETCH(double, size);
        QFETCH(int, dots);
        const Setup setup = params(state, size);
        // The count must be the same at every time, so no dot of these states may fade far enough
        // to be dropped. Connecting is left out of the table, as its frames hold lines.
        for (const double t : {0.0, 3.3, 1234.5}) {
            const Frame frame = build(state, setup.set, setup.base, t);
            QCOMPARE(int(frame.dots.size()), dots);
            QVERIFY(frame.lines.empty());
            // Far to near, and never smaller than the least radius.
            for (std::size_t i = 1; i < frame.dots.size(); ++i) QVERIFY(frame.dots[i - 1].z <= frame.dots[i].z);
            for (const Dot& dot : frame.dots) QVERIFY(dot.r >= 0.3);
        }
    }

    void theSliceMoves() {
        const std::vector<Move>& list = moves();
        QCOMPARE(list.size(), std::size_t(14));
        QCOMPARE(list[0].axis, 0);
        QCOMPARE(list[0].lo, 0.5);
        QCOMPARE(list[0].hi, 1.0);
        QCOMPARE(list[0].ang, -std::numbers::pi / 2);
        QCOMPARE(list[1].axis, 2);
        QCOMPARE(list[1].lo, -0.5);
        QCOMPARE(list[1].hi, 0.0);
        QCOMPARE(list[1].ang, std::numbers::pi / 2);
        // Slot 3, early: move 3 turns smoothly; late: it holds at 1.
        MoveProgress early = moveProgress(14, 3 * 0.42 + 0.1);
        QCOMPARE(early.active, 3);
        QVERIFY(early.progress[3] > 0 && early.progress[3] < 1);
        QCOMPARE(early.progress[2], 1.0);
        QCOMPARE(moveProgress(14, 3 * 0.42 + 0.35).progress[3], 1.0);
        // Just before the pause the last undo is done; in the pause nothing turns.
        const MoveProgress undone = moveProgress(14, 11.759999);
        QCOMPARE(undone.active, 0);
        QVERIFY(undone.progress[0] < 1e-9);
        const MoveProgress pause = moveProgress(14, 12.5);
        // In the pause no move is active, which reads as -1. Code that uses `active` as an index
        // has to check for it first.
        QCOMPARE(pause.active, -1);
        QVERIFY(std::all_of(pause.progress.begin(), pause.progress.end(), [](double p) { return p == 0; }));
    }

    void thePauseShowsTheUnturnedSphere() {
        Setup setup = params(OrbState::solving, 96);
        // A whole round is 11.76 of moves plus a pause of 1.2, that is 12.96. Three rounds and
        // 12.0 therefore land inside the pause of the fourth round.
        const Frame paused = solving(setup.set, setup.base, 12.96 * 3 + 12.0);
        // The first frame is already built, so this changes only the second one, which has no
        // moves at all.
        setup.set[QStringLiteral("moveCount")] = 0;
        const Frame plain = solving(setup.set, setup.base, 12.96 * 3 + 12.0);
        QCOMPARE(paused.dots.size(), plain.dots.size());
        for (std::size_t i = 0; i < paused.dots.size(); ++i) {
            QCOMPARE(paused.dots[i].x, plain.dots[i].x);
            QCOMPARE(paused.dots[i].white, plain.dots[i].white);
        }
        // During a move some dots are highlighted: darker by 0.14 than their depth gives.
        const Frame moving = solving(params(OrbState::solving, 96).set, 64, 3 * 0.42 + 0.35);
        const int lit = int(std::count_if(moving.dots.begin(), moving.dots.end(), [](const Dot& dot) {
            // The grey runs from 0.62 at the far side to 0.08 at the near side. A dot at depth 0
            // would be 0.35, and highlighted 0.21; lower is darker.
            return std::abs(dot.white - (0.62 - 0.54 * (dot.z + 1) / 2 - 0.14)) < 1e-9;
        }));
        QVERIFY(lit > 0);
    }

    void finishDropsFaintDotsAndRaisesSmallOnes() {
        // Dot 1 ends in 0.019 and goes, dot 2 ends in 0.02 and stays, so the limit itself is kept.
        // Dot 1 is also the farthest: if it stayed it would be first in the list, and the checks
        // by index would fail.
        std::vector<Dot> dots{{0, 0, 0.5, 0.1, 0, 1}, {1, 0, -0.5, 1, 0, 0.019}, {2, 0, -0.2, 0.2, 0, 0.02}, {3, 0, 0.5, 0.5, 0, 1}};
        std::vector<Line> lines{{0, 0, 1, 1, 0, 0.01, 1}, {0, 0, 1, 1, 0, 0.5, 1}};
        finish(dots, lines, 0.3);
        QCOMPARE(dots.size(), std::size_t(3));
        QCOMPARE(dots[0].x, 2.0);
        QCOMPARE(dots[1].x, 0.0);  // equal depths keep their order
        QCOMPARE(dots[2].x, 3.0);
        // Raised from 0.2 to the least radius; the last dot's 0.5 is above it and is left alone.
        QCOMPARE(dots[0].r, 0.3);
        QCOMPARE(dots[2].r, 0.5);
        QCOMPARE(lines.size(), std::size_t(1));
    }

    void linksExactlyAtTheThresholdAreAbsent() {
        // Two nodes at time 5, placed as the network places them (golden-angle points nudged by noise).
        const double t = 5;
        std::array<std::array<double, 3>, 2> nodes{};
        for (int i = 0; i < 2; ++i) {
            // For two nodes the heights are 0.5 and -0.5, and the circle at either height has the
            // radius sqrt(0.75), about 0.866.
            const double y0 = 1 - 2 * (i + 0.5) / 2;
            const double rho = std::sqrt(1 - y0 * y0);
            // These lines must follow the network's own arithmetic step by step. The first check
            // below needs the distance equal to the last bit; the same sum in another order could
            // round differently and leave a link just under the threshold.
            const double qx = rho * std::cos(2.399963229728653 * i) + 0.6 * (noise(0.31 * i + 9, 0.24 * t) - 0.5);
            const double qy = y0 + 0.6 * (noise(0.53 * i + 27, 0.21 * t) - 0.5);
            const double qz = rho * std::sin(2.399963229728653 * i) + 0.6 * (noise(0.77 * i + 55, 0.27 * t) - 0.5);
            // The nudge moves a point off the unit sphere; dividing by its length puts it back, so
            // the distance is a chord between two points on the sphere.
            const double length = std::sqrt(qx * qx + qy * qy + qz * qz);
            nodes[std::size_t(i)] = {qx / length, qy / length, qz / length};
        }
        const double dx = nodes[0][0] - nodes[1][0], dy = nodes[0][1] - nodes[1][1], dz = nodes[0][2] - nodes[1][2];
        const double dist = std::sqrt(dx * dx + dy * dy + dz * dz);
        Params set = params(OrbState::connecting, 24).set;
        set[QStringLiteral("nodeN")] = 2;
        // Without signals the frame is left with the nodes and their link.
        set[QStringLiteral("signals")] = 0;
        set[QStringLiteral("thr")] = dist;
        // A link needs a distance strictly below the threshold.
        QVERIFY(connecting(set, 20, t).lines.empty());
        set[QStringLiteral("thr")] = dist * 2;
        const Frame linked = connecting(set, 20, t);
        QCOMPARE(linked.lines.size(), std::size_t(1));
        QCOMPARE(linked.lines.front().white, 0.42);
        // Half the threshold: the link shows at half its depth's opacity.
        const double depthOpacity = linked.lines.front().a / 0.5;
        QVERIFY(depthOpacity >= 0.3 && depthOpacity <= 0.85);
        // Eight nodes of the small set never make more than 28 links.
        QVERIFY(connecting(params(OrbState::connecting, 24).set, 20, 7).lines.size() <= 28);
    }

    void theDarkAppearanceTurnsTheGreysOver() {
        QCOMPARE(ThinkingOrb::ink(0.2, 1, true), QColor::fromRgbF(0.8f, 0.8f, 0.8f));
        QCOMPARE(ThinkingOrb::ink(1.4, 1, false), QColor::fromRgbF(1, 1, 1));
        // The grey is limited to 1 before it is turned over. In the other order 1.4 would become
        // -0.4, which is no valid colour component.
        QCOMPARE(ThinkingOrb::ink(1.4, 1, true), QColor::fromRgbF(0, 0, 0));
        // QColor stores its components as whole numbers, so the opacity comes back slightly
        // rounded.
        QVERIFY(std::abs(ThinkingOrb::ink(0.5, 0.25, false).alphaF() - 0.25f) < 1e-3f);
    }

    void aCalmOrbStandsStill() {
        AppWorld world;
        ThinkingOrb orb(world.kit(), OrbState::solving, 24);
        orb.show();
        // The orb ticks only while it is shown and neither reduced motion nor low power holds it.
        // Each condition is switched by itself below, and lifting reduced motion starts the
        // ticking again without a new show().
        QVERIFY(orb.ticking());
        QCOMPARE(world.kit().frames().isSubscribed(&orb), true);
        world.kit().desktop().setReduceMotionOverride(true);
        QVERIFY(orb.calm());
        QVERIFY(!orb.ticking());
        world.kit().desktop().setReduceMotionOverride(false);
        QVERIFY(orb.ticking());
        world.kit().lowPower().setOverride(true);
        QVERIFY(!orb.ticking());
        // The override is lifted before hiding, so that it is not what keeps the orb still in the
        // next check.
        world.kit().lowPower().setOverride(std::nullopt);
        orb.hide();
        QVERIFY(!orb.ticking());
        QCOMPARE(orb.accessibleName(), QStringLiteral("Thinking"));
        // The spoken name follows the state at once, even while the orb is hidden.
        orb.setState(OrbState::composing);
        QCOMPARE(orb.accessibleName(), QStringLiteral("Writing"));
    }

    // An orb placed inside its window draws its dots where it is, whatever lies between the painter and
    // the device: the widget's place in the window and the device's pixel ratio. (Dots drawn elsewhere
    // are cut off by the widget's clip, so the orb's square shows the lines alone, or nothing.)
    void aPlacedOrbDrawsWithinItself_data() {
        QTest::addColumn<int>("state");
        QTest::addColumn<double>("ratio");
        QTest::newRow("solving, 1x") << int(OrbState::solving) << 1.0;
        QTest::newRow("solving, 2x") << int(OrbState::solving) << 2.0;
        QTest::newRow("connecting, 2x") << int(OrbState::connecting) << 2.0;
    }
    void aPlacedOrbDrawsWithinItself() {
        QFETCH(int, state);
        QFETCH(double, ratio);
        AppWorld world;
        world.kit().desktop().setReduceMotionOverride(true);  // the still frame, so the two pictures match
        QWidget window;
        window.resize(240, 180);
        auto* holder = new QWidget(&window);
        // The orb sits two levels deep with uneven offsets: 29 + 23 = 52 across and 17 + 31 = 48
        // down. If either offset were lost or two were swapped, the dots would land visibly
        // elsewhere.
        holder->setGeometry(29, 17, 120, 110);
        auto* orb = new ThinkingOrb(world.kit(), OrbState(state), 48, holder);
        orb->setGeometry(23, 31, 48, 48);
        const auto blank = [ratio](QSize size) {
            // The image is sized in device pixels, 480 by 360 for the window at 2x, and then told
            // its ratio, so painting on it still works in points.
            QImage image((QSizeF(size) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(ratio);
            image.fill(Qt::transparent);
            return image;
        };
        // What grab() does, at the pixel ratio of the row.
        QImage grabbed = blank(window.size());
        // DrawChildren alone leaves out the window's background. Everything outside the orb stays
        // transparent, and a single inked pixel there is a stray one.
        window.render(&grabbed, {}, {}, QWidget::DrawChildren);
        QImage alone = blank(orb->size());
        {
            // The painter lives in its own braces so that it has finished with the image before
            // the pixels are read.
            QPainter painter(&alone);
            // A calm orb shows the frame of stillTime, so the reference has to use the same time.
            ThinkingOrb::paint(painter, QRectF(0, 0, 48, 48), OrbState(state), world.kit().desktop().dark(), ThinkingOrb::stillTime);
        }
        // pixel() counts device pixels, so the orb's square is scaled too: at 2x it starts at
        // (104, 96) and is 96 by 96.
        const QRect device(QPoint(52, 48) * ratio, orb->size() * ratio);
        QCOMPARE(orb->mapTo(&window, QPoint(0, 0)), QPoint(52, 48));
        int inked = 0, outside = 0, differ = 0;
        for (int y = 0; y < grabbed.height(); ++y)
            for (int x = 0; x < grabbed.width(); ++x) {
                const QRgb p = grabbed.pixel(x, y);
                if (!device.contains(x, y)) {
                    outside += qAlpha(p) > 0 ? 1 : 0;
                    continue;
                }
                const QRgb q = alone.pixel(x - device.left(), y - device.top());
                // Ink is counted in the reference, not in the grabbed window. An orb that drew
                // nothing there then shows up as many differing pixels.
                inked += qAlpha(q) > 0 ? 1 : 0;
                differ += std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q)),
                                    std::abs(qAlpha(p) - qAlpha(q))}) > 8
                              ? 1
                              : 0;
            }
        QCOMPARE(outside, 0);
        // Two empty pictures would match perfectly. At 1x at least 116 of the 2304 pixels have to
        // be inked.
        QVERIFY(inked > device.width() * device.height() / 20);
        // Both are whole numbers, so the limit is rounded down: with 450 inked pixels it is 4, and
        // at most 3 may differ.
        QVERIFY2(differ < inked / 100, qPrintable(QStringLiteral("%1 of %2 inked pixels differ").arg(differ).arg(inked)));
    }

    // The dots come from sprites and the lines from opaque strokes laid at their opacity: the picture
    // stays that of lines and discs drawn one by one, on light and dark, at one and two device pixels a
    // point, wherever a dot falls within a pixel.
    void spritesPaintTheDiscs_data() {
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<double>("ratio");
        QTest::newRow("solving, light, 1x") << int(OrbState::solving) << false << 1.0;
        QTest::newRow("searching, dark, 2x") << int(OrbState::searching) << true << 2.0;
        QTest::newRow("composing, light, 2x") << int(OrbState::composing) << false << 2.0;
        QTest::newRow("connecting, light, 1x") << int(OrbState::connecting) << false << 1.0;
        QTest::newRow("connecting, dark, 2x") << int(OrbState::connecting) << true << 2.0;
    }
    void spritesPaintTheDiscs() {
        QFETCH(int, state);
        QFETCH(bool, dark);
        QFETCH(double, ratio);
        const int side = int(96 * ratio);
        auto blank = [&] {
            QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(ratio);
            image.fill(Qt::transparent);
            return image;
        };
        // The fractional corner puts the dots at many different offsets within a pixel, and the
        // far edge at 95.6 still fits into 96 points.
        const QRectF disc(0.3, 0.6, 95, 95);
        for (const double time : {100.0, 101.37}) {
            QImage sprites = blank();
            {
                QPainter painter(&sprites);
                ThinkingOrb::paint(painter, disc, OrbState(state), dark, time);
            }
            QImage discs = blank();
            {
                const Setup setup = params(OrbState(state), disc.width());
                // paint() takes plain time and applies the speed itself, while build() expects
                // time already multiplied by it. Without the factor the two pictures would show
                // different moments.
                const Frame frame = build(OrbState(state), setup.set, setup.base, time * setup.speed);
                // Frames are laid out in units of the base: for solving the scale is 95 / 64,
                // about 1.48, and it applies to positions, radii and line widths alike.
                const double k = disc.width() / setup.base;
                QPainter painter(&discs);
                painter.setRenderHint(QPainter::Antialiasing);
                painter.translate(disc.topLeft());
                // Lines go first, so that the dots lie on top of them.
                for (const Line& line : frame.lines) {
                    painter.setPen(QPen(ThinkingOrb::ink(line.white, line.a, dark), line.w * k, Qt::SolidLine, Qt::FlatCap));
                    painter.drawLine(QPointF(line.x1 * k, line.y1 * k), QPointF(line.x2 * k, line.y2 * k));
                }
                // Without this the pen of the last line would draw an outline round each disc and
                // make it larger.
                painter.setPen(Qt::NoPen);
                for (const Dot& dot : frame.dots) {
                    painter.setBrush(ThinkingOrb::ink(dot.white, dot.a, dark));
                    painter.drawEllipse(QPointF(dot.x * k, dot.y * k), dot.r * k, dot.r * k);
                }
                QVERIFY(frame.dots.size() > 10);
            }
            double sum = 0, inked = 0;
            int off = 0;
            for (int y = 0; y < side; ++y)
                for (int x = 0; x < side; ++x) {
                    const QRgb p = sprites.pixel(x, y), q = discs.pixel(x, y);
                    // The worst of the four channels counts, so an error in a single colour is not
                    // averaged away.
                    const int d = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                            std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
                    sum += d;
                    off += d > 24 ? 1 : 0;
                    inked += qAlpha(q) > 0 ? 1 : 0;
                }
            const double pixels = double(side) * side;
            // Keeps two nearly blank images from passing: at 1x more than 184 of the 9216 pixels
            // must carry ink.
            QVERIFY(inked > pixels * 0.02);
            // The two limits catch different errors. The mean, taken over empty pixels as well,
            // notices a slight shift everywhere; the count of pixels off by more than 24 notices a
            // few dots that are badly wrong, which the mean would hide. At 1x at most 92 such
            // pixels pass.
            QVERIFY2(sum / pixels < 1.0 && off < pixels * 0.01,
                     qPrintable(QStringLiteral("mean %1, off %2").arg(sum / pixels).arg(off)));
        }
    }
};

QL_TEST(TestThinkingOrb)
#include "tst_VoiceInputThinkingOrb.moc"
