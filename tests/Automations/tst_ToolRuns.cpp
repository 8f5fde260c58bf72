/*
 * Runs the tool list, the run page and the store of past runs against a fake service. For each
 * test a new AppWorld signs in an account, whose ToolRuns sends the request, keeps the finished
 * run in preferences and emits `stored`. Answers must be registered with service().on before a
 * view is shown or a run starts. Widgets are found by object name, and results that pass through
 * the event loop are awaited with the QTRY macros.
 */
#include "Quorlith/Automations/ToolBeltView.h"
#include "Quorlith/Automations/ToolResultView.h"
#include "Quorlith/Automations/ToolRunView.h"
#include "Quorlith/Design/NavStack.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/Transitions.h"
#include "Quorlith/BotFace/UiKit.h"
#include "Quorlith/Platform/Haptics.h"
#include "Quorlith/Platform/Preferences.h"
#include "Quorlith/Stores/AccountSession.h"
#include "Quorlith/Stores/Tools/ToolRuns.h"
#include "tests/Chat/ManualClock.h"
#include "tests/support/AppWorld.h"
#include "tests/support/Await.h"
#include "tests/support/RequestBarrier.h"
#include "tests/support/TestMain.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QSignalSpy>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QTest>

namespace {

// Builds one tool as the list answer carries it. The caller picks the name and the kind of cost;
// the other texts follow from the name.
QJsonObject tool(const QString& name, const QString& cost) {
    return {{"name", name}, {"title", QString("Title " + name)}, {"description", QString("About " + name)},
            {"cost", QJsonObject{{"kind", cost}, {"source", "service"}}}, {"costWords", "Costs words"}};
}

QByteArray json(const QJsonObject& object) { return QJsonDocument(object).toJson(); }

QLBeltTool beltTool(const QString& name) { return QLBeltTool::fromJson(tool(name, "free")); }

// One number fixes the id, the subject and the time. A larger n is newer by that many seconds, and
// the same n gives an equal record, so a test can rebuild the record it expects.
ToolRunRecord record(const QString& tool, int n) {
    ToolRunRecord r;
    r.id = QStringLiteral("id-%1").arg(n);
    r.tool = tool;
    r.subject = QStringLiteral("subject %1").arg(n);
    r.at = QDateTime(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC).addSecs(n);
    r.data = JSONValue(QJsonValue::Null);
    return r;
}

}  // namespace

// The tool belt: the list, a run page's input, arguments and failure line, the runs kept per tool (20
// newest, 10 shown) and a run that ends after its page closed.
class TestToolRuns : public QObject {
    Q_OBJECT

