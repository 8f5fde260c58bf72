// The notes list: its count line, row details, empty words, paging in steps of 50, filters and sorts,
// the search that follows the Mind page, and forgetting with the undo bar.

#include "Quorlith/BotFace/BotLoading.h"
#include "Quorlith/BotFace/BotView.h"
#include "Quorlith/BotFace/UiKit.h"
#include "Quorlith/Design/DesktopSettings.h"
#include "Quorlith/Design/Transitions.h"
#include "Quorlith/Notes/NoteEditor.h"
#include "Quorlith/Notes/NotePage.h"
#include "Quorlith/Notes/NotesView.h"
#include "Quorlith/Stores/AppModel.h"
#include "Quorlith/Stores/Mind/MindFocus.h"
#include "Quorlith/Stores/Notes/NotesListModel.h"
#include "Quorlith/Wire/BotRecords.h"
#include "Quorlith/Wire/ServerText.h"
#include "tests/Notes/NotesFixture.h"
#include "tests/support/TestMain.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QListView>
#include <QToolButton>
#include <QMenu>
#include <QPointer>
#include <QTest>

namespace {
// One path answers every page, filter, sort and search of the list. Those travel in the query
// string, so counts taken on this path include requests of all kinds and tests look at `path` to
// tell them apart.
const QString brain = QStringLiteral("/api/world/brain");

// Slugs run n0, n1 and on. The day is 28 - i % 28, so card 0 is dated the 28th, card 27 the 1st,
// and card 28 starts again at the 28th: each date stays valid in January however many cards are
// asked for, but dates repeat past 28 cards.
QJsonArray cards(int count, const QString& origin = QStringLiteral("chat")) {
    QJsonArray list;
    for (int i = 0; i < count; ++i)
        list.append(NotesFixture::card(QStringLiteral("n%1").arg(i), {{"origin", origin}, {"updatedAt", QStringLiteral("2026-01-%1T00:00:00Z").arg(28 - i % 28, 2, 10, QLatin1Char('0'))}}));
    return list;
}
// A memory list (the unpaged form) of `count` facts.
QByteArray memory(int count) {
    // Facts here carry a slug and a name and nothing else. The two differ on purpose in form
    // ("m11" against "Memory 11"), which lets the search test tell which of them is matched.
    QJsonArray facts;
    for (int i = 0; i < count; ++i) facts.append(QJsonObject{{"slug", QStringLiteral("m%1").arg(i)}, {"name", QStringLiteral("Memory %1").arg(i)}});
    return NotesFixture::memory(facts);
}
// Needs both a read that has finished and none in flight, so a model built afterwards sees settled
// notes. The answer is the wait's own result, so callers wrap it in QVERIFY to stop there when the
// read never ends.
bool loaded(NotesStore& store) {
    store.load({});
    return waitUntil([&] { return store.read() && !store.loading(); });
}
}

