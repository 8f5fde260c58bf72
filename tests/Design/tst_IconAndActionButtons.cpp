#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/PressScale.h"
#include "Quorlith/Design/QLActionButton.h"
#include "Quorlith/Design/QLIconButton.h"
#include "Quorlith/Design/QLShake.h"
#include "Quorlith/Design/QLSpinner.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/Transitions.h"
#include "tests/Design/DesignTest.h"
#include "tests/support/TestMain.h"

#include <QPushButton>
#include <QTimer>
#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotimer.h>

#include <chrono>

namespace {

// Work that takes a while and answers with the given outcome; counts its runs.
QLActionWork slowWork(int milliseconds, std::optional<QString> outcome, std::shared_ptr<int> runs) {
    return [milliseconds, outcome, runs]() -> QCoro::Task<std::optional<QString>> {
        return [](int wait, std::optional<QString> answer, std::shared_ptr<int> count) -> QCoro::Task<std::optional<QString>> {
            ++*count;
            co_await QCoro::sleepFor(std::chrono::milliseconds(wait));
            co_return answer;
        }(milliseconds, outcome, runs);
    };
}

}

// Work that lasts until the test lets it go: a test that looks at the button while the work runs
// ends it before it returns, so nothing it started is still waiting when the process ends.
class WorkGate final : public QObject {
    Q_OBJECT
public:
    [[nodiscard]] QLActionWork work() {
        return [gate = QPointer<WorkGate>(this)]() -> QCoro::Task<std::optional<QString>> {
            return [](QPointer<WorkGate> open) -> QCoro::Task<std::optional<QString>> {
                if (open) co_await qCoro(open.data(), &WorkGate::opened);
                co_return std::nullopt;
            }(gate);
        };
    }
    void open() { Q_EMIT opened(); }
Q_SIGNALS:
    void opened();
};

// Lets the button's work go and waits until the button is back at rest (after its success pause).
void finishWork(WorkGate& gate, QLActionButton& button) {
    gate.open();
    QTRY_VERIFY_WITH_TIMEOUT(button.phase().is(QLButtonPhase::Case::idle), QLTest::waitMs);
}