    std::unique_ptr<AppWorld> world;
    // Points into `world`, which owns it: set by init and left dangling once cleanup resets the
    // world.
    AccountSession* account = nullptr;
    // Used only by the ToolRuns that runsAreKeptNewestFirstUpToTwenty builds for itself.
    ManualClock clock;
    FakeService& service() { return world->service(); }

private Q_SLOTS:
    // A long list in an answer is one item view over its values, not a widget per value: every value
    // is a row in order, the list stands at its whole height and takes the keyboard.
    void aLongAnswerIsOneListOfPaintedRows() {
        QJsonArray pages;
        // Even positions hold text and odd ones an object, so row 0 reads "page 0" and the last
        // row, 2999, is an object shown as "See the run".
        for (int i = 0; i < 3000; ++i) pages.append(i % 2 ? QJsonValue(QJsonObject{{"url", "x"}}) : QJsonValue(QStringLiteral("page %1").arg(i)));
        const QJsonObject answer{{"site", "example.com"}, {"pages", pages}, {"empty", QJsonArray{}}};
        QWidget host;
        host.resize(600, 400);
        auto* view = new ToolResultView(answer, &host);
        // The view is given its full hinted height before it is shown, so the list inside is laid
        // out without being cut off.
        view->resize(580, view->sizeHint().height());
        host.show();
        auto* list = view->findChild<ToolValuesList*>(QStringLiteral("tool.values.pages"));
        QVERIFY(list);
        QCOMPARE(list->model()->rowCount(), 3000);
        QCOMPARE(list->model()->index(0, 0).data().toString(), QStringLiteral("page 0"));
        QCOMPARE(list->model()->index(2999, 0).data().toString(), QStringLiteral("See the run"));
        QCOMPARE(list->accessibleName(), QStringLiteral("Pages"));
        // With 3000 values, a count below 40 can hold only if the values have no widgets of their
        // own.
        QVERIFY(view->findChildren<QWidget*>().size() < 40);
        // The product is right only because all rows have the same height here: each value fits on
        // one line at this width.
        QCOMPARE(list->heightForWidth(580), 3000 * list->rowHeight(0, 580));
        QCOMPARE(list->focusPolicy(), Qt::StrongFocus);
        // A value too long for one line takes the lines it needs.
        const QString longer = QString(40, u'w') + u' ' + QString(40, u'w') + u' ' + QString(40, u'w');
        ToolValuesList wrapped({longer, QStringLiteral("short")}, QStringLiteral("Words"));
        // The three long words are split by spaces and so can wrap at a width of 200, while
        // "short" needs a single line.
        QVERIFY(wrapped.rowHeight(0, 200) > wrapped.rowHeight(1, 200));
        QStringList empty;
        // Gathers the texts of the entry in child order, the label first. An empty array at the
        // top of an answer reads "None", not "See the run" as ToolResultText::text would give.
        for (QLText* text : view->findChild<QWidget*>(QStringLiteral("tool.entry.empty"))->findChildren<QLText*>()) empty << text->text();
        QCOMPARE(empty, QStringList({"Empty", "None"}));
    }

    void init() {
        world = std::make_unique<AppWorld>();
        account = world->signIn();
        // When this fails, Qt Test skips the test function, so the tests may use `account` without
        // checking it.
        QVERIFY(account);
    }
    void cleanup() { world.reset(); }

    void runsAreKeptNewestFirstUpToTwenty() {
        ToolRuns runs(account->api(), world->context().preferences(), clock);
        // The tool name is percent-encoded in the key: the space becomes %20 and the slash %2F.
        QCOMPARE(ToolRuns::key("a b/c"), QStringLiteral("ql.toolruns.a%20b%2Fc"));
        // With room for 20, the 21st run pushes out the oldest, id-1, and leaves id-21 down to
        // id-2.
        for (int n = 1; n <= 21; ++n) runs.store(record("a b/c", n));
        const QList<ToolRunRecord> kept = runs.storedRuns("a b/c");
        QCOMPARE(kept.size(), 20);
        QCOMPARE(kept.first().id, QStringLiteral("id-21"));
        QCOMPARE(kept.last().id, QStringLiteral("id-2"));
        QCOMPARE(kept.first(), record("a b/c", 21));
        // An unreadable value reads as none and is replaced by the next run.
        world->context().preferences().setData(ToolRuns::key("x"), "not json");
        QVERIFY(runs.storedRuns("x").isEmpty());
        // store returns the list as kept after the call; a size of 1 shows that the unreadable
        // text left nothing behind.
        QCOMPARE(runs.store(record("x", 1)).size(), 1);
    }

