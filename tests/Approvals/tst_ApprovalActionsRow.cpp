/*
 * Checks a row of approval choices from the first press to the settled line. Tests build their
 * choices with choiceOf(), whose action either finishes inside the press or waits for a Gate, and
 * hand them to a new row that shares the test's clock. Reported outcomes collect in told, so what
 * the row shows can be compared with what its caller hears. Time limits are crossed by advancing
 * the clock by hand, while the QTRY checks wait in real time for resumed coroutines and for
 * animations.
 */
#include "Quorlith/Design/QLSheetCard.h"
#include "Quorlith/Design/Motion.h"
#include "Quorlith/Design/Transitions.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Views/ApprovalActionsRow.h"
#include "tests/Chat/ManualClock.h"
#include "tests/support/TestMain.h"

#include <QAbstractButton>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QVBoxLayout>
#include <QAccessible>
#include <QTest>
#include <qcoro/qcorosignal.h>
#include <cmath>

// Holds a choice's action until the test opens it.
class Gate final : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void opened();
};

namespace {

using Result = ApprovalChoice::Result;

// With no gate this never suspends: a QCoro task starts running when it is called, so it is
// finished when the call returns, and a press can succeed or fail before press() itself returns.
// Both arguments are taken by value, as the coroutine may resume long after the caller's variables
// are gone.
QCoro::Task<Result> afterGate(QPointer<Gate> gate, Result result) {
    if (gate) co_await qCoro(gate.data(), &Gate::opened);
    co_return result;
}

// The id doubles as the label. An empty result means plain success; its first field carries a
// failure text, its second an outcome that replaces the choice's own. With resolves false the
// action runs but leaves the row undecided.
ApprovalChoice choiceOf(const QString& id, ApprovalChoice::Rank rank, ApprovalOutcome outcome, QPointer<Gate> gate = {},
                        Result result = {}, bool resolves = true) {
    ApprovalChoice choice;
    choice.id = id;
    choice.label = id;
    choice.rank = rank;
    choice.outcome = outcome;
    choice.resolves = resolves;
    // Captured by value, because run is called after this function has returned and its parameters
    // are gone.
    choice.run = [gate, result] { return afterGate(gate, result); };
    return choice;
}

}

// One object serves all tests: cleanup() drops the row after each, but the clock keeps the time
// that earlier tests moved it to. Checks therefore count from a press and not from a fixed start.
class TestApprovalActionsRow : public QObject {
    Q_OBJECT
    ManualClock clock;
    // Outcomes in the order they were reported; the size shows whether a decision was told more
    // than once.
    QList<ApprovalOutcome> told;
    // Declared after clock and told, so it is destroyed before them: the row was given the clock
    // and a callback that writes to told.
    std::unique_ptr<ApprovalActionsRow> row;

    // Replaces the row, so a reference or button pointer from an earlier call is dead afterwards.
    // The row is shown because shown() asks isVisible(), which is false for a child of a hidden
    // parent.
    ApprovalActionsRow& make(QList<ApprovalChoice> choices, std::optional<ApprovalOutcome> decided = std::nullopt,
                             std::optional<QDateTime> decidedAt = std::nullopt) {
        // A test may call make() twice and still count from zero.
        told.clear();
        row = std::make_unique<ApprovalActionsRow>(clock, std::move(choices), decided, decidedAt, true,
                                                   [this](ApprovalOutcome outcome) { told << outcome; });
        row->resize(420, 120);
        row->show();
        return *row;
    }
    // Finds choices that have a button of their own. A menu choice is a QAction with the same name
    // pattern and has to be looked up in moreMenu().
    QAbstractButton* button(const QString& id) const { return row->findChild<QAbstractButton*>(QStringLiteral("approval-") + id); }
    bool shown(const char* name) const { return row->findChild<QWidget*>(QLatin1String(name))->isVisible(); }
    QString text(const char* name) const { return row->findChild<QLabel*>(QLatin1String(name))->text(); }

private Q_SLOTS:
    void cleanup() { row.reset(); }

