// The note page: how one note's answer is read, what the page shows of it and of the store, and its
// actions (Still true, Copy, See in Orbit, Forget, Edit), with the note body's states.

#include "Quorlith/BotFace/UiKit.h"
#include "Quorlith/Design/DesktopSettings.h"
#include "Quorlith/Design/Transitions.h"
#include "Quorlith/Notes/NoteBody.h"
#include "Quorlith/Notes/NoteEditor.h"
#include "Quorlith/Notes/NotePage.h"
#include "Quorlith/Notes/RelatedNotes.h"
#include "Quorlith/Stores/Mind/MindFocus.h"
#include "tests/Notes/NotesFixture.h"
#include "tests/support/TestMain.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QPushButton>
#include <QToolButton>
#include <QTest>

namespace {
// The address of the one note. The listing sits one level up, at /api/world/brain, so routes and
// request counts for the two are kept apart.
const QString notePath = QStringLiteral("/api/world/brain/n1");

// The prefix goes on the slug only: graphNode("rel-3") has the slug "memory:rel-3" and the name
// "rel-3". insert() replaces what is there, so a "slug" or "name" passed in extra is lost.
QJsonObject graphNode(const QString& slug, QJsonObject extra = {}) {
    extra.insert("slug", QString(QStringLiteral("memory:") + slug));
    extra.insert("name", slug);
    return extra;
}

// A store that read one note "n1" (plus "rel-0".."rel-13" linked to it) and a graph node for n1.
void loadStore(NotesFixture& f, QJsonObject n1Node, QJsonObject n1Card = {}) {
    QJsonArray cards{NotesFixture::card("n1", n1Card)};
    QJsonArray nodes{graphNode("n1", n1Node)};
    QJsonArray edges;
    // Fourteen is two more than the twelve related rows the page shows, so the limit is really
    // reached.
    for (int i = 0; i < 14; ++i) {
        const QString slug = QStringLiteral("rel-%1").arg(i);
        cards.append(NotesFixture::card(slug, {{"name", QStringLiteral("related_note_%1").arg(i)}, {"description", "# H\nPreview line"}}));
        nodes.append(graphNode(slug));
        // The ends are written as the node slugs are, prefix included. Each edge starts at n1,
        // which makes all fourteen notes its neighbours.
        edges.append(QJsonObject{{"from", "memory:n1"}, {"to", QString(QStringLiteral("memory:") + slug)}});
    }
    // Both routes are set before load(), so its requests find their answers waiting.
    f.serveGraph(nodes, edges);
    f.service().on("GET", "/api/world/brain", FakeService::Response::json(NotesFixture::page(cards)));
    f.account->notes().load({});
    // load() returns before its answers arrive. Waiting here lets a page built afterwards find
    // n1's card and graph node in the store.
    QVERIFY(waitUntil([&] { return f.account->notes().read(); }));
}
}