    void theListShowsCostsOrWhyItIsEmpty() {
        // The kind is compared by exact case. "free" is shown as free, but "Free" is not
        // recognised and falls to "Costs money".
        service().on("GET", "/api/world/tools",
                     FakeService::Response::json(json({{"tools", QJsonArray{tool("website_audit", "free"), tool("keyword_ideas", "Free")}}})));
        auto* view = new ToolBeltView(world->kit(), account->toolRuns());
        view->show();
        QTRY_VERIFY(view->loaded());
        QCOMPARE(view->findChild<QLText*>("tools.cost.website_audit")->text(), QStringLiteral("Free"));
        QCOMPARE(view->findChild<QLText*>("tools.cost.keyword_ideas")->text(), QStringLiteral("Costs money"));
        QVERIFY(!view->findChild<QWidget*>("tools.none")->isVisibleTo(view));
        QVERIFY(!view->findChild<QWidget*>("tools.spinner")->isVisible());
        delete view;

        // Registering the same route again replaces its earlier answer, so the next view gets the
        // empty list.
        service().on("GET", "/api/world/tools", FakeService::Response::json(json({{"tools", QJsonArray{}}})));
        auto* empty = new ToolBeltView(world->kit(), account->toolRuns());
        empty->show();
        QTRY_VERIFY(empty->loaded());
        QCOMPARE(empty->findChild<QLText*>("tools.none")->text(), QStringLiteral("No tools yet."));
        delete empty;

        service().on("GET", "/api/world/tools", FakeService::Response::json("{}", 500));
        auto* failed = new ToolBeltView(world->kit(), account->toolRuns());
        failed->show();
        // loaded() also turns true when the read fails; it means the attempt has ended, not that
        // there are tools.
        QTRY_VERIFY(failed->loaded());
        QVERIFY(failed->findChild<QLText*>("tools.none")->text() != QStringLiteral("No tools yet."));
        // Shown again, it reads again: an empty list says so, the failure's words gone.
        service().on("GET", "/api/world/tools", FakeService::Response::json(json({{"tools", QJsonArray{}}})));
        failed->hide();
        failed->show();
        // loaded() was already true before the view was hidden, so the wait is on the text itself.
        QTRY_COMPARE(failed->findChild<QLText*>("tools.none")->text(), QStringLiteral("No tools yet."));
        delete failed;
    }

    void aRunSendsItsArgumentsAndShowsItsAnswer() {
        const QString path = QStringLiteral("/api/world/tools/page_speed");
        service().on("POST", path, FakeService::Response::json(R"({"ok":true,"data":{"score":87.5},"ms":2340})"));
        QWidget host;
        auto* page = new ToolRunView(world->kit(), account->toolRuns(), beltTool("page_speed"), &host);
        host.show();
        auto* input = page->findChild<QLineEdit*>("tool.input");
        auto* run = page->findChild<QAbstractButton*>("tool.run");
        input->setText(QStringLiteral("   "));
        // Spaces alone count as no input, so the run button stays disabled.
        QVERIFY(!run->isEnabled());
        page->findChild<QComboBox*>()->setCurrentIndex(1);  // "Computer"
        input->setText(QStringLiteral("  example.com "));
        Haptics& haptics = world->kit().haptics();
        // The count is read first, so the later checks measure only what these runs add.
        const int successes = haptics.successCount();
        run->click();
        // Checked without waiting: the click must move the page to loading at once, before the
        // event loop delivers an answer.
        QCOMPARE(page->phase(), ToolRunView::Phase::loading);
        QCOMPARE(run->text(), QStringLiteral("Running"));
        QTRY_COMPARE(page->phase(), ToolRunView::Phase::success);
        QCOMPARE(haptics.successCount(), successes + 1);
        // The first answer fades in on the answer's spring.
        const std::optional<QLTransition::Run> shownIn = QLTransition::lastRun(page->answerHolder());
        // lastRun gives an optional, so it has to be checked before the lines below dereference
        // it.
        QVERIFY(shownIn);
        QCOMPARE(shownIn->transition, QLTransition::Transition::arrival);
        QCOMPARE(shownIn->animation.durationMs, ToolRunView::answerMotion().durationMs);
        // The address is trimmed in both the request and the stored subject, while the field keeps
        // what was typed. Index 1 of the combo box went out as "desktop".
        QCOMPARE(QJsonDocument::fromJson(service().requests("POST", path).at(0).body).object(),
                 QJsonObject({{"args", QJsonObject{{"url", "example.com"}, {"device", "desktop"}}}}));
        QCOMPARE(page->shown()->subject, QStringLiteral("example.com"));
        QCOMPARE(*page->shown()->ms, 2340.0);
        QVERIFY(page->findChild<QWidget*>("tool.answer"));
        QVERIFY(!page->findChild<QWidget*>("tool.past.header")->isVisibleTo(page));  // the only run is the one shown
        QCOMPARE(input->text(), QStringLiteral("  example.com "));

        service().on("POST", path, FakeService::Response::json(R"({"error":"down"})", 502));
        run->click();
        QTRY_COMPARE(page->phase(), ToolRunView::Phase::failure);
        QCOMPARE(haptics.successCount(), successes + 2);  // and again as the next run left it
        QVERIFY(page->findChild<QLText*>("tool.failure")->isVisible());
        QVERIFY(!page->findChild<QLText*>("tool.failure")->text().isEmpty());
        // A failed run must leave the button usable, so the same input can be tried again.
        QVERIFY(run->isEnabled());
    }

