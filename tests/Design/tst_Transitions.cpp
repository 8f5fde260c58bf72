#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/Transitions.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Platform/LowPower.h"
#include "tests/Design/DesignTest.h"
#include "tests/support/TestMain.h"

#include <QGraphicsDropShadowEffect>
#include <QPointer>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>
#include <QVariantAnimation>
#include <QVBoxLayout>

namespace {

using QLTransition::Transition;

// A shown window holding one widget to move: a figure (a QLText) for the roll, a plain box otherwise.
struct Stage {
    QWidget window;
    QWidget* target = nullptr;
    QLText* figure = nullptr;

    explicit Stage(bool text = true) {
        auto* layout = new QVBoxLayout(&window);
        if (text) figure = new QLText(QStringLiteral("1,234"), QLFont::title2(), QLText::Tone::primary, 1);
        target = figure ? static_cast<QWidget*>(figure) : new QWidget;
        target->setMinimumSize(120, 40);
        layout->addWidget(target);
        window.resize(240, 120);
        window.show();
    }
};

// A box in a column, with a second row that comes and goes: the column gives the box its size hint.
struct SizeStage {
    QWidget window;
    QWidget* box = new QWidget;
    QWidget* second = new QWidget;

    explicit SizeStage(bool shown) {
        auto* column = new QVBoxLayout(&window);
        auto* rows = new QVBoxLayout(box);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(0);
        auto* first = new QWidget;
        first->setFixedHeight(40);
        rows->addWidget(first);
        second->setFixedHeight(60);
        second->hide();
        rows->addWidget(second);
        column->addWidget(box);
        column->addStretch(1);
        window.resize(200, 300);
        if (shown) window.show();
    }
};

// The widget filled black, so where it is drawn shows against the window.
QWidget* blackBox(QWidget* widget) {
    widget->setAutoFillBackground(true);
    QPalette colours = widget->palette();
    colours.setColor(QPalette::Window, Qt::black);
    widget->setPalette(colours);
    return widget;
}

// A spring the caller built without the kit's rule: the transition itself must still reduce it.
QLMotion::Animation ownSpring() { return QLMotion::springAnimation(0.3, 0.8); }

}  // namespace

