/*
 * Drives the strip of waiting turns, the inline rename field and the sessions screen as real
 * widgets. The strip tests pass lists of turns to setTurns and look at the child widgets, recorded
 * callbacks and transition runs that follow. The sessions tests register answers on a FakeService,
 * run load or rename on a ClaudeSessionsView and compare the rows, titles and messages it then
 * holds. Where order matters, an answer is held back until the test releases it, so two requests
 * overlap in a known way.
 */
#include "Quorlith/ChatScreen/ClaudeSessionsView.h"
#include "Quorlith/ChatScreen/InlineRenameField.h"
#include "Quorlith/ChatScreen/QueuedTurnsStrip.h"
#include "Quorlith/Design/DesktopSettings.h"
#include "Quorlith/Design/QLButton.h"
#include "Quorlith/Design/QLIconButton.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/Transitions.h"
#include "Quorlith/Platform/LowPower.h"
#include "Quorlith/Stores/AppModel.h"
#include "tests/Chat/ChatFixture.h"
#include "tests/support/AppearanceSwitch.h"
#include "tests/support/InkLightness.h"
#include "tests/support/KitTest.h"
#include "tests/support/TestMain.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

namespace {

AskTurnBody::File file(const QString& name) { return {name, QStringLiteral("image/jpeg"), QStringLiteral("AAAA")}; }

const QString sessionsPath = QStringLiteral("/api/world/sessions");

}