    // While a choice runs, a sheet it opens to confirm it (the owner's password) stands clear of the
    // approval's card, so the owner sees what is confirmed; once it has run, sheets stand centred again.
    void aConfirmingSheetLeavesTheCardInView() {
        QWidget window;
        window.resize(700, 700);
        auto* card = new QWidget(&window);
        card->setObjectName(QStringLiteral("approval-card-a1"));
        // The sizes force an overlap when the sheet is centred: the window's middle is at 350, so
        // a sheet 180 high spans 260 to 440, within the card's 240 to 460. Above and below the
        // card 240 pixels stay free, enough for the sheet to stand clear.
        card->setGeometry(40, 240, 620, 220);
        Gate gate;
        told.clear();
        // Built by hand and not with make(), since this row needs the card as its parent. The card
        // owns it, and the member row stays null.
        auto* shownRow = new ApprovalActionsRow(clock, {choiceOf(QStringLiteral("ok"), ApprovalChoice::Rank::primary, ApprovalOutcome::approved(), &gate)},
                                                std::nullopt, std::nullopt, false, [this](ApprovalOutcome outcome) { told << outcome; }, card);
        (new QVBoxLayout(card))->addWidget(shownRow);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const auto sheetCovers = [&] {
            auto* sheet = new QDialog(&window);
            sheet->resize(320, 180);
            QLSheetCard::present(*sheet, &window);
            const bool exposed = QTest::qWaitForWindowExposed(sheet);
            // A dialog is a window, so its geometry is in screen coordinates; the card's rectangle
            // has to be mapped to them before the two can be compared.
            const bool covers = sheet->geometry().intersects(QRect(card->mapToGlobal(QPoint(0, 0)), card->size()));
            // Dismissed before returning, so the second call does not meet the first sheet.
            sheet->reject();
            return exposed && covers;
        };
        shownRow->press(QStringLiteral("ok"));
        QVERIFY(shownRow->pressed());
        QVERIFY(!sheetCovers());
        Q_EMIT gate.opened();
        QTRY_VERIFY(shownRow->succeeded());
        QVERIFY(sheetCovers());
    }

    void quickApproveShowsNoSpinnerThenSettles() {
        make({choiceOf(QStringLiteral("ok"), ApprovalChoice::Rank::primary, ApprovalOutcome::approved())});
        QTest::mouseClick(button(QStringLiteral("ok")), Qt::LeftButton);
        // Without a gate the press has already succeeded here, with no wait.
        QVERIFY(row->succeeded());
        // At 150 ms a choice that still runs gets its spinner; a finished one must not.
        clock.advance(150);
        QVERIFY(!row->spinner());
        QVERIFY(!row->resolved());  // the checkmark holds for half a second
        // 150 + 350 reaches the 500 ms, and only now is the outcome set and reported.
        clock.advance(350);
        QCOMPARE(row->resolved(), std::optional(ApprovalOutcome::approved()));
        QCOMPARE(told, QList<ApprovalOutcome>{ApprovalOutcome::approved()});
        QVERIFY(shown("approval.decided") && !shown("chat.card.actions"));
        QCOMPARE(text("approval.decided.word"), QStringLiteral("Approved"));
        QCOMPARE(text("approval.decided.detail"), decisionTimeText(clock.now()));
        QCOMPARE(row->findChild<QLabel*>(QStringLiteral("approval.decided.detail"))->font(),
                 QLFont::monospacedDigits(QLFont::subheadline(QFont::Medium)));
        QVERIFY(row->settledSymbolBounces() || QLMotion::reduceMotion());  // reached by a press: its symbol bounces
        // One element to assistive technology, named by the word and the time.
        QAccessibleInterface* line = QAccessible::queryAccessibleInterface(row->findChild<QWidget*>(QStringLiteral("approval.decided")));
        QVERIFY(line);
        QCOMPARE(line->role(), QAccessible::StaticText);
        QCOMPARE(line->text(QAccessible::Name), QStringLiteral("Approved ") + decisionTimeText(clock.now()));
        // Word and time must not appear as children too, or a screen reader could read them a
        // second time.
        QCOMPARE(line->childCount(), 0);
        QCOMPARE(row->pressed(), QStringLiteral("ok"));
        // The row still names the pressed choice after settling, but a further press is ignored
        // and nothing is reported again.
        row->press(QStringLiteral("ok"));
        clock.advance(1000);
        QCOMPARE(told.size(), 1);
    }

