/*
 * Checks a run's page and the actions behind it against a scripted service. RunActions is called
 * directly to see which request a pause, resume, steer note or routine post makes; RunView is
 * driven through RunPage, which owns the service, the clock, the store of drafts and the page. For
 * polling, a test scripts the next answer, waits until the page has set its alarm, advances the
 * manual clock and waits for the result. Moving the clock before the alarm is set would upset that
 * order, as answers come in through the event loop.
 */
#include "Quorlith/Automations/RunView.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/QLButton.h"
#include "Quorlith/Design/QLForm.h"
#include "Quorlith/Stores/Automations/RepeatJobsStore.h"
#include "Quorlith/Stores/Automations/RunActions.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Work/ThinkingOrbs.h"
#include "tests/Automations/AutomationFixture.h"
#include "tests/Chat/ManualClock.h"
#include "tests/support/Waits.h"
#include "tests/support/AppWorld.h"
#include "tests/support/Await.h"
#include "tests/support/TestMain.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>

namespace {
const QString routines = QStringLiteral("/api/world/schedules");
// The order and the gaps matter to the name matching. Two longer names come before the exact
// "Weekly", one entry has no id to post to, and one has a blank name, which as plain text would be
// found inside any title.
const QByteArray twoRoutines =
    R"({"state":"ok","jobs":[{"id":"r-report","name":"weekly report"},{"id":"r-sales","name":"Weekly Sales"},{"name":"no id"},)"
    R"({"id":"r-blank","name":""},{"id":"r-week","name":"Weekly"}]})";
const QString jobPath = QStringLiteral("/api/world/home-jobs/j-1");

// Builds the job's record. `steps` is raw JSON, already joined with commas, and goes in unchecked.
// The cursor stays 0 whatever the steps are, so a `since` above 0 in a later request comes from
// the step numbers.
QByteArray job(const char* state, const char* steps = "") {
    return QStringLiteral(R"({"id":"j-1","kind":"run","title":"Weekly report","state":"%1","steps":[%2],"cursor":0})")
        .arg(QLatin1String(state), QLatin1String(steps))
        .toUtf8();
}

// The text goes into the JSON unescaped, so it must hold no quotes, backslashes or line breaks.
QByteArray step(int n, const char* text) {
    return QStringLiteral(R"({"n":%1,"at":"2026-03-01T09:00:00Z","kind":"read","text":"%2"})").arg(n).arg(QLatin1String(text)).toUtf8();
}

// A run page over a scripted job, on a clock only the test moves.
struct RunPage {
    // The order of the members counts: `drafts` is built from `f.api`, and the view is given
    // references or pointers to the members above it.
    AutomationFixture f;
    ManualClock clock;
    RepeatJobsStore drafts{f.api};
    QPointer<RunView> view;
    explicit RunPage(UiKit* kit = nullptr) { make(kit); }
    // Builds a page over the same service, clock and drafts, which is how a test opens the run a
    // second time. It does not delete a page that is already there, so delete `view` first.
    void make(UiKit* kit = nullptr) {
        view = new RunView(f.api, clock, kit, &drafts, QStringLiteral("j-1"), QStringLiteral("Weekly report"), std::nullopt);
        view->resize(600, 700);
    }
    // The body runs before the members are destroyed, so the page goes while its clock, service
    // and drafts still exist. If a test has deleted the page itself, the QPointer is null and this
    // does nothing.
    ~RunPage() { delete view; }
    // Sets what the reads of the job get from now on; a page already shown notices it at its next
    // read.
    void answer(const QByteArray& json, int status = 200) {
        f.service.on(QStringLiteral("GET"), jobPath, FakeService::Response::json(json, status));
    }
    // Counts by the bare path, which also finds reads that carry a `?since=` query.
    [[nodiscard]] int reads() const { return f.service.count(QStringLiteral("GET"), jobPath); }
    // Gives the path with its query, so a test can see which step was asked from. There must have
    // been a read, since last() needs a list that is not empty.
    [[nodiscard]] QString lastPath() const { return f.service.requests(QStringLiteral("GET"), jobPath).last().path; }
    // Puts number and text together, as in "1 Reading", so one comparison covers the order, the
    // numbers and the words.
    [[nodiscard]] QStringList stepTexts() const {
        QStringList texts;
        for (const HomeJobLive::Step& s : view->steps()) texts.append(QString::number(s.n) + u' ' + s.text);
        return texts;
    }
};

}  // namespace