// The strip of waiting turns.
class TestQueuedTurnsStrip : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void captions() {
        QCOMPARE(QueuedTurnsStrip::captionFor(1, QStringLiteral("Zev")), QStringLiteral("Will reach Zev next"));
        QCOMPARE(QueuedTurnsStrip::captionFor(3, QStringLiteral("Zev")), QStringLiteral("3 messages will reach Zev next, as one"));
        const QueuedTurn photoOnly{QUuid::createUuid(), QString(), {file("a")}, std::nullopt};
        QCOMPARE(QueuedTurnsStrip::shownWords(photoOnly), QStringLiteral("Photo"));
        QCOMPARE(QueuedTurnsStrip::accessibleLabel(photoOnly), QStringLiteral("Waiting: . Edit"));
    }

    void showsTurnsAndCallsBack() {
        QWidget window;
        auto* strip = new QueuedTurnsStrip(nullptr, &window);
        QStringList calls;
        // Edit and remove note the turn's words, while send notes its first file, the part that
        // differs between the two equal turns below. On a turn without files, value(0) gives an
        // empty file instead of failing.
        strip->setActions([&](const QueuedTurn& t) { calls << "edit:" + t.words; },
                          [&](const QueuedTurn& t) { calls << "remove:" + t.words; },
                          [&](const QueuedTurn& t) { calls << "send:" + t.files.value(0).name; });
        // The window is shown first because isVisible is false for a child of a hidden window; the
        // later checks then speak of the strip's own state.
        window.show();
        strip->setTurns({}, QStringLiteral("Zev"));
        QVERIFY(!window.findChild<QWidget*>(QStringLiteral("chat.queue")));
        QVERIFY(!strip->isVisible());

        auto textButton = [&] {
            for (QAbstractButton* b : strip->findChildren<QAbstractButton*>())
                if (b->accessibleName().startsWith(QLatin1String("Waiting: "))) return b;
            // The cast gives both return statements the same type, which a lambda without a
            // declared return type needs.
            return static_cast<QAbstractButton*>(nullptr);
        };
        const QUuid id = QUuid::createUuid();
        strip->setTurns({QueuedTurn{id, QStringLiteral("Book it"), {file("x")}, std::nullopt}}, QStringLiteral("Zev"));
        QVERIFY(window.findChild<QWidget*>(QStringLiteral("chat.queue")));
        QVERIFY(strip->isVisible());
        QCOMPARE(strip->caption(), QStringLiteral("Will reach Zev next"));
        QAbstractButton* text = textButton();
        QVERIFY(text);
        QCOMPARE(text->accessibleName(), QStringLiteral("Waiting: Book it. Edit"));

        // An equal turn (same id, words and number of files) keeps its row, and the actions hand over
        // the turn as it is now.
        strip->setTurns({QueuedTurn{id, QStringLiteral("Book it"), {file("y")}, std::nullopt}}, QStringLiteral("Zev"));
        // A row dropped with deleteLater stays a child until this event is delivered. Flushing it
        // first means the pointer comparison below cannot be met by an old row waiting for its
        // deletion.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(textButton(), text);
        text->click();
        QAbstractButton* sendNow = strip->findChild<QAbstractButton*>(QStringLiteral("chat.queue.sendNow"));
        QCOMPARE(sendNow->text(), QStringLiteral("Send now"));
        sendNow->click();
        for (QLIconButton* b : strip->findChildren<QLIconButton*>())
            if (b->accessibleName() == QStringLiteral("Remove")) b->click();
        // "send:y" is the telling entry: the row was made for the turn with file x, yet its button
        // handed over the newer, equal turn.
        QCOMPARE(calls, (QStringList{"edit:Book it", "send:y", "remove:Book it"}));

        // The id is the old one, but the words differ and the file is gone, so this is no longer
        // an equal turn. Its old row fades while two new ones come in, and the icon buttons, one
        // to a row, come down to two when the fade is over.
        strip->setTurns({QueuedTurn{id, QStringLiteral("Book it now"), {}, std::nullopt},
                         QueuedTurn{QUuid::createUuid(), QString(), {file("z")}, std::nullopt}},
                        QStringLiteral("Zev"));
        // The row of the changed turn leaves (it fades out first) and two rows stay.
        QTRY_COMPARE(strip->findChildren<QLIconButton*>().size(), 2);
        QCOMPARE(strip->caption(), QStringLiteral("2 messages will reach Zev next, as one"));
        strip->setTurns({}, QStringLiteral("Zev"));
        // The named widget is no longer found as soon as the list is empty, whereas the strip
        // itself may stay visible until the fade has ended.
        QVERIFY(!window.findChild<QWidget*>(QStringLiteral("chat.queue")));
        // The last rows fade out before the strip goes.
        QTRY_VERIFY(!strip->isVisible());
        QTRY_COMPARE(strip->findChildren<QLIconButton*>().size(), 0);
    }

    // A new row comes in from its bottom trailing corner at 0.85 and fades in; a row whose turn went
    // only fades out; both on the 0.24 s spring (damping 0.82), or the 0.18 s ease-in-out without any
    // scale under Reduce Motion. In low power nothing moves.
    void rowsArriveAndLeave_data() {
        QTest::addColumn<bool>("reduced");
        QTest::newRow("motion") << false;
        QTest::newRow("reduced motion") << true;
    }
    void rowsArriveAndLeave() {
        QFETCH(bool, reduced);
        // The strip is given a pointer to this kit's low-power state, so the kit is declared
        // before the window and is destroyed after it.
        std::unique_ptr<UiKit> kit = makeTestKit();
        kit->desktop().setReduceMotionOverride(reduced);
        QWidget window;
        auto* strip = new QueuedTurnsStrip(&kit->lowPower(), &window);
        window.resize(600, 200);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QueuedTurn first{QUuid::createUuid(), QStringLiteral("First"), {}, std::nullopt};
        const QueuedTurn second{QUuid::createUuid(), QStringLiteral("Second"), {}, std::nullopt};
        // Rows are known by the id in their "turnId" property. Child widgets without it give a
        // null id, which matches neither turn.
        const auto rowOf = [strip](const QueuedTurn& turn) -> QWidget* {
            for (QWidget* row : strip->findChildren<QWidget*>())
                if (row->property("turnId").toUuid() == turn.id) return row;
            return nullptr;
        };
        const auto checkCurve = [reduced](const QLTransition::Run& run) {
            QVERIFY(!run.atOnce);
            if (reduced) {
                QVERIFY(!run.animation.isSpring);
                QCOMPARE(run.animation.durationMs, 180);
            } else {
                QVERIFY(run.animation.isSpring);
                QCOMPARE(run.animation.response, 0.24);
                QCOMPARE(run.animation.dampingFraction, 0.82);
            }
        };
        strip->setTurns({first}, QStringLiteral("Zev"));
        QVERIFY(strip->isVisible());
        strip->setTurns({first, second}, QStringLiteral("Zev"));
        QWidget* kept = rowOf(first);
        QWidget* added = rowOf(second);
        QVERIFY(kept && added);
        const std::optional<QLTransition::Run> arrival = QLTransition::lastRun(added);
        QVERIFY(arrival && arrival->transition == QLTransition::Transition::arrival);
        checkCurve(*arrival);
        QCOMPARE(arrival->moves, !reduced);  // the scale from 0.85; only a fade when reduced

        QTRY_VERIFY(!QLTransition::running(added));
        strip->setTurns({second}, QStringLiteral("Zev"));
        QCOMPARE(rowOf(second), added);  // the row that stays is the same widget
        const std::optional<QLTransition::Run> leave = QLTransition::lastRun(kept);
        QVERIFY(leave && leave->transition == QLTransition::Transition::leave);
        checkCurve(*leave);
        QVERIFY(!leave->moves);
        QPointer<QWidget> leaving(kept);
        QVERIFY(leaving);  // still there while it fades
        // Waiting for the deletion also matters for the next step: the first turn comes back
        // there, and rowOf must find its new row, not this one.
        QTRY_VERIFY(!leaving);

        kit->lowPower().setOverride(true);
        // A run is recorded in low power as well, marked atOnce; no run at all would fail the
        // check below.
        strip->setTurns({second, first}, QStringLiteral("Zev"));
        const std::optional<QLTransition::Run> still = QLTransition::lastRun(rowOf(first));
        QVERIFY(still && still->atOnce);
    }
};

