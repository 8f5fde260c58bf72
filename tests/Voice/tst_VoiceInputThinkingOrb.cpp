#include "Quorlith/BotFace/FrameClock.h"
#include "Quorlith/BotFace/UiKit.h"
#include "Quorlith/Design/DesktopSettings.h"
#include "Quorlith/Platform/LowPower.h"
#include "Quorlith/VoiceCore/Thinking/ThinkingFrames.h"
#include "Quorlith/VoiceCore/Thinking/ThinkingOrb.h"
#include "tests/support/AppWorld.h"
#include "tests/support/TestMain.h"

#include <QTest>

#include <array>
#include <cmath>
#include <numbers>

using namespace thinking::OrbEngine;

namespace {

// The dots per latitude of a sphere, in order.
QList<int> latitudeCounts(const std::vector<SpherePoint>& points) {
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
        const auto given = [](const QString& text) { return text.isEmpty() ? std::nullopt : std::optional<QString>(text); };
        QCOMPARE(OrbStates::forActivity(kind, given(tool), given(detail), writing), state);
    }

    void parameterSetsAndSpheres() {
        QCOMPARE(params(OrbState::solving, 40).base, 20.0);
        QCOMPARE(params(OrbState::solving, 40.5).base, 64.0);
        QCOMPARE(params(OrbState::connecting, 24).speed, 6.63);
        QCOMPARE(latitudeCounts(spherePoints(4, 12)), (QList<int>{1, 8, 12, 8, 1}));
        QCOMPARE(latitudeCounts(spherePoints(9, 24)), (QList<int>{1, 8, 15, 21, 24, 24, 21, 15, 8, 1}));
    }

    void framesHoldTheirCounts_data() {
        QTest::addColumn<OrbState>("state");
        QTest::addColumn<double>("size");
        QTest::addColumn<int>("dots");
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
        QCOMPARE(pause.active, -1);
        QVERIFY(std::all_of(pause.progress.begin(), pause.progress.end(), [](double p) { return p == 0; }));
    }

    void thePauseShowsTheUnturnedSphere() {
        Setup setup = params(OrbState::solving, 96);
        const Frame paused = solving(setup.set, setup.base, 12.96 * 3 + 12.0);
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
            return std::abs(dot.white - (0.62 - 0.54 * (dot.z + 1) / 2 - 0.14)) < 1e-9;
        }));
        QVERIFY(lit > 0);
    }

    void finishDropsFaintDotsAndRaisesSmallOnes() {
        std::vector<Dot> dots{{0, 0, 0.5, 0.1, 0, 1}, {1, 0, -0.5, 1, 0, 0.019}, {2, 0, -0.2, 0.2, 0, 0.02}, {3, 0, 0.5, 0.5, 0, 1}};
        std::vector<Line> lines{{0, 0, 1, 1, 0, 0.01, 1}, {0, 0, 1, 1, 0, 0.5, 1}};
        finish(dots, lines, 0.3);
        QCOMPARE(dots.size(), std::size_t(3));
        QCOMPARE(dots[0].x, 2.0);
        QCOMPARE(dots[1].x, 0.0);  // equal depths keep their order
        QCOMPARE(dots[2].x, 3.0);
        QCOMPARE(dots[0].r, 0.3);
        QCOMPARE(dots[2].r, 0.5);
        QCOMPARE(lines.size(), std::size_t(1));
    }

    void linksExactlyAtTheThresholdAreAbsent() {
        // Two nodes at time 5, placed as the network places them (golden-angle points nudged by noise).
        const double t = 5;
        std::array<std::array<double, 3>, 2> nodes{};
        for (int i = 0; i < 2; ++i) {
            const double y0 = 1 - 2 * (i + 0.5) / 2;
            const double rho = std::sqrt(1 - y0 * y0);
            const double qx = rho * std::cos(2.399963229728653 * i) + 0.6 * (noise(0.31 * i + 9, 0.24 * t) - 0.5);
            const double qy = y0 + 0.6 * (noise(0.53 * i + 27, 0.21 * t) - 0.5);
            const double qz = rho * std::sin(2.399963229728653 * i) + 0.6 * (noise(0.77 * i + 55, 0.27 * t) - 0.5);
            const double length = std::sqrt(qx * qx + qy * qy + qz * qz);
            nodes[std::size_t(i)] = {qx / length, qy / length, qz / length};
        }
        const double dx = nodes[0][0] - nodes[1][0], dy = nodes[0][1] - nodes[1][1], dz = nodes[0][2] - nodes[1][2];
        const double dist = std::sqrt(dx * dx + dy * dy + dz * dz);
        Params set = params(OrbState::connecting, 24).set;
        set[QStringLiteral("nodeN")] = 2;
        set[QStringLiteral("signals")] = 0;
        set[QStringLiteral("thr")] = dist;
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
        QCOMPARE(ThinkingOrb::ink(1.4, 1, true), QColor::fromRgbF(0, 0, 0));
        QVERIFY(std::abs(ThinkingOrb::ink(0.5, 0.25, false).alphaF() - 0.25f) < 1e-3f);
    }

    void aCalmOrbStandsStill() {
        AppWorld world;
        ThinkingOrb orb(world.kit(), OrbState::solving, 24);
        orb.show();
        QVERIFY(orb.ticking());
        QCOMPARE(world.kit().frames().isSubscribed(&orb), true);
        world.kit().desktop().setReduceMotionOverride(true);
        QVERIFY(orb.calm());
        QVERIFY(!orb.ticking());
        world.kit().desktop().setReduceMotionOverride(false);
        QVERIFY(orb.ticking());
        world.kit().lowPower().setOverride(true);
        QVERIFY(!orb.ticking());
        world.kit().lowPower().setOverride(std::nullopt);
        orb.hide();
        QVERIFY(!orb.ticking());
        QCOMPARE(orb.accessibleName(), QStringLiteral("Thinking"));
        orb.setState(OrbState::composing);
        QCOMPARE(orb.accessibleName(), QStringLiteral("Writing"));
    }
};

QL_TEST(TestThinkingOrb)
#include "tst_VoiceInputThinkingOrb.moc"
