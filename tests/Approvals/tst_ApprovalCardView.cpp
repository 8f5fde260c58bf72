/*
 * Checks an approval card and the lines it is built from: pending choices, a hold with countdown
 * and undo, the audit sentence, the settled line, an answer in the owner's own words and the
 * content sections. Tests describe an approval as JSON and build the card on an
 * ApprovalScreenWorld, which brings a clock, a router and a fake service. A press then takes the
 * card from pending to held or to settled, depending on what the service answers. Those answers
 * are awaited with QTRY checks, while deadlines and delays pass when the test advances the clock.
 */
#include "Quorlith/Design/QLShake.h"
#include "Quorlith/Design/DesktopSettings.h"
#include "Quorlith/Design/QLCapsuleButton.h"
#include "Quorlith/Design/QLSpinner.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/Transitions.h"
#include "Quorlith/Views/ApprovalActionsRow.h"
#include "Quorlith/Design/QLChevron.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Views/ApprovalAuditLine.h"
#include "Quorlith/Views/ApprovalCardView.h"
#include "Quorlith/Views/ApprovalHeldLine.h"
#include "Quorlith/Views/ApprovalSections.h"
#include "Quorlith/Work/LiveCard.h"
#include "tests/Approvals/ApprovalScreenWorld.h"
#include "tests/support/TestMain.h"

#include <QAbstractButton>
#include <QJsonArray>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QToolButton>

#include <algorithm>

namespace {

// Given as an approval's decision, this makes the card a question card with a field for own words.
const QJsonObject question{{"question", "Which roast for Saturday?"},
                           {"options", QJsonArray{QJsonObject{{"id", "light"}, {"label", "Light"}}, QJsonObject{{"id", "dark"}, {"label", "Dark"}}}}};

// The card makes its own choice ids, so tests look up the first primary one here. The result is
// empty when there is none.
QString primaryId(ApprovalCardView& card) {
    for (const ApprovalChoice& choice : card.choices())
        if (choice.rank == ApprovalChoice::Rank::primary) return choice.id;
    return {};
}

// The reply that turns an approval into a hold, with the state and the end time inside design.
// Milliseconds are kept because the countdown rounds up, so a lost fraction could change the
// number shown.
QString heldAnswer(const QDateTime& until) {
    return QString::fromUtf8(bytesOf(QJsonObject{{"held", true},
                                                 {"design", QJsonObject{{"state", "held"}, {"heldUntil", until.toString(Qt::ISODateWithMs)},
                                                                        {"undoWindowS", 30}}}}));
}

}  // namespace

// Where a card lives on the stack, its world is declared first, so the card is destroyed while the
// clock, router and service it works with still exist.
class TestApprovalCardView : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void confirmationMakesSaveAndChange() {
        ApprovalScreenWorld w;
        // The question mark and the spaces at the end of willDo are there to be cut: the chat
        // draft checked below ends in "email".
        const QJsonObject design{{"willDo", "Send the landlord this email?  "}, {"confirmation", QJsonObject{{"kind", "chat"}}}};
        ApprovalCardView card(w.needs(), approvalOf("a1", {{"design", design}, {"evidenceUrl", "https://example.com/leak"}}), [] {});
        const QList<ApprovalChoice> choices = card.choices();
        QVERIFY(choices.size() >= 2);
        QCOMPARE(choices[0].label, QStringLiteral("Save"));
        QCOMPARE(choices[1].label, QStringLiteral("Change"));
        QCOMPARE(choices[1].rank, ApprovalChoice::Rank::secondary);
        // The evidence link comes after the menu was cleared: it is the only menu choice.
        int menu = 0;
        // A comparison adds 0 or 1, so the sum is the number of choices with menu rank.
        for (const ApprovalChoice& choice : choices) menu += choice.rank == ApprovalChoice::Rank::menu;
        QCOMPARE(menu, 1);
        QCOMPARE(choices.last().label, QStringLiteral("Open the evidence"));

