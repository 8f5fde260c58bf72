/*
 * Drives a bot page against a faked service and checks its layout, the pages its rows open, focus,
 * fades and deletion. A typical test registers JSON answers first, then calls open(), which builds
 * the page and waits until its store holds a page or a problem; a later answer for the same path
 * takes effect at the next load. Widgets are found by object name, so renaming one in the page
 * breaks the tests here. The width picks the layout: from 900 the page is a book whose rows open
 * on the right, below that they are pushed on the page's stack. State that changes after an event
 * is waited for with the QTRY macros, which run the event loop.
 */
#include "Quorlith/BotFace/BotView.h"
#include "Quorlith/Bots/AgentsView.h"
#include "Quorlith/Bots/BotLookSheet.h"
#include "Quorlith/Bots/BotPage.h"
#include "Quorlith/Design/NavStack.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Models/ModelCatalogPage.h"
#include "Quorlith/Platform/Haptics.h"
#include "Quorlith/Platform/Notices.h"
#include "Quorlith/Stores/Bots/BotPageStore.h"
#include "Quorlith/Wire/OrbitGraph.h"
#include "tests/Bots/BotsListWorld.h"
#include "tests/support/TestMain.h"

#include <QAbstractButton>
#include <QDialog>
#include <QPointer>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

namespace {

// Shared so that registering an answer and counting the requests made for it use the same method
// string.
const QString get = QStringLiteral("GET");

// The id is joined on unescaped, so "b1" gives "/api/world/bots/b1"; ids used here have to be
// plain path segments.
QString pagePath(const QString& id) { return QStringLiteral("/api/world/bots/") + id; }

// The rows of a section, by the identifiers that begin with `prefix`, in layout order.
QStringList rowsNamed(QWidget* root, const QString& prefix) {
    // Nothing here sorts by position: the order is the one in which findChildren() walks the
    // object tree. Tests that compare whole lists therefore also fix the order of the rows among
    // their parents' children.
    QStringList names;
    for (auto* button : root->findChildren<QAbstractButton*>()) {
        // Visibility is judged relative to `root`, so a row inside a hidden section is left out
        // even though the widget exists.
        if (button->objectName().startsWith(prefix) && button->isVisibleTo(root)) names << button->objectName();
    }
    return names;
}

}

// The world and the page are rebuilt for each test run, so tests share no rows, answers or counts
// and can run in any order or alone.
class TestBotPage : public QObject {
    Q_OBJECT
    std::unique_ptr<BotsListWorld> bots;
    // Declared after `bots` and so destroyed before it, because the page is built on the account,
    // kit and router that the world holds. cleanup() keeps the same order.
    std::unique_ptr<BotPage> page;
    // Counts calls of the close callback that open() hands to the page. Tests compare it with 0 to
    // show that leaving a row's page does not close the bot page as well.
    int closes = 0;

    // Opens the page of `id` at `width` and waits until its first load ended.
    void open(const QString& id, int width) {
        // The new page is built before the assignment destroys the old one, so when a test calls
        // open() twice both exist for a moment. The new page starts without a sheet opener,
        // whatever was set on the old one.
        page = std::make_unique<BotPage>(*bots->account, bots->kit(), bots->router, id, [this] { ++closes; });
        // The catalog the window hands in: the models area's page over the account's catalog.
        page->setCatalogPage([this](const ModelScope& scope, std::function<void()> picked, std::function<void()> close) -> QWidget* {
            // The page's two callbacks are fitted to the catalog's options: a pick is reported
            // without saying which model it was, and the catalog's dismissal runs the close
            // callback the page supplied.
            ModelCatalogPage::Options options;
            options.scope = scope;
            options.onPicked = [picked = std::move(picked)](CatalogPick) { picked(); };
            options.dismiss = std::move(close);
            return new ModelCatalogPage(bots->account->modelCatalog(), std::move(options));
        });
        // Sized before it is shown, so the first layout is already made at the width under test.
        page->resize(width, 700);
        page->show();
        // A problem ends the wait as well as a page, which lets the test of a failed first load
        // use this helper too. A timeout returns from open() and not from the test that called it.
        QTRY_VERIFY(page->store().page() || page->store().problem());
    }
    // Compares the whole text, and isVisible() needs every ancestor to be shown too, so a matching
    // line in a hidden part does not count.
    static bool textShown(QWidget* root, const QString& text) {
        const auto texts = root->findChildren<QLText*>();
        return std::any_of(texts.begin(), texts.end(), [&](const QLText* line) { return line->text() == text && line->isVisible(); });
    }
    // Calling this again for the same id changes what the next load gets. That is how the tests
    // play a recovery after a failure or a second answer that differs from the first.
    void servePage(const QString& id, const QByteArray& json) {
        bots->service().on(get, pagePath(id), FakeService::Response::json(json));
    }

    // Ledger (b1) among the app model's bots; its rename is accepted.
    void listLedger() {
        // Waits until the model knows b1, so that a page opened afterwards belongs to a listed
        // bot. The answer to the PUT has to be in place before a test saves a new name.
        bots->serveBots(R"([{"id":"b1","name":"Ledger","status":"on"}])");
        bots->service().on(QStringLiteral("PUT"), QStringLiteral("/api/world/agent-identity"), FakeService::Response::json("{}"));
        bots->model().refresh();
        QTRY_VERIFY(bots->model().agent(QStringLiteral("b1")));
    }
    // Presses the Save through NavStack instead of searching under `renamePage`, because a toolbar
    // item is shown outside the page it belongs to. The same helper so serves a page on the right
    // and a pushed one.
    static void rename(QWidget* renamePage, const QString& name) {
        auto* field = renamePage->findChild<QLineEdit*>(QStringLiteral("botname.field"));
        QVERIFY(field);
        field->setText(name);
        qobject_cast<QAbstractButton*>(NavStack::toolbarItem(renamePage))->click();  // shown in the bar or back row
    }

private Q_SLOTS:
    // Qt Test runs this before each test function and again for each of its data rows.
    void init() {
        bots = std::make_unique<BotsListWorld>();
        QVERIFY(bots->account);
        closes = 0;
    }
    void cleanup() {
        // The page goes first, while the account, kit and router it was built on still exist.
        page.reset();
        bots.reset();
    }