class TestIconButton : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void opticalSizes_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<qreal>("regular");
        QTest::newRow("magnifyingglass") << "magnifyingglass" << 20 * 0.894;
        QTest::newRow("gearshape.fill") << "gearshape.fill" << 20 * 0.94;
        QTest::newRow("xmark") << "xmark" << 16.0;
        QTest::newRow("plus") << "plus" << 20 * 0.86;
        QTest::newRow("ellipsis") << "ellipsis" << 18.0;
        QTest::newRow("other") << "trash" << 20.0;
    }
    void opticalSizes() {
        QFETCH(QString, name);
        QFETCH(qreal, regular);
        const SymbolName symbol = *SymbolName::find(name);
        QLIconButton button(symbol, QStringLiteral("Do it"), QLIconSize::regular, false, QLButtonPhase::idle(), std::nullopt, {});
        QVERIFY(qFuzzyCompare(button.symbolPointSize(), regular));
        QCOMPARE(button.glyphFrame().size(), QSizeF(28, 28));
        // The magnifying glass sits 1.5 lower than the others.
        QCOMPARE(button.glyphFrame().top(), name == QLatin1String("magnifyingglass") ? 9.5 : 8.0);
        QCOMPARE(button.size(), QSize(44, 44));
        QCOMPARE(button.accessibleName(), QStringLiteral("Do it"));
        QCOMPARE(button.toolTip(), QStringLiteral("Do it"));
    }

    // Made smaller than 44, the glyph and the spinner stay centred and inside the button.
    void smallButtonCentresItsGlyphAndSpinner() {
        QLIconButton button(SymbolName("xmark"), QStringLiteral("Remove"), QLIconSize::small, false, QLButtonPhase::idle(), std::nullopt, {});
        button.setFixedSize(20, 20);
        QCOMPARE(button.glyphFrame(), QRectF(0, 0, 20, 20));
        button.setPhase(QLButtonPhase::loading());
        auto* spinner = button.findChild<QWidget*>();
        QVERIFY(spinner);
        QCOMPARE(spinner->geometry().center(), QRect(0, 0, 20, 20).center());
        QVERIFY(QRect(0, 0, 20, 20).contains(spinner->geometry()));
    }

    void phases() {
        DesignEnvironment environment;
        int clicks = 0;
        QLIconButton button("gearshape", QStringLiteral("Settings"), QLIconSize::small, true, QLButtonPhase::idle(),
                            std::nullopt, [&clicks] { ++clicks; });
        button.show();
        QCOMPARE(button.symbolColor(), Color::ink());
        QCOMPARE(button.glyphFrame().size(), QSizeF(24, 24));

        button.setPhase(QLButtonPhase::success());
        QCOMPARE(button.shownName(), SymbolName("checkmark"));
        QCOMPARE(button.symbolPointSize(), 16.0);

        // Loading shows only the spinner, and a click still runs the action.
        button.setPhase(QLButtonPhase::loading());
        QVERIFY(button.spinnerShown());
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(clicks, 1);

        // Failure looks idle.
        button.setPhase(QLButtonPhase::failure(QStringLiteral("Nope.")));
        QVERIFY(!button.spinnerShown());
        QCOMPARE(button.shownName(), SymbolName("gearshape"));
        // The corner of the 44 x 44 area takes the click too.
        QTest::mouseClick(&button, Qt::LeftButton, Qt::NoModifier, QPoint(1, 1));
        QCOMPARE(clicks, 2);
        button.setTint(QColor(Qt::red));
        QCOMPARE(button.symbolColor(), QColor(Qt::red));
    }

    // A change of the symbol shown (to the checkmark and back, or a new name) is the kit's symbol
    // replace on the tap spring, a cross-fade under reduced motion; the spinner comes and goes without one.
    void symbolChangesAreReplaced_data() {
        QTest::addColumn<bool>("reduce");
        QTest::newRow("moving") << false;
        QTest::newRow("reduced") << true;
    }
    void symbolChangesAreReplaced() {
        QFETCH(bool, reduce);
        DesignEnvironment environment(reduce);
        QLIconButton button("doc.on.doc", QStringLiteral("Copy"), QLIconSize::regular, false, QLButtonPhase::idle(), std::nullopt, {});
        button.show();
        QVERIFY(QTest::qWaitForWindowExposed(&button));
        button.setPhase(QLButtonPhase::loading());
        button.setPhase(QLButtonPhase::success());
        QVERIFY(!QLTransition::lastRun(&button));

        button.setPhase(QLButtonPhase::idle());
        std::optional<QLTransition::Run> run = QLTransition::lastRun(&button);
        QVERIFY(run && run->transition == QLTransition::Transition::symbol);
        QCOMPARE(run->moves, !reduce);
        QCOMPARE(run->animation.isSpring, !reduce);
        if (!reduce) QCOMPARE(run->animation.response, QLMotion::response(QLMotion::Kind::tap));
        QVERIFY(QLTransition::running(&button));
        QTRY_VERIFY(!QLTransition::running(&button));

        // The same name again starts nothing.
        button.setSystemName("doc.on.doc");
        QVERIFY(!QLTransition::running(&button));
        button.setSystemName("checkmark.circle");
        QVERIFY(QLTransition::running(&button));
    }

    void pressDimsWithoutShrinkingUnderDesktopSetting() {
        DesignEnvironment environment(true);
        QLIconButton button("plus", QStringLiteral("Add"), QLIconSize::regular, false, QLButtonPhase::idle(), std::nullopt, {});
        button.show();
        pressAt(&button);
        QTRY_COMPARE(button.press()->progress(), 1.0);
        QCOMPARE(button.press()->opacity(), 0.85);
        QCOMPARE(button.press()->scale(), 1.0);
    }
};

class TestIconPressStyle : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void anyButtonGetsThePress() {
        DesignEnvironment environment;
        QPushButton button(QStringLiteral("Tools"));
        PressScale* press = QLIconPressStyle::apply(&button);
        QVERIFY(qobject_cast<PressEffect*>(button.graphicsEffect()));
        button.show();
        pressAt(&button);
        QTRY_COMPARE(press->progress(), 1.0);
        QCOMPARE(press->opacity(), 0.85);
        QCOMPARE(press->scale(), 0.92);
        releaseAt(&button);
        QTRY_COMPARE(press->progress(), 0.0);
    }
};