    void thePastListShowsTenAndNotTheShownRun() {
        // The runs are stored before the page is built, so it finds them at once. Rows are
        // numbered from 0, newest first: ten rows end at "tool.past.9", and row 0 is subject 15.
        for (int n = 1; n <= 15; ++n) account->toolRuns().store(record("website_audit", n));
        QWidget host;
        auto* page = new ToolRunView(world->kit(), account->toolRuns(), beltTool("website_audit"), &host);
        host.show();
        QVERIFY(page->findChild<QWidget*>("tool.past.9"));
        QVERIFY(!page->findChild<QWidget*>("tool.past.10"));
        QCOMPARE(page->findChild<QWidget*>("tool.past.0")->accessibleName(), QStringLiteral("subject 15"));
        qobject_cast<QAbstractButton*>(page->findChild<QWidget*>("tool.past.0"))->click();
        QCOMPARE(page->shown()->id, QStringLiteral("id-15"));
        // The run now shown leaves the list and the others move up, so the same row name stands
        // for subject 14.
        QCOMPARE(page->findChild<QWidget*>("tool.past.0")->accessibleName(), QStringLiteral("subject 14"));
    }

    void aRunEndsAndIsKeptAfterItsPageClosed() {
        const QString path = QStringLiteral("/api/world/tools/keyword_ideas");
        // The hold keeps the service from answering until release(), which lets the test close the
        // page while a request is under way.
        const auto answering = FakeService::hold();
        service().on("POST", path, FakeService::Response::json(R"({"ok":true,"data":{"findings":[]}})").held(answering));
        QSignalSpy stored(&account->toolRuns(), &ToolRuns::stored);
        {
            auto* host = new QWidget;
            auto* page = new ToolRunView(world->kit(), account->toolRuns(), beltTool("keyword_ideas"), host);
            host->show();
            page->findChild<QLineEdit*>("tool.input")->setText(QStringLiteral("roof repair"));
            page->run();
            // The request must have reached the service before the page is deleted; otherwise the
            // test would not show that a run under way outlives its page.
            QTRY_COMPARE(answering->waiting(), 1);
            // Deletes the page too, as a child of the host. Only the account's ToolRuns is left to
            // receive the answer.
            delete host;
        }
        QCOMPARE(stored.count(), 0);
        answering->release();
        QTRY_COMPARE(stored.count(), 1);
        const QList<ToolRunRecord> kept = account->toolRuns().storedRuns("keyword_ideas");
        QCOMPARE(kept.size(), 1);
        QCOMPARE(kept.first().subject, QStringLiteral("roof repair"));
        QCOMPARE(QJsonDocument::fromJson(service().requests("POST", path).at(0).body).object(),
                 QJsonObject({{"args", QJsonObject{{"topic", "roof repair"}}}}));
        // An empty findings list is still a list: the optional holds a value with no entries, and
        // the stored data kept that difference.
        QCOMPARE(kept.first().findings(), std::optional<QStringList>(QStringList{}));
    }
};

QL_TEST(TestToolRuns)
#include "tst_ToolRuns.moc"