        // Starts on another tab, so that arriving at ops has to come from the press.
        w.router.setTab(Router::TabID::inbox);
        card.actionsRow()->press(QStringLiteral("change-a1"));
        QTRY_COMPARE(w.router.tab(), Router::TabID::ops);
        QCOMPARE(w.router.askDraft(), std::optional<QString>(QStringLiteral("Send the landlord this email")));
        // Change only opens the chat with a draft. Nothing has been decided, so the card stays
        // open.
        QCOMPARE(card.state(), ApprovalCardView::State::pending);
        QVERIFY(card.objectName() == QStringLiteral("approval-card-a1"));
    }

    void questionCardKeepsItsChoicesAndOffersOwnWords() {
        ApprovalScreenWorld w;
        // The evidence link and the deadline are both given, yet a question card shows neither.
        ApprovalCardView card(w.needs(), approvalOf("q1", {{"decision", question}, {"evidenceUrl", "https://example.com/x"},
                                                              {"expiresAt", "2026-03-01T12:00:00Z"}}), [] {});
        for (const ApprovalChoice& choice : card.choices()) QVERIFY(choice.label != QLatin1String("Open the evidence"));
        QVERIFY(!card.findChild<QWidget*>(QStringLiteral("approval.until")));
        QVERIFY(card.ownWordsField());
        QCOMPARE(card.liveCard()->look().title, QStringLiteral("Which roast for Saturday?"));

        // The same deadline without a question: now the "until" line exists and the field for own
        // words does not.
        ApprovalCardView plain(w.needs(), approvalOf("p1", {{"expiresAt", "2026-03-01T12:00:00Z"}}), [] {});
        QVERIFY(plain.findChild<QWidget*>(QStringLiteral("approval.until")));
        QVERIFY(!plain.ownWordsField());
    }

    // The card's figures have digits of equal width; the own words sit 10 clear of the field's edges;
    // the preview says that it opens; the audit line underlines under the pointer.
    void figuresFieldAndDisclosureLooks() {
        ApprovalScreenWorld w;
        ApprovalCardView plain(w.needs(), approvalOf("p1", {{"expiresAt", w.clock.now().addSecs(3600).toString(Qt::ISODate)}}), [] {});
        auto* until = plain.findChild<QLText*>(QStringLiteral("approval.until"));
        QVERIFY(until);
        QCOMPARE(until->textFont(), QLFont::monospacedDigits(QLFont::footnote()));

        ApprovalCardView asks(w.needs(), approvalOf("q1", {{"decision", question}}), [] {});
        asks.resize(420, 600);
        asks.show();
        QVERIFY(QTest::qWaitForWindowExposed(&asks));
        QPlainTextEdit* field = asks.ownWordsField();
        // A margin of the document's own would add to the 10 pixels around the viewport and push
        // the words further in.
        QCOMPARE(field->document()->documentMargin(), 0.0);
        QCOMPARE(field->viewport()->geometry().top(), 10);
        QCOMPARE(field->height(), field->fontMetrics().lineSpacing() + 20);
        QCOMPARE(field->height() - field->viewport()->geometry().bottom() - 1, 10);

        // An undo that finishes at once and an empty callback are enough, since only the font of
        // the count is read.
        ApprovalHeldLine held(w.clock, nullptr, QStringLiteral("Sending"), w.clock.now().addSecs(30), std::nullopt,
                              []() -> QCoro::Task<> { co_return; }, [] {});
        QCOMPARE(held.findChild<QLText*>(QStringLiteral("approval.held.count"))->textFont(),
                 QLFont::monospacedDigits(QLFont::subheadline(QFont::Medium)));
        ApprovalAuditLine audit(QStringLiteral("Approved by you, 9:41"), false);
        auto* line = audit.findChild<QLText*>();
        // Only the family is compared, so this line does not fix the size or weight of the audit
        // text.
        QCOMPARE(line->textFont().family(), QLFont::monospacedDigits(QLFont::subheadline()).family());
        QVERIFY(!line->textFont().underline());
        // Sent directly, so the result does not depend on where the real pointer is. The event
        // goes to the audit line, while the underline is read from the text inside it.
        QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
        QCoreApplication::sendEvent(&audit, &enter);
        QVERIFY(line->textFont().underline());

        ApprovalSections sections(approvalOf("p", {{"card", QJsonObject{{"finding", "f"}, {"preview", QJsonObject{{"kind", "email"}, {"body", "Hi"}}}}}}),
                                  "q");
        auto* chevron = sections.findChild<QLChevron*>(QStringLiteral("approval.preview.chevron"));
        QVERIFY(chevron);
        QVERIFY(!chevron->isOpen());
        // The preview starts folded; a click on its button opens it, and the chevron has to
        // follow.
        sections.findChild<QToolButton*>(QStringLiteral("approval.preview"))->click();
        QVERIFY(chevron->isOpen());
    }

    // "Until" names a time still ahead: once the clock passes it the line leaves, also for a deadline
    // further off than one wait of the clock holds.
    void untilLeavesWhenItsTimePasses() {
        ApprovalScreenWorld w;
        // These cards are never shown, so isVisible() would be false for every child. isHidden()
        // tells whether the line itself was hidden, and a missing line counts as not shown too.
        const auto untilShown = [](const ApprovalCardView& card) {
            auto* line = card.findChild<QWidget*>(QStringLiteral("approval.until"));
            return line && !line->isHidden();
        };
        const qint64 hour = 60 * 60 * 1000;
        for (const qint64 ahead : {30 * 60 * 1000LL, 20 * hour}) {
            // The deadline counts from the clock's present time, as the second round starts where
            // the first one stopped. Qt::ISODate drops the milliseconds, which moves the deadline
            // by less than a second, well inside the minute left below.
            ApprovalCardView card(w.needs(), approvalOf("p1", {{"expiresAt", w.clock.now().addMSecs(ahead).toString(Qt::ISODate)}}), [] {});
            QVERIFY(untilShown(card));
            // Stops one minute short, and the 61 s that follow end one second past the deadline.
            // For the first round that is 29 minutes, then 30 minutes and 1 second.
            w.clock.advance(ahead - 60 * 1000);
            QVERIFY(untilShown(card));
            w.clock.advance(61 * 1000);
            QVERIFY(!untilShown(card));
        }
        // A deadline that has already passed when the card is built must not show the line at all.
        ApprovalCardView past(w.needs(), approvalOf("p2", {{"expiresAt", w.clock.now().addSecs(-60).toString(Qt::ISODate)}}), [] {});
        QVERIFY(!untilShown(past));
    }

    void heldByTheServiceCountsDownAndEnds() {
        ApprovalScreenWorld w;
        int done = 0;
        // 12.2 s are left, which rounds up to 13. After 200 ms exactly 12 s remain and the count
        // reads 12; another 12000 ms end the hold, and only then is done called.
        const QDateTime until = w.clock.now().addMSecs(12200);
        const QJsonObject design{{"state", "held"}, {"heldUntil", until.toString(Qt::ISODateWithMs)},
                                 {"preview", QJsonObject{{"kind", "email"}, {"body", "Hi"}}},
                                 {"decider", QJsonObject{{"name", "Ana"}, {"at", "2026-03-01T09:00:00Z"}}}};
        ApprovalCardView card(w.needs(), approvalOf("h1", {{"design", design}}), [&] { ++done; });
        QCOMPARE(card.state(), ApprovalCardView::State::held);
        QVERIFY(card.heldLine());
        QCOMPARE(card.heldLine()->countText(), QStringLiteral("Sending in 13 s"));
        w.clock.advance(200);
        QCOMPARE(card.heldLine()->countText(), QStringLiteral("Sending in 12 s"));
        QCOMPARE(done, 0);
        w.clock.advance(12000);
        QCOMPARE(done, 1);
        QTRY_VERIFY(card.auditLine());
        // The service reported the hold and named no device: the line names none.
        QVERIFY(card.auditLine()->line().startsWith(QStringLiteral("Approved by Ana, ")));
        QVERIFY(!card.auditLine()->line().contains(QStringLiteral("from")));
        QVERIFY(!card.auditLine()->undone());

        // A hold whose end has already passed is not taken up: the card starts as pending and has
        // no countdown to run.
        ApprovalCardView past(w.needs(), approvalOf("h2", {{"design", QJsonObject{{"state", "held"}, {"heldUntil", "2026-03-01T08:00:00Z"}}}}), [] {});
        QCOMPARE(past.state(), ApprovalCardView::State::pending);
    }

    // A held line nobody can see wakes for nothing but its deadline; seen again, it shows the right count.
    void heldCountWaitsWhileUnseen() {
        ApprovalScreenWorld w;
        int done = 0;
        const QDateTime until = w.clock.now().addSecs(60);
        auto* window = new QWidget;
        window->setAttribute(Qt::WA_DeleteOnClose);
        auto* layout = new QVBoxLayout(window);
        auto* card = new ApprovalCardView(w.needs(), approvalOf("h1", {{"design", QJsonObject{{"state", "held"},
                                                                                             {"heldUntil", until.toString(Qt::ISODateWithMs)}}}}),
                                          [&] { ++done; }, std::nullopt, window);
        layout->addWidget(card);
        QVERIFY(card->heldLine());
        QCOMPARE(w.clock.pending(), 1);  // before it is shown: only the deadline waits

        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QSignalSpy ticks(card->heldLine(), &ApprovalHeldLine::ticked);
        // The second wait is the next tick, set once the line is seen. That news comes through the
        // event loop, so the number is polled.
        QTRY_COMPARE(w.clock.pending(), 2);
        // Drops the ticks that came from showing the window, so that three seconds give exactly
        // three.
        ticks.clear();
        w.clock.advance(3000);
        QCOMPARE(ticks.count(), 3);

        window->hide();
        w.clock.advance(1000);  // the tick already set fires once and finds the line unseen
        QCOMPARE(w.clock.pending(), 1);
        ticks.clear();
        // Twenty seconds pass without a tick, and the deadline is still 36 s away.
        QCOMPARE(w.clock.advance(20000), 0);
        QCOMPARE(ticks.count(), 0);

        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // Coming back into view ticks without any step of the clock; the text stood still while
        // hidden and has to catch up.
        QTRY_VERIFY(ticks.count() >= 1);
        const QLText* count = card->heldLine()->findChild<QLText*>(QStringLiteral("approval.held.count"));
        // 60 s less the 3 watched, the 1 of the leftover tick and the 20 unseen leave 36.
        QVERIFY(count->text().endsWith(QStringLiteral(" in 36 s")));
        w.clock.advance(36000);
        QCOMPARE(done, 1);
        window->close();
    }

    void approveHeldThenUndo() {
        ApprovalScreenWorld w;
        int done = 0;
        w.service().on("POST", "/api/world/approvals/a1", FakeService::Response::json(heldAnswer(w.clock.now().addSecs(30)).toUtf8()));
        // The first undo is refused by the service and the second goes through, so one card passes
        // through both results.
        w.service().onSequence("POST", "/api/world/approvals/a1/undo",
                               {FakeService::Response::json(R"({"error":"The undo window is closing."})", 500),
                                FakeService::Response::json("{}")});
        ApprovalCardView card(w.needs(), approvalOf("a1", {{"design", QJsonObject{{"undoWindowS", 30}, {"willDo", "Post it"}}}}), [&] { ++done; });
        card.actionsRow()->press(primaryId(card));
        QTRY_COMPARE(card.state(), ApprovalCardView::State::held);
        QTRY_VERIFY(card.heldLine());
        QCOMPARE(done, 0);  // a hold of this card is not done yet

        card.heldLine()->undo();
        QVERIFY(card.heldLine()->undoing());
        card.heldLine()->undo();  // a second undo while one runs does nothing
        // After the failure the hold goes on: the line is still there, can be undone again and
        // shows the problem.
        QTRY_VERIFY(card.heldLine() && !card.heldLine()->undoing());
        QCOMPARE(card.state(), ApprovalCardView::State::held);
        // The card is never shown, so isVisible() would be false here. isVisibleTo() asks whether
        // the text would appear if the held line did.
        QVERIFY(card.heldLine()->findChild<QLText*>(QStringLiteral("approval.held.problem"))->isVisibleTo(card.heldLine()));
        // undo() was called twice, but the second call met a running one and sent no request.
        QCOMPARE(w.service().count("POST", "/api/world/approvals/a1/undo"), 1);

        // Read after the failed undo, so the step of one below belongs to the next undo alone.
        const int taps = w.kit->haptics().lightImpactCount();
        card.heldLine()->undo();
        QTRY_VERIFY(card.auditLine());
        QCOMPARE(w.kit->haptics().lightImpactCount(), taps + 1);  // only the undo that went through
        QVERIFY(card.auditLine()->line().startsWith(QStringLiteral("Undone by you, ")));
        QVERIFY(card.auditLine()->line().endsWith(QStringLiteral(". Nothing was sent.")));
        QVERIFY(card.auditLine()->undone());
        // Three calls to undo() count as one: neither the ignored call nor the failed one is
        // included.
        QCOMPARE(card.undoTaps(), 1);
        // An undo also finishes the card, so done is called although nothing was sent.
        QCOMPARE(done, 1);
        // The 30 s hold would have ended within this minute; a deadline still waiting would call
        // done a second time.
        w.clock.advance(60000);  // the old deadline reports nothing: its line is gone
        QCOMPARE(done, 1);
    }

    // The card's content changes through the kit's swap: the hold and the audit sentence on curve A (a
    // spring of 0.3 s, damping 1), an outcome on curve B (0.4 s, damping 0.86); the held seconds roll down
    // on curve A; "Show more" opens on curve B. Under reduced motion each is the 0.18 s ease-in-out.
    void changesMoveOnTheirCurves_data() {
        // Qt Test runs the test once for each row, so both kinds of motion go through the same
        // steps and checks.
        QTest::addColumn<bool>("reduce");
        QTest::newRow("springs") << false;
        QTest::newRow("reduced") << true;
    }

    void changesMoveOnTheirCurves() {
        QFETCH(bool, reduce);
        ApprovalScreenWorld w;
        w.kit->desktop().setReduceMotionOverride(reduce);
        // True only if the widget's last run was this transition and was really animated, not made
        // at once. Under reduced motion response and damping are ignored, and the run must be a
        // plain animation of 180 ms.
        const auto onCurve = [reduce](const QWidget* widget, QLTransition::Transition transition, double response, double damping) {
            const std::optional<QLTransition::Run> run = QLTransition::lastRun(widget);
            if (!run || run->transition != transition || run->atOnce) return false;
            if (reduce) return !run->animation.isSpring && run->animation.durationMs == 180;
            return run->animation.isSpring && qFuzzyCompare(run->animation.response, response) &&
                   qFuzzyCompare(run->animation.dampingFraction, damping);
        };
        w.service().on("POST", "/api/world/approvals/a1", FakeService::Response::json(heldAnswer(w.clock.now().addSecs(30)).toUtf8()));
        w.service().on("POST", "/api/world/approvals/a1/undo", FakeService::Response::json("{}"));
        // An empty reply carries no hold, so the same press that leads a1 to held leads a2 to
        // settled.
        w.service().on("POST", "/api/world/approvals/a2", FakeService::Response::json("{}"));
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        // Longer than the 160 characters shown whole, so the sections get their "Show more"
        // button.
        const QString found = QString(170, QLatin1Char('x'));
        auto* held = new ApprovalCardView(w.needs(), approvalOf("a1", {{"design", QJsonObject{{"undoWindowS", 30}, {"willDo", "Post it"}}}}),
                                          [] {}, std::nullopt, &window);
        auto* plain = new ApprovalCardView(w.needs(), approvalOf("a2", {{"design", QJsonObject{{"found", found}}}}), [] {}, std::nullopt,
                                           &window);
        layout->addWidget(held);
        layout->addWidget(plain);
        window.resize(520, 900);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        held->actionsRow()->press(primaryId(*held));
        QTRY_VERIFY(held->heldLine() && held->heldLine()->isVisible());
        QVERIFY(onCurve(held, QLTransition::Transition::swap, 0.3, 1.0));
        auto* count = held->heldLine()->findChild<QLText*>(QStringLiteral("approval.held.count"));
        // One second takes the count from 30 to 29, and the changed text is what starts the roll.
        w.clock.advance(1000);
        QVERIFY(onCurve(count, QLTransition::Transition::roll, 0.3, 1.0));
        held->heldLine()->undo();
        QTRY_VERIFY(held->auditLine());
        QVERIFY(onCurve(held, QLTransition::Transition::swap, 0.3, 1.0));

        plain->sections()->findChild<QAbstractButton*>(QStringLiteral("approval.showMore"))->click();
        QVERIFY(onCurve(plain->sections(), QLTransition::Transition::swap, 0.4, 0.86));
        plain->actionsRow()->press(primaryId(*plain));
        QTRY_VERIFY(plain->actionsRow()->succeeded());
        // Two delays in a row: the buttons hold their checkmark for 500 ms and then tell the card,
        // which waits settleDelayMs more before it swaps in the outcome.
        w.clock.advance(500 + ApprovalCardView::settleDelayMs);
        QCOMPARE(plain->state(), ApprovalCardView::State::settled);
        QVERIFY(onCurve(plain, QLTransition::Transition::swap, 0.4, 0.86));
        // Clears the override, so that it does not reach the tests that run later.
        w.kit->desktop().setReduceMotionOverride(std::nullopt);
    }

    void learnedNotesSettleWithTheMindDot() {
        ApprovalScreenWorld w;
        int done = 0;
        w.service().on("POST", "/api/world/approvals/s1", FakeService::Response::json("{}"));
        // The 3 in the title comes back in the settled line as the number of notes.
        ApprovalCardView card(w.needs(), approvalOf("s1", {{"title", "Save 3 things I learned about the shop"},
                                                            {"design", QJsonObject{{"found", "Hours"}}}}), [&] { ++done; });
        card.actionsRow()->press(primaryId(card));
        QTRY_VERIFY(card.actionsRow()->succeeded());
        w.clock.advance(500);  // the row's own checkmark, then it tells the card
        QCOMPARE(done, 1);
        // The order matters to whoever listens: done is called while the card still looks
        // undecided, and the outcome is set settleDelayMs later.
        QVERIFY(!card.settledOutcome());
        w.clock.advance(ApprovalCardView::settleDelayMs);
        QCOMPARE(card.state(), ApprovalCardView::State::settled);
        QCOMPARE(card.settledLine(), QStringLiteral("Saved. 3 notes are in Mind."));
        QVERIFY(w.router.mindDot());
        QCOMPARE(card.liveCard()->look().state, LiveCardState::done);

        // A second world, because the first one's mind dot is already lit and its service has
        // answered.
        ApprovalScreenWorld failing;
        failing.service().on("POST", "/api/world/approvals/s2", FakeService::Response::json(R"({"error":"no"})", 500));
        ApprovalCardView failed(failing.needs(), approvalOf("s2", {{"title", "Save 3 things I learned about the shop"},
                                                                     {"design", QJsonObject{{"found", "Hours"}}}}), [] {});
        failed.actionsRow()->press(primaryId(failed));
        // The card shows its own sentence here and not the error text that the service sent.
        QTRY_COMPARE(failed.actionsRow()->problem(), std::optional<QString>(ApprovalCardView::learnedFailedText));
        QCOMPARE(failed.state(), ApprovalCardView::State::pending);
    }

    void settledFromTheService() {
        ApprovalScreenWorld w;
        // Both approvals arrive already decided, so the line and the look are ready when the card
        // is built, with no press and no clock step.
        ApprovalCardView expired(w.needs(), approvalOf("e1", {{"status", "expired"}}), [] {});
        QCOMPARE(expired.liveCard()->look().state, LiveCardState::expired);
        QCOMPARE(expired.settledLine(), QStringLiteral("Pay the invoice: ran out, nothing was done"));
        QCOMPARE(expired.liveCard()->look().lineSymbol->toString(), QStringLiteral("clock"));
        ApprovalCardView skipped(w.needs(), approvalOf("k1", {{"status", "skipped"}, {"decidedAt", "2026-03-01T09:41:00Z"}}), [] {});
        // Only the start and the end are compared; what stands between them is left open.
        QVERIFY(skipped.settledLine().startsWith(QStringLiteral("Skipped")));
        QVERIFY(skipped.settledLine().endsWith(QStringLiteral(" \u00B7 Pay the invoice")));
        QCOMPARE(skipped.liveCard()->look().lineSymbol->toString(), QStringLiteral("minus.circle"));
        QVERIFY(skipped.liveCard()->look().startsSettled);
    }

    void ownWords() {
        ApprovalScreenWorld w;
        // A 503 is a failure to try again, a 404 sends the words to the chat instead. The chat
        // route below answers from the start, so the first failure also shows that a 503 does not
        // fall back to it.
        w.service().onSequence("POST", "/api/world/approvals/q1/answer",
                               {FakeService::Response::json(R"({"error":"The service is down."})", 503),
                                FakeService::Response::json(R"({"error":"gone"})", 404)});
        w.service().on("POST", "/api/world/ask/thread", FakeService::Response::json("{}"));
        int done = 0;
        ApprovalCardView card(w.needs(), approvalOf("q1", {{"decision", question}}), [&] { ++done; });
        QPlainTextEdit* field = card.ownWordsField();
        field->setPlainText(QStringLiteral("   "));
        QVERIFY(!card.sendButton()->isEnabled());
        // Spaces alone leave the button off, but line breaks turn it on. Sending makes its own
        // check, finds nothing left to send and stays idle, so the two conditions are not the
        // same.
        field->setPlainText(QStringLiteral("\n\n"));
        QVERIFY(card.sendButton()->isEnabled());
        card.sendOwnWords();
        QVERIFY(card.wordsPhase().is(QLButtonPhase::Case::idle));

        field->setPlainText(QStringLiteral("  the dark one  "));
        card.sendOwnWords();
        QTRY_VERIFY(card.wordsPhase().is(QLButtonPhase::Case::failure));
        // The attempt with nothing but line breaks was not counted.
        QCOMPARE(card.wordsSent(), 1);
        // The text stays as it was typed, outer spaces included, so the owner can send it again.
        // Trimming applies to what is sent, not to the field.
        QCOMPARE(card.ownWordsField()->toPlainText(), QStringLiteral("  the dark one  "));
        QVERIFY(card.sendButton()->isEnabled());

        card.sendOwnWords();
        QTRY_VERIFY(card.ownNote().has_value());
        QCOMPARE(*card.ownNote(), QStringLiteral("Sent to quorlith in chat. This question stays open until it answers."));
        QVERIFY(card.ownWordsField()->toPlainText().isEmpty());
        QVERIFY(card.wordsPhase().is(QLButtonPhase::Case::success));
        // Only the look of the button goes back. Words passed to the chat are no decision, so done
        // is not called and the card stays pending.
        w.clock.advance(ApprovalCardView::noteResetMs);
        QVERIFY(card.wordsPhase().is(QLButtonPhase::Case::idle));
        QCOMPARE(done, 0);
        QCOMPARE(card.state(), ApprovalCardView::State::pending);
        // The chat message carries the question along with the trimmed words, since the words
        // alone would not say what they answer.
        const QByteArray chat = w.service().requests("POST", "/api/world/ask/thread").last().body;
        QCOMPARE(jsonOf(chat).value("message").toString(), QStringLiteral("Answer to \"Which roast for Saturday?\": the dark one"));
    }

    // While the words go, a spinner stands in the send button; a failure shakes the button where it
    // is seen, and it comes to rest where it was.
    void ownWordsSpinWhileSendingAndShakeOnFailure() {
        ApprovalScreenWorld w;
        // The service's handler waits at this gate, which keeps the card in its loading phase
        // until the test opens it. Without it the spinner could be gone before it is checked.
        const auto answer = w.service().gate();
        w.service().on("POST", "/api/world/approvals/q1/answer", [answer](const FakeService::Request&) {
            answer->wait();
            return FakeService::Response::json(R"({"error":"The service is down."})", 503);
        });
        w.service().on("POST", "/api/world/ask/thread", FakeService::Response::json(R"({"error":"Also down."})", 503));
        ApprovalCardView card(w.needs(), approvalOf("q1", {{"decision", question}}), [] {});
        card.resize(420, 400);
        card.show();
        QLSendButton* send = card.sendButton();
        auto* spinner = send->findChild<QWidget*>(QStringLiteral("approval.send.spinner"));
        QVERIFY(spinner && !spinner->isVisibleTo(send));
        QVERIFY(send->symbolShown());
        // Taken after the card is shown, when the layout has given the button its place.
        const QPoint rest = send->pos();

        card.ownWordsField()->setPlainText(QStringLiteral("the dark one"));
        card.sendOwnWords();
        QVERIFY(card.wordsPhase().is(QLButtonPhase::Case::loading));
        QVERIFY(spinner->isVisibleTo(send));
        QVERIFY(!send->symbolShown());

        // Watched from the start of the failure: the button leaves its place and comes back.
        QList<int> seen;
        auto* shake = send->findChild<QLShake*>();
        QVERIFY(shake);
        // Connected before the answer is let go, so no step of the shake is missed. Every position
        // is kept, as a single look could fall just when the button crosses its resting place.
        connect(shake, &QLShake::changed, this, [&] { seen << send->x(); });
        answer->open();
        QTRY_VERIFY(card.wordsPhase().is(QLButtonPhase::Case::failure));
        QVERIFY(!spinner->isVisibleTo(send));
        QVERIFY(send->symbolShown());
        QTRY_VERIFY(!shake->isRunning());
        // At least one position has to differ; a shake that never moved the button would also end
        // at rest.
        QVERIFY(std::any_of(seen.begin(), seen.end(), [&](int x) { return x != rest.x(); }));
        QCOMPARE(send->pos(), rest);
    }

    // Here the service takes the answer itself, so the card settles and done is called, unlike
    // when the words go to the chat.
    void ownWordsAnswered() {
        ApprovalScreenWorld w;
        w.service().on("POST", "/api/world/approvals/q1/answer", FakeService::Response::json("{}"));
        int done = 0;
        ApprovalCardView card(w.needs(), approvalOf("q1", {{"decision", question}}), [&] { ++done; });
        card.ownWordsField()->setPlainText(QStringLiteral(" Dark, please "));
        card.sendOwnWords();
        QTRY_VERIFY(card.wordsPhase().is(QLButtonPhase::Case::success));
        w.clock.advance(ApprovalCardView::settleDelayMs);
        QCOMPARE(done, 1);
        QVERIFY(card.settledLine().startsWith(QStringLiteral("Answered")));
        QVERIFY(card.settledLine().contains(QStringLiteral("Dark, please")));
        // The spaces around the typed words are cut before the request is made.
        QCOMPARE(jsonOf(w.service().requests("POST", "/api/world/approvals/q1/answer").last().body).value("text").toString(),
                 QStringLiteral("Dark, please"));
    }

    void sections() {
        ApprovalScreenWorld w;
        auto found = [&](int length) {
            // Only the yes or no leaves the lambda; the section and its children are destroyed
            // when it returns.
            ApprovalSections s(approvalOf("f", {{"design", QJsonObject{{"found", QString(length, QLatin1Char('a'))}}}}), QStringLiteral("quorlith"));
            return s.findChild<QWidget*>(QStringLiteral("approval.showMore")) != nullptr;
        };
        // 160 characters are shown whole; one more brings the button.
        QVERIFY(!found(160));
        QVERIFY(found(161));

        // An empty design preview falls through to was and now, then to the card's preview.
        ApprovalSections wasNow(approvalOf("w", {{"design", QJsonObject{{"preview", QJsonObject{{"body", ""}}}, {"now", "Open at 8"}}}}), "q");
        QVERIFY(wasNow.sections().contains(QStringLiteral("thing:wasnow")));
        {
            // "Now" stands on its text's first baseline, and the block starts at its top (no gap above).
            wasNow.resize(320, wasNow.sizeHint().height());
            wasNow.show();
            QVERIFY(QTest::qWaitForWindowExposed(&wasNow));
            const QWidget* block = wasNow.findChild<QWidget*>(QStringLiteral("approval.thing"));
            const QLText* word = wasNow.findChild<QLText*>(QStringLiteral("approval.wasNow.word"));
            const QLText* text = nullptr;
            // The block holds the word "Now" as a text too, so the wanted one is picked by its
            // content.
            for (const QLText* t : block->findChildren<QLText*>())
                if (t->text() == QLatin1String("Open at 8")) text = t;
            QVERIFY(word && text);
            // The top of the text within the block, plus half of the extra line spacing, plus the
            // ascent. At top 0 with spacing 20, height 18 and ascent 14 that is 0 + 1 + 14 = 15.
            // Measured in the block, word and text can be compared even in different fonts.
            const auto baseline = [block](const QLText* t) {
                const QFontMetricsF m(t->textFont());
                return t->mapTo(block, QPoint()).y() + (m.lineSpacing() - m.height()) / 2 + m.ascent();
            };
            // Widgets stand on whole pixels while font metrics have fractions, so the baselines
            // may differ by less than one.
            QVERIFY(qAbs(baseline(word) - baseline(text)) < 1.0);
            QCOMPARE(text->mapTo(block, QPoint()).y(), 0);
            wasNow.hide();
        }
        // The design preview has an empty body and there is no was or now, so the card's own list
        // preview is used.
        ApprovalSections cardPreview(approvalOf("c", {{"design", QJsonObject{{"preview", QJsonObject{{"body", ""}}}}},
                                                      {"card", QJsonObject{{"finding", "f"}, {"preview", QJsonObject{{"kind", "list"}, {"body", "a\nb"}}}}}}), "q");
        QVERIFY(cardPreview.sections().contains(QStringLiteral("thing:list")));
        QCOMPARE(cardPreview.findChild<QToolButton*>(QStringLiteral("approval.preview"))->text(), QStringLiteral("The draft"));

        auto riskSymbol = [&](const QString& level) {
            ApprovalSections s(approvalOf("r", {{"design", QJsonObject{{"risk", QJsonObject{{"level", level}, {"line", "Goes out"}}}}}}), "q");
            return s.findChild<QWidget*>(QStringLiteral("approval.risk"))->property("symbol").toString();
        };
        QCOMPARE(riskSymbol(QStringLiteral("high")), QStringLiteral("exclamationmark.shield"));
        // The level is matched with its case: "High" is not "high" and gets the ordinary shield.
        QCOMPARE(riskSymbol(QStringLiteral("High")), QStringLiteral("shield"));

        // An empty detail gives no section at all, not an empty one.
        ApprovalSections nothing(approvalOf("n", {{"detail", ""}}), "q");
        QVERIFY(nothing.sections().isEmpty());
        QCOMPARE(ApprovalSections::previewKind(QStringLiteral("draft")).symbol.toString(), QStringLiteral("doc.text"));
    }

    // The symbols of the preview, the held line and the audit line are drawn in the colours of the
    // appearance shown, also after a change of it.
    void symbolsFollowTheAppearance() {
        ApprovalScreenWorld w;
        ApprovalSections sections(approvalOf("p", {{"card", QJsonObject{{"finding", "f"}, {"impact", "Saves an hour"},
                                                                          {"preview", QJsonObject{{"kind", "email"}, {"body", "Hi"}}}}}}),
                                  "q");
        ApprovalHeldLine held(w.clock, nullptr, QStringLiteral("Sending"), w.clock.now().addSecs(30), std::nullopt,
                              []() -> QCoro::Task<> { co_return; }, [] {});
        ApprovalAuditLine audit(QStringLiteral("Approved by you, 9:41"), false);
        ApprovalCardView asks(w.needs(), approvalOf("q1", {{"decision", question}}), [] {});
        auto* spinner = asks.sendButton()->findChild<QLSpinner*>(QStringLiteral("approval.send.spinner"));
        // The edges of a symbol are blended, so the colour is read from the most opaque pixel, the
        // first one if several are equal. An image with nothing drawn gives 0, which passes as
        // dark but fails the check for light symbols below.
        const auto densest = [](const QImage& image) {
            QColor seen(Qt::transparent);
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    if (image.pixelColor(x, y).alpha() > seen.alpha()) seen = image.pixelColor(x, y);
            return seen.lightness();
        };
        // Looks up the images anew on each call, as a change of appearance replaces them and old
        // copies would keep the old colours.
        const auto lightness = [&] {
            return QList<int>{densest(sections.findChild<QToolButton*>(QStringLiteral("approval.preview"))->icon().pixmap(14).toImage()),
                              densest(held.findChild<QLabel*>(QStringLiteral("approval.held.mark"))->pixmap().toImage()),
                              densest(audit.findChild<QLabel*>(QStringLiteral("approval.audit.symbol"))->pixmap().toImage()),
                              255 - spinner->color().lightness(),  // paper: the other way round
                              densest(sections.findChild<QWidget*>(QStringLiteral("impact"))->findChild<QLabel*>(QStringLiteral("symbol"))
                                          ->pixmap().toImage())};
        };
        const auto all = [](const QList<int>& values, auto test) { return std::all_of(values.begin(), values.end(), test); };
        // The limits 160 and 175 leave a gap, so no single colour can pass both the light and the
        // dark check.
        QVERIFY(all(lightness(), [](int l) { return l < 160; }));
        w.kit->desktop().setDarkOverride(true);
        // The widgets learn of the change through the event loop and redraw then, so the colours
        // are polled.
        QTRY_VERIFY(all(lightness(), [](int l) { return l > 175; }));
        // Going back proves that the symbols follow each change and not just the first.
        w.kit->desktop().setDarkOverride(false);
        QTRY_VERIFY(all(lightness(), [](int l) { return l < 160; }));
    }

    void pictures() {
        ApprovalScreenWorld w;
        QWidget frame;
        auto* stack = new QVBoxLayout(&frame);
        const QJsonObject design{{"willDo", "Send the landlord this email?"}, {"found", "Water came through the ceiling twice."},
                                 {"preview", QJsonObject{{"kind", "email"}, {"body", "Hello,\nthe ceiling leaks again."}}},
                                 {"impact", "Saves about 300 EUR"}, {"risk", QJsonObject{{"level", "high"}, {"line", "Goes out under your name"}}},
                                 {"confirmation", QJsonObject{}}};
        // Adding a card to the layout makes the frame its owner. The world is declared before the
        // frame, so the cards are deleted while it still exists.
        stack->addWidget(new ApprovalCardView(w.needs(), approvalOf("d1", {{"design", design}, {"expiresAt", "2026-03-01T12:00:00Z"}}), [] {}));
        stack->addWidget(new ApprovalCardView(w.needs(), approvalOf("q1", {{"decision", question}}), [] {}));
        // This hold ends at a fixed time, so the seconds in the picture depend on where the
        // world's clock starts.
        stack->addWidget(new ApprovalCardView(w.needs(), approvalOf("h1", {{"design", QJsonObject{{"state", "held"},
                                                                                                 {"heldUntil", "2026-03-01T09:00:09Z"}}}}), [] {}));
        stack->addWidget(new ApprovalAuditLine(QStringLiteral("Undone by you, 9:41. Nothing was sent."), true));
        stack->addWidget(new ApprovalCardView(w.needs(), approvalOf("e1", {{"status", "expired"}}), [] {}));
        frame.resize(520, 900);
        QVERIFY(savePicture(frame, QStringLiteral("approval-cards.png")));
    }
};

// The moc include has to follow the class: Q_OBJECT in a .cpp file needs the generated code in the
// same file, and Qt Test finds the slots through it.
QL_TEST(TestApprovalCardView)
#include "tst_ApprovalCardView.moc"