    void longActionShowsSpinnerThenSlowNotice() {
        Gate gate;
        make({choiceOf(QStringLiteral("ok"), ApprovalChoice::Rank::primary, ApprovalOutcome::answered(QStringLiteral("ok")), &gate),
              choiceOf(QStringLiteral("other"), ApprovalChoice::Rank::secondary, ApprovalOutcome::skipped())});
        row->press(QStringLiteral("ok"));
        // Counted from the press: no spinner at 149 ms, a spinner at 150, no notice at 8149, the
        // notice at 8150. The notice thus comes 8000 ms after the spinner, not after the press.
        clock.advance(149);
        QVERIFY(!row->spinner());
        clock.advance(1);
        QVERIFY(row->spinner());
        QVERIFY(!button(QStringLiteral("other"))->focusPolicy());  // nothing else takes a press now
        // This call goes past the button, so it shows that the row itself refuses a second choice
        // while one runs.
        row->press(QStringLiteral("other"));
        QCOMPARE(row->pressed(), QStringLiteral("ok"));
        clock.advance(7999);
        QVERIFY(!row->slow());
        clock.advance(1);
        QVERIFY(row->slow() && shown("approval.slow"));
        QCOMPARE(text("approval.slow"), QStringLiteral("This is taking longer than usual. I am still trying."));
        Q_EMIT gate.opened();
        QTRY_VERIFY(row->succeeded());
        QVERIFY(!row->spinner() && !row->slow());
        clock.advance(500);
        // An answered outcome shows its own text as the word, where an approved one shows
        // "Approved".
        QCOMPARE(text("approval.decided.word"), QStringLiteral("ok"));
        QCOMPARE(row->successes(), 1);
    }

    // While one choice runs the others dim to 0.35 and shrink to 0.97, animated; they come back after.
    void anotherPressDimsAndShrinks() {
        Gate gate;
        // The action ends in a failure, because a success would settle the row and hide the
        // buttons that have to come back.
        make({choiceOf(QStringLiteral("ok"), ApprovalChoice::Rank::primary, ApprovalOutcome::approved(), &gate, Result{QStringLiteral("No."), {}}),
              choiceOf(QStringLiteral("other"), ApprovalChoice::Rank::secondary, ApprovalOutcome::skipped())});
        QCOMPARE(row->buttonLook(QStringLiteral("other")), std::optional(std::pair(1.0, 1.0)));
        row->press(QStringLiteral("ok"));
        // The animation runs in real time and not on the manual clock, so it is polled.
        QTRY_VERIFY(std::abs(row->buttonLook(QStringLiteral("other"))->first - 0.35) < 0.001);
        // Needs no second wait if both values follow one progress: opacity travels 0.65 and scale
        // 0.03, so with opacity within 0.001 of its end the scale is within about 0.00005.
        QVERIFY(std::abs(row->buttonLook(QStringLiteral("other"))->second - 0.97) < 0.001);
        QCOMPARE(row->buttonLook(QStringLiteral("ok")), std::optional(std::pair(1.0, 1.0)));  // the pressed one stays
        Q_EMIT gate.opened();
        QTRY_VERIFY(row->problem().has_value());
        QTRY_COMPARE(row->buttonLook(QStringLiteral("other")), std::optional(std::pair(1.0, 1.0)));
    }