// The inline rename field and the sessions screen.
class TestClaudeSessions : public QObject {
    Q_OBJECT
    std::unique_ptr<FakeService> service;
    QNetworkAccessManager network;
    std::unique_ptr<UiKit> kit = makeTestKit();
    TestPreferences preferences;
    std::unique_ptr<AppModel> model;
    API api() {
        API::Links links;
        links.network = &network;
        return API(service->base(), &chatTokens(), links);
    }

private Q_SLOTS:
    // Qt Test runs this before each test function and each data row, so answers and recorded
    // requests start afresh. The service comes first because api() reads its base for the model.
    // The kit and preferences are not remade here.
    void init() {
        service = std::make_unique<FakeService>();
        model = std::make_unique<AppModel>(api(), preferences.app());
    }
    void cleanup() {
        model.reset();
        service.reset();
    }

    // The field passes on the text as typed: the two spaces on either side of "New" are still in
    // the committed name. What blanks mean is left to the caller; in the last test here, rename
    // sends null for a name of spaces.
    void renameField() {
        QString committed;
        int cancelled = 0;
        InlineRenameField field(QStringLiteral("Old"), [&](const QString& t) { committed = t; }, [&] { ++cancelled; });
        field.show();
        QCOMPARE(field.text(), QStringLiteral("Old"));
        const QList<QLText*> texts = field.findChildren<QLText*>();
        QVERIFY(std::any_of(texts.cbegin(), texts.cend(), [](const QLText* t) {
            return t->text() == QLatin1String("Return to save. Empty uses the automatic name.");
        }));
        QLineEdit* edit = field.findChild<QLineEdit*>(QStringLiteral("rename.field"));
        QVERIFY(edit);
        edit->setText(QStringLiteral("  New  "));
        QTest::keyClick(edit, Qt::Key_Return);
        QCOMPARE(committed, QStringLiteral("  New  "));
        QTest::keyClick(edit, Qt::Key_Escape);
        field.findChild<QAbstractButton*>(QStringLiteral("rename.cancel"))->click();
        QCOMPARE(cancelled, 2);
    }

