/*
 * Drives the form that makes a new bot, the sheet that wraps the same form, and the prefill record
 * the sheet carries. The form turns its fields into a POST, refreshes the model when the answer
 * names a bot, then reports the id through one callback and asks to be closed through another; the
 * tests record both in calls and compare their order. Where a test has to act in the middle of a
 * create, it holds the answer in a stream and finishes it later. Answers are laid down before
 * create() is called, since the request goes out from there.
 */
#include "Quorlith/Bots/CreateAgentSheet.h"
#include "Quorlith/Bots/NewBotPage.h"
#include "Quorlith/BotFace/BotView.h"
#include "Quorlith/BotFace/LookPickers.h"
#include "Quorlith/Design/DesktopSettings.h"
#include "Quorlith/Design/QLChevron.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/Transitions.h"
#include "Quorlith/Platform/Haptics.h"
#include "Quorlith/Wire/Json.h"
#include "tests/Bots/BotsListWorld.h"
#include "tests/support/RequestBarrier.h"
#include "tests/support/TestMain.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QSet>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>
#include <QVariantAnimation>

namespace {

const QString post = QStringLiteral("POST");
const QString hires = QStringLiteral("/api/world/hires");
const QString state = QStringLiteral("/api/world/state");

}

// Both callbacks of the form write to this object, which outlives any single form, so a create can
// still report after its form is gone.
class TestNewBotPage : public QObject {
    Q_OBJECT
    std::unique_ptr<BotsListWorld> bots;
    // Declared after bots, so the form is destroyed before the model and the account it was built
    // from.
    std::unique_ptr<NewBotPage> form;
    QStringList calls;  // "made <id>" and "close", in order

    // Shows a form wired to this world. The callbacks capture the test object and not the form,
    // which lets them run after the form is deleted. A second call replaces the form but keeps the
    // world, so the service's counters run on.
    void makeForm() {
        form = std::make_unique<NewBotPage>(
            bots->kit(), bots->model(), bots->account->api(),
            [this](const QString& id) {
                // The model was refreshed before anyone is told.
                calls << QStringLiteral("made ") + id + QStringLiteral(" after ") +
                             QString::number(bots->service().count(QStringLiteral("GET"), state)) + QStringLiteral(" reads");
            },
            [this] { calls << QStringLiteral("close"); });
        form->resize(500, 800);
        form->show();
    }
    QLineEdit* nameField() { return form->findChild<QLineEdit*>(QStringLiteral("newbot.name")); }
    QPlainTextEdit* purposeField() { return form->findChild<QPlainTextEdit*>(QStringLiteral("newbot.purpose")); }
    QAbstractButton* createButton() { return form->findChild<QAbstractButton*>(QStringLiteral("newbot.create")); }
    // Gives an empty string when the text is missing or hidden, so a comparison fails with a
    // readable message, and QTRY_COMPARE can poll until the line appears.
    QString shown(const QString& name) {
        auto* text = form->findChild<QLText*>(name);
        return text && text->isVisible() ? text->text() : QString();
    }

private Q_SLOTS:
    // The record of calls has to be cleared by hand, because the same test object serves all the
    // tests.
    void init() {
        bots = std::make_unique<BotsListWorld>();
        QVERIFY(bots->account);
        calls.clear();
    }
    // The form goes first, as it was built from parts of bots.
    void cleanup() {
        form.reset();
        bots.reset();
    }