class TestActionButton : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void doubleClickRunsOnce() {
        DesignEnvironment environment;
        auto runs = std::make_shared<int>(0);
        int successes = 0;
        QLActionButton button({QLButtonKind::primary, QLButtonSize::regular, false}, false, slowWork(100, std::nullopt, runs),
                              [&successes] { ++successes; }, {QStringLiteral("Save"), std::nullopt});
        button.show();
        QTest::mouseClick(button.button(), Qt::LeftButton);
        QTest::mouseClick(button.button(), Qt::LeftButton);
        QCOMPARE(*runs, 1);
        QVERIFY(button.phase().is(QLButtonPhase::Case::loading));
        // While it runs the button takes no clicks at all (no press look either).
        QVERIFY(button.button()->testAttribute(Qt::WA_TransparentForMouseEvents));
        // Quick work never shows the spinner.
        QTRY_VERIFY(button.phase().is(QLButtonPhase::Case::success));
        QVERIFY(!button.spinnerShown());
        QCOMPARE(button.button()->overlay(), QLButton::Overlay::checkmark);
        // The checkmark comes in, scaling from 0.6, on the phase's spring.
        const std::optional<QLTransition::Run> check = QLTransition::lastRun(button.button());
        QVERIFY(check && check->moves && check->animation.isSpring);
        QCOMPARE(check->animation.response, 0.2);
        QVERIFY(button.button()->testAttribute(Qt::WA_TransparentForMouseEvents));
        // Clicks during success are refused; onSuccess comes once, after about 0.9 s.
        QTest::mouseClick(button.button(), Qt::LeftButton);
        QCOMPARE(*runs, 1);
        QCOMPARE(successes, 0);
        QElapsedTimer clock;
        clock.start();
        // Once in, the checkmark bounces on a short curve of its own.
        QTRY_VERIFY_WITH_TIMEOUT(QLTransition::lastRun(button.button())->animation.durationMs ==
                                         int(QLActionButton::bounceSeconds * 1000) &&
                                     !QLTransition::lastRun(button.button())->animation.isSpring,
                                 QLTest::waitMs);
        QTRY_COMPARE_WITH_TIMEOUT(successes, 1, QLTest::waitMs);
        QVERIFY(clock.elapsed() > 700);
        // Back at rest means the work's task has ended: onSuccess can never come a second time.
        QVERIFY(button.phase().is(QLButtonPhase::Case::idle));
        QVERIFY(!button.button()->testAttribute(Qt::WA_TransparentForMouseEvents));
        QCOMPARE(successes, 1);
    }

    void slowWorkShowsTheSpinnerAfterAMoment() {
        DesignEnvironment environment;
        WorkGate gate;
        QLActionButton button({QLButtonKind::secondary, QLButtonSize::compact, false}, false, gate.work(), {},
                              {QStringLiteral("Sync"), SymbolName("arrow.clockwise")});
        button.show();
        QElapsedTimer clock;
        clock.start();
        QTest::mouseClick(button.button(), Qt::LeftButton);
        QVERIFY(!button.spinnerShown());
        QCOMPARE(button.button()->labelOpacity(), 1.0);
        QTRY_VERIFY_WITH_TIMEOUT(button.spinnerShown(), QLTest::waitMs);
        QVERIFY(clock.elapsed() >= 140);  // the label stayed for the first 0.15 s
        QCOMPARE(button.button()->overlay(), QLButton::Overlay::spinner);
        QCOMPARE(button.button()->labelOpacity(), 0.0);
        // A non-primary button spins in ink.
        auto* spinner = button.button()->findChild<QLSpinner*>();
        QVERIFY(spinner);
        QCOMPARE(spinner->color(), Color::ink());
        // It fades in on its short spring as the label gives way to it.
        QCOMPARE(QLTransition::lastRun(spinner)->transition, QLTransition::Transition::arrival);
        QCOMPARE(QLTransition::lastRun(spinner)->animation.response, 0.15);
        const std::optional<QLTransition::Run> giveWay = QLTransition::lastRun(button.button());
        QVERIFY(giveWay && giveWay->transition == QLTransition::Transition::swap && !giveWay->moves);
        QCOMPARE(giveWay->animation.response, 0.15);
        finishWork(gate, button);
    }

    void failureShowsTheSentenceAndShakes() {
        DesignEnvironment environment;
        auto runs = std::make_shared<int>(0);
        QLActionButton button({QLButtonKind::primary, QLButtonSize::regular, false}, false,
                              slowWork(10, QStringLiteral("That did not save. Try again."), runs), {},
                              {QStringLiteral("Save"), std::nullopt});
        button.show();
        QTest::mouseClick(button.button(), Qt::LeftButton);
        QTRY_VERIFY(button.phase().is(QLButtonPhase::Case::failure));
        QCOMPARE(button.phase().sentence(), QStringLiteral("That did not save. Try again."));
        QVERIFY(button.failureText()->isVisible());
        QCOMPARE(button.failureText()->text(), QStringLiteral("That did not save. Try again."));
        QCOMPARE(button.failureText()->color(), Color::red());
        QCOMPARE(button.failureText()->maxLines(), 2);
        QVERIFY(button.shake()->isRunning());
        QCOMPARE(button.failures(), 1);
        // The next click is accepted at once and clears the sentence.
        QTest::mouseClick(button.button(), Qt::LeftButton);
        QVERIFY(button.phase().is(QLButtonPhase::Case::loading));
        // The sentence fades out; the next failure, coming before it has gone, brings it back.
        QCOMPARE(QLTransition::lastRun(button.failureText())->transition, QLTransition::Transition::leave);
        QTRY_COMPARE(button.failures(), 2);
        QCOMPARE(QLTransition::lastRun(button.failureText())->transition, QLTransition::Transition::arrival);
        QTRY_VERIFY(!QLTransition::running(button.failureText()));
        QVERIFY(button.failureText()->isVisible());
        QVERIFY(!button.failureText()->graphicsEffect());
        QCOMPARE(*runs, 2);
    }

    void emptySentenceIsStillAFailure() {
        DesignEnvironment environment;
        auto runs = std::make_shared<int>(0);
        QLActionButton button({QLButtonKind::tertiary, QLButtonSize::regular, false}, false, slowWork(0, QString(), runs), {},
                              {QStringLiteral("Try"), std::nullopt});
        button.show();
        QTest::mouseClick(button.button(), Qt::LeftButton);
        QTRY_VERIFY(button.phase().is(QLButtonPhase::Case::failure));
        QCOMPARE(button.phase().sentence(), QString());
    }

    void workOutlivesTheButton() {
        DesignEnvironment environment;
        auto runs = std::make_shared<int>(0);
        int successes = 0;
        auto* button = new QLActionButton({QLButtonKind::primary, QLButtonSize::regular, false}, false,
                                          slowWork(50, std::nullopt, runs), [&successes] { ++successes; },
                                          {QStringLiteral("Save"), std::nullopt});
        button->show();
        QTest::mouseClick(button->button(), Qt::LeftButton);
        delete button;
        QTRY_COMPARE_WITH_TIMEOUT(successes, 1, QLTest::waitMs);
    }

    void primarySpinsInPaper() {
        DesignEnvironment environment;
        WorkGate gate;
        QLAction action{QStringLiteral("Approve"), SymbolName("checkmark"), gate.work()};
        QLActionButton button({QLButtonKind::primary, QLButtonSize::regular, false}, false, action, {});
        QCOMPARE(button.button()->text(), QStringLiteral("Approve"));
        QCOMPARE(button.button()->symbol(), std::optional(SymbolName("checkmark")));
        button.show();
        QTest::mouseClick(button.button(), Qt::LeftButton);
        QTRY_VERIFY(button.spinnerShown());
        QCOMPARE(button.button()->findChild<QLSpinner*>()->color(), Color::paper());
        finishWork(gate, button);
    }
};

QL_TEST(TestIconButton)
QL_TEST(TestIconPressStyle)
QL_TEST(TestActionButton)
#include "tst_IconAndActionButtons.moc"