    // The typed words stay readable when the appearance switches while the field is open.
    void renameFieldFollowsTheAppearance() {
        InlineRenameField field(QStringLiteral("Old name"), [](const QString&) {}, [] {});
        field.resize(240, field.sizeHint().height());
        field.show();
        QVERIFY(QTest::qWaitForWindowExposed(&field));
        QLineEdit* edit = field.findChild<QLineEdit*>(QStringLiteral("rename.field"));
        // Called after each switch so that the ink is measured anew; below 128 counts as dark,
        // above it as light.
        const auto ink = [edit] { return widgetInk(*edit); };
        QVERIFY(ink() < 128);
        DesktopSettings settings(QStringList{QStringLiteral("Quorlith")});
        switchDesktopTo(settings, true);
        QVERIFY(ink() > 128);
        switchDesktopTo(settings, false);
        QVERIFY(ink() < 128);
    }

    // Each row gives a session as JSON, then its second line and its meta line. A waiting session
    // that names a tool shows the tool in place of its last text, so "hi" gives way to "Wants to
    // use Bash". The meta line joins machine, source and age.
    void rowTexts_data() {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("meta");
        QTest::newRow("waiting with a tool") << R"({"id":"1","machine":"Studio","title":"t","state":"waiting","waitingTool":"Bash","lastText":"hi","source":"terminal","lastActivityAt":"2026-03-01T07:00:00Z"})"
                                             << "Wants to use Bash" << "Studio, Terminal, 2 hours ago";
        QTest::newRow("waiting without a tool") << R"({"id":"1","machine":"Studio","title":"t","state":"waiting","lastText":"hi"})" << "hi" << "Studio";
        // An unknown source and an unreadable time each drop their own part and leave the session
        // usable, so "box" is all that remains of the meta line.
        QTest::newRow("empty last text, unknown source, unreadable time")
            << R"({"id":"1","machine":"box","title":"t","lastText":"","source":"mystery","lastActivityAt":"yesterday"})" << "" << "box";
        QTest::newRow("service's own") << R"({"id":"1","machine":"box","title":"t","source":"kov_ops"})" << "" << "box, quorlith";
        QTest::newRow("desktop") << R"({"id":"1","machine":"box","title":"t","source":"desktop"})" << "" << "box, Desktop app";
        QTest::newRow("remote control") << R"({"id":"1","machine":"box","title":"t","source":"remote_control"})" << "" << "box, Remote Control";
        QTest::newRow("headless") << R"({"id":"1","machine":"box","title":"t","source":"headless"})" << "" << "box, Headless";
    }
    void rowTexts() {
        QFETCH(QString, json);
        QFETCH(QString, second);
        QFETCH(QString, meta);
        const ClaudeSessionRow row = ClaudeSessionRow::fromJson(Json::parse(json.toUtf8()));
        QCOMPARE(row.secondLine().value_or(QString()), second);
        QCOMPARE(row.metaLine(QDateTime(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC)), meta);
    }

    void groupsAndStates() {
        // Entries that lack a needed field are dropped without failing the read: the machine with
        // no "online" and the session with no "machine" go, leaving 1 and 4. Session c has no
        // state and d has an unknown one, and both are counted as idle, hence "Idle, 2".
        service->on(QStringLiteral("GET"), sessionsPath, FakeService::Response::json(R"({
            "machines":[{"name":"Studio","online":true},{"name":"bad"}],
            "sessions":[{"id":"a","machine":"m","title":"A","state":"waiting"},{"id":"b","machine":"m","title":"B","state":"working"},
                        {"id":"c","machine":"m","title":"C"},{"id":"d","machine":"m","title":"D","state":"paused"},{"id":"e","title":"no machine"}]})"));
        ClaudeSessionsView view(*kit, api(), *model);
        QVERIFY(await(view.load()).ok());
        QCOMPARE(view.machines().size(), 1);
        QCOMPARE(view.sessions()->size(), 4);
        QCOMPARE(view.sectionTitles(), (QStringList{"Computers", "Waiting on you, 1", "Working, 1", "Idle, 2"}));
        QVERIFY(view.findChild<QWidget*>(QStringLiteral("sessions.rename.c")));
        QCOMPARE(view.findChild<QWidget*>(QStringLiteral("sessions.rename.c"))->accessibleName(), QStringLiteral("Rename C"));
        const QList<QLText*> texts = view.findChildren<QLText*>();
        QVERIFY(std::any_of(texts.cbegin(), texts.cend(), [](const QLText* t) { return t->text() == QLatin1String("Online"); }));
        QCOMPARE(view.windowTitle(), QStringLiteral("Sessions"));
    }