// The kit's transitions: which motion starts under each switch, and where each one ends.
class TestTransitions : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void motionUnderEachSwitch_data() {
        QTest::addColumn<int>("transitionIndex");
        QTest::addColumn<bool>("reduce");
        QTest::addColumn<bool>("lowPower");
        const QList<std::pair<const char*, Transition>> transitions = {
            {"arrival", Transition::arrival}, {"leave", Transition::leave},   {"opacity", Transition::opacity},
            {"swap", Transition::swap},       {"symbol", Transition::symbol}, {"roll", Transition::roll}};
        for (const auto& [name, transition] : transitions)
            for (const bool reduce : {false, true})
                for (const bool low : {false, true})
                    QTest::addRow("%s%s%s", name, reduce ? ", reduced" : "", low ? ", low power" : "") << int(transition) << reduce << low;
    }

    void motionUnderEachSwitch() {
        QFETCH(int, transitionIndex);
        const auto transition = Transition(transitionIndex);
        QFETCH(bool, reduce);
        QFETCH(bool, lowPower);
        DesignEnvironment environment(reduce);
        LowPower power(false);
        power.setOverride(lowPower);
        Stage stage;
        QVERIFY(QTest::qWaitForWindowExposed(&stage.window));
        QWidget* target = stage.target;
        bool left = false;
        const QLTransition::Far far{0.85, Qt::AlignBottom | Qt::AlignRight, QPointF(0, 12), std::nullopt};

        switch (transition) {
        case Transition::arrival: QLTransition::arrive(target, far, ownSpring(), &power); break;
        case Transition::leave: QLTransition::leave(target, far, ownSpring(), &power, [&left] { left = true; }); break;
        case Transition::opacity: QLTransition::fadeTo(target, 0.4, ownSpring(), &power); break;
        case Transition::swap:
            QLTransition::swap(target, [&stage] { stage.figure->setText(QStringLiteral("Done")); }, ownSpring(), &power);
            break;
        case Transition::symbol:
            QLTransition::replaceSymbol(target, [&stage] { stage.figure->setText(QStringLiteral("✓")); }, ownSpring(), &power);
            break;
        case Transition::roll: QLTransition::rollTo(stage.figure, QStringLiteral("1,235"), ownSpring(), &power); break;
        case Transition::size:
        case Transition::glide: QFAIL("a size change and a glide have tables of their own"); break;
        }

        const std::optional<QLTransition::Run> run = QLTransition::lastRun(target);
        QVERIFY(run);
        QCOMPARE(run->transition, transition);
        QCOMPARE(run->atOnce, lowPower);
        const bool scalesOrMoves = transition == Transition::arrival || transition == Transition::leave ||
                                   transition == Transition::symbol || transition == Transition::roll;
        QCOMPARE(run->moves, scalesOrMoves && !reduce && !lowPower);
        if (lowPower) {
            QCOMPARE(run->animation.durationMs, 0);
        } else if (reduce) {
            QVERIFY(!run->animation.isSpring);
            QCOMPARE(run->animation.durationMs, 180);
        } else {
            QVERIFY(run->animation.isSpring);
            QCOMPARE(run->animation.response, 0.3);
            QCOMPARE(run->animation.dampingFraction, 0.8);
        }
        QCOMPARE(QLTransition::running(target), !lowPower);
        // Under way, the widget draws through the kit's effect.
        if (!lowPower) QVERIFY(target->graphicsEffect());
        // The new content is there at once, whatever draws it.
        if (transition == Transition::swap) QCOMPARE(stage.figure->text(), QStringLiteral("Done"));
        if (transition == Transition::roll) QCOMPARE(stage.figure->text(), QStringLiteral("1,235"));
        if (transition == Transition::opacity) QCOMPARE(QLTransition::opacity(target), 0.4);
        // A leaving row takes no pointer input.
        if (transition == Transition::leave) QVERIFY(target->testAttribute(Qt::WA_TransparentForMouseEvents));

        QTRY_VERIFY(!QLTransition::running(target));
        switch (transition) {
        case Transition::leave:
            // Left: kept invisible until the caller, called back, takes it away.
            QTRY_VERIFY(left);
            QVERIFY(target->graphicsEffect());
            break;
        case Transition::opacity:
            // A dimmed line stays dimmed.
            QVERIFY(target->graphicsEffect());
            QCOMPARE(QLTransition::opacity(target), 0.4);
            break;
        default:
            // Settled: the real widget draws and takes input as before.
            QVERIFY(!target->graphicsEffect());
            QVERIFY(!target->testAttribute(Qt::WA_TransparentForMouseEvents));
        }
    }

    // A new size: held where it was and stepped to the new size hint, the layout following each step;
    // at once under low power or off screen; a change mid-way starts from the size shown then. Settled,
    // the box has its own limits back.
    void sizeChange_data() {
        QTest::addColumn<bool>("reduce");
        QTest::addColumn<bool>("lowPower");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<bool>("replaced");
        QTest::newRow("spring") << false << false << true << false;
        QTest::newRow("reduced") << true << false << true << false;
        QTest::newRow("low power") << false << true << true << false;
        QTest::newRow("not shown") << false << false << false << false;
        QTest::newRow("replaced mid-way") << false << false << true << true;
    }
    void sizeChange() {
        QFETCH(bool, reduce);
        QFETCH(bool, lowPower);
        QFETCH(bool, shown);
        QFETCH(bool, replaced);
        DesignEnvironment environment(reduce);
        LowPower power(false);
        power.setOverride(lowPower);
        SizeStage stage(shown);
        QWidget* box = stage.box;
        if (shown) {
            QVERIFY(QTest::qWaitForWindowExposed(&stage.window));
            QTRY_COMPARE(box->height(), 40);
        }
        QLTransition::resize(box, [&stage] { stage.second->show(); }, ownSpring(), &power);

        const std::optional<QLTransition::Run> run = QLTransition::lastRun(box);
        QVERIFY(run);
        QCOMPARE(run->transition, Transition::size);
        const bool atOnce = lowPower || !shown;
        QCOMPARE(run->atOnce, atOnce);
        QCOMPARE(run->moves, !atOnce && !reduce);
        if (atOnce) QCOMPARE(run->animation.durationMs, 0);
        else if (reduce) QCOMPARE(run->animation.durationMs, 180);
        else QVERIFY(run->animation.isSpring && run->animation.response == 0.3);
        if (atOnce) {
            QVERIFY(!QLTransition::running(box));
            QCOMPARE(box->maximumHeight(), QWIDGETSIZE_MAX);
            if (shown) QTRY_COMPARE(box->height(), 100);
            return;
        }
        // Held where it was, then a quarter of the way (the run held still), the column following.
        QCOMPARE(box->maximumHeight(), 40);
        QPointer<QVariantAnimation> animation = box->findChild<QVariantAnimation*>();
        QVERIFY(animation);
        animation->pause();
        animation->setCurrentTime(animation->duration() / 4);
        const int partWay = box->maximumHeight();
        QVERIFY2(partWay > 40 && partWay < 100, qPrintable(QString::number(partWay)));
        QCOMPARE(box->minimumHeight(), partWay);
        QTRY_COMPARE(box->height(), partWay);
        int settled = 100;
        if (replaced) {
            // The row goes again before the box is whole: it shrinks back from where it stands.
            QLTransition::resize(box, [&stage] { stage.second->hide(); }, ownSpring(), &power);
            QCOMPARE(box->maximumHeight(), partWay);
            QVERIFY(!animation);
            settled = 40;
        } else {
            animation->resume();
        }
        QTRY_VERIFY(!QLTransition::running(box));
        QCOMPARE(box->minimumHeight(), 0);
        QCOMPARE(box->maximumHeight(), QWIDGETSIZE_MAX);
        QTRY_COMPARE(box->height(), settled);
    }

    // A row that comes in blurred spreads past its edge at first and is sharp once in; under reduced
    // motion it only fades, sharp all the way.
    void blurOnTheWay_data() {
        QTest::addColumn<bool>("reduce");
        QTest::newRow("moving") << false;
        QTest::newRow("reduced") << true;
    }
    void blurOnTheWay() {
        QFETCH(bool, reduce);
        DesignEnvironment environment(reduce);
        Stage stage(false);
        QVERIFY(QTest::qWaitForWindowExposed(&stage.window));
        QWidget* row = blackBox(stage.target);
        QLTransition::arrive(row, {1, Qt::AlignCenter, {}, std::nullopt, 8}, ownSpring(), nullptr);
        QPointer<QVariantAnimation> animation = row->findChild<QVariantAnimation*>();
        QVERIFY(animation);
        animation->pause();
        animation->setCurrentTime(animation->duration() / 5);
        const QPoint outside(row->geometry().right() + 2, row->geometry().center().y());
        const auto spread = [&] {
            const QImage look = stage.window.grab().toImage();
            return look.pixelColor(outside) != look.pixelColor(1, 1);
        };
        QCOMPARE(spread(), !reduce);
        animation->resume();
        QTRY_VERIFY(!QLTransition::running(row));
        QVERIFY(!spread());
    }

    // A moving widget is painted again wherever it was drawn and is drawn: at every step of an arrival
    // and of a leave, and once it has settled, the window on screen is what a fresh paint of it shows.
    // Also while its layout moves it on the way (a row above it changing height).
    void aMovingWidgetLeavesNoTrace_data() {
        QTest::addColumn<bool>("arriving");
        QTest::addColumn<bool>("shifted");
        QTest::newRow("arrival") << true << false;
        QTest::newRow("arrival, moved by its layout") << true << true;
        QTest::newRow("leave") << false << false;
        QTest::newRow("leave, moved by its layout") << false << true;
    }
    void aMovingWidgetLeavesNoTrace() {
        QFETCH(bool, arriving);
        QFETCH(bool, shifted);
        DesignEnvironment environment(false);
        QWidget window;
        window.resize(240, 320);
        QWidget* row = blackBox(new QWidget(&window));
        row->setGeometry(60, 140, 120, 40);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // What is due to be painted is painted; the screen is then compared with a fresh paint.
        const auto traced = [&window] {
            QCoreApplication::sendPostedEvents(&window, QEvent::UpdateRequest);
            const QImage shown = window.screen()->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_RGB32);
            return shown != window.grab().toImage().convertToFormat(QImage::Format_RGB32);
        };
        // From well below, smaller and blurred.
        const QLTransition::Far far{0.7, Qt::AlignCenter, {0, 60}, std::nullopt, 6};
        bool left = false;
        if (arriving) QLTransition::arrive(row, far, ownSpring(), nullptr);
        else QLTransition::leave(row, far, ownSpring(), nullptr, [&left] { left = true; });
        QPointer<QVariantAnimation> animation = row->findChild<QVariantAnimation*>();
        QVERIFY(animation);
        // Stepped by hand, so that every step is looked at whatever the machine's pace.
        animation->pause();
        constexpr int steps = 30;
        for (int step = 1; step <= steps; ++step) {
            animation->setCurrentTime(animation->duration() * step / steps);
            if (shifted) row->move(row->pos() + QPoint(0, -1));
            QVERIFY2(!traced(), qPrintable(QStringLiteral("step %1 of %2 differs from a fresh paint").arg(step).arg(steps)));
        }
        animation->resume();
        QTRY_VERIFY(!QLTransition::running(row));
        if (!arriving) QTRY_VERIFY(left);
        QVERIFY(!traced());
    }

    // What is inside an arriving widget changes on the way: the next step shows it as it is now, not
    // as the widget's picture of the last step had it.
    void aChangeInsideAnArrivingWidgetShowsAtOnce() {
        DesignEnvironment environment(false);
        Stage stage(false);
        QVERIFY(QTest::qWaitForWindowExposed(&stage.window));
        QWidget* inside = blackBox(new QWidget(stage.target));
        inside->setGeometry(stage.target->rect());
        inside->show();
        const QLTransition::Far far{0.9, Qt::AlignCenter, {0, 12}, std::nullopt};
        QLTransition::arrive(stage.target, far, ownSpring(), nullptr);
        QPointer<QVariantAnimation> animation = stage.target->findChild<QVariantAnimation*>();
        QVERIFY(animation);
        animation->pause();
        const QPoint middle = stage.target->geometry().center();
        // Whether the widget's middle shows blue on screen once what is due is painted (half faded, it
        // is blended with the window's grey).
        const auto blue = [&] {
            QCoreApplication::sendPostedEvents(&stage.window, QEvent::UpdateRequest);
            const QColor shown = stage.window.screen()->grabWindow(stage.window.winId()).toImage().pixelColor(middle);
            return shown.blue() > shown.red() + 12;
        };
        animation->setCurrentTime(animation->duration() * 4 / 10);
        QVERIFY(!blue());
        for (const QColor colour : {QColor(Qt::blue), QColor(Qt::black), QColor(Qt::blue)}) {
            QPalette colours = inside->palette();
            colours.setColor(QPalette::Window, colour);
            inside->setPalette(colours);
            animation->setCurrentTime(animation->currentTime() + animation->duration() / 50);
            QCOMPARE(blue(), colour == QColor(Qt::blue));
        }
        animation->resume();
        QTRY_VERIFY(!QLTransition::running(stage.target));
    }

    // A down-up replace sinks the old symbol below the widget as it goes; one in place, or any under
    // reduced motion, draws nothing below it.
    void symbolMoves_data() {
        QTest::addColumn<bool>("downUp");
        QTest::addColumn<bool>("reduce");
        QTest::newRow("in place") << false << false;
        QTest::newRow("down-up") << true << false;
        QTest::newRow("down-up, reduced") << true << true;
    }
    void symbolMoves() {
        QFETCH(bool, downUp);
        QFETCH(bool, reduce);
        DesignEnvironment environment(reduce);
        Stage stage(false);
        QVERIFY(QTest::qWaitForWindowExposed(&stage.window));
        QWidget* symbol = blackBox(stage.target);
        QLTransition::replaceSymbol(symbol, {}, ownSpring(), nullptr,
                                    downUp ? QLTransition::SymbolMove::downUp : QLTransition::SymbolMove::inPlace);
        QPointer<QVariantAnimation> animation = symbol->findChild<QVariantAnimation*>();
        QVERIFY(animation);
        animation->pause();
        animation->setCurrentTime(animation->duration() / 6);
        const QImage look = stage.window.grab().toImage();
        const QPoint below(symbol->geometry().center().x(), symbol->geometry().bottom() + 3);
        QCOMPARE(look.pixelColor(below) != look.pixelColor(1, 1), downUp && !reduce);
        animation->resume();
        QTRY_VERIFY(!QLTransition::running(symbol));
    }

    // A transition that is interrupted starts from where it is and never reports a leave that did not happen.
    void interruptions() {
        DesignEnvironment environment;
        {
            Stage stage(false);
            QVERIFY(QTest::qWaitForWindowExposed(&stage.window));
            bool left = false;
            QLTransition::leave(stage.target, {0.85}, QLMotion::animation(QLMotion::Kind::listInsert), nullptr, [&left] { left = true; });
            QLTransition::arrive(stage.target, {0.85}, QLMotion::animation(QLMotion::Kind::rowArrival), nullptr);
            QVERIFY(!stage.target->testAttribute(Qt::WA_TransparentForMouseEvents));
            QTRY_VERIFY(!QLTransition::running(stage.target));
            QCoreApplication::processEvents();
            QVERIFY(!left);
            QVERIFY(!stage.target->graphicsEffect());
        }
        {
            // A number that changes again mid-roll rolls on from the figure it was going to; the text is always the last.
            Stage stage;
            QVERIFY(QTest::qWaitForWindowExposed(&stage.window));
            QLTransition::rollTo(stage.figure, QStringLiteral("1,235"), QLMotion::animation(QLMotion::Kind::listInsert), nullptr);
            QLTransition::rollTo(stage.figure, QStringLiteral("1,236"), QLMotion::animation(QLMotion::Kind::listInsert), nullptr);
            QCOMPARE(stage.figure->text(), QStringLiteral("1,236"));
            // The same text again starts nothing new.
            QLTransition::rollTo(stage.figure, QStringLiteral("1,236"), QLMotion::easeOut(0.1), nullptr);
            QVERIFY(QLTransition::lastRun(stage.figure)->animation.isSpring);
            QTRY_VERIFY(!QLTransition::running(stage.figure));
            QVERIFY(!stage.figure->graphicsEffect());
        }
        {
            // A row deleted while it leaves takes its transition with it: no call back into a caller that is gone.
            bool left = false;
            auto stage = std::make_unique<Stage>(false);
            QVERIFY(QTest::qWaitForWindowExposed(&stage->window));
            QLTransition::leave(stage->target, {}, QLMotion::animation(QLMotion::Kind::listInsert), nullptr, [&left] { left = true; });
            delete stage->target;
            // Its driver and animations went with it, and nothing it queued calls back.
            QVERIFY(stage->window.findChildren<QVariantAnimation*>().isEmpty());
            QVERIFY(stage->window.findChildren<QObject*>(QStringLiteral("qlTransitions")).isEmpty());
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
            QVERIFY(!left);
        }
    }

    // A row its maker made deaf to the pointer (a spinner over a button) stays so through an arrival, and
    // after a leave that was turned back; a row that took clicks takes them again.
    void aRowKeepsItsOwnPointerRule() {
        DesignEnvironment environment;
        Stage stage(false);
        QVERIFY(QTest::qWaitForWindowExposed(&stage.window));
        QWidget* row = stage.target;
        row->setAttribute(Qt::WA_TransparentForMouseEvents);
        QLTransition::arrive(row, {0.85}, QLMotion::animation(QLMotion::Kind::rowArrival), nullptr);
        QVERIFY(row->testAttribute(Qt::WA_TransparentForMouseEvents));
        QLTransition::leave(row, {}, QLMotion::animation(QLMotion::Kind::listInsert), nullptr, {});
        QLTransition::arrive(row, {}, QLMotion::animation(QLMotion::Kind::rowArrival), nullptr);
        QVERIFY(row->testAttribute(Qt::WA_TransparentForMouseEvents));

        row->setAttribute(Qt::WA_TransparentForMouseEvents, false);
        QLTransition::leave(row, {}, QLMotion::animation(QLMotion::Kind::listInsert), nullptr, {});
        QVERIFY(row->testAttribute(Qt::WA_TransparentForMouseEvents));
        QLTransition::arrive(row, {}, QLMotion::animation(QLMotion::Kind::rowArrival), nullptr);
        QVERIFY(!row->testAttribute(Qt::WA_TransparentForMouseEvents));
        QTRY_VERIFY(!QLTransition::running(row));
    }

    // Where nothing can move, the end state shows at once: a hidden window, a widget with an effect of its own.
    // A widget whose transition is still under way while it shows as it will end (its size still
    // growing, its fade already back to whole) is drawn with what inside it carries an effect of its
    // own: drawn straight onto the window's painter, that child would be drawn by a second painter on
    // the same surface, which Qt refuses, and it would stay blank.
    void aChildWithAnEffectOfItsOwnIsDrawnWhileTheParentsTransitionRuns() {
        QTest::failOnWarning(QRegularExpression(QStringLiteral("painter|Painter")));
        DesignEnvironment environment(false);
        LowPower atOnce(false);
        atOnce.setOverride(true);
        SizeStage stage(true);
        QVERIFY(QTest::qWaitForWindowExposed(&stage.window));
        QWidget* inner = blackBox(stage.box->findChildren<QWidget*>().first());
        auto* shadow = new QGraphicsDropShadowEffect(inner);
        shadow->setOffset(0, 0);
        shadow->setBlurRadius(0);
        inner->setGraphicsEffect(shadow);
        QLTransition::fadeTo(stage.box, 0.5, ownSpring(), &atOnce);
        QLTransition::resize(stage.box, [&stage] { stage.second->show(); }, QLMotion::easeInOut(30), nullptr);
        QLTransition::fadeTo(stage.box, 1, ownSpring(), &atOnce);
        QVERIFY(QLTransition::running(stage.box));
        QVERIFY(stage.box->graphicsEffect());
        const QImage shown = stage.window.grab().toImage();
        const QPoint middle = inner->mapTo(&stage.window, inner->rect().center());
        QCOMPARE(QColor(shown.pixelColor(middle * shown.devicePixelRatio())).name(), QColor(Qt::black).name());
    }

    void atOnceWhereNothingCanMove() {
        DesignEnvironment environment;
        QWidget hidden;
        auto* row = new QWidget(&hidden);
        QLTransition::arrive(row, {0.85}, QLMotion::animation(QLMotion::Kind::rowArrival), nullptr);
        QVERIFY(QLTransition::lastRun(row)->atOnce);
        QVERIFY(!QLTransition::running(row));
        QVERIFY(!row->graphicsEffect());

        Stage stage(false);
        QVERIFY(QTest::qWaitForWindowExposed(&stage.window));
        auto* shadow = new QGraphicsDropShadowEffect;
        stage.target->setGraphicsEffect(shadow);
        QLTransition::swap(stage.target, [] {}, QLMotion::animation(QLMotion::Kind::listInsert), nullptr);
        QVERIFY(QLTransition::lastRun(stage.target)->atOnce);
        QCOMPARE(stage.target->graphicsEffect(), shadow);
        bool left = false;
        QLTransition::leave(stage.target, {}, QLMotion::animation(QLMotion::Kind::listInsert), nullptr, [&left] { left = true; });
        QTRY_VERIFY(left);
        QCOMPARE(stage.target->graphicsEffect(), shadow);
    }
};

QL_TEST(TestTransitions)
#include "tst_Transitions.moc"