    // The expected body is written as JSON text, and a key that is missing there has to be missing
    // from the body as well.
    void body_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("purpose");
        QTest::addColumn<QString>("shape");
        QTest::addColumn<QString>("color");
        QTest::addColumn<QByteArray>("expected");
        // The name loses its spaces and line break. The purpose is nothing but white space, so it
        // is empty once trimmed and its key is left out.
        QTest::newRow("untouched look, blank purpose") << "  Atlas \n" << " \n " << "squircle" << "blue"
                                                       << QByteArray(R"({"name":"Atlas","shape":"squircle","color":"blue"})");
        QTest::newRow("purpose trimmed") << "Atlas" << "\n Chase invoices. " << "gem" << "teal"
                                         << QByteArray(R"({"name":"Atlas","purpose":"Chase invoices.","shape":"gem","color":"teal"})");
        // Neither the shape nor the color is one the form offers, and an unknown value drops its
        // own key without making the body fail.
        QTest::newRow("not offered: left out") << "Atlas" << "" << "rounded" << "#112233" << QByteArray(R"({"name":"Atlas"})");
        // "Gem" differs from the offered "gem" just by case, and that is enough to leave it out.
        QTest::newRow("palette but not offered") << "Atlas" << "" << "Gem" << "plum" << QByteArray(R"({"name":"Atlas"})");
    }
    void body() {
        QFETCH(QString, name);
        QFETCH(QString, purpose);
        QFETCH(QString, shape);
        QFETCH(QString, color);
        QFETCH(QByteArray, expected);
        // Compares parsed values, so the order of the keys and the spacing do not matter.
        QCOMPARE(QJsonValue(NewBotPage::body(name, purpose, shape, color)), Json::parse(expected));
    }

    // From the keyboard: Tab goes round every control of the form, and each says what it is.
    void everyControlIsReachedWithTabAndNamed_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("spoken");
        QTest::newRow("cancel") << "newbot.cancel" << "Cancel";
        QTest::newRow("create") << "newbot.create" << "Create";
        QTest::newRow("name") << "newbot.name" << "Name";
        QTest::newRow("purpose") << "newbot.purpose" << "What should I help with?";
        QTest::newRow("examples") << "newbot.examples" << "Start from an example";
    }
    // Each data row makes the whole round again on a new form and then looks at its one control.
    void everyControlIsReachedWithTabAndNamed() {
        QFETCH(QString, control);
        QFETCH(QString, spoken);
        makeForm();
        // Key presses go to the focused widget, and there is none until the window is active.
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        nameField()->setText(QStringLiteral("Atlas"));  // Create takes part once there is a name
        QTRY_VERIFY(QApplication::focusWidget());
        QWidget* start = QApplication::focusWidget();
        QSet<QString> reached;
        // The round normally ends when the focus is back where it began. The limit of 80 steps
        // ends it if Tab gets caught in a smaller circle that leaves the start out.
        for (int step = 0; step < 80; ++step) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            reached.insert(QApplication::focusWidget()->objectName());
            if (QApplication::focusWidget() == start) break;
        }
        // On a failure the names that were reached are printed, which shows where the round left
        // the control out.
        QVERIFY2(reached.contains(control), qPrintable(QStringList(reached.cbegin(), reached.cend()).join(QLatin1Char(' '))));
        auto* widget = form->findChild<QWidget*>(control);
        QCOMPARE(QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name), spoken);
    }

    void limitsAndGreeting() {
        makeForm();
        QCOMPARE(shown(QStringLiteral("newbot.hello")), QStringLiteral("Give me a name."));
        // A name of nothing but white space counts as no name: Create stays off and the greeting
        // does not change.
        nameField()->setText(QStringLiteral("  \t "));
        QVERIFY(!createButton()->isEnabled());
        QCOMPARE(shown(QStringLiteral("newbot.hello")), QStringLiteral("Give me a name."));
        nameField()->setText(QStringLiteral("  Atlas  "));
        QVERIFY(createButton()->isEnabled());
        // The greeting uses the trimmed name, so the spaces typed around it do not show.
        QCOMPARE(shown(QStringLiteral("newbot.hello")), QStringLiteral("Hi. I am Atlas."));
        // 31 characters keep the first 30, counted as people see them (a flag is one).
        const QString flag = QStringLiteral("\U0001F1E9\U0001F1EA");
        // One flag is two code points and four QChars, so 31 of them are 124 QChars and the cut
        // leaves 120. A limit counted in QChars would stop after 7 whole flags and split the next.
        nameField()->setText(flag.repeated(31));
        QCOMPARE(nameField()->text(), flag.repeated(30));
        purposeField()->setPlainText(QString(250, QLatin1Char('x')));
        // The letter x is a single QChar, so size() is also the number of characters: 250 go in
        // and 200 stay.
        QCOMPARE(purposeField()->toPlainText().size(), 200);
    }

    // The examples chevron turns a quarter on the row's spring as the list opens, and back on the
    // example's spring when a pick folds the list; under Reduce Motion both take the short ease.
    void theExamplesChevronTurns_data() {
        QTest::addColumn<bool>("reduced");
        QTest::newRow("motion") << false;
        QTest::newRow("reduce motion") << true;
    }
    void theExamplesChevronTurns() {
        QFETCH(bool, reduced);
        // Set before the form is built, so even its first animation runs under the setting being
        // tested.
        bots->kit().desktop().setReduceMotionOverride(reduced);
        makeForm();
        auto* chevron = form->findChild<QLChevron*>(QStringLiteral("newbot.examples.chevron"));
        QVERIFY(chevron);
        QCOMPARE(chevron->turn(), 0.0);
        // Tells which curve a turn runs on: the end value has to match first, then the 180 ms ease
        // under Reduce Motion, or else the duration of the given spring. A missing animation
        // counts as a failure, so a chevron that jumps does not pass.
        const auto onCurve = [reduced](QVariantAnimation* turn, qreal to, const QLMotion::Animation& spring) {
            if (!turn || turn->endValue().toReal() != to) return false;
            if (reduced) return turn->duration() == 180 && turn->easingCurve().type() == QEasingCurve::InOutQuad;
            return turn->duration() == spring.durationMs;
        };
        auto* box = form->findChild<QWidget*>(QStringLiteral("newbot.examplesBox"));
        // The closed height is the measure for both later checks: open has to be taller, and
        // folded again has to be exactly this.
        const int folded = box->height();
        form->findChild<QAbstractButton*>(QStringLiteral("newbot.examples"))->click();
        QVERIFY(onCurve(chevron->turning(), 90, QLMotion::springAnimation(0.4, 0.86)));
        // The list opens on the same spring: the box grows to it rather than jumping.
        const auto grewOnTheToggleSpring = [box, reduced] {
            // The last run has to be a change of size that was not carried out at once; a box that
            // jumps to its new height would leave no such run.
            const std::optional<QLTransition::Run> run = QLTransition::lastRun(box);
            return run && run->transition == QLTransition::Transition::size && !run->atOnce &&
                   run->animation.durationMs == (reduced ? 180 : QLMotion::springAnimation(0.4, 0.86).durationMs);
        };
        QVERIFY(grewOnTheToggleSpring());
        QVERIFY(QLTransition::running(box));
        QTRY_COMPARE(chevron->turn(), 90.0);
        QTRY_VERIFY(!QLTransition::running(box));
        QVERIFY(box->height() > folded);
        // Folded by the toggle, it shrinks on the spring too.
        form->findChild<QAbstractButton*>(QStringLiteral("newbot.examples"))->click();
        QVERIFY(grewOnTheToggleSpring());
        QTRY_VERIFY(!QLTransition::running(box));
        QCOMPARE(box->height(), folded);
        // Opened once more, because an example can be picked just from an open list.
        form->findChild<QAbstractButton*>(QStringLiteral("newbot.examples"))->click();
        // Waits for the full quarter turn, so the pick below starts its own turn from rest at 90.
        QTRY_COMPARE(chevron->turn(), 90.0);
        form->findChild<QAbstractButton*>(QStringLiteral("newbot.example.Outreach"))->click();
        // A pick folds the list on another spring, 0.25 and 1.0, than the toggle's 0.4 and 0.86,
        // so this also tells the two paths apart.
        QVERIFY(onCurve(chevron->turning(), 0, QLMotion::springAnimation(0.25, 1.0)));
        QTRY_COMPARE(chevron->turn(), 0.0);
        bots->kit().desktop().setReduceMotionOverride(false);
    }

    void thePurposeIsPaddedFromItsTextWithItsDividerAlongTheBottom() {
        makeForm();
        QPlainTextEdit* field = purposeField();
        // The text starts at the viewport's edge, which stands 10 from the field's top and bottom.
        QCOMPARE(field->document()->documentMargin(), 0.0);
        QCOMPARE(field->viewport()->geometry().top(), 10);
        // QRect::bottom() is the last row inside the rectangle, hence the extra 1: in a field 40
        // high with a viewport on rows 10 to 29, 40 - 29 - 1 gives 10.
        QCOMPARE(field->height() - field->viewport()->geometry().bottom() - 1, 10);
        // An empty field is one line high plus the two paddings of 10; with a line spacing of 17
        // that makes 37.
        QCOMPARE(field->height(), field->fontMetrics().lineSpacing() + 20);
        // No divider of its own below the field: the field draws it on its bottom edge.
        const QImage drawn = field->grab().toImage();
        // Row 2 lies in the top padding, where there is just the background, so a different colour
        // on the last row has to be the divider. Both pixels share one x, which keeps the
        // comparison to the vertical.
        QVERIFY(drawn.pixelColor(drawn.width() / 2, drawn.height() - 1) != drawn.pixelColor(drawn.width() / 2, 2));
    }

    void anExampleFillsThePurposeOnly() {
        makeForm();
        nameField()->setText(QStringLiteral("Atlas"));
        form->findChild<QAbstractButton*>(QStringLiteral("newbot.examples"))->click();
        QVERIFY(form->examplesOpen());
        form->findChild<QAbstractButton*>(QStringLiteral("newbot.example.Collections"))->click();
        QCOMPARE(form->purpose(), QStringLiteral("Chase late invoices and tell me who still owes."));
        QVERIFY(!form->examplesOpen());
        // The list folds away on the example's spring, and the purpose takes the words through a swap.
        QWidget* list = form->findChild<QAbstractButton*>(QStringLiteral("newbot.example.Collections"))->parentWidget();
        QCOMPARE(QLTransition::lastRun(list)->transition, QLTransition::Transition::leave);
        QCOMPARE(QLTransition::lastRun(list)->animation.durationMs, NewBotPage::exampleMotion().durationMs);
        QCOMPARE(QLTransition::lastRun(purposeField())->transition, QLTransition::Transition::swap);
        // The list stays visible while it leaves, so its going is polled for, whereas
        // examplesOpen() is already false right after the click.
        QTRY_VERIFY(!list->isVisible());
        // The pick was counted once, and the three checks that follow show that it left the name,
        // the shape and the color alone.
        QCOMPARE(form->picks(), 1);
        QCOMPARE(form->name(), QStringLiteral("Atlas"));
        QCOMPARE(form->shape(), QStringLiteral("squircle"));
        QCOMPARE(form->color(), QStringLiteral("blue"));

        // A picked shape passes into the preview on the look's spring.
        auto* preview = form->findChild<BotView*>(QStringLiteral("newbot.face"));
        for (BotLookCell* cell : form->findChild<BotShapePicker*>(QStringLiteral("newbot.shapes"))->cells())
            if (cell->name() == QLatin1String("gem")) cell->click();
        // Also catches a picker without a "gem" cell: the loop would then click nothing and the
        // shape would still be "squircle".
        QCOMPARE(form->shape(), QStringLiteral("gem"));
        const std::optional<QLTransition::Run> run = QLTransition::lastRun(preview);
        QVERIFY(run && run->transition == QLTransition::Transition::swap);
        QCOMPARE(run->animation.durationMs, NewBotPage::lookMotion().durationMs);
        // Read without waiting, because the preview holds the new look from the start of the swap,
        // not from its end.
        QVERIFY(preview->input().look.shape == BotShapeKind::gem);
    }

    void madeOnceThenToldThenClosed() {
        makeForm();
        // The answer is held back, so the form stays in its loading phase for as long as the
        // checks below need it.
        auto held = bots->service().stream(post, hires, 200, "application/json");
        nameField()->setText(QStringLiteral("Atlas"));
        createButton()->click();
        form->create();  // a second press while the first runs
        QVERIFY(form->phase().is(QLButtonPhase::Case::loading));
        QCOMPARE(createButton()->text(), QStringLiteral("Creating"));
        QTRY_VERIFY(held->opened());
        // A count of 1 proves something just when a second request would have arrived by now, so
        // the barrier goes before the count.
        QVERIFY(requestBarrier(bots->account->context().network(), bots->service()));
        QCOMPARE(bots->service().count(post, hires), 1);
        // Taken while the answer is still held, so the refresh that follows the create is not in
        // it. If it is 1, the record has to read "after 2 reads", which proves that the model was
        // read again before the callback ran.
        const int readsBefore = bots->service().count(QStringLiteral("GET"), state);
        held->push(R"({"id":"hire-1"})");
        held->finish();
        QTRY_COMPARE(calls.size(), 2);
        // The order counts as well: the id is handed over first, and the form asks to be closed
        // after that.
        QCOMPARE(calls, (QStringList{QStringLiteral("made hire-1 after %1 reads").arg(readsBefore + 1), "close"}));
        QCOMPARE(form->creates(), 1);
    }

    // Return in the name moves on to the purpose and sends nothing; Return in the purpose creates,
    // Shift+Return there starts a new line, and Ctrl+Return in the name creates at once.
    void returnMovesFromTheNameThenCreates() {
        makeForm();
        // hasFocus() is true just in an active window, and this test follows the focus from field
        // to field.
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        bots->service().on(post, hires, FakeService::Response::json(R"({"id":"hire-1"})"));
        nameField()->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(nameField(), QStringLiteral("Atlas"));
        QTest::keyClick(nameField(), Qt::Key_Return);
        QVERIFY(purposeField()->hasFocus());
        QCOMPARE(form->creates(), 0);
        QVERIFY(form->phase().is(QLButtonPhase::Case::idle));
        QTest::keyClicks(purposeField(), QStringLiteral("Books"));
        QTest::keyClick(purposeField(), Qt::Key_Return, Qt::ShiftModifier);
        QCOMPARE(form->creates(), 0);
        QTest::keyClick(purposeField(), Qt::Key_Return);
        // Two entries mean that the id was handed over and the form asked to close, so the create
        // has run to its end.
        QTRY_COMPARE(calls.size(), 2);
        QCOMPARE(bots->service().count(post, hires), 1);

        calls.clear();
        // A new form in the same world: the POST counter is not reset, so one more create takes it
        // from 1 to 2.
        makeForm();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        nameField()->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(nameField(), QStringLiteral("Vega"));
        QTest::keyClick(nameField(), Qt::Key_Return, Qt::ControlModifier);
        QTRY_COMPARE(calls.size(), 2);
        QCOMPARE(bots->service().count(post, hires), 2);
    }

    void conflictsShowUnderTheName_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("words");
        QTest::newRow("the service's words") << QByteArray(R"({"error":"Atlas is taken. Try Atlas 2."})") << "Atlas is taken. Try Atlas 2.";
        // Without words from the service the form writes its own and uses the trimmed name, so "
        // Atlas " appears as "Atlas".
        QTest::newRow("no words") << QByteArray("{}") << "You already have a bot named Atlas.";
    }
    void conflictsShowUnderTheName() {
        QFETCH(QByteArray, answer);
        makeForm();
        bots->service().on(post, hires, FakeService::Response::json(answer, 409));
        nameField()->setText(QStringLiteral(" Atlas "));
        form->create();
        QTRY_VERIFY(form->nameTaken().has_value());
        QTEST(shown(QStringLiteral("newbot.nameTaken")), "words");
        // A taken name is not a failed create: the phase goes back to idle, whereas an answer
        // without an id ends in the failure phase. Create stays on and the focus returns to the
        // name, ready for another try.
        QVERIFY(form->phase().is(QLButtonPhase::Case::idle));
        QVERIFY(createButton()->isEnabled());
        QTRY_VERIFY(nameField()->hasFocus());
        QVERIFY(calls.isEmpty());
        // Editing the name clears the words.
        nameField()->setText(QStringLiteral("Atlas 2"));
        QVERIFY(!form->nameTaken());
    }

    void otherFailuresShowTheLine() {
        makeForm();
        bots->service().on(post, hires, FakeService::Response::json("{}", 500));
        nameField()->setText(QStringLiteral("Atlas"));
        purposeField()->setPlainText(QStringLiteral("Books"));
        // Clears whatever filling in the form may have counted, so the numbers below belong to the
        // create alone.
        bots->kit().haptics().resetCounters();
        // The impact is felt within the call, so it is checked at once. The error depends on the
        // answer and is read after the problem line has appeared.
        form->create();
        // The press is a medium impact; the failure is felt as an error.
        QCOMPARE(bots->kit().haptics().mediumImpactCount(), 1);
        QCOMPARE(bots->kit().haptics().lightImpactCount(), 0);
        QTRY_COMPARE(shown(QStringLiteral("newbot.problem")), NewBotPage::failedText);
        QCOMPARE(bots->kit().haptics().errorCount(), 1);
        // The fields keep their contents, so the user can try again without typing them a second
        // time.
        QCOMPARE(form->name(), QStringLiteral("Atlas"));
        QCOMPARE(form->purpose(), QStringLiteral("Books"));
        QVERIFY(calls.isEmpty());
    }

    // An answer that names no new bot is a failed create: nothing opens and the form stays, with its line.
    void anAnswerWithoutIdFails_data() {
        // Three ways to have no usable id: the key is missing, the text is empty, or the value is
        // a number, which is not turned into "7".
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("no id") << QByteArray("{}");
        QTest::newRow("empty id") << QByteArray(R"({"id":""})");
        QTest::newRow("id not a text") << QByteArray(R"({"id":7})");
    }
    void anAnswerWithoutIdFails() {
        QFETCH(QByteArray, answer);
        makeForm();
        // Served in the same way as the successful creates, so it is the body alone that makes
        // this one fail.
        bots->service().on(post, hires, FakeService::Response::json(answer));
        nameField()->setText(QStringLiteral("Atlas"));
        form->create();
        QTRY_COMPARE(shown(QStringLiteral("newbot.problem")), NewBotPage::failedText);
        QVERIFY(form->phase().is(QLButtonPhase::Case::failure));
        QCOMPARE(form->name(), QStringLiteral("Atlas"));
        // The failure phase does not lock the button, so the same form can send again.
        QVERIFY(createButton()->isEnabled());
        QVERIFY(calls.isEmpty());
    }

    // Cancel closes the form at once; the create it started still refreshes the model and hands the new
    // id to whoever opened the form, though the form itself is gone by then.
    void afterCancelTheCreateStillHandsOverTheBot() {
        makeForm();
        auto held = bots->service().stream(post, hires, 200, "application/json");
        const int readsBefore = bots->service().count(QStringLiteral("GET"), state);
        nameField()->setText(QStringLiteral("Atlas"));
        form->create();
        // The request has to be on its way before Cancel is pressed, or there would be no running
        // create to outlive the form.
        QTRY_VERIFY(held->opened());
        form->findChild<QAbstractButton*>(QStringLiteral("newbot.cancel"))->click();
        // At this point there is just the close: Cancel does not wait for the answer.
        QCOMPARE(calls, QStringList{"close"});
        form.reset();  // the stack lets go of the closed form
        held->push(R"({"id":"hire-1"})");
        held->finish();
        QTRY_COMPARE(calls.size(), 2);
        // The reverse of the usual order, with "close" before "made". The one extra read shows
        // that the refresh still ran without the form.
        QCOMPARE(calls, (QStringList{"close", QStringLiteral("made hire-1 after %1 reads").arg(readsBefore + 1)}));
    }

    // The chat's sheet keeps a presenter's prefill and starts from the form's own values; cancelled during
    // a create it is deleted, and the presenter still learns the new bot's id.
    void theSheetKeepsItsPrefillAndStartsEmpty() {
        const BotPrefill prefill{QStringLiteral("collections"), QStringLiteral("daily"), QStringList{QStringLiteral("mail")}, 12};
        QStringList made;
        // The sheet has no owner here: closing it deletes it, through the attribute set below, and
        // the QPointer then turns null, which is how the test sees it happen.
        QPointer<CreateAgentSheet> sheet = new CreateAgentSheet(bots->kit(), bots->model(), bots->account->api(), prefill,
                                                                [&made](const QString& id) { made << id; });
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        // The prefill is kept on the sheet, while the checks below show that none of it reaches
        // the form's fields.
        QCOMPARE(sheet->prefill(), std::optional<BotPrefill>(prefill));
        // Belongs to the sheet and goes with it, so page is not used again once the sheet is
        // closed.
        NewBotPage* page = sheet->form();
        QCOMPARE(page->name(), QString());
        QCOMPARE(page->purpose(), QString());
        QCOMPARE(page->shape(), QStringLiteral("squircle"));
        QCOMPARE(page->color(), QStringLiteral("blue"));

        auto held = bots->service().stream(post, hires, 200, "application/json");
        sheet->show();
        page->findChild<QLineEdit*>(QStringLiteral("newbot.name"))->setText(QStringLiteral("Atlas"));
        page->create();
        QTRY_VERIFY(held->opened());
        page->cancel();
        // Polled, because a widget that deletes itself on close is deleted later by the event
        // loop, not inside the call.
        QTRY_VERIFY(!sheet);
        held->push(R"({"id":"hire-2"})");
        held->finish();
        QTRY_COMPARE(made, QStringList{QStringLiteral("hire-2")});
    }

    // The prefill's wire form: absent optional keys are left out; "template" is required.
    void prefillRecord() {
        // All four values are set, so the round trip through JSON covers every key; the bare
        // record below covers the case where just the template is there.
        const BotPrefill whole{QStringLiteral("t"), QStringLiteral("s"), QStringList{QStringLiteral("a"), QStringLiteral("b")}, 5};
        QCOMPARE(QJsonValue(whole.toJson()), Json::parse(R"({"template":"t","scheduleId":"s","tools":["a","b"],"actionsPerDay":5})"));
        QCOMPARE(BotPrefill::fromJson(whole.toJson()), whole);
        const BotPrefill bare{QStringLiteral("t"), std::nullopt, std::nullopt, std::nullopt};
        QCOMPARE(QJsonValue(bare.toJson()), Json::parse(R"({"template":"t"})"));
        QCOMPARE(BotPrefill::fromJson(Json::parse(R"({"template":"t"})")), bare);
        QVERIFY(qHash(whole) != qHash(bare));
        // Without its template the record is refused with a DecodingError, whereas a missing
        // optional key, as in the bare record, just reads back as empty.
        QVERIFY_THROWS_EXCEPTION(DecodingError, BotPrefill::fromJson(Json::parse(R"({"scheduleId":"s"})")));
    }
};

QL_TEST(TestNewBotPage)
#include "tst_NewBotPage.moc"