// The class has no fields: a test that needs a service or page builds its own, so no test depends
// on what another left behind.
class TestRuns : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // `reads` is how many times the list of routines is fetched, which shows whether the name had
    // to be looked up at all. `posted` is the one path that may get a POST.
    void pauseFindsItsRoutine_data() {
        QTest::addColumn<QString>("routineId");
        QTest::addColumn<QString>("jobId");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("reads");
        QTest::addColumn<QString>("posted");  // empty: nothing posted
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("said");    // empty: success
        const QString cancel = QStringLiteral("/api/world/home-jobs/j-1");
        // A known routine id settles it: the title matches nothing, and the list is not read.
        QTest::newRow("by routine id") << "r-1" << "j-1" << "Anything" << 0 << "/api/world/schedules/r-1" << "pause" << "";
        // The title differs in case and has a space at its end, and still counts as the exact
        // name.
        QTest::newRow("exact name in other case") << "" << "j-1" << "weekly sales " << 1 << "/api/world/schedules/r-sales" << "pause" << "";
        QTest::newRow("exact id") << "" << "j-1" << "R-REPORT" << 1 << "/api/world/schedules/r-report" << "pause" << "";
        // Both "weekly report" and "Weekly" are inside this title; the one that comes first in the
        // list is taken.
        QTest::newRow("name inside the title") << "" << "j-1" << "Send the weekly report now" << 1 << "/api/world/schedules/r-report"
                                               << "pause" << "";
        // Matching works the other way round too: here the title is a part of the names. "eekly"
        // is in three of them, and the first gives r-report.
        QTest::newRow("two inexact: the first") << "" << "j-1" << "eekly" << 1 << "/api/world/schedules/r-report" << "pause" << "";
        // "WEEKLY" is inside "weekly report" and "Weekly Sales", which come earlier, but equals
        // "Weekly". The search therefore cannot stop at the first partial match.
        QTest::newRow("a later exact beats them") << "" << "j-1" << "WEEKLY" << 1 << "/api/world/schedules/r-week" << "pause" << "";
        // The list is read and nothing fits, the blank name included, so the job itself gets
        // "cancel" instead of "pause".
        QTest::newRow("no routine: the job is cancelled") << "" << "j-1" << "Tidy the inbox" << 1 << cancel << "cancel" << "";
        // Once trimmed there is no name to look for, so the list is not read and the job is
        // cancelled straight away.
        QTest::newRow("blank title: the job is cancelled") << "" << "j-1" << "  \n" << 0 << cancel << "cancel" << "";
        // With neither a routine nor a job there is nothing to post to, and the answer is a
        // sentence for the owner.
        QTest::newRow("no routine, no job") << "" << "" << "  \n" << 0 << "" << "" << "This run cannot be paused from here.";
    }
    void pauseFindsItsRoutine() {
        QFETCH(QString, routineId);
        QFETCH(QString, jobId);
        QFETCH(QString, title);
        QFETCH(int, reads);
        QFETCH(QString, posted);
        QFETCH(QString, action);
        QFETCH(QString, said);
        AutomationFixture f;
        f.service.on(QStringLiteral("GET"), routines, FakeService::Response::json(twoRoutines));
        for (const char* id : {"r-1", "r-sales", "r-report", "r-week", "r-blank"})
            f.service.on(QStringLiteral("POST"), routines + u'/' + QLatin1String(id), FakeService::Response::empty(204));
        f.service.on(QStringLiteral("POST"), jobPath, FakeService::Response::json("{}"));
        // An empty column stands for a missing routine id, which the call takes as nullopt and not
        // as an empty string.
        const auto outcome =
            await(RunActions::pause(f.api, routineId.isEmpty() ? std::nullopt : std::optional(routineId), jobId, title));
        QVERIFY(outcome.ok());
        // The outcome has two layers: ok() says the call finished, and the value inside is the
        // text to show, or nullopt on success. The row that cannot be paused is ok() as well.
        QCOMPARE(outcome.value->value_or(QString()), said);
        QCOMPARE(f.service.count(QStringLiteral("GET"), routines), reads);
        // All requests are gathered, not those of one path, so a second POST to some other routine
        // or to the job would make the lists differ.
        const QList<FakeService::Request> posts = f.service.requests();
        QStringList postPaths;
        for (const FakeService::Request& r : posts)
            if (r.method == QLatin1String("POST")) postPaths.append(r.path);
        QCOMPARE(postPaths, posted.isEmpty() ? QStringList() : QStringList{posted});
        if (!posted.isEmpty()) QCOMPARE(f.body(QStringLiteral("POST"), posted), QJsonObject({{"action", action}}));
    }

    // Pausing a run that no routine made stops its job, and the page shows it paused.
    void pauseWithoutARoutineCancelsTheJob() {
        // The list of routines is empty, so the title "Weekly report" finds no match and the pause
        // falls back to the job. The page is never shown; act() works without that.
        RunPage p;
        p.f.service.on(QStringLiteral("GET"), routines, FakeService::Response::json(R"({"state":"ok","jobs":[]})"));
        p.f.service.on(QStringLiteral("POST"), jobPath, FakeService::Response::json("{}"));
        p.view->act(QStringLiteral("pause"));
        // act() returns before its requests are answered, so the result is read once acting() has
        // turned false.
        QTRY_VERIFY_WITH_TIMEOUT(!p.view->acting(), QLTest::waitMs);
        QCOMPARE(p.view->said().value_or(QString()), QStringLiteral("Paused."));
        QVERIFY(p.view->paused());
        // The owner asked for a pause and reads "Paused.", but what the job receives is "cancel".
        QCOMPARE(p.f.body(QStringLiteral("POST"), jobPath), QJsonObject({{"action", "cancel"}}));
    }

    // resume() is given no job id, so unlike pause() it has no job to fall back on. The answer
    // here has no `jobs` key at all, and that too ends in the sentence and not in a failed call.
    void resumeWithoutARoutineSaysSo() {
        AutomationFixture f;
        f.service.on(QStringLiteral("GET"), routines, FakeService::Response::json(R"({"state":"ok"})"));
        const auto outcome = await(RunActions::resume(f.api, std::nullopt, QStringLiteral("Tidy")));
        QCOMPARE(outcome.value->value_or(QString()), QStringLiteral("This run cannot be resumed from here."));
    }

    void steerNoteIsAChatTurnWithOnlyMessageAndClientId() {
        AutomationFixture f;
        f.service.on(QStringLiteral("POST"), RunActions::steerPath, FakeService::Response::json("{}"));
        // The spaces and the line break around the note are trimmed, and the title is put before
        // it in quotes.
        const auto outcome = await(RunActions::sendSteer(f.api, QStringLiteral("Weekly report"), QStringLiteral(" use the new logo\n")));
        QVERIFY(outcome.ok());
        QCOMPARE(*outcome.value, std::nullopt);
        const QJsonObject body = f.body(QStringLiteral("POST"), RunActions::steerPath);
        // QJsonObject gives its keys sorted, so this comparison does not depend on the order they
        // were added in, and any extra field fails it.
        QCOMPARE(body.keys(), QStringList({"clientId", "message"}));
        QCOMPARE(body.value("message").toString(), QStringLiteral("About the run \"Weekly report\": use the new logo"));
        QCOMPARE(body.value("clientId").toString().size(), 36);
    }

    void aFailedRoutinePostGivesItsText() {
        AutomationFixture f;
        f.service.on(QStringLiteral("POST"), routines + QStringLiteral("/r-1"), FakeService::Response::json(R"({"error":"x"})", 500));
        // A refused post still has a value in its outcome, namely the text to show. The test asks
        // that there is some text and leaves its wording open.
        const auto outcome = await(RunActions::post(f.api, QStringLiteral("r-1"), QStringLiteral("run")));
        QVERIFY(outcome.value->has_value());
        QVERIFY(!outcome.value->value().isEmpty());
    }

    // Stop shows the run paused before its answer and keeps it so; a refused stop puts it back.
    void stopShowsPausedUntilItIsRefused_data() {
        // `said` is left empty for the refusal, where the test asks for some text and not for an
        // exact sentence.
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("pausedAfter");
        QTest::addColumn<QString>("said");
        QTest::newRow("stopped") << 200 << true << "Stopped.";
        QTest::newRow("refused") << 500 << false << "";
    }
    void stopShowsPausedUntilItIsRefused() {
        QFETCH(int, status);
        QFETCH(bool, pausedAfter);
        QFETCH(QString, said);
        RunPage p;
        // The held answer keeps the request open until release(), which gives the test a moment
        // between the click and the outcome to look at.
        const auto held = FakeService::hold();
        p.f.service.on(QStringLiteral("POST"), jobPath, FakeService::Response::json(status == 200 ? "{}" : R"({"error":"Nope."})", status).held(held));
        p.view->act(QStringLiteral("stop"));
        // Checked before the event loop runs again, so the paused state must be set inside act()
        // and cannot have come from an answer.
        QVERIFY(p.view->paused());
        // Once the request waits at the service, the page is looked at again: paused must hold for
        // the whole wait, not just at the click.
        QTRY_COMPARE_WITH_TIMEOUT(held->waiting(), 1, QLTest::waitMs);
        QVERIFY(p.view->paused());
        held->release();
        QTRY_VERIFY_WITH_TIMEOUT(!p.view->acting(), QLTest::waitMs);
        // After a 200 the page stays paused; after a 500 the early change is taken back.
        QCOMPARE(p.view->paused(), pausedAfter);
        if (!said.isEmpty()) QCOMPARE(p.view->said().value_or(QString()), said);
        else QVERIFY(!p.view->said().value_or(QString()).isEmpty());
    }

    // Four states have words of their own. "queued", a state that is not known and an empty one
    // share the waiting text, so a new state from the server still reads as something.
    void stateWords_data() {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("word");
        QTest::newRow("claimed") << "claimed" << "Running";
        QTest::newRow("done") << "done" << "Done";
        QTest::newRow("failed") << "failed" << "Failed";
        QTest::newRow("canceled") << "canceled" << "Stopped";
        QTest::newRow("queued") << "queued" << "Waiting for the computer";
        QTest::newRow("unknown") << "paused-ish" << "Waiting for the computer";
        QTest::newRow("empty") << "" << "Waiting for the computer";
    }
    void stateWords() {
        QFETCH(QString, state);
        QFETCH(QString, word);
        QCOMPARE(RunView::stateWord(state).text, word);
    }

    // The page reads its run at once when shown, then every 2 s while the run waits for or holds its
    // computer and every 15 s once it does not, finished runs too; hidden or gone, nothing is read and no
    // timer waits; shown again, it reads at once.
    void thePageReadsItsRunAtItsPaceOnlyWhileShown() {
        RunPage page;
        page.answer(job("queued"));
        // Building the page reads nothing; the first read comes with show().
        QCOMPARE(page.reads(), 0);
        page.view->show();
        QTRY_COMPARE(page.reads(), 1);
        QTRY_COMPARE(page.clock.nextAlarmDelay(), qint64(RunView::waitingPollMs));
        // One millisecond short of the pace the alarm still waits with 1 left, and that last
        // millisecond sets off the second read. This pins the pace exactly.
        page.clock.advance(RunView::waitingPollMs - 1);
        QCOMPARE(page.clock.nextAlarmDelay(), qint64(1));
        page.clock.advance(1);
        QTRY_COMPARE(page.reads(), 2);

        // Running on the computer still counts as waiting; a state the page does not know does not.
        page.answer(job("claimed", step(1, "Reading the sales sheet").constData()));
        // The alarm is waited for before the clock moves: it is set again after a read's answer
        // has come in, which takes turns of the event loop.
        QTRY_COMPARE(page.clock.nextAlarmDelay(), qint64(RunView::waitingPollMs));
        page.clock.advance(RunView::waitingPollMs);
        QTRY_COMPARE(page.view->steps().size(), qsizetype(1));
        QTRY_COMPARE(page.clock.nextAlarmDelay(), qint64(RunView::waitingPollMs));
        page.answer(job("done"));
        page.clock.advance(RunView::waitingPollMs);
        QTRY_COMPARE(page.view->live()->state, QStringLiteral("done"));
        // The read that brings "done" was still made at the waiting pace; the slower pace starts
        // with the alarm set after it.
        QTRY_COMPARE(page.clock.nextAlarmDelay(), qint64(RunView::restingPollMs));
        // Step 1 came with the read before, so this one asks for what follows it, although the
        // job's cursor said 0.
        QVERIFY(page.lastPath().endsWith(QLatin1String("?since=1")));
        const int beforeRest = page.reads();
        page.clock.advance(RunView::restingPollMs);
        QTRY_COMPARE(page.reads(), beforeRest + 1);
        QTRY_COMPARE(page.clock.nextAlarmDelay(), qint64(RunView::restingPollMs));

        page.view->hide();
        // A delay of -1 means that no alarm is waiting. The clock then moves ten resting periods
        // on to show that none is set later either.
        QTRY_COMPARE(page.clock.nextAlarmDelay(), qint64(-1));
        page.clock.advance(10 * RunView::restingPollMs);
        QCOMPARE(page.clock.nextAlarmDelay(), qint64(-1));
        const int hiddenReads = page.reads();
        // The read comes without moving the clock, and the next alarm has the resting pace,
        // because the last record was "done".
        page.view->show();
        QTRY_COMPARE(page.reads(), hiddenReads + 1);
        QTRY_COMPARE(page.clock.nextAlarmDelay(), qint64(RunView::restingPollMs));
        // The clock belongs to RunPage and outlives the page, so it can be asked whether the
        // deleted page left an alarm behind.
        delete page.view;
        QTRY_COMPARE(page.clock.nextAlarmDelay(), qint64(-1));
    }

    // A failed read keeps what was shown, says why at the end of the page and tries again at the pace of
    // the last record; before any record that is 2 s. The next good read takes the failure away.
    void aFailedReadKeepsTheRunAndComesBack() {
        RunPage page;
        // The very first read fails, so there is no record yet to take a pace from.
        page.answer(R"({"error":"down"})", 500);
        page.view->show();
        QTRY_VERIFY(page.view->error().has_value());
        QVERIFY(page.view->findChild<QLText*>(QStringLiteral("run.error"))->isVisible());
        QTRY_COMPARE(page.clock.nextAlarmDelay(), qint64(RunView::waitingPollMs));
        page.answer(job("claimed", step(1, "Reading").constData()));
        page.clock.advance(RunView::waitingPollMs);
        QTRY_VERIFY(!page.view->error().has_value());
        // The error text is hidden and not removed: findChild() must still find it here for
        // isVisible() to be called on it.
        QVERIFY(!page.view->findChild<QLText*>(QStringLiteral("run.error"))->isVisible());
        page.answer(R"({"error":"down"})", 500);
        page.clock.advance(RunView::waitingPollMs);
        QTRY_VERIFY(page.view->error().has_value());
        // The second failure comes after a good record, and both the state and the step from that
        // record are still there.
        QCOMPARE(page.view->live()->state, QStringLiteral("claimed"));
        QCOMPARE(page.stepTexts(), QStringList{QStringLiteral("1 Reading")});
    }

    // The job's own failure closes its steps: its words as a label with the octagon cross, both in red.
    void aFailedJobShowsItsErrorWithItsSymbol() {
        RunPage page;
        page.answer(R"({"id":"j-1","kind":"run","title":"Weekly report","state":"failed","error":"The disk is full.","steps":[],"cursor":0})");
        page.view->show();
        QWidget* row = nullptr;
        // The search is repeated inside the wait because the row may not be there, or not be
        // visible, until the read has been handled. The pointer from the last try is the one used
        // below.
        QTRY_VERIFY((row = page.view->findChild<QWidget*>(QStringLiteral("run.jobErrorRow"))) && row->isVisible());
        auto* text = row->findChild<QLText*>(QStringLiteral("run.jobError"));
        QCOMPARE(text->text(), QStringLiteral("The disk is full."));
        QCOMPARE(text->color(), QLText::toneColor(QLText::Tone::red));
        auto* symbol = row->findChild<QLGlyph*>(QStringLiteral("run.jobError.symbol"));
        QVERIFY(symbol);
        QCOMPARE(symbol->name().toString(), QStringLiteral("xmark.octagon.fill"));
        QVERIFY(symbol->isVisible());
    }

    // Proof shows only with an item; a web address is a link, anything else the label alone.
    void proofShowsItsItemsAndLinksOnlyWebAddresses_data() {
        QTest::addColumn<QString>("proof");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<QStringList>("links");
        QTest::addColumn<QStringList>("plain");
        // No proof at all and an empty list must look the same: no heading, no links.
        QTest::newRow("absent") << "" << false << QStringList() << QStringList();
        QTest::newRow("empty") << R"(,"proof":[])" << false << QStringList() << QStringList();
        QTest::newRow("mixed") << R"(,"proof":[{"kind":"link","label":"Invoice sent","url":"https://shop.test/i/1"},{"kind":"link","label":"Odd","url":"http://[bad"},)"
                                  R"j({"kind":"link","label":"Script","url":"javascript:alert(1)"},{"kind":"note","label":"Bare"}])j"
                               << true << QStringList{"Invoice sent"} << QStringList{"Odd", "Script", "Bare"};
    }
    void proofShowsItsItemsAndLinksOnlyWebAddresses() {
        QFETCH(QString, proof);
        QFETCH(bool, shown);
        QFETCH(QStringList, links);
        QFETCH(QStringList, plain);
        RunPage page;
        // The proof text brings its own leading comma, so an empty one leaves the JSON valid.
        page.answer(QStringLiteral(R"({"id":"j-1","kind":"run","title":"Weekly report","state":"done","steps":[],"cursor":0%1})").arg(proof).toUtf8());
        page.view->show();
        QTRY_VERIFY_WITH_TIMEOUT(page.view->live().has_value(), QLTest::waitMs);
        // Looks for a text in both kinds of label, since section headings are QLabels.
        // isVisibleTo() asks about the page's own parts, so a label that exists but is hidden
        // inside the page does not count.
        const auto showing = [&](const QString& text) {
            for (QLText* t : page.view->findChildren<QLText*>())
                if (t->text() == text && t->isVisibleTo(page.view)) return true;
            for (QLabel* t : page.view->findChildren<QLabel*>())  // a section's heading
                if (t->text() == text && t->isVisibleTo(page.view)) return true;
            return false;
        };
        QCOMPARE(showing(QStringLiteral("Proof it is done")), shown);
        // Whatever button is left besides the run's own actions must be a proof link. Comparing
        // the whole list also catches a link made for "Odd" or "Script".
        QStringList buttons;
        for (QLButton* b : page.view->findChildren<QLButton*>())
            if (b->isVisibleTo(page.view) && !QStringList({"Pause", "Stop", "Resume"}).contains(b->text())) buttons.append(b->text());
        QCOMPARE(buttons, links);
        for (const QString& label : plain) QVERIFY2(showing(label), qPrintable(label));
    }

    // Steps come in by number: a repeated step keeps its first text, later ones are put in order, the
    // next read asks from the highest; only the last step of a claimed run carries the thinking orb.
    void stepsMergeByNumberAndTheCurrentOneThinks() {
        // The kit comes from `world`, which is declared before the page and so is destroyed after
        // it.
        AppWorld world;
        RunPage page(&world.kit());
        page.answer(job("claimed", QByteArray(step(1, "Open") + ',' + step(2, "Read") + ',' + step(3, "Sum")).constData()));
        page.view->show();
        QTRY_COMPARE(page.view->steps().size(), qsizetype(3));
        QCOMPARE(page.view->findChildren<ThinkingOrbs*>().size(), 1);
        // The mark of the current step sits inside the step's row, and the row's accessible name
        // is the step's text. That shows the orb is on step 3, "Sum".
        QCOMPARE(page.view->findChild<QWidget*>(QStringLiteral("run.current"))->parentWidget()->accessibleName(), QStringLiteral("Sum"));
        // Step 2 comes again with other words and 5 comes before 4. Three steps plus the two new
        // ones make five, in order, and "Read" keeps its first text.
        page.answer(job("claimed", QByteArray(step(2, "Read again") + ',' + step(5, "Send") + ',' + step(4, "Write")).constData()));
        QTRY_COMPARE(page.clock.nextAlarmDelay(), qint64(RunView::waitingPollMs));
        page.clock.advance(RunView::waitingPollMs);
        QTRY_COMPARE(page.view->steps().size(), qsizetype(5));
        QCOMPARE(page.stepTexts(), QStringList({"1 Open", "2 Read", "3 Sum", "4 Write", "5 Send"}));
        QVERIFY(page.lastPath().endsWith(QLatin1String("?since=3")));
        QTRY_COMPARE(page.clock.nextAlarmDelay(), qint64(RunView::waitingPollMs));
        page.answer(job("done"));
        page.clock.advance(RunView::waitingPollMs);
        QTRY_COMPARE(page.view->live()->state, QStringLiteral("done"));
        // Step 4 was the last to come in, yet the next read asks from 5: the highest number
        // counts, not the latest arrival.
        QVERIFY(page.lastPath().endsWith(QLatin1String("?since=5")));
        QCOMPARE(page.view->findChildren<ThinkingOrbs*>().size(), 0);
        // A finished run takes no more notes, so the steer field is hidden although it still
        // exists.
        QVERIFY(!page.view->findChild<QWidget*>(QStringLiteral("run.steer"))->isVisible());
    }

    // A read that brings a step while the owner types a steer note leaves the note, the keyboard and the
    // scroll where they were; the note outlives the page, kept by the run's id.
    // The title in the title-3 font, semibold; the steer field grows from one line to four, then scrolls.
    void titleAndSteerFieldSizes() {
        RunPage page;
        page.answer(job("claimed", step(1, "Reading").constData()));
        page.view->show();
        QVERIFY(QTest::qWaitForWindowExposed(page.view.data()));
        QLText* title = nullptr;
        for (QLText* text : page.view->findChildren<QLText*>())
            if (text->text() == QStringLiteral("Weekly report")) title = text;
        QVERIFY(title);
        QCOMPARE(title->textFont().pixelSize(), 15);
        QCOMPARE(title->textFont().weight(), QFont::DemiBold);
        auto* field = page.view->findChild<QPlainTextEdit*>(QStringLiteral("run.steer"));
        QVERIFY(field && field->isVisible());
        // Heights are compared with each other and not with fixed pixels: one line, then two, then
        // four must each be taller, and six lines must be as tall as four. The waits are there
        // because the field may take its new height after the text is set.
        const int one = field->height();
        field->setPlainText(QStringLiteral("a\nb"));
        QTRY_VERIFY(field->height() > one);
        const int two = field->height();
        field->setPlainText(QStringLiteral("a\nb\nc\nd"));
        QTRY_VERIFY(field->height() > two);
        const int four = field->height();
        field->setPlainText(QStringLiteral("a\nb\nc\nd\ne\nf"));
        QTRY_COMPARE(field->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);  // past four lines it scrolls
        QCOMPARE(field->height(), four);
        field->clear();
        // Clearing the field must also shrink it back, not just stop it from growing.
        QTRY_COMPARE(field->height(), one);
    }

    void aStepArrivingKeepsTheSteerNoteTheKeyboardAndTheScroll() {
        RunPage page;
        QByteArray steps;
        for (int n = 1; n <= 12; ++n) steps += (n > 1 ? "," : "") + step(n, "A step with some words");
        page.answer(job("claimed", steps.constData()));
        // A small page makes the twelve steps taller than the view; without something to scroll,
        // the check of the scroll position would prove nothing.
        page.view->resize(500, 320);
        page.view->show();
        QVERIFY(QTest::qWaitForWindowExposed(page.view.data()));
        page.view->activateWindow();
        // focusWidget() gives the field only while its window is active, so the keyboard checks
        // below need this wait.
        QVERIFY(QTest::qWaitForWindowActive(page.view.data()));
        QTRY_COMPARE(page.view->steps().size(), qsizetype(12));
        auto* field = page.view->findChild<QPlainTextEdit*>(QStringLiteral("run.steer"));
        QVERIFY(field && field->isVisible());
        QScrollBar* scroll = page.view->findChild<QLForm*>()->verticalScrollBar();
        QTRY_VERIFY(scroll->maximum() > 0);
        // At the very end of the scroll, a page that followed new content would move when step 13
        // makes it longer. The value has to stay the same.
        scroll->setValue(scroll->maximum());
        const int place = scroll->value();
        field->setFocus();
        QTest::keyClicks(field, QStringLiteral("Use the new price list"));

        page.answer(job("claimed", QByteArray(steps + ',' + step(13, "Another step")).constData()));
        QTRY_COMPARE(page.clock.nextAlarmDelay(), qint64(RunView::waitingPollMs));
        page.clock.advance(RunView::waitingPollMs);
        QTRY_COMPARE(page.view->steps().size(), qsizetype(13));
        // It must be the same object, not a new field with the same text: a rebuilt one would lose
        // the keyboard and the place of the cursor.
        QCOMPARE(page.view->findChild<QPlainTextEdit*>(QStringLiteral("run.steer")), field);
        QCOMPARE(QApplication::focusWidget(), field);
        QCOMPARE(field->toPlainText(), QStringLiteral("Use the new price list"));
        QCOMPARE(scroll->value(), place);
        // Typing goes on where it stopped, which shows that the cursor is still at the end of the
        // note.
        QTest::keyClicks(field, QStringLiteral(" today"));
        QCOMPARE(field->toPlainText(), QStringLiteral("Use the new price list today"));

        // The old page is deleted before make() builds the next. `drafts` lives on in RunPage and
        // is where the new page gets the note from, under the id "j-1".
        delete page.view;
        page.make();
        QCOMPARE(page.view->findChild<QPlainTextEdit*>(QStringLiteral("run.steer"))->toPlainText(),
                 QStringLiteral("Use the new price list today"));
    }

    // Ctrl+Return in the steer box sends the note; Return alone starts a new line. A sent note is
    // forgotten, so the next page of the run starts blank.
    void ctrlReturnSendsTheSteerNote() {
        RunPage page;
        // The job is claimed because the steer field is hidden once a run is done.
        page.answer(job("claimed"));
        page.f.service.on(QStringLiteral("POST"), RunActions::steerPath, FakeService::Response::json("{}"));
        page.view->show();
        QTRY_VERIFY(page.view->live().has_value());
        auto* field = page.view->findChild<QPlainTextEdit*>(QStringLiteral("run.steer"));
        QTest::keyClicks(field, QStringLiteral("Use"));
        QTest::keyClick(field, Qt::Key_Return);
        QTest::keyClicks(field, QStringLiteral("the logo"));
        // Return has been pressed by now, and no request may have gone out for it.
        QCOMPARE(page.f.service.count(QStringLiteral("POST"), RunActions::steerPath), 0);
        QTest::keyClick(field, Qt::Key_Return, Qt::ControlModifier);
        QTRY_COMPARE(page.f.service.count(QStringLiteral("POST"), RunActions::steerPath), 1);
        // Just the end is compared, as the message opens with the words that name the run. The
        // line break typed with Return is kept inside the note.
        QVERIFY(page.f.body(QStringLiteral("POST"), RunActions::steerPath).value(QStringLiteral("message")).toString().endsWith(
            QStringLiteral("Use\nthe logo")));
        // The field is emptied some time after the POST is counted, so this waits. The draft kept
        // under the run's id must be gone as well, or the next page would bring the sent note
        // back.
        QTRY_VERIFY(field->toPlainText().isEmpty());
        QVERIFY(page.drafts.steerDraft(QStringLiteral("j-1")).isEmpty());
    }
};

QL_TEST(TestRuns)
#include "tst_Runs.moc"
