#include "Quorlith/Chat/AskStore.h"
#include "Quorlith/Chat/ChatClock.h"
#include "Quorlith/Chat/ChatModes.h"
#include "Quorlith/Chat/ServerChats.h"
#include "Quorlith/Platform/Notices.h"
#include "Quorlith/Platform/Preferences.h"
#include "Quorlith/Service/ServerFeatures.h"
#include "Quorlith/Service/Session.h"
#include "Quorlith/Service/TokenStore.h"
#include "Quorlith/Shell/AppModel.h"
#include "Quorlith/Shell/DeskStatus.h"
#include "Quorlith/Shell/MacMainView.h"
#include "Quorlith/Shell/MacSidebar.h"
#include "Quorlith/Shell/PlaceScreen.h"
#include "Quorlith/Shell/Router.h"
#include "tests/support/FakeService.h"
#include "tests/support/FakeSignIn.h"
#include "tests/support/FixedTokens.h"
#include "tests/support/ScriptedOwnerCheck.h"
#include "tests/support/TestMain.h"

#include <QDialog>
#include <QLabel>
#include <QSignalSpy>
#include <QtTest>

#include <vector>

class TestMainView : public QObject {
    Q_OBJECT
    std::unique_ptr<FakeService> service;
    std::unique_ptr<FakeSignIn> signIn;
    std::unique_ptr<TokenStore> tokens;
    // A test's requests may still be in flight when it ends (the sidebar loads the chat on show); a
    // request that fails then asks its token source once more, so the sources outlive the tests.
    std::vector<std::unique_ptr<TokenStore>> retiredTokens;
    std::unique_ptr<Session> session;
    FixedTokens fixed;
    std::unique_ptr<AppModel> model;
    std::unique_ptr<Router> router;
    std::unique_ptr<DeskStatus> desk;
    std::unique_ptr<ServerChats> chats;
    ScriptedOwnerCheck owner;
    std::unique_ptr<ChatModes> modes;
    std::unique_ptr<AskStore> chat;
    std::unique_ptr<MacMainView> view;

    void makeView() {
        view = std::make_unique<MacMainView>(*session, *model, *router, *desk);
        view->resize(1000, 700);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    }

private Q_SLOTS:
    void init() {
        ServerFeatures::resetShared();
        service = std::make_unique<FakeService>();
        signIn = std::make_unique<FakeSignIn>(*service);
        tokens = std::make_unique<TokenStore>(signIn->config());
        session = std::make_unique<Session>(*tokens, API(service->base(), tokens.get()), signIn->config());
        const API api(service->base(), &fixed);
        model = std::make_unique<AppModel>(api);
        router = std::make_unique<Router>();
        desk = std::make_unique<DeskStatus>();
        chats = std::make_unique<ServerChats>(api, ChatClock::system());
        modes = std::make_unique<ChatModes>(api, appPreferences(), owner);
        chat = std::make_unique<AskStore>(api, *chats, *modes, appPreferences(), ChatClock::system());
        MacMainView::setChatStores(chat.get(), chats.get());
        appPreferences().remove(MacMainView::storedPlaceKey);
        service->on("GET", "/api/world/state", FakeService::Response::json(R"({"enabled":true,"agents":[]})"));
    }
    void cleanup() {
        view.reset();
        MacMainView::setPaletteMaker({});
        MacMainView::setChatStores(nullptr, nullptr);
        chat.reset();
        modes.reset();
        chats.reset();
        desk.reset();
        router.reset();
        model.reset();
        session.reset();
        retiredTokens.push_back(std::move(tokens));
        signIn.reset();
        service.reset();
    }

    void startsOnChatAndRefreshesTheModel() {
        makeView();
        QCOMPARE(view->place(), MacPlace::chat);
        QCOMPARE(view->screen()->objectName(), QStringLiteral("place.chat"));
        QCOMPARE(view->screen()->findChild<QLabel*>(QStringLiteral("place.title"))->text(), QStringLiteral("quorlith"));
        QCOMPARE(view->screen()->findChild<QLabel*>(QStringLiteral("place.empty"))->text(), PlaceScreen::notBuilt);
        QTRY_COMPARE(service->count("GET", "/api/world/state"), 1);
    }

