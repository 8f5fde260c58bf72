#include "Quorlith/Service/RequestScope.h"
#include "Quorlith/Shell/MacMainView.h"
#include "Quorlith/Shell/MacMainWindow.h"
#include "Quorlith/Shell/MacRootView.h"
#include "Quorlith/Shell/MacSidebar.h"
#include "Quorlith/Stores/AccountSession.h"
#include "Quorlith/Stores/AppModel.h"
#include "Quorlith/Stores/Chat/AskStore.h"
#include "Quorlith/Stores/Chat/MarkdownMemo.h"
#include "Quorlith/Stores/Chat/ServerChats.h"
#include "tests/support/AppWorld.h"
#include "tests/support/Await.h"
#include "tests/support/TestMain.h"
#include "tests/support/TestPreferences.h"

#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QTest>

namespace {

const QByteArray firstBots = R"({"enabled":true,"agents":[{"id":"a1","name":"Anchor","status":"on","kind":"user"}]})";
const QByteArray secondBots = R"({"enabled":true,"agents":[{"id":"b1","name":"Beacon","status":"on","kind":"user"}]})";
const QByteArray firstChats = R"({"chats":[{"id":"c-first","title":"First chat"}]})";

// Whether any row of the sidebar names the text.
bool sidebarShows(const MacSidebar& sidebar, const QString& text) {
    for (QWidget* row : sidebar.findChildren<QWidget*>())
        for (QLabel* label : row->findChildren<QLabel*>())
            if (label->text().contains(text)) return true;
    return false;
}

}

// Signing out and in as another account, or switching the business, leaves nothing of the first
// account: its stores die with its session, and an answer it was still waiting for lands nowhere.
class TestAccountSwitch : public QObject {
    Q_OBJECT
    TestPreferences preferences;
    std::unique_ptr<AppWorld> world;

private Q_SLOTS:
    void init() {
        preferences.app().remove(QStringLiteral("quorlith.ask.chat.v1"));
        world = std::make_unique<AppWorld>();
        FakeService& service = world->service();
        service.on("GET", "/api/world/agent-identity", FakeService::Response::json("{}"));
        service.on("GET", "/api/world/ask/thread", FakeService::Response::json(R"({"stored":true,"messages":[],"cursor":0})"));
        service.on("GET", "/api/world/account/name", FakeService::Response::json(R"({"firstName":"Ada"})"));
    }
    void cleanup() { world.reset(); }

    void everyStoreStartsEmptyForTheNextAccount_data() {
        QTest::addColumn<bool>("switchBusiness");  // false: sign out and in as another account
        QTest::newRow("another account") << false;
        QTest::newRow("another business") << true;
    }
    void everyStoreStartsEmptyForTheNextAccount() {
        QFETCH(bool, switchBusiness);
        FakeService& service = world->service();
        service.on("GET", "/api/world/state", FakeService::Response::json(firstBots));
        service.on("GET", "/api/world/ask/chats", FakeService::Response::json(firstChats));
        QPointer<AccountSession> first = world->signIn(QStringLiteral("first@example.com"));
        QVERIFY(first);
        QVERIFY(await(first->model().refresh()).ok());
        QVERIFY(await(first->chats().load()).ok());
        QCOMPARE(first->model().agents().size(), 1);
        QCOMPARE(first->chats().chats().size(), 1);
        // An answer the first account showed, read into its memo.
        (void)first->markdown().blocks(QStringLiteral("Supplier **invoices** for *Anchor*"));
        (void)first->markdown().inlineRuns(QStringLiteral("Supplier **invoices**"));
        QVERIFY(first->markdown().size() > 0);

        // A late answer: the first account asks again, and the service holds the answer back.
        const auto held = FakeService::hold();
        service.on("GET", "/api/world/state", FakeService::Response::json(firstBots).held(held));
        auto late = first->model().refresh();
        QTRY_COMPARE(first->requests().inFlight(), 1);

        service.on("GET", "/api/world/state", FakeService::Response::json(secondBots));
        service.on("GET", "/api/world/ask/chats", FakeService::Response::json(R"({"chats":[]})"));
        AccountSession* second = nullptr;
        if (switchBusiness) {
            second = world->switchBusiness(QStringLiteral("biz-2"));
        } else {
            QVERIFY(world->signOut());
            second = world->signIn(QStringLiteral("second@example.com"));
        }
        QVERIFY(second);
        QVERIFY(!first);  // the first session is gone, its stores with it
        held->release();
        QVERIFY(await(std::move(late)).ok());  // the held answer's wait ended without applying it

        // Nothing of the first account in the second one's stores, before and after it loads.
        QVERIFY(second->model().agents().isEmpty() || second->model().agents().first().id != QLatin1String("a1"));
        QVERIFY(second->chats().chats().isEmpty());
        QVERIFY(second->ask().messages().isEmpty());
        QCOMPARE(second->markdown().size(), 0);
        QVERIFY(await(second->model().refresh()).ok());
        QVERIFY(await(second->chats().load()).ok());
        QCOMPARE(second->model().agents().size(), 1);
        QCOMPARE(second->model().agents().first().id, QStringLiteral("b1"));
        QVERIFY(second->chats().chats().isEmpty());
        const auto lastState = service.requests("GET", "/api/world/state").last();
        QCOMPARE(lastState.header(QStringLiteral("x-quorlith-business")),
                 switchBusiness ? QStringLiteral("biz-2") : QString());
    }

    // On screen: the window's signed-in layer is rebuilt on the next account's session.
    void theWindowShowsOnlyTheNextAccount() {
        FakeService& service = world->service();
        service.on("GET", "/api/world/state", FakeService::Response::json(firstBots));
        service.on("GET", "/api/world/ask/chats", FakeService::Response::json(firstChats));
        MacMainWindow window(world->context(), world->screenParts());
        window.show();
        QVERIFY(world->signIn(QStringLiteral("first@example.com")));
        QTRY_VERIFY(window.mainView());
        QTRY_VERIFY(sidebarShows(window.mainView()->sidebar(), QStringLiteral("First chat")));
        QPointer<MacMainView> firstView = window.mainView();

        service.on("GET", "/api/world/state", FakeService::Response::json(secondBots));
        service.on("GET", "/api/world/ask/chats", FakeService::Response::json(R"({"chats":[]})"));
        QVERIFY(world->switchBusiness(QStringLiteral("biz-2")));
        QTRY_VERIFY(!firstView);
        QTRY_VERIFY(window.mainView());
        QTRY_VERIFY(sidebarShows(window.mainView()->sidebar(), QStringLiteral("Beacon")));
        QVERIFY(!sidebarShows(window.mainView()->sidebar(), QStringLiteral("First chat")));
        QVERIFY(!sidebarShows(window.mainView()->sidebar(), QStringLiteral("Anchor")));
    }
};

QL_TEST(TestAccountSwitch)
#include "tst_AccountSwitch.moc"
