// The chat's chrome on plain values and offscreen widgets: the scroll keeper's transitions, the jump
// pill's looks, the probe's marks, the search rules and sheet, the status note forms and handoff
// parsing, the skeleton's layouts and shimmer, and the media rules.

#include "Quorlith/ChatScreen/ChatProbe.h"
#include "Quorlith/ChatScreen/ChatRowDelegate.h"
#include "Quorlith/ChatScreen/ChatSearchSheet.h"
#include "Quorlith/ChatScreen/ChatSkeleton.h"
#include "Quorlith/ChatScreen/JumpPill.h"
#include "Quorlith/ChatScreen/ScrollKeeper.h"
#include "Quorlith/ChatScreen/StatusNote.h"
#include "Quorlith/Design/ColorHelpers.h"
#include "Quorlith/Design/DesktopSettings.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/PressScale.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/Shimmer.h"
#include "Quorlith/Design/Transitions.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Platform/LowPower.h"
#include "Quorlith/Stores/Chat/ChatMediaRules.h"
#include "tests/ChatScreen/LeavesFixture.h"
#include "tests/support/TestMain.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>

namespace {

// The keeper on a test clock, with a list of the scrolls it asked for.
struct KeeperRig {
    // Milliseconds on the rig's own clock, which the keeper reads through the nowMs hook. It moves
    // only when a test sets it or calls `run`, so no test here waits in real time for the keeper.
    qint64 now = 0;
    ChatProbe probe;
    // Every scroll the keeper requested, in order, including the kinds the rig doesn't carry out.
    // Tests clear it or remember its size to pick out the scrolls that one step caused.
    QList<ScrollKeeper::Scroll> scrolls;
    // Counts calls of the newBelowGrew hook, not rows: three rows that arrive together add one.
    int selections = 0;
    int jumpsFelt = 0;
    std::unique_ptr<ScrollKeeper> keeper;
    // The values are offset, viewport height and content height. The rig starts with content
    // exactly as tall as the viewport, so there is nothing to scroll and the gap to the bottom is
    // 0.
    ScrollKeeper::Geometry geometry{0, 600, 600};

    // The hooks capture `this` and the keeper gets the address of `probe`, so a rig has to stay
    // where it was built; a copied or moved one would have hooks writing into the old object. The
    // `keeper` member comes after the probe, so it is destroyed first.
    explicit KeeperRig(bool reduceMotion = false) {
        ScrollKeeper::Hooks hooks;
        hooks.nowMs = [this] { return now; };
        // Runs inside a call of the keeper, so it only records the request and moves the stored
        // offset. The keeper hears of the move later, from `settleGeometry`, and is not re-entered
        // half-way through its own step. A scroll to a row is recorded but moves nothing, because
        // the rig knows no row positions.
        hooks.scroll = [this](const ScrollKeeper::Scroll& s) {
            scrolls << s;
            // The list obeys: a scroll to the bottom lands there.
            if (s.kind == ScrollKeeper::Scroll::Kind::bottom) moveTo(std::max(0.0, geometry.contentHeight - geometry.viewport));
            if (s.kind == ScrollKeeper::Scroll::Kind::toY) moveTo(s.y);
        };
        hooks.newBelowGrew = [this] { ++selections; };
        hooks.jumped = [this] { ++jumpsFelt; };
        hooks.probe = &probe;
        hooks.reduceMotion = reduceMotion;
        keeper = std::make_unique<ScrollKeeper>(std::move(hooks));
    }
    // Sets the offset and leaves a note that the keeper hasn't been told yet. Offsets aren't
    // clamped here; the bottom scroll above does its own clamping at 0 for content shorter than
    // the viewport.
    void moveTo(double y) {
        geometry.offsetY = y;
        pending = true;
    }
    bool pending = false;
    // Reports moves to the keeper until it asks for no more. The flag is cleared before the call
    // because `setGeometry` may request another scroll, which sets it again; clearing it
    // afterwards would lose that move.
    void settleGeometry() {
        while (pending) {
            pending = false;
            keeper->setGeometry(geometry);
        }
    }
    // Changes the height alone and keeps the offset, as when rows are laid out below the view.
    // With the default 600 viewport, going from 600 to 2000 at offset 0 opens a gap of 1400, which
    // the keeper then has to close.
    void content(double height) {
        geometry.contentHeight = height;
        keeper->setGeometry(geometry);
        settleGeometry();
    }
    // A stroke of the wheel: several events, the view moving between them.
    void userScrollTo(double y) {
        keeper->setPhase(ScrollKeeper::Phase::interacting);
        geometry.offsetY = (geometry.offsetY + y) / 2;
        keeper->setGeometry(geometry);
        keeper->setPhase(ScrollKeeper::Phase::interacting);
        geometry.offsetY = y;
        keeper->setGeometry(geometry);
        keeper->setPhase(ScrollKeeper::Phase::idle);
    }
    // Steps from one deadline of the keeper to the next instead of in fixed ticks, so each check
    // runs at its exact time. A deadline that falls on the end still runs. `advance` has to clear
    // or postpone the deadline it served, or the loop doesn't end.
    void run(qint64 ms) {
        const qint64 end = now + ms;
        while (true) {
            const std::optional<qint64> due = keeper->nextDue();
            if (!due || *due > end) break;
            // A deadline may already lie in the past, since tests also add to `now` directly.
            // Taking the larger value keeps the clock from running backwards.
            now = std::max(now, *due);
            keeper->advance();
            settleGeometry();
        }
        now = end;
    }
    // Distance still to go to the lowest offset: content 2000 in a 600 viewport has its bottom at
    // 1400, so offset 1000 leaves 400. Content shorter than the viewport counts as having its
    // bottom at 0.
    [[nodiscard]] double bottomGap() const { return std::max(0.0, geometry.contentHeight - geometry.viewport) - geometry.offsetY; }
};

// Fills only the four fields that the search looks at and leaves the rest at their defaults.
// Without a title, the message counts as spoken by the main bot unless its role is the user's.
AskThreadMessage msg(const QString& id, const QString& role, const QString& body, const QString& title = QString()) {
    AskThreadMessage m;
    m.id = id;
    m.role = role;
    m.body = body;
    m.title = title;
    return m;
}

}