    // A row page pushed in one column stands under the stack's bar: the way back names the bot, the
    // title is the page's, and its Save sits in the bar. On the right of the book the Save sits at the
    // end of the back row instead, and leaves with the page.
    void rowPagesShowTheirTitleWayBackAndSave() {
        listLedger();
        servePage(QStringLiteral("b1"), R"({"id":"b1","name":"Ledger","purpose":"Keep the books"})");
        // 700 is below the book's 900, so the row clicked next is pushed on the stack and the bar
        // comes into use.
        open(QStringLiteral("b1"), 700);
        page->findChild<QAbstractButton*>(QStringLiteral("botpage.purposeRow"))->click();
        QWidget* bar = page->stack()->bar();
        QVERIFY(bar && bar->isVisible());
        QCOMPARE(bar->findChild<QLText*>(QStringLiteral("nav.title"))->text(), QStringLiteral("What I help with"));
        QCOMPARE(bar->findChild<QLText*>(QStringLiteral("nav.back.title"))->text(), QStringLiteral("Ledger"));
        QVERIFY(bar->isAncestorOf(bar->findChild<QAbstractButton*>(QStringLiteral("botpurpose.save"))));
        bar->findChild<QAbstractButton*>(QStringLiteral("nav.back"))->click();
        // The depth counts the pushed pages, so 0 means that the root alone is left.
        QCOMPARE(page->stack()->depth(), 0);
        QVERIFY(!bar->isVisible());

        page->resize(1000, 700);
        // The layout may change after the resize has returned, so the switch is waited for before
        // the row is clicked; a click too early would push the page instead.
        QTRY_VERIFY(page->wide());
        page->findChild<QAbstractButton*>(QStringLiteral("botpage.purposeRow"))->click();
        auto* back = page->findChild<QAbstractButton*>(QStringLiteral("botpage.right.back"));
        // The QPointer turns null when the button is destroyed, which is how the end of the test
        // sees the Save leave with its page.
        QPointer<QAbstractButton> save = qobject_cast<QAbstractButton*>(NavStack::toolbarItem(page->rightPage()));
        QVERIFY(save && save->isVisible());
        // The button is no child of the right page, so deleting that page does not by itself
        // remove it from the back row.
        QVERIFY(!page->rightPage()->isAncestorOf(save));
        // The two buttons may have different parents, so both centres are mapped to the page
        // before they are compared. They may lie up to 2 pixels apart, and the check repeats while
        // the layout settles.
        QTRY_VERIFY(qAbs(save->mapTo(page.get(), save->rect().center()).y() - back->mapTo(page.get(), back->rect().center()).y()) <= 2);
        QVERIFY(save->mapTo(page.get(), QPoint()).x() > back->mapTo(page.get(), QPoint()).x());
        back->click();
        QTRY_VERIFY(save.isNull());
    }

    // The voice page's face is the header's: a listed bot's look and key come from its role key.
    void voicePageFaceUsesTheRoleKey() {
        // The role differs from both the name and the id, so a key made from either of those could
        // not come out as "finance.voice".
        bots->serveBots(R"([{"id":"b1","name":"Ledger","role":"Finance","status":"on"}])");
        bots->model().refresh();
        QTRY_VERIFY(bots->model().agent(QStringLiteral("b1")));
        servePage(QStringLiteral("b1"), R"({"id":"b1","name":"Ledger"})");
        open(QStringLiteral("b1"), 1000);
        QTRY_VERIFY(page->wide());
        page->findChild<QAbstractButton*>(QStringLiteral("botpage.voice"))->click();
        QWidget* voice = page->rightPage();
        QVERIFY(voice);
        QStringList keys;
        // The keys of all faces are collected, so the comparison also proves that the voice page
        // holds exactly one.
        for (const BotView* face : voice->findChildren<BotView*>()) keys << face->input().key;
        QCOMPARE(keys, QStringList{QStringLiteral("finance.voice")});
    }

    void theBookOpensAt900AndKeepsItsRightPageWhileNarrow() {
        listLedger();
        servePage(QStringLiteral("b1"), R"({"id":"b1","name":"Ledger"})");
        // 899 is the widest one-column page and 900 the narrowest book, so the two sizes pin the
        // threshold from both sides.
        open(QStringLiteral("b1"), 899);
        QVERIFY(!page->wide());
        auto* column = page->findChild<QWidget*>(QStringLiteral("botpage.rightColumn"));
        QVERIFY(!column->isVisible());

        page->resize(900, 700);
        QTRY_VERIFY(page->wide());
        QVERIFY(column->isVisible());
        QCOMPARE(column->width(), BotPage::rightWidth);

        // A row opens its page on the right; narrowing hides it without closing it.
        page->findChild<QAbstractButton*>(QStringLiteral("botpage.schedules"))->click();
        QWidget* right = page->rightPage();
        QVERIFY(right);
        // The right page is named "botpage.right." followed by the whole identifier of its row,
        // which gives the doubled "botpage" here.
        QCOMPARE(right->objectName(), QStringLiteral("botpage.right.botpage.schedules"));
        page->resize(899, 700);
        QTRY_VERIFY(!page->wide());
        // The same pointer has to come back: narrowing keeps the widget itself, and with it
        // anything entered there, instead of building the page again when it widens.
        QCOMPARE(page->rightPage(), right);
        QVERIFY(!right->isVisible());
        page->resize(1000, 700);
        QTRY_VERIFY(right->isVisible());
        QCOMPARE(page->rightPage(), right);

        // Another row replaces it; a save there closes only the right page.
        page->findChild<QAbstractButton*>(QStringLiteral("botpage.name"))->click();
        QCOMPARE(page->rightPageID(), QStringLiteral("botpage.name"));
        rename(page->rightPage(), QStringLiteral("Ledger Two"));
        QTRY_VERIFY(!page->rightPageID());
        QCOMPARE(closes, 0);
        QVERIFY(page->findChild<QWidget*>(QStringLiteral("botpage.howScroll"))->isVisible());

        // Escape on an open right page closes it.
        page->findChild<QAbstractButton*>(QStringLiteral("botpage.history"))->click();
        // The key goes to the right page itself, the place where one Escape has to close just that
        // page and leave the bot page open, as `closes` shows below.
        page->rightPage()->setFocus();
        page->activateWindow();
        QTest::keyClick(page->rightPage(), Qt::Key_Escape);
        QTRY_VERIFY(!page->rightPageID());
        QCOMPARE(closes, 0);
    }