    void failureLeavesTheRowUsable() {
        make({choiceOf(QStringLiteral("a"), ApprovalChoice::Rank::primary, ApprovalOutcome::approved(), {}, Result{QStringLiteral("No way."), {}}),
              choiceOf(QStringLiteral("b"), ApprovalChoice::Rank::secondary, ApprovalOutcome::skipped(), {}, Result{QStringLiteral("Also no."), {}})});
        row->press(QStringLiteral("a"));
        QVERIFY(!row->pressed());
        QCOMPARE(row->problem(), QStringLiteral("No way."));
        QCOMPARE(row->lastFailed(), QStringLiteral("a"));
        QVERIFY(shown("approval.problem") && !shown("approval.slow"));
        QCOMPARE(text("approval.problem"), QStringLiteral("No way."));
        // The problem fades in, and out again when the next press clears it.
        auto* problem = row->findChild<QWidget*>(QStringLiteral("approval.problem"));
        QCOMPARE(QLTransition::opacity(problem), 1.0);
        QVERIFY(QLTransition::lastRun(problem).has_value());
        // Far past both the 150 ms and the 8150 ms mark of the failed press.
        clock.advance(10000);
        QVERIFY(!row->spinner());  // the failed press's watcher is stale
        QTest::mouseClick(button(QStringLiteral("b")), Qt::LeftButton);
        QCOMPARE(row->problem(), QStringLiteral("Also no."));
        QCOMPARE(row->lastFailed(), QStringLiteral("b"));
        QCOMPARE(row->failures(), 2);
        // Failures are counted and shown, but the callback hears only of decisions.
        QVERIFY(told.isEmpty());
    }

    void skipSettlesAtOnceAndIdleChoicesReturn() {
        make({choiceOf(QStringLiteral("later"), ApprovalChoice::Rank::primary, ApprovalOutcome::deferred())});
        row->press(QStringLiteral("later"));
        // No clock step came before this: a deferral has no checkmark to hold, and it counts as a
        // selection, not as a success.
        QCOMPARE(row->resolved(), std::optional(ApprovalOutcome::deferred()));
        QCOMPARE(row->selections(), 1);
        QCOMPARE(row->successes(), 0);
        QCOMPARE(told.size(), 1);

        // The final false is resolves: the action succeeds, yet the row frees itself, reports
        // nothing and keeps its buttons.
        make({choiceOf(QStringLiteral("peek"), ApprovalChoice::Rank::primary, ApprovalOutcome::approved(), {}, {}, false)});
        row->press(QStringLiteral("peek"));
        clock.advance(1000);
        QVERIFY(!row->pressed() && !row->resolved() && told.isEmpty());
        QVERIFY(shown("chat.card.actions"));
    }

    // A decision made elsewhere settles the row on what really happened.
    void answerFromElsewhereWins() {
        // The choice stands for approved, but its action returns skipped, and that is what the row
        // shows and reports.
        make({choiceOf(QStringLiteral("ok"), ApprovalChoice::Rank::primary, ApprovalOutcome::approved(), {},
                       Result{std::nullopt, ApprovalOutcome::skipped()})});
        row->press(QStringLiteral("ok"));
        QCOMPARE(row->resolved(), std::optional(ApprovalOutcome::skipped()));
        QCOMPARE(told, QList<ApprovalOutcome>{ApprovalOutcome::skipped()});
    }

    void decidedFromTheStart() {
        // An expired row has a fixed detail text and leaves out the time given here; the skipped
        // row below shows its time.
        make({choiceOf(QStringLiteral("ok"), ApprovalChoice::Rank::primary, ApprovalOutcome::approved())}, ApprovalOutcome::expired(),
             QDateTime(QDate(2026, 3, 1), QTime(9, 41), Qt::UTC));
        QVERIFY(shown("approval.decided") && !shown("chat.card.actions"));
        QCOMPARE(text("approval.decided.word"), QStringLiteral("Ran out"));
        QCOMPARE(text("approval.decided.detail"), QStringLiteral("Nothing was done."));
        // A decision passed in is not reported back to the caller.
        QVERIFY(told.isEmpty());
        QVERIFY(!row->settledSymbolBounces());  // given as decided: it stands still

        make({}, ApprovalOutcome::skipped(), QDateTime(QDate(2026, 3, 1), QTime(9, 41), Qt::UTC));
        QCOMPARE(text("approval.decided.detail"), decisionTimeText(QDateTime(QDate(2026, 3, 1), QTime(9, 41), Qt::UTC)));
        // With neither choices nor a decision the actions area stays, but there is no menu button.
        make({});
        QVERIFY(shown("chat.card.actions"));
        QVERIFY(!row->findChild<QWidget*>(QStringLiteral("approval.more")));
    }