// Tests that need a page build their own NotesFixture, set the routes, and only then make the
// page, so no answer or request count passes from one test to the next. Buttons and actions are
// reached by object name, such as "note.edit"; renaming one in the page makes findChild return
// null here.
class TestNotePage : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void brainNote_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("name");
        // Both levels have all three members, so this row shows that type and name follow the doc
        // as well, not just the body.
        QTest::newRow("doc body preferred") << QByteArray(R"({"doc":{"body":"Doc","type":"project","name":"D"},"body":"Top","type":"t","name":"T"})")
                                            << "Doc" << "project" << "D";
        // Front matter alone leaves no readable text, so the top body wins. The doc has no type
        // either, and the top's "t" fills in.
        QTest::newRow("doc body unreadable: top") << QByteArray(R"({"doc":{"body":"---\na: 1\n---\n"},"body":"Top","type":"t"})")
                                                  << "Top" << "t" << "";
        // With nothing readable on either level the doc's two spaces are kept, not the top's line
        // break. The body is then present but blank, which is not the same as absent.
        QTest::newRow("neither readable: doc's") << QByteArray(R"({"doc":{"body":"  "},"body":"\n"})") << "  " << "" << "";
        // One mistyped member discards the whole doc, its good body included: the result is "Top"
        // and "T", not "Doc" and "T".
        QTest::newRow("bad doc member drops the doc") << QByteArray(R"({"doc":{"body":"Doc","name":3},"body":"Top","name":"T"})")
                                                      << "Top" << "" << "T";
        // At the top level a mistyped member counts as missing by itself, and nothing is thrown.
        QTest::newRow("wrong types are absent") << QByteArray(R"({"body":5,"type":true,"title":[]})") << "<none>" << "" << "";
    }
    void brainNote() {
        QFETCH(QByteArray, json);
        QFETCH(QString, body);
        QFETCH(QString, type);
        QFETCH(QString, name);
        const BrainNote note = BrainNote::fromJson(Json::parse(json));
        // The marker keeps a missing body apart from a blank one. Type and name are folded to an
        // empty string, so for them the table does not tell missing from empty.
        QCOMPARE(note.body.value_or(QStringLiteral("<none>")), body);
        QCOMPARE(note.type.value_or(QString()), type);
        QCOMPARE(note.name.value_or(QString()), name);
        // Leniency ends at the outermost value: JSON that is not an object throws.
        QVERIFY_THROWS_EXCEPTION(DecodingError, BrainNote::fromJson(Json::parse("[1]")));
    }

    void bodyStates_data() {
        // A QVariant column can hold "no words yet": an invalid variant becomes nullopt in the
        // test, while an empty string would be words that were read.
        QTest::addColumn<QVariant>("words");
        QTest::addColumn<bool>("failed");
        QTest::addColumn<int>("state");
        QTest::newRow("loading") << QVariant() << false << int(NoteBody::State::loading);
        QTest::newRow("failed") << QVariant() << true << int(NoteBody::State::failed);
        // Text that is there stays on show even when a read has failed; the failed state needs
        // both a failure and no words.
        QTest::newRow("words win over failed") << QVariant(QStringLiteral("Hi")) << true << int(NoteBody::State::text);
        // Emptiness is judged on the readable text, so a body of front matter counts as empty
        // although the string is not.
        QTest::newRow("front matter only is empty") << QVariant(QStringLiteral("---\na: 1\n---\n")) << false << int(NoteBody::State::empty);
        QTest::newRow("white space is empty") << QVariant(QStringLiteral(" \n\t")) << false << int(NoteBody::State::empty);
    }
    void bodyStates() {
        QFETCH(QVariant, words);
        QFETCH(bool, failed);
        QFETCH(int, state);
        QCOMPARE(int(NoteBody::stateOf(words.isValid() ? std::optional<QString>(words.toString()) : std::nullopt, failed)), state);
    }

    void showsTheNoteAndItsRelatedNotes() {
        NotesFixture f;
        loadStore(f, {}, {{"name", "weekly-sync"}, {"origin", "chat"}, {"updatedAt", "2026-01-01T00:00:00Z"}});
        f.service().on("GET", notePath, FakeService::Response::json(R"({"doc":{"body":"---\nk: v\n---\nSee [[rel-1|one]].","type":"project"},"title":""})"));
        // Only the slug is passed. The name and origin checked below are not in the served answer;
        // they come from the card that loadStore put in the account's store, so that must run
        // first.
        NotePage page(*f.account, QStringLiteral("n1"));
        auto* edit = page.findChild<QAbstractButton*>("note.edit");
        // Edit stays off until the note has been read.
        QVERIFY(!edit->isEnabled());
        page.show();
        // The spy may be made after show() because the answer comes through the event loop, which
        // first runs inside wait(). A page that emitted loaded from within show() would be missed
        // here.
        QSignalSpy loaded(&page, &NotePage::loaded);
        QVERIFY(loaded.wait(QLTest::waitMs));
        // An empty service title leaves the title made from the name.
        QCOMPARE(page.titleText(), QStringLiteral("Weekly sync"));
        // Only the fixed start is compared; the words after it are left open.
        QVERIFY(page.originText().startsWith(QStringLiteral("From chat, changed ")));
        QVERIFY(edit->isEnabled());
        QCOMPARE(page.noteBody()->state(), NoteBody::State::text);
        // The loading lines gave way to the text on the words' spring.
        const std::optional<QLTransition::Run> run = QLTransition::lastRun(page.noteBody());
        // lastRun() can come back empty, so run is tested before it is dereferenced. atOnce must
        // be false: the swap was animated, not applied in one step.
        QVERIFY(run && run->transition == QLTransition::Transition::swap && !run->atOnce);
        // The doubles are compared exactly, so another response or damping in the page's spring
        // fails here.
        QVERIFY(run->animation.isSpring && run->animation.response == 0.2 && run->animation.dampingFraction == 1.0);
        // Twelve related rows of fourteen, numbered from 0, titles made from names.
        QVERIFY(page.findChild<QWidget*>("note.related.11"));
        QVERIFY(!page.findChild<QWidget*>("note.related.12"));
        // Opened without a forget action: no Forget in the menu.
        QVERIFY(!page.findChild<QAction*>("note.forget"));

        // A related row opens that note's page on the page's own stack, without Forget either.
        f.service().on("GET", "/api/world/brain/rel-0", FakeService::Response::json(R"({"body":"Zero"})"));
        qobject_cast<QAbstractButton*>(page.findChild<QWidget*>("note.related.0"))->click();
        // The cast gives null both when nothing was pushed and when something other than a note
        // page was, so the check below covers both cases.
        auto* pushed = qobject_cast<NotePage*>(page.pushed());
        QVERIFY(pushed);
        QCOMPARE(pushed->fact().slug, QStringLiteral("rel-0"));
        QVERIFY(!pushed->findChild<QAction*>("note.forget"));
    }

    void failedReadThenEmptyNote() {
        NotesFixture f;
        // Answers are used up in order: the first read gets the 500, and the retry gets a note
        // that has a type but no body.
        f.service().onSequence("GET", notePath, {FakeService::Response::json("{}", 500), FakeService::Response::json(R"({"type":"user"})")});
        // This constructor takes the store and a ready fact, so no listing has to be loaded. The
        // last argument is the forget action, empty here.
        NotePage page(*f.account, f.account->notes(), QLMemoryFact{"n1", "N", QStringLiteral("The description"), {}, {}}, {});
        page.show();
        QTRY_VERIFY(page.failed());
        QCOMPARE(page.noteBody()->state(), NoteBody::State::failed);
        // A failed read leaves Edit off, as there is no body yet to edit.
        QVERIFY(!page.findChild<QAbstractButton*>("note.edit")->isEnabled());
        // Copy before any text came: the description's readable form.
        page.copy();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("The description"));
        // Reduced motion has to be on before the retry's answer arrives, since that is when the
        // swap runs.
        f.world.kit().desktop().setReduceMotionOverride(true);
        qobject_cast<QAbstractButton*>(page.findChild<QWidget*>("note.body.retry"))->click();
        QSignalSpy loaded(&page, &NotePage::loaded);
        QVERIFY(loaded.wait(QLTest::waitMs));
        // No body anywhere: the empty state, with Edit offered; under reduced motion it came on the
        // 0.18 s curve.
        QCOMPARE(page.body(), std::optional<QString>(QString()));
        QCOMPARE(page.noteBody()->state(), NoteBody::State::empty);
        const std::optional<QLTransition::Run> run = QLTransition::lastRun(page.noteBody());
        // The override is taken back before run is checked, because a failing QVERIFY returns from
        // the test at once and would skip it. run was copied above and is not affected.
        f.world.kit().desktop().setReduceMotionOverride(false);
        QVERIFY(run && run->transition == QLTransition::Transition::swap && !run->animation.isSpring && run->animation.durationMs == 180);
        QVERIFY(page.findChild<QAbstractButton*>("note.edit")->isEnabled());
    }

    void notice_data() {
        QTest::addColumn<QJsonObject>("node");
        QTest::addColumn<QJsonObject>("card");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<bool>("button");
        // Node and card carry the same flag in the first three rows, so these check the wording;
        // the last row checks which of the two decides. Stale is the one notice here that brings
        // the Still true button.
        QTest::newRow("stale") << QJsonObject{{"stale", true}} << QJsonObject{{"stale", true}}
                               << "Not changed in a long time. Is it still true?" << true;
        QTest::newRow("orphan") << QJsonObject{{"orphan", true}} << QJsonObject{{"orphan", true}} << "Nothing links here and no bot uses it." << false;
        QTest::newRow("conflict") << QJsonObject{{"conflictsWith", QJsonArray{"x"}}} << QJsonObject{{"conflictsWith", QJsonArray{"x"}}}
                                  << "Disagrees with another note." << false;
        // The card's explicit false outranks the node's true, so neither notice nor button
        // appears.
        QTest::newRow("card says fine") << QJsonObject{{"stale", true}} << QJsonObject{{"stale", false}} << "" << false;
    }
    void notice() {
        QFETCH(QJsonObject, node);
        QFETCH(QJsonObject, card);
        QFETCH(QString, notice);
        QFETCH(bool, button);
        NotesFixture f;
        loadStore(f, node, card);
        NotePage page(*f.account, QStringLiteral("n1"));
        QCOMPARE(page.noticeText().value_or(QString()), notice);
        // The page is never shown, so isVisible() would be false for every child. isHidden() tells
        // whether the button itself was hidden, which is what the row is about.
        QCOMPARE(!page.findChild<QWidget*>("note.confirm")->isHidden(), button);
    }

    void stillTrue() {
        NotesFixture f;
        loadStore(f, {{"stale", true}}, {{"stale", true}});
        // The first try fails and the second succeeds with no content, which takes the button
        // through both outcomes.
        f.service().onSequence("POST", "/api/world/brain/n1/confirm",
                               {FakeService::Response::json("{}", 500), FakeService::Response::empty(204)});
        NotePage page(*f.account, QStringLiteral("n1"));
        auto* confirm = page.findChild<QAbstractButton*>("note.confirm");
        confirm->click();
        // Checked straight after click() with no waiting: text and disabling change before the
        // answer comes, so a second click cannot send the mark twice.
        QCOMPARE(confirm->text(), QStringLiteral("Saving"));
        QVERIFY(!confirm->isEnabled());
        auto* words = page.findChild<QWidget*>("note.confirmWords");
        QTRY_VERIFY(!words->isHidden());
        // After a failure the button comes back for another try, next to the words about it.
        QVERIFY(!confirm->isHidden() && confirm->isEnabled());
        // Read after the failed try, so the comparison with before + 1 below measures the
        // successful one alone.
        const int before = f.account->mindFocus().revision();
        confirm->click();
        QTRY_VERIFY(!page.findChild<QWidget*>("note.confirmed")->isHidden());
        QVERIFY(confirm->isHidden() && words->isHidden());
        QCOMPARE(f.account->mindFocus().revision(), before + 1);
        // The graph's needs-a-look card sends the same mark: an empty JSON object.
        const auto sent = f.service().requests("POST", "/api/world/brain/n1/confirm");
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent.last().body, QByteArray("{}"));
        QCOMPARE(sent.last().header("Content-Type"), QStringLiteral("application/json"));
    }

    void seeInOrbitAndForget() {
        NotesFixture f;
        int forgotten = 0;
        // Passing a forget action is what puts Forget in the menu. The page is never shown and no
        // note is served, so these actions work without the note's text.
        NotePage page(*f.account, f.account->notes(), QLMemoryFact{"n1", "N", {}, {}, {}}, [&] { ++forgotten; });
        QSignalSpy focus(&f.account->mindFocus(), &MindFocus::slugChanged);
        QSignalSpy closed(&page, &NotePage::closeRequested);
        page.findChild<QAction*>("note.orbit")->trigger();
        // The second trigger names the slug already in focus, so slugChanged must not fire again.
        page.findChild<QAction*>("note.orbit")->trigger();
        QCOMPARE(focus.size(), 1);
        QCOMPARE(f.account->mindFocus().slug(), std::optional<QString>(QStringLiteral("n1")));
        page.findChild<QAction*>("note.forget")->trigger();
        QCOMPARE(forgotten, 1);
        // Forget calls the given action and also asks for the page to be closed, once each.
        QCOMPARE(closed.size(), 1);
    }

    void editSavesAndReloads() {
        NotesFixture f;
        f.service().on("GET", notePath, FakeService::Response::json(R"({"body":"Old","type":"project"})"));
        // Saving posts to the listing's address, not to the note's own.
        f.service().on("POST", "/api/world/brain", FakeService::Response::json("{}"));
        NotePage page(*f.account, f.account->notes(), QLMemoryFact{"n1", "N", {}, {}, {}}, {});
        page.show();
        QSignalSpy loaded(&page, &NotePage::loaded);
        QVERIFY(loaded.wait(QLTest::waitMs));
        page.findChild<QAbstractButton*>("note.edit")->click();
        QVERIFY(page.editor());
        QCOMPARE(page.pushed(), page.editor());
        // The route is replaced before save(), so the read that follows finds "New". With the old
        // answer still in place, the body check could not tell a fresh read from the first one.
        f.service().on("GET", notePath, FakeService::Response::json(R"({"body":"New"})"));
        page.editor()->save();
        // The same spy waits for a further signal, so this passes only if the page reads the note
        // again after saving.
        QVERIFY(loaded.wait(QLTest::waitMs));
        QTRY_VERIFY(!page.pushed());
        QCOMPARE(page.body(), std::optional<QString>(QStringLiteral("New")));
        const QJsonObject sent = QJsonDocument::fromJson(f.service().requests("POST", "/api/world/brain").at(0).body).object();
        // The editor was not given a type here; "project" came with the first read and must
        // survive the save, even though the later answer has none.
        QCOMPARE(sent.value("type").toString(), QStringLiteral("project"));
        // The store was never loaded before, so the one listing request comes from the save. The
        // two reads of n1 have a longer path and are not counted.
        QTRY_COMPARE(f.service().count("GET", "/api/world/brain"), 1);  // the store reloads too
    }
};

QL_TEST(TestNotePage)
#include "tst_NotePage.moc"