    // The model catalog has no Close of its own: it leaves by the bot page's way back, Escape with the
    // keyboard in its search field or the page's back control, in one column and on the right alike.
    void modelCatalogLeavesByThePagesWayBack_data() {
        // The widths 700 and 1000 lie well clear of the 900 threshold, and each is tried with both
        // ways of leaving.
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("byEscape");
        QTest::newRow("pushed, Escape") << 700 << true;
        QTest::newRow("pushed, back") << 700 << false;
        QTest::newRow("on the right, Escape") << 1000 << true;
        QTest::newRow("on the right, back") << 1000 << false;
    }
    void modelCatalogLeavesByThePagesWayBack() {
        QFETCH(int, width);
        QFETCH(bool, byEscape);
        listLedger();
        servePage(QStringLiteral("b1"), R"({"id":"b1","name":"Ledger"})");
        open(QStringLiteral("b1"), width);
        // The test tells its own two widths apart here; the page itself turns wide at 900.
        const bool wide = width >= 1000;
        QTRY_COMPARE(page->wide(), wide);
        page->findChild<QAbstractButton*>(QStringLiteral("botpage.runsOn"))->click();
        // Held in a QPointer because leaving may delete the catalog, and the check after that must
        // not touch a freed widget.
        QPointer<QWidget> catalog = wide ? page->rightPage() : page->stack()->top();
        // className() is the exact class of the object, so a placeholder or a page of a derived
        // class would not pass.
        QVERIFY(catalog && QByteArray(catalog->metaObject()->className()) == "ModelCatalogPage");
        QVERIFY(!catalog->findChild<QAbstractButton*>(QStringLiteral("models.close")));
        if (byEscape) {
            auto* search = catalog->findChild<QLineEdit*>(QStringLiteral("models.search"));
            QVERIFY(search);
            // A widget gets the keyboard only in an active window, so the window is activated
            // before the search field takes focus.
            page->activateWindow();
            search->setFocus();
            QTest::keyClick(search, Qt::Key_Escape);
        } else {
            // Each layout has its own back control: one above the right page, the other in the
            // stack's bar.
            auto* back = wide ? page->findChild<QAbstractButton*>(QStringLiteral("botpage.right.back"))
                              : page->stack()->bar()->findChild<QAbstractButton*>(QStringLiteral("nav.back"));
            QVERIFY(back && back->isVisible());
            QTest::mouseClick(back, Qt::LeftButton);
        }
        // A deleted catalog and one that is merely hidden both count as gone, so the test does not
        // fix when the widget is freed.
        QTRY_VERIFY(catalog.isNull() || !catalog->isVisible());
        // Both places where a row's page can stand are checked, so the catalog cannot have moved
        // from one to the other.
        QVERIFY(!page->rightPageID());
        QCOMPARE(page->stack()->depth(), 0);
        QCOMPARE(closes, 0);
    }

    void oneColumnPushesRowPages() {
        listLedger();
        servePage(QStringLiteral("b1"), R"({"id":"b1"})");
        open(QStringLiteral("b1"), 700);
        page->findChild<QAbstractButton*>(QStringLiteral("botpage.name"))->click();
        QCOMPARE(page->stack()->depth(), 1);
        // In one column the pushed page is tracked by the stack alone, and rightPageID() stays
        // empty although a row is open.
        QVERIFY(!page->rightPageID());
        rename(page->stack()->top(), QStringLiteral("Ledger Two"));
        // A save that was accepted pops the rename page by itself; the test presses no back
        // control.
        QTRY_COMPARE(page->stack()->depth(), 0);
        QCOMPARE(closes, 0);
    }

    // Every row reaches its own page: on the right of the book, or pushed (the learned list and work).
    void everyRowOpensItsPage_data() {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QByteArray>("kind");
        QTest::addColumn<bool>("right");
        // Each pair is a row's identifier and the exact class its click must open. The identifier
        // also names the data row, so a failure tells which row broke.
        const std::pair<const char*, const char*> onTheRight[] = {
            {"botpage.schedules", "BotSchedulesPage"}, {"botpage.tools", "BotToolsPage"},
            {"botpage.runsOn", "ModelCatalogPage"},    {"botpage.ask", "BotAskLevelPage"},
            {"botpage.limit", "BotLimitPage"},         {"botpage.computer", "BotComputerPage"},
            {"botpage.voice", "BotVoicePage"},         {"botpage.name", "BotRenamePage"},
            {"botpage.purposeRow", "BotPurposePage"},  {"botpage.history", "BotHistoryPage"}};
        for (const auto& [row, kind] : onTheRight) QTest::newRow(row) << QString::fromLatin1(row) << QByteArray(kind) << true;
        // These two are pushed over the whole book even when it is wide, which is why `right` is
        // false for them and the test looks on the stack.
        QTest::newRow("botpage.learned.all") << QStringLiteral("botpage.learned.all") << QByteArray("BotLearnedPage") << false;
        QTest::newRow("botpage.work.0") << QStringLiteral("botpage.work.0") << QByteArray("BotWorkPage") << false;
    }
    void everyRowOpensItsPage() {
        QFETCH(QString, row);
        QFETCH(QByteArray, kind);
        QFETCH(bool, right);
        listLedger();
        // The JSON carries what the conditional rows need in order to exist: tools, an ask level,
        // a limit with its max, one piece of work, and a count of 9 against one learned sentence,
        // which brings the "all" row.
        servePage(QStringLiteral("b1"),
                  R"({"id":"b1","purpose":"Books","learnedCount":9,"learned":[{"sentence":"Pays on Fridays","noteId":"n1"}],)"
                  R"("recentWork":[{"id":"w1","title":"Sent","outcome":"failed"}],"tools":[{"id":"slack","name":"Slack"}],)"
                  R"("askLevel":{"id":"nothing","words":"Never"},"dailyLimit":{"max":50,"today":3,"words":"50 a day"}})");
        open(QStringLiteral("b1"), 1000);
        auto* button = page->findChild<QAbstractButton*>(row);
        QVERIFY(button);
        button->click();
        QWidget* opened = right ? page->rightPage() : page->stack()->top();
        // With nothing pushed the stack still has its root to offer, so a null check alone would
        // let a click without effect pass.
        QVERIFY(opened && opened != page->stack()->root());
        QCOMPARE(QByteArray(opened->metaObject()->className()), kind);
        // The depth also rules out a row that opens on the right and is pushed at the same time.
        QCOMPARE(page->stack()->depth(), right ? 0 : 1);
    }