    // A reload while a session is being renamed keeps the field and what was typed in it.
    void aReloadKeepsTheRenameField() {
        service->on(QStringLiteral("GET"), sessionsPath,
                    FakeService::Response::json(R"({"sessions":[{"id":"a","machine":"m","title":"A"},{"id":"b","machine":"m","title":"B"}]})"));
        ClaudeSessionsView view(*kit, api(), *model);
        QVERIFY(await(view.load()).ok());
        view.setEditing(QStringLiteral("b"));
        // A QPointer, so a field that the reload destroyed and built again would read as null
        // below and not as a dangling address.
        const QPointer<QLineEdit> field = view.findChild<QLineEdit*>(QStringLiteral("rename.field"));
        QVERIFY(field);
        field->setText(QStringLiteral("Budget"));
        // This answer moves a to another section and adds c, so the rows around the open field do
        // change while b comes back as it was.
        service->on(QStringLiteral("GET"), sessionsPath,
                    FakeService::Response::json(R"({"sessions":[{"id":"a","machine":"m","title":"A","state":"working"},{"id":"b","machine":"m","title":"B"},{"id":"c","machine":"m","title":"C"}]})"));
        QVERIFY(await(view.load()).ok());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(field);
        QCOMPARE(field->text(), QStringLiteral("Budget"));
        QCOMPARE(view.sectionTitles(), (QStringList{"Working, 1", "Idle, 2"}));
    }

    // Two refreshes (F5 twice): the older read's answer, landing after the newer one's, takes nothing back.
    void anOlderReadLandingLastTakesNothingBack() {
        const auto late = FakeService::hold();
        // Answers are given out in the order the requests come in, so the first read gets the held
        // "Old" and the second gets "New" at once.
        service->onSequence(QStringLiteral("GET"), sessionsPath,
                            {FakeService::Response::json(R"({"sessions":[{"id":"a","machine":"m","title":"Old"}]})").held(late),
                             FakeService::Response::json(R"({"sessions":[{"id":"a","machine":"m","title":"New"}]})")});
        ClaudeSessionsView view(*kit, api(), *model);
        // A QCoro task starts running when it is called, so the read is under way without being
        // awaited. Keeping the task lets the test wait for its end later.
        QCoro::Task<> older = view.load();
        // The first read must have reached the service before the second starts, or the two could
        // take each other's answers.
        QTRY_COMPARE(late->waiting(), 1);
        QVERIFY(await(view.load()).ok());
        QCOMPARE(view.sessions()->first().title, QStringLiteral("New"));
        QVERIFY(!view.loading());
        late->release();
        QVERIFY(await(std::move(older)).ok());
        QCOMPARE(view.sessions()->first().title, QStringLiteral("New"));
    }