    void restoresTheStoredPlaceAndKeepsTheTab() {
        appPreferences().setString(MacMainView::storedPlaceKey, QStringLiteral("leads"));
        makeView();
        QCOMPARE(view->place(), MacPlace::leads);
        QCOMPARE(router->tab(), Router::TabID::ops);  // Leads has no tab
        QCOMPARE(view->sidebar().selection(), std::optional<QString>(QStringLiteral("place:leads")));
    }

    void junkStoredPlaceKeepsChat() {
        appPreferences().setString(MacMainView::storedPlaceKey, QStringLiteral("Inbox"));
        makeView();
        QCOMPARE(view->place(), MacPlace::chat);
    }

    void placeAndTabFollowEachOther() {
        makeView();
        QWidget* chatScreen = view->screen();
        view->setPlace(MacPlace::inbox);
        QCOMPARE(router->tab(), Router::TabID::inbox);
        QCOMPARE(appPreferences().string(MacMainView::storedPlaceKey), std::optional<QString>(QStringLiteral("inbox")));
        view->setPlace(MacPlace::automations);
        QCOMPARE(router->tab(), Router::TabID::inbox);  // no tab: left alone
        router->setTab(Router::TabID::mind);
        QCOMPARE(view->place(), MacPlace::mind);
        router->setTab(Router::TabID::ops);
        QCOMPARE(view->place(), MacPlace::chat);
        // Setting the tab of the place shown again keeps the screen.
        QWidget* shown = view->screen();
        QVERIFY(shown != chatScreen);
        router->setTab(Router::TabID::home);
        router->setTab(Router::TabID::ops);
        QVERIFY(view->screen() != shown);
        shown = view->screen();
        view->setPlace(MacPlace::chat);
        QCOMPARE(view->screen(), shown);
    }

    void goNoticeTakesOnlyRawValues() {
        makeView();
        Notices::instance().post(QStringLiteral("quorlith.mac.go"), QStringLiteral("settings"));
        QCOMPARE(view->place(), MacPlace::settings);
        for (const QVariant& junk : {QVariant(QStringLiteral("Settings")), QVariant(3), QVariant(), QVariant(QStringLiteral("computer.mac"))})
            Notices::instance().post(QStringLiteral("quorlith.mac.go"), junk);
        Notices::instance().post(QStringLiteral("quorlith.mac.go"));
        QCOMPARE(view->place(), MacPlace::settings);
    }

    void paletteActions() {
        PaletteActions given;
        QPointer<QDialog> sheet;
        MacMainView::setPaletteMaker([&given, &sheet](AppModel&, PaletteActions actions, QWidget* parent) -> QDialog* {
            given = std::move(actions);
            sheet = new QDialog(parent);
            return sheet;
        });
        makeView();
        view->setPlace(MacPlace::home);
        Notices::instance().post(QStringLiteral("quorlith.mac.palette"));
        QVERIFY(view->paletteShown());
        QVERIFY(sheet && sheet->isVisible());

        QStringList posted;
        auto connection = connect(&Notices::instance(), &Notices::posted, this, [&posted](const QString& name) {
            if (name.startsWith(QLatin1String("quorlith.newChat")) || name.startsWith(QLatin1String("quorlith.searchChats")))
                posted << name;
        });
        given.newChat();
        QVERIFY(!view->paletteShown());
        QCOMPARE(view->place(), MacPlace::chat);
        QVERIFY(posted.isEmpty());
        QTRY_COMPARE(posted, QStringList{QStringLiteral("quorlith.newChat")});

        Notices::instance().post(QStringLiteral("quorlith.mac.palette"));
        given.go(MacPlace::connectors);
        QCOMPARE(view->place(), MacPlace::connectors);
        QVERIFY(!view->paletteShown());
        Notices::instance().post(QStringLiteral("quorlith.mac.palette"));
        given.searchChats();
        QTRY_COMPARE(posted.size(), 2);
        QCOMPARE(posted.last(), QStringLiteral("quorlith.searchChats"));
        disconnect(connection);
    }

    void registeredScreensReplaceTheEmptyState() {
        MacMainView::setScreenMaker(MacPlace::mind, [](QWidget* parent) {
            auto* screen = new QWidget(parent);
            screen->setObjectName(QStringLiteral("mind.screen"));
            return screen;
        });
        makeView();
        view->setPlace(MacPlace::mind);
        QCOMPARE(view->screen()->objectName(), QStringLiteral("mind.screen"));
        MacMainView::setScreenMaker(MacPlace::mind, {});
    }
};

QL_TEST(TestMainView)
#include "tst_MainView.moc"