// Every test builds its own fixture, so no answers, counts or pending notes carry over. The
// fixture is declared before the view or model that refers into it and is therefore destroyed
// after it. A plain QCOMPARE after an action means the effect must be immediate; QTRY marks what
// may take a turn of the event loop.
class TestNotesView : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Three different numbers are in play: 3 notes held, 120 from the page and the total handed in
    // (7 or 1). The expected line thus shows which source won. `total` is a QVariant so that an
    // invalid one can stand for no total at all.
    void countLine_data() {
        QTest::addColumn<bool>("paged");
        QTest::addColumn<int>("filter");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QVariant>("total");
        QTest::addColumn<QString>("line");
        QTest::newRow("paged, all, no search: the page total") << true << int(NotesListModel::Filter::all) << "" << QVariant(7) << "120 notes.";
        // The query is not empty, though it holds only blanks, and that is enough to turn the line
        // from the page total (120) to the given one (7).
        QTest::newRow("a search of spaces: the given total") << true << int(NotesListModel::Filter::all) << " \t" << QVariant(7) << "7 notes.";
        QTest::newRow("a filter: the given total") << true << int(NotesListModel::Filter::chat) << "" << QVariant(1) << "1 note.";
        QTest::newRow("unpaged, no total: the notes held") << false << int(NotesListModel::Filter::all) << "" << QVariant() << "3 notes.";
    }
    void countLine() {
        QFETCH(bool, paged);
        QFETCH(int, filter);
        QFETCH(QString, query);
        QFETCH(QVariant, total);
        QFETCH(QString, line);
        NotesFixture f;
        // The unpaged row gives the brain path no answer of its own, and the store must still
        // finish its read from the memory list.
        if (paged) f.service().on("GET", brain, FakeService::Response::json(NotesFixture::page(cards(3), {{"total", 120}})));
        else f.service().on("GET", "/api/world/memory", FakeService::Response::json(memory(3)));
        QVERIFY(loaded(*f.store));
        NotesListModel model(*f.store);
        // Filter and query are set on the model after the read, so the store keeps the same three
        // notes in every row and only the choice of total changes.
        model.setFilter(NotesListModel::Filter(filter));
        model.setQuery(query);
        // An invalid total has to become nullopt: toInt() on it would give 0, which is a real
        // total and not the lack of one.
        QCOMPARE(model.countLine(total.isValid() ? std::optional<qint64>(total.toInt()) : std::nullopt, std::nullopt), line);
        // The problem is put on the store while the freshness text is an argument. The line joins
        // them in a fixed order: count, freshness, problem, with one space between.
        f.store->setProblem(QStringLiteral("I could not forget that. Try again."));
        QCOMPARE(model.countLine(total.isValid() ? std::optional<qint64>(total.toInt()) : std::nullopt, QStringLiteral("Up to date as of 9:05 AM.")),
                 line + QStringLiteral(" Up to date as of 9:05 AM. I could not forget that. Try again."));
    }

    void detailsAndLookTitle() {
        NotesFixture f;
        // One node is stale and one is an orphan, and "other" is not among the cards below.
        // Counting flags on the listed notes would give 1, so the expected 2 can only come from
        // the graph.
        f.serveGraph({QJsonObject{{"slug", "memory:n0"}, {"name", "n0"}, {"stale", true}},
                      QJsonObject{{"slug", "memory:other"}, {"name", "o"}, {"orphan", true}}}, {});
        // The date is taken from the clock and the expected text goes through the same
        // relativeDateText, so the result does not hang on the day the test is run.
        const QString date = QDateTime::currentDateTimeUtc().addDays(-3).toString(Qt::ISODate);
        f.service().on("GET", brain, FakeService::Response::json(NotesFixture::page(
            {NotesFixture::card("n0", {{"origin", "chat"}, {"degree", 1}, {"stale", true}, {"updatedAt", date}}),
             NotesFixture::card("n1", {{"updatedAt", "not a date"}}), NotesFixture::card("n2", {{"degree", 12}, {"source", "sync"}})})));
        QVERIFY(loaded(*f.store));
        NotesListModel model(*f.store);
        // Parts come in the order origin, links, flag, date, and a degree of 1 takes the singular.
        QCOMPARE(model.detailsLine(f.store->facts().at(0)), QStringLiteral("From chat, 1 link, Needs a look, ") + relativeDateText(date));
        // A date that can't be parsed adds no part, and neither do missing fields, so the line is
        // empty with no stray commas.
        QCOMPARE(model.detailsLine(f.store->facts().at(1)), QString());
        // With no origin on the card the source is named instead.
        QCOMPARE(model.detailsLine(f.store->facts().at(2)), QStringLiteral("Sync, 12 links"));
        // Paged: the graph's flagged nodes are counted.
        QCOMPARE(model.needsLookTitle(), QStringLiteral("Needs a look, 2"));
    }

    void emptyWords_data() {
        QTest::addColumn<int>("filter");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("words");
        QTest::newRow("look") << int(NotesListModel::Filter::look) << "" << "Everything checks out.";
        // A blank query still counts as a search here, so the words are those of a search without
        // results and not the ones for an empty memory.
        QTest::newRow("search of spaces") << int(NotesListModel::Filter::all) << " " << "Nothing here.";
        QTest::newRow("a filter") << int(NotesListModel::Filter::owner) << "" << "Nothing here.";
        QTest::newRow("nothing at all") << int(NotesListModel::Filter::all) << "" << "Nothing remembered yet. Tell me in chat and I will keep it.";
    }
    void emptyWords() {
        QFETCH(int, filter);
        QFETCH(QString, query);
        QFETCH(QString, words);
        NotesFixture f;
        f.service().on("GET", "/api/world/memory", FakeService::Response::json(memory(0)));
        NotesListModel model(*f.store);
        QVERIFY(!model.emptyText());  // nothing read yet: no words
        QVERIFY(loaded(*f.store));
        model.setFilter(NotesListModel::Filter(filter));
        model.setQuery(query);
        QCOMPARE(model.emptyText(), std::optional<QString>(words));
        // With nothing flagged the title drops its number; it never reads "Needs a look, 0".
        QCOMPARE(model.needsLookTitle(), QStringLiteral("Needs a look"));
    }

    void revealsFiftyAtATime() {
        NotesFixture f;
        f.service().on("GET", "/api/world/memory", FakeService::Response::json(memory(120)));
        QVERIFY(loaded(*f.store));
        NotesListModel model(*f.store);
        QCOMPARE(model.rowCount(), 50);
        // Asking for more is tied to the last revealed row, m49 at this point. Row m10 is far
        // above it, so the 50 rows must stand.
        model.showMore(QStringLiteral("m10"));  // not the last row: nothing
        QCOMPARE(model.rowCount(), 50);
        // Traced: 50 rows grow to 100, then to 120, the last step adding only the 20 that are
        // left. The third round starts at 120, where canFetchMore must be false, and calls
        // fetchMore all the same to show that an extra call changes nothing.
        for (int expected : {100, 120, 120}) {
            QCOMPARE(model.canFetchMore({}), expected != 120 || model.rowCount() != 120);
            model.fetchMore({});
            QCOMPARE(model.rowCount(), expected);
        }
        QVERIFY(!model.canFetchMore({}));
        // A search narrows the unpaged notes locally; a note's slug is not searched.
        model.setQuery(QStringLiteral(" memory 119 "));
        // The query is trimmed and matched without regard to case, so it finds "Memory 119" alone.
        QCOMPARE(model.visibleNotes().size(), 1);
        // Eleven slugs contain "m11" (m11 and m110 to m119) but no name does, so a match here
        // would mean that slugs are searched.
        model.setQuery(QStringLiteral("m11"));
        QCOMPARE(model.visibleNotes().size(), 0);
    }

    void pagedListAsksForTheNextPage() {
        NotesFixture f;
        // The first page's `next` value comes back as the cursor of the following request. The
        // second page has no `next`, which is what ends the list at 51.
        f.service().on("GET", brain, [](const FakeService::Request& r) {
            if (r.path.contains("cursor=2")) return FakeService::Response::json(NotesFixture::page({NotesFixture::card("last")}));
            return FakeService::Response::json(NotesFixture::page(cards(50), {{"next", "2"}}));
        });
        QVERIFY(loaded(*f.store));
        NotesListModel model(*f.store);
        // All 50 held notes are already revealed; more can be fetched because the store knows of a
        // next page.
        QVERIFY(model.canFetchMore({}));
        model.fetchMore({});
        // The page arrives; the view's next reach for more shows it.
        QTRY_COMPARE(model.visibleNotes().size(), 51);
        // Holding a note and revealing it are separate steps: the model has 51 notes but still
        // shows 50 rows until fetchMore is called again.
        QCOMPARE(model.rowCount(), 50);
        QVERIFY(model.canFetchMore({}));
        model.fetchMore({});
        QCOMPARE(model.rowCount(), 51);
        QVERIFY(!model.canFetchMore({}));
    }

    // A face made before the workspace's bots are read becomes the main bot once the app model names
    // it (the screens' loading faces all come from the one maker).
    void loadingFaceFollowsTheMainBot() {
        NotesFixture f;
        f.service().on("GET", brain, FakeService::Response::json(NotesFixture::page(cards(1))));
        // The view is made before any agents are set and is never shown, so the face's change
        // below can't come from a load.
        NotesView view(*f.account, f.world.kit());
        auto* face = view.findChild<BotLoading*>("notes.loading");
        QVERIFY(face);
        // The key the face has while no main bot is known. The same face object is checked again
        // afterwards, so it must change in place and not be replaced.
        QCOMPARE(face->bot()->input().key, QStringLiteral("ops"));
        AppModel& model = f.account->model();
        model.setAgents({Agent::fromJson(QJsonObject{{"id", "finance"}, {"name", "Ledger"}, {"role", "finance"}, {"status", "on"}})});
        model.setMainBotID(QStringLiteral("finance"));
        // No wait: the face must have followed by the time setMainBotID returns.
        QCOMPARE(face->bot()->input().key, QStringLiteral("finance"));
        QVERIFY(face->bot()->input().look == model.mainBotLook());
    }

    // A list is made with notes of its own: what another list read (of another filter or search)
    // never shows under "All notes"; the loading face stands until its own first read.
    void aNewListReadsItsOwnNotesBehindTheLoadingFace() {
        NotesFixture f;
        f.service().on("GET", brain, FakeService::Response::json(NotesFixture::page(cards(3))));
        // The account's shared store is filled with three notes first, and the view's own answer
        // has one. A row count of 3 would betray notes taken from the shared store.
        QVERIFY(loaded(f.account->notes()));
        const auto first = FakeService::hold();
        // Replaces the earlier answer and holds it back until `first` is released, which freezes
        // the view in the middle of its first read.
        f.service().on("GET", brain, FakeService::Response::json(NotesFixture::page(cards(1))).held(first));
        auto view = std::make_unique<NotesView>(*f.account, f.world.kit());
        view->resize(480, 640);
        view->show();
        QVERIFY(&view->store() != &f.account->notes());
        // Waits until the request is really being held. Without this the checks below could run
        // before the read began and prove nothing about a read under way.
        QTRY_VERIFY(first->waiting() >= 1);
        QVERIFY(view->findChild<QWidget*>("notes.loading")->isVisibleTo(view.get()));
        QCOMPARE(view->list()->model()->rowCount(), 0);
        // No rows yet is not the same as no notes, so the empty words must stay hidden during the
        // read.
        QVERIFY(!view->findChild<QWidget*>("notes.empty")->isVisibleTo(view.get()));
        first->release();
        QTRY_COMPARE(view->list()->model()->rowCount(), 1);
        QVERIFY(!view->findChild<QWidget*>("notes.loading")->isVisibleTo(view.get()));

        // Its store goes with it, unless a note still waits in the undo bar: then it stays until
        // that note is dealt with.
        QPointer<NotesStore> idle(&view->store());
        view.reset();
        QVERIFY(!idle);
        view = std::make_unique<NotesView>(*f.account, f.world.kit());
        view->show();
        QTRY_COMPARE(view->list()->model()->rowCount(), 1);
        // Leaves a note pending in the view's store, the one thing that lets the store outlive the
        // view.
        view->forget(0);
        QPointer<NotesStore> kept(&view->store());
        view.reset();
        QVERIFY(kept);
        QVERIFY(kept->pendingForget());
        // Undo settles the pending note, after which the store has to delete itself. That may
        // happen later in the event loop, hence the wait.
        kept->undoForget();
        QTRY_VERIFY(!kept);
    }

    void screenLoadsFiltersAndSearches() {
        NotesFixture f;
        f.service().on("GET", brain, FakeService::Response::json(NotesFixture::page(cards(3))));
        NotesView view(*f.account, f.world.kit());
        view.resize(480, 640);
        view.setMindQuery(QStringLiteral("early"));  // before the first load: it only rides along
        // The view isn't shown yet, so isVisible() would be false for any child. isVisibleTo asks
        // whether the face would show along with the view.
        QVERIFY(view.findChild<QWidget*>("notes.loading")->isVisibleTo(&view));
        view.show();
        QTRY_COMPARE(view.list()->model()->rowCount(), 3);
        QVERIFY(!view.findChild<QWidget*>("notes.loading")->isVisibleTo(&view));
        // The query set earlier must not have cost a load of its own: showing the view makes one
        // request, and that request carries it.
        QCOMPARE(f.service().count("GET", brain), 1);
        QVERIFY(f.service().requests("GET", brain).at(0).path.endsWith("&q=early"));

        // Checked through the count: had this loaded, the next step would bring the total to 3 and
        // not 2.
        view.chooseFilter(NotesListModel::Filter::all);  // already chosen: no load
        view.findChild<QAction*>("notes.filter.Written by you")->trigger();
        QTRY_COMPARE(f.service().count("GET", brain), 2);
        QVERIFY(f.service().requests("GET", brain).at(1).path.contains("&from=you"));
        QCOMPARE(view.findChild<QToolButton*>("notes.filter")->text(), QStringLiteral("Written by you"));
        // The rows change on the filter's spring; under reduced motion on the 0.18 s curve.
        std::optional<QLTransition::Run> run = QLTransition::lastRun(view.list());
        // The run is read right after the choice of filter, so it belongs to this swap. `atOnce`
        // must be false, or the rows would have changed with no animation.
        QVERIFY(run && run->transition == QLTransition::Transition::swap && !run->atOnce);
        QVERIFY(run->animation.isSpring);
        QCOMPARE(run->animation.response, 0.2);
        QCOMPARE(run->animation.dampingFraction, 1.0);
        // Set before the next filter is chosen, since the animation is picked when the rows
        // change, and put back afterwards so the later steps run with normal motion.
        f.world.kit().desktop().setReduceMotionOverride(true);
        view.findChild<QAction*>("notes.filter.From chat")->trigger();
        run = QLTransition::lastRun(view.list());
        QVERIFY(run && !run->animation.isSpring && run->animation.durationMs == 180);
        f.world.kit().desktop().setReduceMotionOverride(false);
        // Each choice waits for its request before the next is made. This keeps requests in a
        // known order, so that index 4 below is surely the sort.
        QTRY_COMPARE(f.service().count("GET", brain), 3);
        view.findChild<QAction*>("notes.filter.Written by you")->trigger();
        QTRY_COMPARE(f.service().count("GET", brain), 4);
        view.findChild<QAction*>("notes.sort.Most linked")->trigger();
        QTRY_COMPARE(f.service().count("GET", brain), 5);
        QVERIFY(f.service().requests("GET", brain).at(4).path.contains("sort=linked"));

        // Typing: one load after the pause, with the latest text.
        view.setMindQuery(QStringLiteral("b"));
        // The three calls follow each other without the event loop running, so no pause can end
        // between them and only the last text may be sent.
        view.setMindQuery(QStringLiteral("be"));
        view.setMindQuery(QStringLiteral("bea"));
        QTRY_COMPARE(f.service().count("GET", brain), 6);
        QVERIFY(f.service().requests("GET", brain).at(5).path.endsWith("&q=bea"));
        // The earlier keystrokes' pauses ended before the last one's: had they loaded, they would be here.
        QCOMPARE(f.service().count("GET", brain), 6);
    }

    void forgetShowsTheUndoBar() {
        NotesFixture f;
        f.service().on("GET", brain, FakeService::Response::json(NotesFixture::page({NotesFixture::card("a", {{"name", "Alpha"}}), NotesFixture::card("b")})));
        NotesView view(*f.account, f.world.kit());
        view.resize(480, 640);
        view.show();
        QTRY_COMPARE(view.list()->model()->rowCount(), 2);
        // Delete acts on the current row, so one has to be chosen before the key is sent.
        view.list()->setCurrentIndex(view.list()->model()->index(0, 0));
        QTest::keyClick(view.list(), Qt::Key_Delete);
        // The row goes at once, ahead of any word from the server.
        QCOMPARE(view.list()->model()->rowCount(), 1);
        QWidget* bar = view.findChild<QWidget*>("notes.undoBar");
        QVERIFY(bar->isVisibleTo(&view));
        QCOMPARE(view.findChild<QLabel*>("notes.undoText")->text(), QStringLiteral("Forgot “Alpha”"));
        // It rises from the bottom edge and fades in, to rest 24 above the list's bottom, fully drawn.
        const auto opacity = [bar] { return static_cast<QGraphicsOpacityEffect*>(bar->graphicsEffect())->opacity(); };
        // Read just after the key, while the bar is still on its way in.
        QVERIFY(opacity() < 1.0);
        // The resting top is the list's bottom less the gap of 24 and the bar's height of 52. With
        // a bottom of 639 that is 563; a larger value means the bar is still lower down.
        QVERIFY(bar->geometry().top() > view.list()->geometry().bottom() - 24 - 52);
        QTRY_COMPARE(opacity(), 1.0);
        QCOMPARE(bar->geometry().top(), view.list()->geometry().bottom() - 24 - 52);
        qobject_cast<QAbstractButton*>(view.findChild<QWidget*>("notes.undo"))->click();
        // The note is back at once, while the bar is still leaving.
        QCOMPARE(view.list()->model()->rowCount(), 2);
        // It goes out the same way, keeping its words until it has gone.
        QVERIFY(bar->isVisibleTo(&view));
        QCOMPARE(view.findChild<QLabel*>("notes.undoText")->text(), QStringLiteral("Forgot “Alpha”"));
        QTRY_VERIFY(!bar->isVisibleTo(&view));
        QCOMPARE(opacity(), 0.0);
        // Forgetting sends nothing while the note waits on the bar, so undoing it in time needs no
        // repair on the server.
        QCOMPARE(f.service().count("DELETE", "/api/world/memory"), 0);
    }

    // The row's menu opens without waiting and acts on the note it was opened for, even when the list
    // changed under it meanwhile.
    void aRowMenuForgetsItsOwnNote() {
        NotesFixture f;
        f.service().on("GET", brain,
                       FakeService::Response::json(NotesFixture::page({NotesFixture::card("a", {{"name", "Alpha"}}),
                                                                       NotesFixture::card("b", {{"name", "Beta"}}),
                                                                       NotesFixture::card("c", {{"name", "Gamma"}})})));
        NotesView view(*f.account, f.world.kit());
        view.resize(480, 640);
        view.show();
        QTRY_COMPARE(view.list()->model()->rowCount(), 3);
        const QRect second = view.list()->visualRect(view.list()->model()->index(1, 0));
        // Emits the list's own signal with a point inside Beta's row, which stands in for a right
        // click without depending on the platform's mouse handling.
        Q_EMIT view.list()->customContextMenuRequested(second.center());
        // Held in a QPointer because the menu deletes itself after closing, which the end of the
        // test waits for.
        QPointer<QMenu> menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QVERIFY(menu);
        auto* forget = menu->findChild<QAction*>("notes.forget");
        QVERIFY(forget);
        // Alpha goes from the keyboard while the menu is open: Beta is now the first row.
        view.list()->setCurrentIndex(view.list()->model()->index(0, 0));
        // The key is sent to the list itself, so the open menu doesn't swallow it.
        QTest::keyClick(view.list(), Qt::Key_Delete);
        QCOMPARE(view.list()->model()->rowCount(), 2);
        // Beta was row 1 when the menu opened and is row 0 now, with Gamma at row 1. An action
        // that had kept the row number would forget Gamma.
        forget->trigger();
        QCOMPARE(view.findChild<QLabel*>("notes.undoText")->text(), QStringLiteral("Forgot “Beta”"));
        // Only one note waits on the bar: Alpha came back, Gamma was never touched.
        QStringList shown;
        for (int row = 0; row < view.list()->model()->rowCount(); ++row)
            shown << view.list()->model()->index(row, 0).data(Qt::AccessibleTextRole).toString();
        QCOMPARE(shown, (QStringList{QStringLiteral("Alpha"), QStringLiteral("Gamma")}));
        menu->close();
        QTRY_VERIFY(!menu);
    }

    void writeANoteFromTheMenu() {
        NotesFixture f;
        f.service().on("GET", brain, FakeService::Response::json(NotesFixture::page({NotesFixture::card("a")})));
        f.service().on("POST", "/api/world/brain", FakeService::Response::json(R"({"ok":true})"));
        NotesView view(*f.account, f.world.kit());
        view.show();
        // The first load must be counted before the note is written; otherwise the second request
        // below could not be put down to the save.
        QTRY_COMPARE(f.service().count("GET", brain), 1);
        view.findChild<QAction*>("notes.write")->trigger();
        QDialog* sheet = view.sheet();
        QVERIFY(sheet);
        auto* editor = sheet->findChild<NoteEditor*>();
        QCOMPARE(editor->title(), QStringLiteral("Write a note"));
        editor->findChild<QLineEdit*>("note.editor.name")->setText(QStringLiteral("Oat milk"));
        editor->findChild<QPlainTextEdit*>("note.editor.text")->setPlainText(QStringLiteral("From the farm."));
        // Taken just before saving, so the comparison at the end shows that one save raises the
        // revision by exactly one.
        const int revision = f.account->mindFocus().revision();
        editor->save();
        // The sheet closes only after the save has been answered, so this needs a wait; the list's
        // fresh read follows it.
        QTRY_VERIFY(!view.sheet());
        QTRY_COMPARE(f.service().count("GET", brain), 2);
        QCOMPARE(f.account->mindFocus().revision(), revision + 1);
    }

    void rowOpensItsPageWithForget() {
        NotesFixture f;
        f.service().on("GET", brain, FakeService::Response::json(NotesFixture::page({NotesFixture::card("a")})));
        f.service().on("GET", "/api/world/brain/a", FakeService::Response::json(R"({"body":"A"})"));
        NotesView view(*f.account, f.world.kit());
        view.show();
        QTRY_COMPARE(view.list()->model()->rowCount(), 1);
        view.open(0);
        QVERIFY(view.page());
        QAction* forget = view.page()->findChild<QAction*>("note.forget");
        QVERIFY(forget);
        forget->trigger();
        // Forgetting from the page also closes it. The note then waits in the view's own store,
        // just as when it is forgotten from its row.
        QTRY_VERIFY(!view.page());
        QCOMPARE(view.store().pendingForget()->slug, QStringLiteral("a"));
        QCOMPARE(view.list()->model()->rowCount(), 0);
    }

    // From the keyboard: the list says what it is and what each row holds, the arrows move, Return
    // opens the row's page with the page's name on it, and Alt+Left comes back to the list.
    void keyboardOpensARowAndComesBack() {
        NotesFixture f;
        f.service().on("GET", brain, FakeService::Response::json(NotesFixture::page(
            {NotesFixture::card("a", {{"name", "Alpha"}}), NotesFixture::card("b", {{"name", "Beta"}})})));
        f.service().on("GET", "/api/world/brain/b", FakeService::Response::json(R"({"body":"B"})"));
        NotesView view(*f.account, f.world.kit());
        view.show();
        // Focus is given only within an active window. Without this wait the focus checks below
        // could fail for reasons outside the view.
        QVERIFY(QTest::qWaitForWindowActive(&view));
        QListView* list = view.list();
        QTRY_COMPARE(list->model()->rowCount(), 2);
        QCOMPARE(QAccessible::queryAccessibleInterface(list)->text(QAccessible::Name), QStringLiteral("Notes"));
        QCOMPARE(list->model()->index(1, 0).data(Qt::AccessibleTextRole).toString(), QStringLiteral("Beta"));
        QTRY_VERIFY(list->hasFocus());
        // Starts from a known row, so a single Down must land on row 1.
        list->setCurrentIndex(list->model()->index(0, 0));
        QTest::keyClick(list, Qt::Key_Down);
        QCOMPARE(list->currentIndex().row(), 1);
        // Moving through the rows only changes the current one; a page opens on Return alone.
        QVERIFY(!view.page());
        QTest::keyClick(list, Qt::Key_Return);
        QTRY_VERIFY(view.page());
        // Focus has to move into the page, or the next keys would still go to the list behind it.
        QTRY_VERIFY(view.page()->isAncestorOf(QApplication::focusWidget()));
        QCOMPARE(QAccessible::queryAccessibleInterface(QApplication::focusWidget())->text(QAccessible::Name), QStringLiteral("Beta"));
        // Sent to whichever widget holds focus, as a real key press would be, so the page must
        // take the shortcut from there.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left, Qt::AltModifier);
        QTRY_VERIFY(!view.page());
        // Focus returns to the list together with the page's closing, so the arrows work again
        // without a click.
        QVERIFY(list->hasFocus());
    }
};

// The class is declared in this .cpp, so its moc output is included here, after the declaration;
// without it the test's meta-object would be missing at link time.
QL_TEST(TestNotesView)
#include "tst_NotesView.moc"