// Qt Test runs each private slot as a test of its own, and a slot whose name ends in _data
// supplies the rows for the slot of the same name without that ending. The class has no fields:
// each test builds its own rig, widgets or world, so no test depends on the order they run in.
class TestChatChrome : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void keeperOpensRevealsAndSignals() {
        KeeperRig rig;
        rig.keeper->open();
        rig.now = 10;
        rig.content(2000);
        // Laying out the content must not reveal it in the same call. If it did, the rows would
        // show at the top for a moment before the view had come down.
        QVERIFY(!rig.keeper->revealed());
        // The landing brings it down within a few checks; resting there with a steady height, the rows
        // show 34 ms later and the open mark ends.
        rig.run(200);
        QCOMPARE(rig.bottomGap(), 0.0);
        QVERIFY(rig.keeper->revealed());
        QVERIFY(!rig.probe.openRunning());
        QCOMPARE(rig.probe.opensBegun(), 1);

        // A list whose height keeps changing is revealed at 1.25 s at the latest.
        KeeperRig busy;
        busy.keeper->open();
        // Thirty steps of 33 ms end at 990 ms, with heights from 1037 to 2110. That is still short
        // of 1250, so within the loop the list has to stay hidden; the 300 ms that follow reach
        // 1290 and pass the limit.
        for (int i = 1; i <= 30; ++i) {
            busy.content(1000 + 37 * i);
            busy.run(33);
            if (i < 30) QVERIFY(!busy.keeper->revealed() || busy.now >= 1250);
        }
        busy.run(300);
        QVERIFY(busy.keeper->revealed());
        QCOMPARE(busy.probe.opensEnded(), 1);
    }

    void keeperThresholds_data() {
        QTest::addColumn<double>("viewport");
        QTest::addColumn<double>("distance");
        QTest::addColumn<bool>("far");
        QTest::addColumn<bool>("atBottom");
        // The rows sit on both sides of each limit. In a 600 viewport 480 is not yet far and 481
        // is, which is 0.8 of the height. In a 150 viewport that share would be 120, yet 160 still
        // isn't far, so small views have a floor of 160.
        QTest::newRow("600 at 100") << 600.0 << 100.0 << false << false;
        QTest::newRow("600 at 480") << 600.0 << 480.0 << false << false;
        QTest::newRow("600 at 481") << 600.0 << 481.0 << true << false;
        QTest::newRow("150 at 160") << 150.0 << 160.0 << false << false;
        QTest::newRow("150 at 161") << 150.0 << 161.0 << true << false;
        // Only 79 counts as resting at the bottom; the first row, at 100, already doesn't. Between
        // the two limits the view is neither at the bottom nor far from it.
        QTest::newRow("near") << 600.0 << 79.0 << false << true;
    }
    void keeperThresholds() {
        QFETCH(double, viewport);
        QFETCH(double, distance);
        // Works back from the wanted distance to an offset: for 600 at 480 it is 3000 - 600 - 480
        // = 1920. Both rules are static and need only these three numbers, so no keeper or clock
        // is involved.
        const ScrollKeeper::Geometry g{3000 - viewport - distance, viewport, 3000};
        QFETCH(bool, far);
        QFETCH(bool, atBottom);
        QCOMPARE(ScrollKeeper::isFar(g), far);
        QCOMPARE(ScrollKeeper::isAtBottom(g), atBottom);
    }

    void keeperCountsNewRowsAndJumps() {
        KeeperRig rig;
        rig.keeper->open();
        rig.keeper->setRows(10);
        rig.content(3000);
        rig.run(2000);
        QVERIFY(rig.keeper->follow());

        // Scrolled up by hand: following stops, arrivals are counted, a removal changes nothing.
        rig.userScrollTo(1000);
        QVERIFY(!rig.keeper->follow());
        QVERIFY(rig.keeper->pillShown());
        const int scrollsBefore = int(rig.scrolls.size());
        rig.keeper->setRows(11);
        rig.keeper->setRows(14);
        // The first call adds 1 row and the second 3, so the count is 4, while the hook ran once
        // per call, which makes 2. Nothing scrolls, because a reader who has gone up must not be
        // pulled down.
        QCOMPARE(rig.keeper->newBelow(), 4);
        QCOMPARE(rig.selections, 2);
        // The count stays at 4, but the keeper does take 13 as its new row total. The step back to
        // 14 further down therefore counts as one new row rather than none.
        rig.keeper->setRows(13);
        QCOMPARE(rig.keeper->newBelow(), 4);
        QCOMPARE(rig.scrolls.size(), scrollsBefore);

        // A jump goes down (first an instant step when far), counts reset, "arriving" until it lands.
        rig.keeper->jump();
        QVERIFY(rig.keeper->arriving());
        QCOMPARE(rig.keeper->newBelow(), 0);
        QCOMPARE(rig.jumpsFelt, 1);
        // Resetting the count goes through neither hook for growth: a jump is felt once, by its
        // own hook.
        QCOMPARE(rig.selections, 2);
        // The remembered size is the index of the first scroll requested after it, so this looks
        // at the jump's opening step and not at the landing that follows.
        QCOMPARE(rig.scrolls.at(scrollsBefore).kind, ScrollKeeper::Scroll::Kind::toY);
        // The jump was requested outside `run` and `content`, so its move is still pending.
        // Without this call the keeper would go on with the geometry from before its own first
        // step.
        rig.settleGeometry();
        rig.run(1000);
        QCOMPARE(rig.bottomGap(), 0.0);
        QVERIFY(!rig.keeper->arriving());
        QVERIFY(!rig.keeper->pillShown());
        QVERIFY(rig.keeper->follow());

        // Back at the bottom by hand also resets the count and follows again.
        rig.userScrollTo(500);
        rig.keeper->setRows(14);
        QCOMPARE(rig.keeper->newBelow(), 1);
        rig.userScrollTo(2400);
        QCOMPARE(rig.keeper->newBelow(), 0);
        QVERIFY(rig.keeper->follow());
    }

    void keeperFollowsRowsAndStreams() {
        KeeperRig rig;
        rig.keeper->open();
        rig.keeper->setRows(4);
        rig.content(1500);
        rig.run(2000);
        // Two rows while following: an animated scroll to the bottom.
        rig.scrolls.clear();
        // The rows are announced before the content grows, as in a list that inserts first and
        // lays out afterwards. The scroll requested here can only reach the old bottom at 900; the
        // keeper has to follow on to 1100 once the height becomes 1700.
        rig.keeper->setRows(6);
        QVERIFY(!rig.scrolls.isEmpty());
        QVERIFY(rig.scrolls.last().animated);
        rig.content(1700);
        rig.run(600);
        QCOMPARE(rig.bottomGap(), 0.0);
        // A streaming reply grows: the view keeps to the bottom.
        rig.keeper->setStreaming(true);
        rig.content(1800);
        // Growth of a streaming reply has to be caught up within 100 ms, where the animated scroll
        // for new rows was given 600.
        rig.run(100);
        QCOMPARE(rig.bottomGap(), 0.0);
        // Away from the bottom while streaming: the pill has something new, without a count.
        rig.userScrollTo(200);
        QVERIFY(rig.keeper->hasNew());
        QCOMPARE(rig.keeper->newBelow(), 0);
    }

    void keeperBackgroundAndTarget() {
        KeeperRig rig;
        rig.keeper->open();
        rig.content(3000);
        rig.run(2000);
        // Moves away from the bottom first, so that `follow` being true at the end can only come
        // from the fresh opening.
        rig.userScrollTo(500);
        const int opens = rig.probe.opensBegun();
        rig.keeper->setActive(false);
        // 30 s in the background resumes where the reader was, while 61 s counts as opening the
        // chat again: a new open mark begins and the view follows the bottom. These two values
        // bracket the limit and don't pin it exactly.
        rig.now += 30'000;
        rig.keeper->setActive(true);
        QCOMPARE(rig.probe.opensBegun(), opens);
        rig.keeper->setActive(false);
        rig.now += 61'000;
        rig.keeper->setActive(true);
        QCOMPARE(rig.probe.opensBegun(), opens + 1);
        QVERIFY(rig.keeper->follow());

        // A search hit is centred and the view stops following; an empty id does nothing.
        rig.scrolls.clear();
        rig.keeper->showMessage(QStringLiteral("m7"));
        QCOMPARE(rig.scrolls.size(), 1);
        QCOMPARE(rig.scrolls.first().row, QStringLiteral("m7"));
        // An anchor of 0.5 puts the row in the middle of the view. The rig doesn't carry this
        // scroll out, so only the request is checked here.
        QCOMPARE(rig.scrolls.first().anchorY, 0.5);
        QVERIFY(!rig.keeper->follow());
        rig.keeper->showMessage(QString());
        QCOMPARE(rig.scrolls.size(), 1);
    }

    void jumpPillLooks() {
        JumpPill pill;
        QCOMPARE(pill.capsuleSide(), 28);
        QCOMPARE(pill.accessibleName(), QStringLiteral("Jump to the latest message"));
        QCOMPARE(pill.symbol(), QStringLiteral("chevron.down"));
        QVERIFY(!pill.pulsing());
        // The widget asks for at least 44 in height although its capsule is drawn only 28 high,
        // which leaves room around the capsule. The drawn size therefore has to be read from the
        // capsule and never from the widget.
        QVERIFY(pill.sizeHint().height() >= 44);

        // The first three values are the number of new rows, whether a jump is under way, and
        // whether something new has no count. Either a count or the uncounted kind is enough to
        // raise the capsule from 28 to 40.
        pill.setState({3, false, false, false});
        QCOMPARE(pill.countText(), QStringLiteral("3 new"));
        QCOMPARE(pill.capsuleSide(), 40);
        QVERIFY(pill.pulsing());
        QCOMPARE(pill.accessibleName(), QStringLiteral("New messages below. Jump to the latest"));

        pill.setState({0, false, true, false});
        QVERIFY(pill.showsDot());
        QCOMPARE(pill.countText(), QString());
        QCOMPARE(pill.capsuleSide(), 40);

        // A jump under way wins over everything else: count and dot are both set here, yet neither
        // shows and the pulse stops, because the reader is already on the way down.
        pill.setState({3, true, true, false});
        QCOMPARE(pill.symbol(), QStringLiteral("arrow.down.to.line"));
        QVERIFY(!pill.showsDot());
        QCOMPARE(pill.countText(), QString());
        QVERIFY(!pill.pulsing());

        pill.setState({3, false, false, false});
        // Calm stops the pulse although there are still 3 new rows; it doesn't depend on a new
        // state being set.
        pill.setCalm(true);
        QVERIFY(!pill.pulsing());
    }

    // The pill's motion on the short curve: it rises in and goes back down; its capsule grows from 28
    // to hold the count, which comes in from its leading edge, rolls, and goes back there as the
    // capsule narrows again; the dot grows in and out; a jump replaces the chevron. Under Reduce
    // Motion: fades on the 0.18 s curve, the count's characters cross-fading in place. Saving power
    // changes none of that; only the chevron's pulse stops.
    void jumpPillMotion_data() {
        QTest::addColumn<bool>("reduce");
        QTest::newRow("springs") << false;
        QTest::newRow("reduced") << true;
    }
    void jumpPillMotion() {
        QFETCH(bool, reduce);
        // No call below takes this object, yet `ran` expects the pill to obey its override. It is
        // therefore set before the first transition and kept alive for the whole test.
        DesktopSettings settings(QStringList{QStringLiteral("Quorlith")});
        settings.setReduceMotionOverride(reduce);
        QWidget host;
        host.resize(300, 200);
        JumpPill pill(&host);
        pill.hide();
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        // Looks only at the widget's most recent run, so it has to be called before another
        // transition starts on the same widget. A change made at once fails, even when the end
        // state is right. Under Reduce Motion the run must report no movement and last 180 ms;
        // otherwise it must carry the pill's own spring values.
        const auto ran = [reduce](QWidget* widget, QLTransition::Transition transition, bool moves) {
            const std::optional<QLTransition::Run> run = QLTransition::lastRun(widget);
            if (!run || run->atOnce || run->transition != transition || run->moves != (moves && !reduce)) return false;
            return reduce ? run->animation.durationMs == 180
                          : run->animation.response == JumpPill::shortResponse && run->animation.dampingFraction == JumpPill::shortDamping;
        };
        pill.setShown(true, nullptr);
        QVERIFY(pill.isVisible());
        QVERIFY(ran(&pill, QLTransition::Transition::arrival, true));
        // Pressed, it shrinks and dims as icon buttons do (only dims under Reduce Motion).
        QTest::mousePress(&pill, Qt::LeftButton, {}, pill.rect().center());
        // Waits for the opacity to reach its end value before the scale is compared once, without
        // waiting. Under Reduce Motion the scale stays at 1.0, so the opacity is the one value
        // that changes in both rows and can be waited for.
        QTRY_COMPARE(pill.press()->opacity(), 0.85);
        QCOMPARE(pill.press()->scale(), reduce ? 1.0 : 0.92);
        QTest::mouseRelease(&pill, Qt::LeftButton, {}, pill.rect().center());
        QTRY_COMPARE(pill.press()->opacity(), 1.0);
        QCOMPARE(pill.capsule().size(), QSizeF(28, 28));
        // Remembered while the pill is narrow. The count makes it wider towards the leading side
        // only, so this right edge has to be the same with the count and again after the jump.
        const int trailing = pill.geometry().right();
        pill.setState({3, false, false, false});
        QLText* count = pill.countFigure();
        QCOMPARE(count->text(), QStringLiteral("3 new"));
        QVERIFY(count->isVisible());
        QVERIFY(ran(count, QLTransition::Transition::arrival, true));
        // The capsule starts from the one drawn and grows to hold the symbol, the count and its padding.
        QVERIFY(ran(&pill, QLTransition::Transition::size, true));
        QVERIFY(pill.capsule().width() < 40);
        // Padding, symbol, gap, text, padding. If the font were 15 pixels and the text 40 wide,
        // that would be 12 + 15 + 4 + 40 + 12 = 83. It is measured from the fonts at run time
        // because text widths differ between machines.
        const qreal withCount = 12 + QLFont::subheadline(QFont::DemiBold).pixelSize() + 4 + QFontMetrics(count->textFont()).horizontalAdvance(QStringLiteral("3 new")) + 12;
        QTRY_COMPARE(pill.capsule().size(), QSizeF(withCount, 40));
        QCOMPARE(pill.geometry().right(), trailing);
        QCOMPARE(pill.symbolGlyph()->geometry().left(), qRound(pill.capsule().left() + 12));
        QCOMPARE(pill.symbolGlyph()->glyphSize(), qreal(QLFont::subheadline(QFont::DemiBold).pixelSize()));
        pill.setState({4, false, false, false});
        QCOMPARE(count->text(), QStringLiteral("4 new"));
        QVERIFY(ran(count, QLTransition::Transition::roll, true));
        // A reply streaming out of sight: the dot grows out of its centre.
        pill.setState({4, false, true, false});
        QVERIFY(ran(pill.dotMark(), QLTransition::Transition::arrival, true));
        // 4 in from the capsule's top-trailing corner.
        QCOMPARE(pill.dotMark()->geometry().topRight(), QPoint(qRound(pill.capsule().right()) - 4 - 1, qRound(pill.capsule().top()) + 4));
        // A jump on its way: the arrow replaces the chevron, the count goes and the dot shrinks away.
        pill.setState({4, true, true, false});
        QVERIFY(ran(count, QLTransition::Transition::leave, true));
        QVERIFY(ran(&pill, QLTransition::Transition::size, true));
        QTRY_VERIFY(!count->isVisible());
        QTRY_COMPARE(pill.capsule().size(), QSizeF(40, 40));
        QCOMPARE(pill.geometry().right(), trailing);
        QCOMPARE(pill.symbolGlyph()->name(), SymbolName("arrow.down.to.line"));
        QVERIFY(ran(pill.symbolGlyph(), QLTransition::Transition::symbol, true));
        QVERIFY(ran(pill.dotMark(), QLTransition::Transition::leave, true));
        QTRY_VERIFY(!pill.dotMark()->isVisible());
        pill.setShown(false, nullptr);
        QVERIFY(ran(&pill, QLTransition::Transition::leave, true));
        QTRY_VERIFY(!pill.isVisible());
        // Saving power: it still comes and changes on its curve.
        LowPower saving(false);
        saving.setOverride(true);
        // Passing the power state here ties the pill to it. The overrides further down change
        // `pulsing` without another call to the pill, so it has to follow the object and not just
        // read it once.
        pill.setShown(true, &saving);
        QVERIFY(pill.isVisible());
        QVERIFY(ran(&pill, QLTransition::Transition::arrival, true));
        pill.setState({2, false, true, false});
        QVERIFY(ran(&pill, QLTransition::Transition::size, true));
        QVERIFY(ran(count, QLTransition::Transition::arrival, true));
        QVERIFY(ran(pill.dotMark(), QLTransition::Transition::arrival, true));
        QTRY_VERIFY(pill.capsule().height() == 40.0 && pill.capsule().width() > 40);
        pill.setState({2, false, false, false});
        // Nor does the chevron pulse until the computer stops saving power.
        QVERIFY(!pill.pulsing());
        saving.setOverride(false);
        QVERIFY(pill.pulsing());
        saving.setOverride(true);
        QVERIFY(!pill.pulsing());
        pill.setState({0, false, false, false});
        QTRY_VERIFY(!count->isVisible());
        QTRY_COMPARE(pill.capsule().size(), QSizeF(28, 28));
    }

    void probeMarks() {
        ChatProbe probe;
        probe.beginOpen(QStringLiteral("open"));
        // Beginning while an open is still running ends the first one, hence one ended open before
        // any call of `endOpen`. The pairs stay balanced even if the end of an open never came.
        probe.beginOpen(QStringLiteral("open"));
        QVERIFY(probe.openRunning());
        QCOMPARE(probe.opensEnded(), 1);
        probe.endOpen();
        // With nothing running this is ignored, so the total is 2 and not 3.
        probe.endOpen();
        QCOMPARE(probe.opensEnded(), 2);
        for (int i = 0; i < 3; ++i) probe.row();
        QCOMPARE(probe.rows(), 3);
    }

    void searchRules() {
        QList<AskStore::Conversation> chats;
        for (int i = 0; i < 25; ++i) chats.append({QString::number(i), QStringLiteral("Chat about %1").arg(i % 2 ? "beans" : "milk"), {}});
        chats.append({QStringLiteral("main"), QStringLiteral("Earlier"), {}});
        QCOMPARE(ChatSearchSheet::chatResults(chats, QString()).size(), 26);
        QCOMPARE(ChatSearchSheet::chatResults(chats, QStringLiteral("  ")).size(), 26);
        // The odd numbers from 1 to 23 give 12 titles with "beans", and the match ignores case.
        // The two checks above show that an empty or blank query filters nothing out.
        QCOMPARE(ChatSearchSheet::chatResults(chats, QStringLiteral("BEANS")).size(), 12);

        QList<AskThreadMessage> messages;
        for (int i = 0; i < 70; ++i) messages.append(msg(QStringLiteral("m%1").arg(i), "assistant", QStringLiteral("Beans #%1").arg(i)));
        messages.append(msg(QStringLiteral("t"), "assistant", QStringLiteral("nothing"), QStringLiteral("Beans report")));
        // All 71 messages contain a "b" in body or title, so the empty result comes from the
        // length of the query: a single letter doesn't search messages.
        QVERIFY(ChatSearchSheet::messageResults(messages, QStringLiteral("b")).isEmpty());
        QVERIFY(ChatSearchSheet::messageResults(messages, QStringLiteral(" b")).isEmpty());
        const QList<AskThreadMessage> found = ChatSearchSheet::messageResults(messages, QStringLiteral("beans"));
        // 71 messages match and the list stops at 60, newest first. The last one added matches by
        // its title alone and leads, followed by m69 down to m11, which are 59 more.
        QCOMPARE(found.size(), 60);
        QCOMPARE(found.first().id, QStringLiteral("t"));
        QCOMPARE(found.last().id, QStringLiteral("m11"));

        QCOMPARE(ChatSearchSheet::speaker(msg("a", "user", "x"), "Juno"), QStringLiteral("You"));
        // These titles name no particular speaker, so the bot's given name takes their place. Any
        // other title, such as "Ledger" below, is shown as the speaker itself.
        for (const QString& title : {QString(), QStringLiteral("Chat"), QStringLiteral("Ask Zev")})
            QCOMPARE(ChatSearchSheet::speaker(msg("a", "assistant", "x", title), "Juno"), QStringLiteral("Juno"));
        QCOMPARE(ChatSearchSheet::speaker(msg("a", "assistant", "x", "Ledger"), "Juno"), QStringLiteral("Ledger"));

        const AskThreadMessage marked = msg("a", "assistant", "See **Blue Ridge** at [site](https://x.y) <now>");
        // The formatting marks go and a link keeps only its label. Angle brackets in the message
        // are escaped, so they can't act as tags beside the bold that marks the match. The match
        // keeps the message's own capitals.
        QCOMPARE(ChatSearchSheet::snippetHtml(marked, QStringLiteral("blue")),
                 QStringLiteral("See <b>Blue</b> Ridge at site &lt;now&gt;"));
        // The query is used with its trailing spaces here. "Blue" is followed by only one space in
        // the text, so nothing is marked and the words still come back whole.
        QCOMPARE(ChatSearchSheet::snippetHtml(marked, QStringLiteral("blue  ")), QStringLiteral("See Blue Ridge at site &lt;now&gt;"));
        QCOMPARE(ChatSearchSheet::emptyLine(QStringLiteral(" a")), QStringLiteral("Nothing in your chats says \" a\"."));

        // At most three lines; the third ends in "…" where the words go on, and still fits.
        QCOMPARE(ChatSearchSheet::snippetLines(marked, QStringLiteral("blue"), 2000), QStringList{"See Blue Ridge at site <now>"});
        const AskThreadMessage wordy = msg("w", "assistant", QStringLiteral("beans ").repeated(60) + QStringLiteral("end"));
        const QStringList lines = ChatSearchSheet::snippetLines(wordy, QStringLiteral("beans"), 200);
        QCOMPARE(lines.size(), 3);
        QVERIFY2(lines.last().endsWith(QChar(0x2026)), qPrintable(lines.last()));
        QVERIFY(!lines.first().contains(QChar(0x2026)));
        QVERIFY2(QFontMetricsF(QLFont::subheadline()).horizontalAdvance(lines.last()) <= 200, qPrintable(lines.join('|')));
        // Words that take exactly three lines are shown whole.
        const QString three = lines.at(0) + lines.at(1) + QStringLiteral("end");
        const QStringList whole = ChatSearchSheet::snippetLines(msg("t", "assistant", three), QStringLiteral("beans"), 200);
        QCOMPARE(whole.size(), 3);
        QVERIFY(!whole.last().contains(QChar(0x2026)));
    }

    void searchSheetHandsBackRows() {
        LeavesWorld world;
        world.store->apply({msg("w1", "assistant", QStringLiteral("beans and more ").repeated(40)), msg("q1", "user", "Where are the beans?"),
                            msg("a1", "assistant", "The **beans** are here.", "Chat")}, false);
        QList<QString> opened;
        // Both callbacks write into one list, so its single entry at the end also proves that
        // Return triggered one of them once, and for the right row.
        ChatSearchSheet sheet(*world.store, *world.model, [&](const AskThreadMessage& m) { opened << m.id; },
                              [&](const AskStore::Conversation& c) { opened << c.id; });
        sheet.show();
        // Two letters, because one alone would bring up no messages.
        QTest::keyClicks(sheet.field(), QStringLiteral("be"));
        auto* list = sheet.findChild<QListWidget*>(QStringLiteral("search.list"));
        QStringList texts;
        for (int i = 0; i < list->count(); ++i) {
            QListWidgetItem* item = list->item(i);
            // Some rows draw their text through a label set on the item and others hold it as
            // plain item text, so both places have to be read.
            auto* label = qobject_cast<QLabel*>(list->itemWidget(item));
            texts << (label ? label->text() : item->text());
        }
        QVERIFY2(texts.contains(QStringLiteral("Messages")), qPrintable(texts.join('|')));
        // The main bot speaks under its own name, never the product's.
        QVERIFY2(texts.join('|').contains(QStringLiteral("Juno")), qPrintable(texts.join('|')));
        QVERIFY2(!texts.join('|').contains(QStringLiteral("quorlith")), qPrintable(texts.join('|')));
        QVERIFY(texts.join('|').contains(QStringLiteral("You")));
        QVERIFY(!sheet.findChild<QLabel*>(QStringLiteral("search.empty")));
        // A long message's row shows three lines, the last cut with "…"; a short one's row is one line high.
        QListWidgetItem* wordy = list->item(list->count() - 1);
        QListWidgetItem* brief = list->item(list->count() - 3);
        QTRY_VERIFY(qobject_cast<QLabel*>(list->itemWidget(wordy))->text().contains(QChar(0x2026)));
        QVERIFY(!qobject_cast<QLabel*>(list->itemWidget(brief))->text().contains(QChar(0x2026)));
        QCOMPARE(wordy->sizeHint().height() - brief->sizeHint().height(), 2 * QFontMetrics(QLFont::subheadline()).lineSpacing());
        // From the keyboard: the down arrow goes from the field to the first result, the arrows move on,
        // Return opens the row and leaves the sheet to its owner; a message row says who and what.
        QVERIFY(QTest::qWaitForWindowActive(&sheet));
        sheet.field()->setFocus();
        QTest::keyClick(sheet.field(), Qt::Key_Down);
        QCOMPARE(QApplication::focusWidget(), list);
        QCOMPARE(list->accessibleName(), QStringLiteral("Results"));
        // The heading row is skipped, so the first stop is the newest message. Its spoken text is
        // the speaker and the message without its formatting marks.
        QCOMPARE(list->currentItem()->data(Qt::AccessibleTextRole).toString(),
                 QStringLiteral("Juno, The beans are here."));
        QTest::keyClick(list, Qt::Key_Down);
        QCOMPARE(list->currentItem()->data(Qt::AccessibleTextRole).toString(), QStringLiteral("You, Where are the beans?"));
        QTest::keyClick(list, Qt::Key_Up);
        QTest::keyClick(list, Qt::Key_Return);
        QCOMPARE(opened, QList<QString>{QStringLiteral("a1")});
        QVERIFY(sheet.isVisible());

        sheet.field()->setText(QStringLiteral("zz"));
        auto* empty = sheet.findChild<QLabel*>(QStringLiteral("search.empty"));
        QVERIFY(empty);
        QTRY_VERIFY(empty->isVisible());
        QCOMPARE(empty->text(), QStringLiteral("Nothing in your chats says \"zz\"."));
        // The line closes the list, after the chats that matched, and is shown with them.
        sheet.field()->setText(QStringLiteral("RL"));
        QCOMPARE(list->item(0)->text(), QStringLiteral("Chats"));
        QCOMPARE(list->item(1)->text(), QStringLiteral("Earlier"));
        // The heading, the one chat that matched ("Earlier" contains "rl"), and the line saying
        // that no message did. That line is about messages only, so it also appears when a chat
        // was found.
        QCOMPARE(list->count(), 3);
        QCOMPARE(list->itemWidget(list->item(2)), static_cast<QWidget*>(sheet.findChild<QLabel*>(QStringLiteral("search.empty"))));
        QCOMPARE(sheet.findChild<QLabel*>(QStringLiteral("search.empty"))->text(), QStringLiteral("Nothing in your chats says \"RL\"."));
        // The title line: "Search" with Close at its leading edge.
        auto* close = sheet.findChild<QAbstractButton*>(QStringLiteral("search.close"));
        QVERIFY(close);
        QCOMPARE(close->accessibleName(), QStringLiteral("Close"));
    }

    void handoffParsing_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::newRow("two") << "handoff:a>b" << "a" << "b";
        // Only the first ">" divides, so the rest stays in the target. The two rows after this
        // show that a ">" with nothing before or after it doesn't divide at all: the whole text
        // becomes the target.
        QTest::newRow("three") << "handoff:a>b>c" << "a" << "b>c";
        QTest::newRow("leading") << "handoff:>b" << "" << ">b";
        QTest::newRow("trailing") << "handoff:b>" << "" << "b>";
        QTest::newRow("empty") << "handoff:" << "" << "";
        QTest::newRow("one") << "handoff:b" << "" << "b";
    }
    void handoffParsing() {
        QFETCH(QString, text);
        QFETCH(QString, from);
        const auto parsed = StatusNote::parseHandoff(text);
        QVERIFY(parsed);
        QCOMPARE(parsed->from.value_or(QString()), from);
        // An empty `from` in the table stands for no sender. The line above can't tell that from a
        // sender with an empty name, so the presence of a value is checked by itself.
        QCOMPARE(parsed->from.has_value(), !from.isEmpty());
        QFETCH(QString, to);
        QCOMPARE(parsed->to, to);
    }

    void statusNoteForms() {
        LeavesWorld world;
        QVERIFY(!StatusNote::parseHandoff(QStringLiteral("Connection restored.")));
        int earlier = 0;
        StatusNote button(*world.kit, *world.model, QStringLiteral("earlier"), QStringLiteral("clock"), [&] { ++earlier; });
        QCOMPARE(button.form(), StatusNote::Form::earlier);
        QTest::mouseClick(button.findChild<QAbstractButton*>(QStringLiteral("chat.earlier")), Qt::LeftButton);
        QCOMPARE(earlier, 1);
        StatusNote plain(*world.kit, *world.model, QStringLiteral("Earlier"), QStringLiteral("clock"), {});
        QCOMPARE(plain.form(), StatusNote::Form::plain);
        StatusNote handoff(*world.kit, *world.model, QStringLiteral("handoff:ops>finance"), QStringLiteral("arrow.triangle.branch"), {});
        QCOMPARE(handoff.form(), StatusNote::Form::handoff);
        QCOMPARE(handoff.accessibleName(), QStringLiteral("Juno handed this to Ledger"));
        // A long hand-over sentence wraps, never cut; a plain line is two lines at most, 820 wide with its symbol.
        QCOMPARE(handoff.findChild<QLText*>(QStringLiteral("chat.status.text"))->maxLines(), 0);
        StatusNote longNote(*world.kit, *world.model, QStringLiteral("word ").repeated(400), QStringLiteral("wifi"), {});
        longNote.resize(2000, longNote.heightForWidth(2000));
        longNote.show();
        auto* longWords = longNote.findChild<QLText*>(QStringLiteral("chat.status.text"));
        QCOMPARE(longWords->maxLines(), 2);
        QTRY_VERIFY(longWords->isVisible());
        // At the leading edge after its symbol, at most 820 in all; in a narrower row it takes the row's width.
        QCOMPARE(longWords->geometry().right() + 1, 820);
        longNote.resize(500, longNote.heightForWidth(500));
        QTRY_COMPARE(longWords->geometry().right() + 1, 500);
        // The ">" has nothing before it, so there is no sender and the target is ">nobody". No bot
        // has that name, and the sentence falls back to the main bot's.
        StatusNote unknown(*world.kit, *world.model, QStringLiteral("handoff:>nobody"), QStringLiteral("x"), {});
        QCOMPARE(unknown.accessibleName(), QStringLiteral("Handed to Juno"));
        // The timeline paints its status lines itself: a hand-over there reads as the same sentence.
        QCOMPARE(ChatRowDelegate::noteText(*world.model, QStringLiteral("handoff:ops>finance")),
                 QStringLiteral("Juno handed this to Ledger"));
        QCOMPARE(ChatRowDelegate::noteText(*world.model, QStringLiteral("Connection restored.")),
                 QStringLiteral("Connection restored."));
    }

    void skeletonLayouts() {
        using Kind = ChatSkeleton::Shape::Kind;
        // Collects the kinds of all shapes and, separately, the words of the questions. The
        // skeleton is given a size before its shapes are read, because they are laid out for the
        // widget's current size.
        auto kinds = [](int turns) {
            ChatSkeleton skeleton(turns, QStringLiteral("#4F7FD9"), false);
            skeleton.resize(500, 400);
            QList<Kind> out;
            QStringList words;
            for (const auto& s : skeleton.shapes()) {
                out << s.kind;
                if (s.kind == Kind::question) words << s.words;
            }
            return std::make_pair(out, words);
        };
        QVERIFY(kinds(0).first.isEmpty());
        QCOMPARE(kinds(1).first, (QList<Kind>{Kind::replyLine, Kind::replyLine}));
        QCOMPARE(kinds(2).second, (QStringList{"A question you asked", "Another short question"}));
        // There are two sample questions and they take turns, so a third question repeats the
        // first.
        QCOMPARE(kinds(3).second, (QStringList{"A question you asked", "Another short question", "A question you asked"}));
        ChatSkeleton one(2, QStringLiteral("#4F7FD9"), false);
        QCOMPARE(one.accessibleName(), QStringLiteral("Catching up"));
        QCOMPARE(one.objectName(), QStringLiteral("chat.skeleton"));

        ChatSkeleton calm(2, QStringLiteral("#4F7FD9"), true);
        QCOMPARE(calm.shimmer().periodMs(), 1200);
        // Each way eases in and out: it lingers at 1 and at 0.55, and is quickest half-way.
        QCOMPARE(Shimmer::pulseOpacity(0), 1.0);
        QCOMPARE(Shimmer::pulseOpacity(1200), 0.55);
        // 60 ms either side of the low point the value has to be within 0.005 of it. A straight
        // ramp would be at 1 - 0.45 × 1140 / 1200 = 0.5725 there and fail. The low point at 1200
        // is half of a cycle of 2400, so the period is the time one way.
        QVERIFY(qAbs(Shimmer::pulseOpacity(1140) - 0.55) < 0.005 && qAbs(Shimmer::pulseOpacity(1260) - 0.55) < 0.005);
        QVERIFY(qAbs(Shimmer::pulseOpacity(600) - 0.775) < 0.001 && qAbs(Shimmer::pulseOpacity(1800) - 0.775) < 0.001);
        QVERIFY(qAbs(Shimmer::pulseOpacity(2340) - 1.0) < 0.005);
        calm.show();
        QVERIFY(calm.shimmer().running());
        QTRY_VERIFY(calm.shimmer().opacity() < 0.9);
        // The small allowance is for rounding in the animated value, which may touch 0.55 itself.
        QVERIFY(calm.shimmer().opacity() >= 0.55 - 1e-6);
        ChatSkeleton moving(2, QStringLiteral("#4F7FD9"), false);
        QCOMPARE(moving.shimmer().periodMs(), 1400);

        // A light colour is darkened until white text reads on it.
        const QColor fill(ColorHelpers::readableFill(QStringLiteral("#FFD60A")).first);
        QVERIFY(fill.lightness() < QColor(0xFF, 0xD6, 0x0A).lightness());
        // Black already carries white text, so it comes back unchanged: a colour is darkened only
        // when it needs it.
        QCOMPARE(QColor(ColorHelpers::readableFill(QStringLiteral("#000000")).first), QColor(Qt::black));
    }

    void mediaRules_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("hasName");
        QTest::addColumn<bool>("video");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("saved");
        QTest::newRow("png named") << "sunrise" << true << false << "image/png" << "sunrise.png";
        // Just the last extension is replaced: "invoice.pdf.desktop" loses ".desktop" and gains
        // the one that fits the content type. The type decides, so a name can't choose what kind
        // of file is saved.
        QTest::newRow("own extension replaced") << "invoice.pdf.desktop" << true << false << "image/png" << "invoice.pdf.png";
        QTest::newRow("video") << "clip.mov" << true << true << "video/quicktime" << "clip.mp4";
        // Types other than the ones with an extension of their own are saved as jpg, as webp is
        // here. Videos end in mp4 whatever their type says. Without a name, the time passed in
        // becomes part of it.
        QTest::newRow("no name jpg") << "" << false << false << "image/webp" << "quorlith-1700000000.jpg";
        QTest::newRow("no name video") << "" << false << true << "" << "quorlith-1700000000.mp4";
        // Only the part after the last slash is kept, so a name can't lead into another folder. In
        // the next row nothing usable is left of "..", and the name made from the time is used
        // instead.
        QTest::newRow("folders") << "../../etc/x" << true << false << "" << "x.jpg";
        QTest::newRow("dot dot") << ".." << true << false << "image/png" << "quorlith-1700000000.png";
        QTest::newRow("hidden and control") << "..\u0007.bashrc" << true << false << "image/png" << "bashrc.png";
    }
    void mediaRules() {
        QFETCH(QString, name);
        QFETCH(bool, hasName);
        // A table cell can't be absent, so the extra column says whether the message had a name at
        // all; an empty string would be a different case.
        const std::optional<QString> given = hasName ? std::optional<QString>(name) : std::nullopt;
        QFETCH(bool, video);
        QFETCH(QString, type);
        QFETCH(QString, saved);
        QCOMPARE(ChatMediaRules::saveName(given, video, type, 1700000000), saved);
    }

    void mediaStatusAndWaits() {
        QVERIFY(ChatMediaRules::isSettled(QStringLiteral("done")));
        // The status is compared with its exact capitals, so a differently written one keeps being
        // asked about.
        QVERIFY(!ChatMediaRules::isSettled(QStringLiteral("Done")));
        QList<qint64> waits{ChatMediaRules::firstWaitMs};
        while (waits.size() < 8) waits << ChatMediaRules::nextWait(waits.last());
        // Each wait is one and a half times the last: 2000, 3000, 4500, 6750, 10125. The next
        // would be 15187.5, and from there on the cap of 15000 holds.
        QCOMPARE(waits, (QList<qint64>{2000, 3000, 4500, 6750, 10125, 15000, 15000, 15000}));
        ChatMedia media;
        media.kind = QStringLiteral("Video");
        // The capital V keeps the kind from being recognised; the content type set next is enough
        // on its own to make it a video.
        QVERIFY(!ChatMediaRules::isVideo(media));
        media.contentType = QStringLiteral("video/mp4");
        QVERIFY(ChatMediaRules::isVideo(media));
        const QUrl base(QStringLiteral("http://127.0.0.1:4000"));
        // An https address may be on any host. Plain http is accepted only at the base's own host
        // and port, so 4001 fails where 4000 passes, and other schemes such as file are refused.
        QVERIFY(ChatMediaRules::mayLoad(QUrl(QStringLiteral("https://cdn.example.com/a.png")), base));
        QVERIFY(ChatMediaRules::mayLoad(QUrl(QStringLiteral("http://127.0.0.1:4000/static/media/a.png")), base));
        QVERIFY(!ChatMediaRules::mayLoad(QUrl(QStringLiteral("http://127.0.0.1:4001/a.png")), base));
        QVERIFY(!ChatMediaRules::mayLoad(QUrl(QStringLiteral("http://cdn.example.com/a.png")), base));
        QVERIFY(!ChatMediaRules::mayLoad(QUrl(QStringLiteral("file:///etc/passwd")), base));
    }
};

// The Q_OBJECT class is defined in a .cpp, so what moc generates for it has to be included below,
// after the class is complete. Without that include the test would not link.
QL_TEST(TestChatChrome)
#include "tst_ChatChrome.moc"