    void sectionsFollowThePage_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QStringList>("learned");
        QTest::addColumn<QString>("total");
        QTest::addColumn<int>("work");
        QTest::addColumn<QStringList>("how");
        const QByteArray item = R"({"sentence":"Pays on Fridays","noteId":"n1"})";
        // Builds a JSON array of n equal sentences: items(2) gives [item,item]. The copies share
        // the noteId n1, so the expected lists also prove that records with the same id still get
        // a row each.
        auto items = [&](int n) -> QByteArray {
            QByteArrayList list;
            for (int i = 0; i < n; ++i) list << item;
            return QByteArray("[") + list.join(',') + "]";
        };
        QByteArrayList works;
        // Seven pieces of work, w0 to w6, two more than the five rows expected below.
        for (int i = 0; i < 7; ++i) works << "{\"id\":\"w" + QByteArray::number(i) + "\",\"title\":\"Sent\"}";
        // These rows are expected for every answer in the table, even one that holds nothing but
        // an id; tools, ask and limit appear when the answer brings their record.
        const QStringList four{"botpage.schedules", "botpage.runsOn", "botpage.computer", "botpage.voice"};
        QTest::newRow("3 learned, no count")
            << "{\"id\":\"b1\",\"learned\":" + items(3) + "}" << QStringList{"botpage.learned.0", "botpage.learned.1", "botpage.learned.2"}
            << "<none>" << 0 << four;
        // The total comes from learnedCount and not from the list: four sentences arrive, 12 is
        // shown, and the "all" row leads to the rest.
        QTest::newRow("4 learned of 12")
            << "{\"id\":\"b1\",\"learnedCount\":12,\"learned\":" + items(4) + "}"
            << QStringList{"botpage.learned.0", "botpage.learned.1", "botpage.learned.2", "botpage.learned.3", "botpage.learned.all"}
            << "12" << 0 << four;
        // Without learnedCount the total is the number of sentences received. Six arrive, so "6"
        // is shown above four rows and the "all" row, and of the seven pieces of work five get a
        // row.
        QTest::newRow("6 learned, 7 work, every row")
            << "{\"id\":\"b1\",\"learned\":" + items(6) + ",\"recentWork\":[" + works.join(',') +
                   R"(],"tools":[{"id":"t","name":"Mail"}],"askLevel":{"id":"nothing","words":"Never"},)"
                   R"("dailyLimit":{"max":50,"words":"50 a day"}})"
            << QStringList{"botpage.learned.0", "botpage.learned.1", "botpage.learned.2", "botpage.learned.3", "botpage.learned.all"}
            << "6" << 5
            << QStringList{"botpage.schedules", "botpage.tools", "botpage.runsOn", "botpage.ask", "botpage.limit", "botpage.computer",
                           "botpage.voice"};
        // The limit's words alone are not enough: with no max there is no limit row, and `how`
        // stays at the four fixed rows.
        QTest::newRow("a limit without max hides its row")
            << QByteArray(R"({"id":"b1","dailyLimit":{"words":"50 a day"}})") << QStringList{} << "<none>" << 0 << four;
    }
    void sectionsFollowThePage() {
        QFETCH(QByteArray, json);
        QFETCH(QStringList, learned);
        QFETCH(QString, total);
        QFETCH(int, work);
        QFETCH(QStringList, how);
        servePage(QStringLiteral("b1"), json);
        open(QStringLiteral("b1"), 700);
        // The sections are rebuilt after the store takes the page, not in the same breath.
        QTRY_COMPARE(rowsNamed(page.get(), QStringLiteral("botpage.learned.")), learned);
        QCOMPARE(textOf(page.get(), QStringLiteral("botpage.learned.total")), total);
        QCOMPARE(rowsNamed(page.get(), QStringLiteral("botpage.work.")).size(), work);
        QStringList rows;
        // Tools, ask and limit are let through even when `how` lacks them, so an unexpected one
        // makes the comparison fail instead of being filtered away. If the last data row showed a
        // limit, `rows` would hold five names against four.
        for (const QString& name : rowsNamed(page.get(), QStringLiteral("botpage."))) {
            if (how.contains(name) || name == QStringLiteral("botpage.tools") || name == QStringLiteral("botpage.ask") ||
                name == QStringLiteral("botpage.limit"))
                rows << name;
        }
        QCOMPARE(rows, how);
    }

    void emptyPlacesAndFixedWords() {
        // The purpose sent here counts as none: the header shows the fixed sentence and the
        // purpose row offers "Add". The workEmpty words, in contrast, are shown as they were sent.
        servePage(QStringLiteral("b1"), R"({"id":"b1","purpose":"You are a helpful bot","words":{"workEmpty":"Quiet so far."}})");
        open(QStringLiteral("b1"), 700);
        QCOMPARE(textOf(page.get(), QStringLiteral("botpage.purpose")), QStringLiteral("I learn as we work."));
        QCOMPARE(textOf(page.get(), QStringLiteral("botpage.learned.empty")), QStringLiteral("Nothing yet. I learn as we work."));
        QCOMPARE(textOf(page.get(), QStringLiteral("botpage.work.empty")), QStringLiteral("Quiet so far."));
        // Rows name their value label alike, "row.value", so the search starts at the row; started
        // at the page it would not tell one row's value from another's.
        auto valueOf = [&](const QString& row) {
            return textOf(page->findChild<QAbstractButton*>(row), QStringLiteral("row.value"));
        };
        QCOMPARE(valueOf(QStringLiteral("botpage.purposeRow")), QStringLiteral("Add"));
        QCOMPARE(valueOf(QStringLiteral("botpage.computer")), QStringLiteral("None"));
        QCOMPARE(valueOf(QStringLiteral("botpage.voice")), QStringLiteral("Text only"));
        QCOMPARE(valueOf(QStringLiteral("botpage.runsOn")), QStringLiteral("Auto"));
        QCOMPARE(valueOf(QStringLiteral("botpage.schedules")), QStringLiteral("I work when asked"));
    }

    // The look row of a bot the app does not list opens the look sheet empty: its title and close
    // line, nothing to pick or save; a listed bot gets the full sheet.
    void theLookSheetOfAnUnlistedBotIsEmpty() {
        // The bot is served as a page but not put in the list, so the model has no agent for
        // "ghost" and the page no look to offer for editing.
        servePage(QStringLiteral("ghost"), R"({"id":"ghost","name":"Ghost"})");
        open(QStringLiteral("ghost"), 700);
        auto* row = page->findChild<QAbstractButton*>(QStringLiteral("botpage.look"));
        QVERIFY(row && row->isEnabled());
        row->click();
        QDialog* sheet = nullptr;
        // The search is part of the retried condition, so `sheet` is looked up afresh on each try
        // until the dialog exists and is visible.
        QTRY_VERIFY((sheet = page->findChild<QDialog*>(QStringLiteral("lookSheet"))) && sheet->isVisible());
        QVERIFY(!qobject_cast<BotLookSheet*>(sheet));
        QCOMPARE(sheet->windowTitle(), QStringLiteral("My look"));
        QVERIFY(textShown(sheet, QStringLiteral("My look")));
        QVERIFY(!sheet->findChild<QAbstractButton*>(QStringLiteral("lookSheet.save")));
        // Closing must destroy the sheet and not just hide it; the QPointer shows that by turning
        // null, after which the plain `sheet` pointer is no longer valid.
        QPointer<QDialog> shown(sheet);
        sheet->findChild<QAbstractButton*>(QStringLiteral("lookSheet.close"))->click();
        QTRY_VERIFY(!shown);

        // Handed the window's way to present sheets, the page gives it the empty page to present.
        QString presented;
        QWidget* over = nullptr;
        // The opener takes over the widget it is handed; this one notes the title and the host and
        // deletes the widget at once. The parameter `shown` hides the QPointer of the same name
        // outside.
        page->setSheetOpener([&](QWidget* shown, QWidget* host) {
            presented = shown->windowTitle();
            over = host;
            delete shown;
        });
        page->findChild<QAbstractButton*>(QStringLiteral("botpage.look"))->click();
        QCOMPARE(presented, QStringLiteral("My look"));
        // isAncestorOf() is false for the widget itself, so the host has to be a widget inside the
        // page and not the page.
        QVERIFY(over && page->isAncestorOf(over));
        // With an opener set the page must not put up a dialog of its own as well.
        QVERIFY(!page->findChild<QDialog*>(QStringLiteral("lookSheet")));

        listLedger();
        servePage(QStringLiteral("b1"), R"({"id":"b1","name":"Ledger"})");
        // Replaces the ghost page, and with it the opener, so the listed bot's sheet is again a
        // child of the page, where findChild() can see it.
        open(QStringLiteral("b1"), 700);
        page->findChild<QAbstractButton*>(QStringLiteral("botpage.look"))->click();
        QTRY_VERIFY(page->findChild<BotLookSheet*>());
    }

    // A saved purpose on the right: the right page cross-fades away without ever taking the clicks meant
    // for what is under it, and the bot's answer fades in under its name and stays.
    void aSaveOnTheRightFadesToHowIWorkAndShowsTheAnswer() {
        listLedger();
        servePage(QStringLiteral("b1"), R"({"id":"b1","name":"Ledger","purpose":"Books"})");
        // The answer to a save brings both the bot's words and the whole page after the change.
        // The test types nothing and the answer's purpose differs from the one first served, so
        // "Payments" at the end can come from this answer alone.
        bots->service().on(QStringLiteral("PATCH"), pagePath(QStringLiteral("b1")),
                           FakeService::Response::json(R"({"words":["Got it."],"page":{"id":"b1","name":"Ledger","purpose":"Payments"}})"));
        open(QStringLiteral("b1"), 1000);
        auto* said = page->findChild<QLText*>(QStringLiteral("botpage.said"));
        QVERIFY(!said->isVisible());
        page->findChild<QAbstractButton*>(QStringLiteral("botpage.purposeRow"))->click();
        // Looked up right after the click, while the cross-fade is still running; the overlay is
        // removed at its end, as the last steps of the test check.
        auto* fade = page->findChild<QWidget*>(QStringLiteral("botpage.rightFade"));
        QVERIFY(fade);
        // With this attribute Qt passes mouse events through the overlay to the widgets beneath
        // it.
        QVERIFY(fade->testAttribute(Qt::WA_TransparentForMouseEvents));
        auto* save = qobject_cast<QAbstractButton*>(NavStack::toolbarItem(page->rightPage()));
        QVERIFY(save && save->objectName() == QStringLiteral("botpurpose.save"));
        QTest::mouseClick(save, Qt::LeftButton);  // through the fading picture of How I work
        QTRY_VERIFY(!page->rightPageID());
        QCOMPARE(closes, 0);
        QTRY_COMPARE(said->text(), QStringLiteral("Got it."));
        // The effect that draws the fade has to be taken off once it is over, so the wait ends
        // when the line is visible with no graphics effect left on it.
        QTRY_VERIFY(said->isVisible() && !said->graphicsEffect());
        QTRY_VERIFY(!page->findChild<QWidget*>(QStringLiteral("botpage.rightFade")));
        QCOMPARE(textOf(page.get(), QStringLiteral("botpage.purpose")), QStringLiteral("Payments"));
    }

    void aFailedFirstLoadShowsTheRetryAndAnEmptyRightColumn() {
        // The empty 500 leaves the store with a problem and no page, which is enough for open() to
        // return.
        bots->service().on(get, pagePath(QStringLiteral("b1")), FakeService::Response::empty(500));
        open(QStringLiteral("b1"), 1000);
        auto* failure = page->findChild<QWidget*>(QStringLiteral("botpage.failure"));
        QVERIFY(failure->isVisible());
        QVERIFY(!page->findChild<QWidget*>(QStringLiteral("botpage.sections"))->isVisible());
        // On a wide page the right column has nothing to show either until a first answer has
        // arrived.
        QVERIFY(!page->findChild<QWidget*>(QStringLiteral("botpage.howIWork"))->isVisible());

        // The good answer is registered before the click, because the click starts the load.
        servePage(QStringLiteral("b1"), R"({"id":"b1","name":"Ledger"})");
        page->findChild<QAbstractButton*>(QStringLiteral("botpage.retry"))->click();
        QTRY_VERIFY(page->store().page());
        // `failure` is the pointer found before the retry, so the page has to hide this widget and
        // keep it, not delete it.
        QVERIFY(!failure->isVisible());
        QVERIFY(page->findChild<QWidget*>(QStringLiteral("botpage.howIWork"))->isVisible());

        // A failed refresh keeps everything shown and no failure words.
        bots->service().on(get, pagePath(QStringLiteral("b1")), FakeService::Response::empty(500));
        page->reload();
        // The store now holds a problem next to the page from the last good load. The failure
        // words depend on there being no page at all, not on the problem alone.
        QTRY_VERIFY(page->store().problem());
        QVERIFY(!failure->isVisible());
        QVERIFY(page->findChild<QWidget*>(QStringLiteral("botpage.sections"))->isVisible());
    }

    // The first look the page loads becomes the bot's look everywhere; each return to the page (a
    // page pushed over it gone again) reads the bot and the graph afresh.
    void theFirstLookIsAppliedAndEachReturnLoadsAgain() {
        listLedger();
        servePage(QStringLiteral("b1"), R"({"id":"b1","name":"Ledger","look":{"shape":"cat","color":"red"}})");
        // The graph holds Ledger at first; each return checks it again.
        const QString graph = QStringLiteral("/api/world/brain/graph/compact");
        // The compact graph is a set of parallel arrays in which an index stands for one node.
        // Both answers hold a single node, and the test tells them apart by its slug and kind:
        // bot:b1, a bot, or memory:x, a memory.
        const auto serveGraph = [this, &graph](bool withLedger) {
            bots->service().on(get, graph,
                               FakeService::Response::json(withLedger ? R"({"nodes":{"slug":["bot:b1"],"name":["Ledger"],"kind":["bot"],"flags":[0]},"edges":[]})"
                                                                      : R"({"nodes":{"slug":["memory:x"],"name":["X"],"kind":["memory"],"flags":[0]},"edges":[]})"));
        };
        // Served before open(), since the page checks the graph as part of its first load.
        serveGraph(true);
        open(QStringLiteral("b1"), 700);
        // Looks are stored in the model under the bot's role key and not under its id, so the key
        // is taken from the listed agent.
        const QString key = bots->model().agent(QStringLiteral("b1"))->roleKey();
        QTRY_VERIFY(bots->model().overrides().contains(key));
        QCOMPARE(bots->model().overrides().value(key).shape, std::optional<QString>("cat"));
        QCOMPARE(bots->model().overrides().value(key).color, std::optional<QString>("red"));
        QTRY_VERIFY(page->inOrbit());
        const int loads = bots->service().count(get, pagePath(QStringLiteral("b1")));
        // Opening the page reads the bot once: being built and then shown must not cause two
        // loads.
        QCOMPARE(loads, 1);

        // A page pushed over the book and gone again: read again, and out of the graph now.
        serveGraph(false);
        page->findChild<QAbstractButton*>(QStringLiteral("botpage.purposeRow"))->click();
        QCOMPARE(page->stack()->depth(), 1);
        page->stack()->popToRoot();
        QTRY_VERIFY(!page->inOrbit());
        // Compared with "more than" because the test fixes that a return reads again, not how many
        // requests it takes.
        QTRY_VERIFY(bots->service().count(get, pagePath(QStringLiteral("b1"))) > loads);
        // Taken afresh, so that the loads of this first return cannot satisfy the check after the
        // page is hidden and shown.
        const int afterReturn = bots->service().count(get, pagePath(QStringLiteral("b1")));

        // Shown again after it was hidden (the list pushed it again): read again too.
        serveGraph(true);
        page->hide();
        page->show();
        QTRY_VERIFY(page->inOrbit());
        QTRY_VERIFY(bots->service().count(get, pagePath(QStringLiteral("b1"))) > afterReturn);
    }

    void orbitCheck_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("slug");
        QTest::addColumn<QString>("ref");
        QTest::addColumn<bool>("holds");
        // The cases all ask for b1. A bot node matches by its slug, "bot:" followed by the id, or
        // by a ref that carries the id, and either is enough.
        QTest::newRow("a bot node by slug, no ref") << "bot" << "bot:b1" << QString() << true;
        QTest::newRow("a bot node by ref") << "bot" << "ledger" << "b1" << true;
        QTest::newRow("another bot") << "bot" << "bot:b2" << "b2" << false;
        // Slug and ref both point at b1 here, so the node's kind is what has to keep it out.
        QTest::newRow("a note with the bot's slug") << "note" << "bot:b1" << "b1" << false;
    }
    void orbitCheck() {
        QFETCH(QString, kind);
        QFETCH(QString, slug);
        QFETCH(QString, ref);
        QFETCH(bool, holds);
        OrbitGraph graph;
        OrbitGraph::Node node;
        node.slug = slug;
        node.kind = kind;
        // An empty ref in the table leaves node.ref unset, which is a different case from a ref
        // whose id is empty.
        if (!ref.isEmpty()) node.ref = OrbitGraph::Ref{QStringLiteral("bot"), ref};
        graph.nodes = {node};
        // graphHolds() is static and works on the graph it is given, so this test needs neither a
        // page nor an answer from the service.
        QCOMPARE(BotPage::graphHolds(graph, QStringLiteral("b1")), holds);
    }

    void ctrlReturnTalks_data() {
        QTest::addColumn<bool>("main");
        QTest::newRow("another bot carries its id") << false;
        QTest::newRow("the main bot carries nothing") << true;
    }
    void ctrlReturnTalks() {
        QFETCH(bool, main);
        servePage(QStringLiteral("b1"), R"({"id":"b1"})");
        // The main bot is set before the page opens, and it is the one difference between the two
        // data rows.
        if (main) bots->model().setMainBotID(QStringLiteral("b1"));
        // Starts on the agents tab, so that finding ops at the end proves the key press switched
        // it.
        bots->router.setTab(Router::TabID::agents);
        open(QStringLiteral("b1"), 700);
        // The spy has to be connected before the key press, as it records only what is emitted
        // after that.
        QSignalSpy posted(&bots->world->context().notices(), &Notices::postedObject);
        page->activateWindow();
        page->findChild<QAbstractButton*>(QStringLiteral("botpage.talk"))->setFocus();
        QTest::keyClick(page->findChild<QAbstractButton*>(QStringLiteral("botpage.talk")), Qt::Key_Return, Qt::ControlModifier);
        QTRY_COMPARE(posted.size(), 1);
        QCOMPARE(posted.at(0).at(0).toString(), BotPage::openBotNotice);
        // The second argument is an invalid variant for the main bot and otherwise holds the bot's
        // id.
        QCOMPARE(posted.at(0).at(1).isValid(), !main);
        if (!main) QCOMPARE(posted.at(0).at(1).toString(), QStringLiteral("b1"));
        QCOMPARE(bots->router.tab(), Router::TabID::ops);
    }

    // A second, different answer for the page and a change of the removal's phase keep every row whose
    // record stays, the keyboard on it and its place in Tab order, and bring what the rows show up to
    // date; rows whose records went go, and a row holding the keyboard hands it to the row now in its place.
    void aRefreshKeepsTheRowsAndTheKeyboard_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");  // the row with the keyboard after the second answer
        QTest::addColumn<bool>("kept");
        // The columns give the row that has the keyboard before the refresh, the row that has it
        // afterwards, and whether that must be the same widget.
        QTest::newRow("a learned row that stays") << 1000 << "botpage.learned.0" << "botpage.learned.0" << true;
        // w1 starts as row 0; the second answer puts w0 in front, so the same widget becomes row 1
        // and changes its name to match.
        QTest::newRow("a work row that moves down") << 1000 << "botpage.work.0" << "botpage.work.1" << true;
        QTest::newRow("How I work: a value that changes") << 1000 << "botpage.computer" << "botpage.computer" << true;
        QTest::newRow("About me in one column") << 700 << "botpage.name" << "botpage.name" << true;
        // The order begins with schedules, tools and runsOn. When tools goes, runsOn moves into
        // its place and takes the keyboard.
        QTest::newRow("a row whose record went") << 1000 << "botpage.tools" << "botpage.runsOn" << false;
    }
    void aRefreshKeepsTheRowsAndTheKeyboard() {
        QFETCH(int, width);
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(bool, kept);
        // The id hire-1 is also the one in the removal's path, which the end of the test needs.
        bots->serveBots(R"([{"id":"hire-1","name":"Ledger","status":"on"}])");
        bots->model().refresh();
        QTRY_VERIFY(bots->model().agent(QStringLiteral("hire-1")));
        servePage(QStringLiteral("hire-1"),
                  R"({"id":"hire-1","name":"Ledger","learnedCount":9,"learned":[{"sentence":"Pays on Fridays","noteId":"n1"},)"
                  R"({"sentence":"Hates faxes","noteId":"n2"}],"recentWork":[{"id":"w1","title":"Sent"},{"id":"w2","title":"Filed"}],)"
                  R"("tools":[{"id":"slack","name":"Slack"}],"askLevel":{"id":"nothing","words":"Never"},)"
                  R"("dailyLimit":{"max":50,"words":"50 a day"},"computer":{"name":"Desk"}})");
        open(QStringLiteral("hire-1"), width);
        page->activateWindow();
        // QApplication::focusWidget() is null while the application has no active window, so the
        // focus checks below would fail without this wait.
        QVERIFY(QTest::qWaitForWindowActive(page.get()));
        // A QPointer tells a row that was kept from one that was deleted and built again under the
        // same name: the second would leave it null.
        QPointer<QAbstractButton> control = page->findChild<QAbstractButton*>(before);
        QVERIFY(control);
        QPointer<QAbstractButton> learned = page->findChild<QAbstractButton*>(QStringLiteral("botpage.learned.0"));
        QPointer<QAbstractButton> computer = page->findChild<QAbstractButton*>(QStringLiteral("botpage.computer"));
        QPointer<QAbstractButton> named = page->findChild<QAbstractButton*>(QStringLiteral("botpage.name"));
        control->setFocus(Qt::TabFocusReason);
        QCOMPARE(QApplication::focusWidget(), control.data());

        // n2, w2, the tools, the limit and "See all" go; w0 comes before w1; values change.
        servePage(QStringLiteral("hire-1"),
                  R"({"id":"hire-1","name":"Ledger Two","learned":[{"sentence":"Pays on Fridays","noteId":"n1"},)"
                  R"({"sentence":"Likes mornings","noteId":"n3"}],"recentWork":[{"id":"w0","title":"Drafted"},)"
                  R"({"id":"w1","title":"Sent","outcome":"failed"}],"askLevel":{"id":"often","words":"Often"},)"
                  R"("computer":{"name":"Studio"}})");
        page->reload();
        // The page was already set by the first load, so the wait looks for the new name, which
        // only the second answer has.
        QTRY_VERIFY(page->store().page()->name == QStringLiteral("Ledger Two"));
        // Before the refresh there were three such rows: two sentences and the "all" row that the
        // count of 9 had brought.
        QTRY_COMPARE(rowsNamed(page.get(), QStringLiteral("botpage.learned.")).size(), 2);
        // findChild() finds hidden widgets too, so rows whose record went have to be deleted and
        // not just hidden.
        for (const char* gone : {"botpage.tools", "botpage.limit", "botpage.learned.all"})
            QVERIFY2(!page->findChild<QAbstractButton*>(QString::fromLatin1(gone)), gone);
        QCOMPARE(rowsNamed(page.get(), QStringLiteral("botpage.work.")).size(), 2);
        // The accessible name has to follow the record: w1 had no outcome at first and "failed" in
        // the second answer, which the row reads out as "Sent, Failed" while keeping its widget.
        const QString movedWork = page->findChild<QAbstractButton*>(QStringLiteral("botpage.work.1"))->accessibleName();
        QVERIFY2(movedWork.startsWith(QStringLiteral("Sent, Failed")), qPrintable(movedWork));
        QCOMPARE(textOf(page->findChild<QAbstractButton*>(QStringLiteral("botpage.computer")), QStringLiteral("row.value")),
                 QStringLiteral("Studio"));
        QCOMPARE(textOf(page->findChild<QAbstractButton*>(QStringLiteral("botpage.ask")), QStringLiteral("row.value")),
                 QStringLiteral("Often"));
        QCOMPARE(textOf(page->findChild<QAbstractButton*>(QStringLiteral("botpage.name")), QStringLiteral("row.value")),
                 QStringLiteral("Ledger Two"));
        // The rows of records that stayed are the same widgets, whichever had the keyboard.
        QVERIFY(learned && computer && named);
        QCOMPARE(learned->objectName(), QStringLiteral("botpage.learned.0"));
        QCOMPARE(computer->objectName(), QStringLiteral("botpage.computer"));
        // For the tools row, whose record went, the pointer has to be null; in the other cases the
        // control is still alive.
        QCOMPARE(bool(control), kept);
        QPointer<QWidget> holder = QApplication::focusWidget();
        QVERIFY(holder);
        QCOMPARE(holder->objectName(), after);
        if (kept) QCOMPARE(holder.data(), control.data());

        // The removal's phases redraw only the delete block.
        bots->service().on(QStringLiteral("POST"), QStringLiteral("/api/world/hires/hire-1/let-go"), FakeService::Response::empty(500));
        page->deleteBot();
        // Checked right after the call with no wait between, so the label has to change before the
        // request is answered.
        QCOMPARE(page->findChild<QAbstractButton*>(QStringLiteral("botpage.delete"))->text(), QStringLiteral("Deleting"));
        QCOMPARE(QApplication::focusWidget(), holder.data());
        QTRY_VERIFY(page->deletePhase().is(QLButtonPhase::Case::failure));
        QVERIFY(page->findChild<QWidget*>(QStringLiteral("botpage.delete.problem"))->isVisible());
        // Neither the change to deleting nor the failure may rebuild the rows, so every pointer
        // taken before the refresh is still set, along with the one to the row holding the
        // keyboard.
        QVERIFY(holder && learned && computer && named);
        QCOMPARE(QApplication::focusWidget(), holder.data());
    }

    // Tab reads the page in order after rows came in a later answer: the sections, How I work, About me,
    // Delete, and round to the header's face.
    void tabFollowsThePageAfterRowsCame() {
        bots->serveBots(R"([{"id":"hire-1","name":"Ledger","status":"on"}])");
        bots->model().refresh();
        QTRY_VERIFY(bots->model().agent(QStringLiteral("hire-1")));
        servePage(QStringLiteral("hire-1"), R"({"id":"hire-1","learned":[{"sentence":"Pays on Fridays","noteId":"n1"}]})");
        open(QStringLiteral("hire-1"), 1000);
        // The second answer puts n2 in front of n1 and adds work and tools, so new rows stand
        // before older ones. Qt appends new widgets to the end of the focus chain, so the page has
        // to put the chain in order itself.
        servePage(QStringLiteral("hire-1"), R"({"id":"hire-1","learned":[{"sentence":"Hates faxes","noteId":"n2"},)"
                                            R"({"sentence":"Pays on Fridays","noteId":"n1"}],"recentWork":[{"id":"w1","title":"Sent"}],)"
                                            R"("tools":[{"id":"slack","name":"Slack"}]})");
        page->reload();
        QTRY_COMPARE(page->store().page()->recentWork.size(), 1);
        QStringList order;
        QWidget* start = page->findChild<QWidget*>(QStringLiteral("botpage.talk"));
        // Walks the ring of the focus chain once from the talk button, keeping what Tab can reach
        // on this page. The talk button is the start and not listed; the header's face precedes it
        // and so comes out last.
        for (QWidget* next = start->nextInFocusChain(); next != start; next = next->nextInFocusChain())
            if ((next->focusPolicy() & Qt::TabFocus) && next->isVisibleTo(page.get()) && page->isAncestorOf(next))
                order << next->objectName();
        QCOMPARE(order, (QStringList{"botpage.learned.0", "botpage.learned.1", "botpage.work.0", "botpage.schedules", "botpage.tools",
                                     "botpage.runsOn", "botpage.computer", "botpage.voice", "botpage.look", "botpage.name",
                                     "botpage.purposeRow", "botpage.history", "botpage.delete", "bot.face"}));
    }

    // Narrowed, How I work moves under the sections (out of its scroll area); Tab still reads it there,
    // before what follows the page in its window, and so do rows it gets later.
    void tabFollowsThePageAfterItNarrowed() {
        bots->serveBots(R"([{"id":"hire-1","name":"Ledger","status":"on"}])");
        bots->model().refresh();
        QTRY_VERIFY(bots->model().agent(QStringLiteral("hire-1")));
        servePage(QStringLiteral("hire-1"), R"({"id":"hire-1","learned":[{"sentence":"Pays on Fridays","noteId":"n1"}],)"
                                            R"("recentWork":[{"id":"w1","title":"Sent"}]})");
        // The page gets a real parent window with a button after it, so the test can see where Tab
        // goes on leaving the page. Both are children of `window` and are destroyed with it,
        // before cleanup() takes the world away.
        QWidget window;
        auto* column = new QVBoxLayout(&window);
        auto* botPage = new BotPage(*bots->account, bots->kit(), bots->router, QStringLiteral("hire-1"), [] {}, &window);
        column->addWidget(botPage);
        auto* after = new QPushButton(QStringLiteral("After"), &window);
        after->setObjectName(QStringLiteral("after"));
        column->addWidget(after);
        window.resize(1000, 700);
        window.show();
        QTRY_VERIFY(botPage->store().page());
        window.resize(600, 700);
        QTRY_VERIFY(!botPage->findChild<QWidget*>(QStringLiteral("botpage.rightColumn"))->isVisible());
        const auto tabOrder = [&] {
            QStringList order;
            QWidget* start = botPage->findChild<QWidget*>(QStringLiteral("botpage.talk"));
            // The walk returns to its start when the chain is intact; the limit of 40 names ends
            // it if a move has left a ring that no longer leads back. Visibility is judged from
            // the window, because "after" lies outside the page.
            for (QWidget* next = start->nextInFocusChain(); next != start && order.size() < 40; next = next->nextInFocusChain())
                if ((next->focusPolicy() & Qt::TabFocus) && next->isVisibleTo(&window)) order << next->objectName();
            // Cuts the list behind "after", dropping whatever the ring reaches later. If "after"
            // is missing, indexOf() gives -1, the length becomes 0, and the empty list fails the
            // comparison.
            return order.mid(0, order.indexOf(QStringLiteral("after")) + 1);
        };
        const QStringList how{"botpage.schedules", "botpage.runsOn", "botpage.computer", "botpage.voice", "botpage.look",
                              "botpage.name",      "botpage.purposeRow", "botpage.history", "botpage.delete", "after"};
        QCOMPARE(tabOrder(), QStringList({"botpage.learned.0", "botpage.work.0"}) + how);

        servePage(QStringLiteral("hire-1"), R"({"id":"hire-1","learned":[{"sentence":"Pays on Fridays","noteId":"n1"}],)"
                                            R"("recentWork":[{"id":"w1","title":"Sent"}],"tools":[{"id":"slack","name":"Slack"}]})");
        botPage->reload();
        QTRY_VERIFY(botPage->findChild<QWidget*>(QStringLiteral("botpage.tools")));
        QStringList withTools = how;
        // Index 1 is the place between schedules and runsOn, where the tools row belongs.
        withTools.insert(1, QStringLiteral("botpage.tools"));
        QCOMPARE(tabOrder(), QStringList({"botpage.learned.0", "botpage.work.0"}) + withTools);
    }

    void deletingTheMainBotClearsItAndLeavesThePage() {
        bots->serveBots(R"([{"id":"hire-1","name":"Ledger","status":"on"}])");
        servePage(QStringLiteral("hire-1"), R"({"id":"hire-1","name":"Ledger"})");
        // The page is opened from the list's own stack here instead of by open(), since the test
        // is about the page leaving that stack.
        AgentsView view(bots->kit(), *bots->account, bots->router);
        // Connected before the view is shown, so that the signal ending the first load cannot be
        // missed.
        QSignalSpy loaded(&view, &AgentsView::loadFinished);
        view.resize(700, 600);
        view.show();
        QVERIFY(loaded.wait(QLTest::waitMs));
        bots->model().setMainBotID(QStringLiteral("hire-1"));
        // Pushed by id after the list has loaded, so the bot is already known to the model when
        // its page is built.
        QVERIFY(view.stack()->push(QStringLiteral("hire-1")));
        auto* botPage = qobject_cast<BotPage*>(view.stack()->top());
        QVERIFY(botPage);
        QTRY_VERIFY(botPage->store().page());

        // A refused removal keeps the page with the reason.
        bots->service().on(QStringLiteral("POST"), QStringLiteral("/api/world/hires/hire-1/let-go"), FakeService::Response::empty(500));
        botPage->deleteBot();
        QCOMPARE(botPage->findChild<QAbstractButton*>(QStringLiteral("botpage.delete"))->text(), QStringLiteral("Deleting"));
        QTRY_VERIFY(botPage->deletePhase().is(QLButtonPhase::Case::failure));
        // The sentence starts with the bot's name and what did not happen; the reason follows and
        // is left open here.
        QVERIFY(botPage->deletePhase().sentence().startsWith(QStringLiteral("Ledger was not deleted. ")));
        QCOMPARE(bots->kit().haptics().lightImpactCount(), 0);  // only a removal that went through is felt
        QVERIFY(botPage->findChild<QWidget*>(QStringLiteral("botpage.delete.problem"))->isVisible());
        QCOMPARE(view.stack()->depth(), 1);

        // Taken: the main bot is cleared and the row says so while the list reloads; the page leaves
        // once the list is read.
        bots->service().on(QStringLiteral("POST"), QStringLiteral("/api/world/hires/hire-1/let-go"), FakeService::Response::json("{}"));
        // A held answer keeps the request waiting until release(), which makes the moment between
        // the removal and the end of the list's reload last long enough to be checked.
        const auto reloaded = FakeService::hold();
        bots->service().on(get, QStringLiteral("/api/world/state"),
                           FakeService::Response::json(R"({"enabled":true,"agents":[]})").held(reloaded));
        botPage->deleteBot();
        QTRY_VERIFY(botPage->deletePhase().is(QLButtonPhase::Case::success));
        QCOMPARE(bots->kit().haptics().lightImpactCount(), 1);
        QCOMPARE(bots->model().mainBotID(), std::nullopt);
        // Waits until the reload has really reached the held answer; without this, the depth of 1
        // checked next could just mean that the reload had not begun.
        QTRY_VERIFY(reloaded->waiting() >= 1);
        QCOMPARE(view.stack()->depth(), 1);
        reloaded->release();
        // The list read is empty, so the bot is gone from it, and the page leaves without any call
        // from the test.
        QTRY_COMPARE(view.stack()->depth(), 0);
        // Checked again after the reload, since reading the list must not bring back a main bot.
        QCOMPARE(bots->model().mainBotID(), std::nullopt);
    }
};

// The class has Q_OBJECT and is defined in a source file, so the code that moc generates for it
// has to be included below; without it the class does not link.
QL_TEST(TestBotPage)
#include "tst_BotPage.moc"