    void returnKeyAndMenu() {
        Gate gate;
        make({choiceOf(QStringLiteral("a"), ApprovalChoice::Rank::primary, ApprovalOutcome::approved(), &gate),
              choiceOf(QStringLiteral("b"), ApprovalChoice::Rank::secondary, ApprovalOutcome::skipped()),
              choiceOf(QStringLiteral("c"), ApprovalChoice::Rank::menu, ApprovalOutcome::deferred())});
        QAbstractButton* more = row->findChild<QAbstractButton*>(QStringLiteral("approval.more"));
        QVERIFY(more && more->isEnabled());
        QCOMPARE(more->accessibleName(), QStringLiteral("More choices"));
        QTest::keyClick(button(QStringLiteral("a")), Qt::Key_Return);
        QCOMPARE(row->pressed(), QStringLiteral("a"));
        QVERIFY(!more->isEnabled());
        // While a choice runs the key passes on and the menu is dead.
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(button(QStringLiteral("b")), &key);
        QVERIFY(!key.isAccepted());
        QCOMPARE(row->pressed(), QStringLiteral("a"));
        Q_EMIT gate.opened();
        QTRY_VERIFY(row->succeeded());
        clock.advance(500);
        QVERIFY(row->resolved());

        make({choiceOf(QStringLiteral("a"), ApprovalChoice::Rank::primary, ApprovalOutcome::approved()),
              choiceOf(QStringLiteral("c"), ApprovalChoice::Rank::menu, ApprovalOutcome::deferred())});
        // Triggering the entry takes the same path as a press, and the deferral settles at once.
        QAction* entry = row->moreMenu()->findChild<QAction*>(QStringLiteral("approval-c"));
        QVERIFY(entry);
        QCOMPARE(entry->text(), QStringLiteral("c"));
        entry->trigger();
        QCOMPARE(row->resolved(), std::optional(ApprovalOutcome::deferred()));
    }

    // A look at the row: idle with a menu, a failure, and settled.
    void rendersToAPicture() {
        QWidget frame;
        frame.setAutoFillBackground(true);
        auto* stack = new QVBoxLayout(&frame);
        ApprovalChoice approve = choiceOf(QStringLiteral("approve"), ApprovalChoice::Rank::primary, ApprovalOutcome::approved());
        approve.label = QStringLiteral("Approve payment");
        approve.systemImage = SymbolName("faceid");
        ApprovalChoice deny = choiceOf(QStringLiteral("deny"), ApprovalChoice::Rank::secondary, ApprovalOutcome::skipped(), {},
                                       Result{QStringLiteral("The server could not do that right now. Try again."), {}});
        deny.label = QStringLiteral("Deny");
        ApprovalChoice later = choiceOf(QStringLiteral("later"), ApprovalChoice::Rank::menu, ApprovalOutcome::deferred());
        later.label = QStringLiteral("Not now");
        // The frame is the parent and owns these rows; the empty callback means that nobody
        // listens.
        auto* idle = new ApprovalActionsRow(clock, {approve, deny, later}, std::nullopt, std::nullopt, false, {}, &frame);
        auto* failed = new ApprovalActionsRow(clock, {approve, deny, later}, std::nullopt, std::nullopt, false, {}, &frame);
        auto* settled = new ApprovalActionsRow(clock, {approve}, ApprovalOutcome::answered(QStringLiteral("Spring is in the cup")),
                                               QDateTime(QDate(2026, 3, 1), QTime(9, 41)), false, {}, &frame);
        stack->addWidget(idle);
        stack->addWidget(failed);
        stack->addWidget(settled);
        frame.resize(440, 220);
        frame.show();
        // The action has no gate, so it fails inside this call and the problem text is there
        // before the picture is taken.
        failed->press(QStringLiteral("deny"));
        const QImage picture = frame.grab().toImage();
        QVERIFY(picture.save(QDir::temp().filePath(QStringLiteral("approval-row.png"))));
        QVERIFY(failed->findChild<QLabel*>(QStringLiteral("approval.problem"))->isVisible());
    }
};

// The moc include below is needed because Gate and the test class declare Q_OBJECT in a .cpp file;
// without it their signals and slots would have no generated code.
QL_TEST(TestApprovalActionsRow)
#include "tst_ApprovalActionsRow.moc"