    // A read that left before a rename was stored and lands after it keeps the stored name (the
    // service had the old one when it read); a read that left later takes the service's, whatever it is.
    void aReadFromBeforeARenameKeepsTheNewName() {
        const auto late = FakeService::hold();
        service->onSequence(QStringLiteral("GET"), sessionsPath,
                            {FakeService::Response::json(R"({"sessions":[{"id":"a","machine":"m","title":"Auto"},{"id":"b","machine":"m","title":"B"}]})"),
                             FakeService::Response::json(R"({"sessions":[{"id":"a","machine":"m","title":"Auto","state":"working"},{"id":"b","machine":"m","title":"B"}]})").held(late),
                             FakeService::Response::json(R"({"sessions":[{"id":"a","machine":"m","title":"Elsewhere","userTitle":"Elsewhere"}]})")});
        service->on(QStringLiteral("PATCH"), QStringLiteral("/api/world/sessions/a"),
                    FakeService::Response::json(R"({"session":{"id":"a","machine":"m","title":"Budget","userTitle":"Budget"}})"));
        ClaudeSessionsView view(*kit, api(), *model);
        QVERIFY(await(view.load()).ok());
        QCoro::Task<> before = view.load();
        QTRY_COMPARE(late->waiting(), 1);
        QVERIFY(await(view.rename(view.sessions()->first(), QStringLiteral("Budget"))).ok());
        late->release();
        QVERIFY(await(std::move(before)).ok());
        // The late answer is merged and not thrown away: title and user title stay as the rename
        // stored them, while the state "working", which the first read did not have, is taken from
        // it.
        QCOMPARE(view.sessions()->first().title, QStringLiteral("Budget"));
        QCOMPARE(view.sessions()->first().userTitle, std::optional<QString>(QStringLiteral("Budget")));
        QCOMPARE(view.sessions()->first().state, std::optional<QString>(QStringLiteral("working")));
        QCOMPARE(view.sessions()->at(1).title, QStringLiteral("B"));
        QVERIFY(await(view.load()).ok());
        QCOMPARE(view.sessions()->first().title, QStringLiteral("Elsewhere"));
    }

    // Every visit to the screen reads the list again; the first paints the loading face.
    void eachShowingReadsAgain() {
        service->on(QStringLiteral("GET"), sessionsPath, FakeService::Response::json(R"({"sessions":[{"id":"a","machine":"m","title":"A"}]})"));
        ClaudeSessionsView view(*kit, api(), *model);
        view.show();
        QTRY_COMPARE(service->count(QStringLiteral("GET"), sessionsPath), 1);
        // The first read is let land before the view is hidden, so the second count comes from the
        // second showing and not from a read still under way.
        QTRY_VERIFY(view.sessions());
        view.hide();
        view.show();
        QTRY_COMPARE(service->count(QStringLiteral("GET"), sessionsPath), 2);
    }

    // failed() is true after the first 500, when nothing has been read yet, and false after the
    // second, because the list read in between is kept. It speaks of having nothing to show, not
    // of how the last read went.
    void loadFailuresAndEmpty() {
        service->on(QStringLiteral("GET"), sessionsPath, FakeService::Response::json("{}", 500));
        ClaudeSessionsView view(*kit, api(), *model);
        await(view.load());
        QVERIFY(view.failed());
        QCOMPARE(view.statusLine(), QStringLiteral("I could not read your sessions right now. Press F5 to try again."));
        // The answer has no "sessions" key, which reads as an empty list; the computers section is
        // still filled from "machines".
        service->on(QStringLiteral("GET"), sessionsPath, FakeService::Response::json(R"({"machines":[{"name":"Studio","online":false}]})"));
        await(view.load());
        QCOMPARE(view.statusLine(), QStringLiteral("No Claude sessions yet. Sessions on a computer connected to quorlith show here."));
        QCOMPARE(view.sectionTitles(), QStringList{"Computers"});
        service->on(QStringLiteral("GET"), sessionsPath, FakeService::Response::json("{}", 500));
        await(view.load());
        QVERIFY(!view.failed());
        QCOMPARE(view.statusLine(), QStringLiteral("No Claude sessions yet. Sessions on a computer connected to quorlith show here."));  // the last list stays
    }

    // One session goes through three renames: a refused one, one with the name it has already, and
    // a blank one. Its id "s/1" appears as "s%2F1" in the path, since a bare slash would split it
    // into two segments.
    void renameSendsTheComputerAlways() {
        service->on(QStringLiteral("GET"), sessionsPath,
                    FakeService::Response::json(R"({"sessions":[{"id":"s/1","machine":"Studio","title":"Auto","userTitle":"Mine"}]})"));
        ClaudeSessionsView view(*kit, api(), *model);
        await(view.load());
        // A copy taken before the first rename, with the user title "Mine"; the later renames pass
        // it whatever the view's own row has become.
        const ClaudeSessionRow row = view.sessions()->first();
        // The view is not shown in this test, so isVisible would be false for its labels.
        // isVisibleTo tells whether a label would show if the view did.
        const auto shownTitles = [&view] {
            QStringList shown;
            for (const QLText* text : view.findChildren<QLText*>())
                if (text->isVisibleTo(&view)) shown << text->text();
            return shown;
        };
        // A new name shows at once; when the service refuses it, the row takes its old name back.
        const auto refusal = FakeService::hold();
        service->on(QStringLiteral("PATCH"), QStringLiteral("/api/world/sessions/s%2F1"),
                    FakeService::Response::json(R"({"error":"That session is gone now."})", 404).held(refusal));
        view.setEditing(row.id);
        QCoro::Task<> renaming = view.rename(row, QStringLiteral("Budget"));
        QTRY_COMPARE(refusal->waiting(), 1);
        QVERIFY(!view.editing());
        QCOMPARE(view.sessions()->first().title, QStringLiteral("Budget"));
        QVERIFY(shownTitles().contains(QStringLiteral("Budget")));
        refusal->release();
        // A refusal is not an error of the task: it ends well, and the service's own words go to
        // message().
        QVERIFY(await(std::move(renaming)).ok());
        QCOMPARE(view.message(), std::optional<QString>(QStringLiteral("That session is gone now.")));
        QVERIFY(view.findChild<QWidget*>(QStringLiteral("sessions.message")));
        QCOMPARE(view.sessions()->first().title, QStringLiteral("Auto"));
        QCOMPARE(view.sessions()->first().userTitle, std::optional<QString>(QStringLiteral("Mine")));
        QVERIFY(shownTitles().contains(QStringLiteral("Auto")));
        QVERIFY(!shownTitles().contains(QStringLiteral("Budget")));
        auto sent = service->requests(QStringLiteral("PATCH"), QStringLiteral("/api/world/sessions/s%2F1"));
        QCOMPARE(bodyOf(sent.first()), (QJsonObject{{QStringLiteral("title"), QStringLiteral("Budget")}, {QStringLiteral("machine"), QStringLiteral("Studio")}}));

        // The name it has already is still sent.
        service->on(QStringLiteral("PATCH"), QStringLiteral("/api/world/sessions/s%2F1"),
                    FakeService::Response::json(R"({"error":"That session is gone now."})", 404));
        await(view.rename(row, QStringLiteral("Mine")));
        sent = service->requests(QStringLiteral("PATCH"), QStringLiteral("/api/world/sessions/s%2F1"));
        // Registering a new answer for the path does not clear the requests already recorded, so
        // the first rename is counted here too.
        QCOMPARE(sent.size(), 2);
        QCOMPARE(bodyOf(sent.last()).value("title").toString(), QStringLiteral("Mine"));

        service->on(QStringLiteral("PATCH"), QStringLiteral("/api/world/sessions/s%2F1"),
                    FakeService::Response::json(R"({"session":{"id":"s/1","machine":"Studio","title":"Auto name"}})"));
        await(view.rename(row, QStringLiteral("   ")));
        sent = service->requests(QStringLiteral("PATCH"), QStringLiteral("/api/world/sessions/s%2F1"));
        // A missing key gives an undefined value, for which isNull is false. The check therefore
        // holds only if the title was sent as an explicit null.
        QVERIFY(bodyOf(sent.last()).value("title").isNull());
        // The service's answer supplies the automatic name, and a rename that succeeds also clears
        // the message left by the refusals.
        QCOMPARE(view.sessions()->first().title, QStringLiteral("Auto name"));
        QVERIFY(!view.message());
    }
};

QL_TEST(TestQueuedTurnsStrip)
QL_TEST(TestClaudeSessions)
#include "tst_ChatViews.moc"
