/*
 * Opens a real main view over a fake service and checks that the shown place, the router's tab,
 * the stored place and the notices that steer the window agree with each other. init() signs in
 * and makes the controller, but each test calls makeView() itself, because a stored place has to
 * be in the preferences, and a screen or palette factory in the registry, before the view looks
 * for it. Calls on the view or router are expected to take effect at once, so they are compared
 * directly; what goes through the event loop is waited for.
 */
#include "Quorlith/Navigation/Router.h"
#include "Quorlith/Platform/Notices.h"
#include "Quorlith/Service/ServerFeatures.h"
#include "Quorlith/Service/Session.h"
#include "Quorlith/Service/TokenStore.h"
#include "Quorlith/Shell/MacMainView.h"
#include "Quorlith/Shell/MacSidebar.h"
#include "Quorlith/Shell/PlaceScreen.h"
#include "Quorlith/Shell/WindowController.h"
#include "Quorlith/Stores/AppModel.h"
#include "Quorlith/Stores/Chat/AskStore.h"
#include "Quorlith/Stores/Chat/ChatClock.h"
#include "Quorlith/Stores/Chat/ChatModes.h"
#include "Quorlith/Stores/Chat/ServerChats.h"
#include "Quorlith/Stores/DeskStatus.h"
#include "tests/support/AppWorld.h"
#include "tests/support/FakeService.h"
#include "tests/support/FakeSignIn.h"
#include "tests/support/FixedTokens.h"
#include "tests/support/TestMain.h"
#include "tests/support/TestNet.h"
#include "tests/support/TestPreferences.h"

#include <QDialog>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include <vector>

class TestMainView : public QObject {
    Q_OBJECT
    TestPreferences preferences;
    std::unique_ptr<AppWorld> world;
    std::unique_ptr<WindowController> controller;
    // Borrowed from world, as router below is from controller. init() sets both again for each
    // test, and they are good only until cleanup().
    FakeService* service = nullptr;
    Router* router = nullptr;
    std::unique_ptr<MacMainView> view;
    Notices& notices() { return world->context().notices(); }

    void makeView() {
        view = std::make_unique<MacMainView>(*controller, *world->account());
        view->resize(1000, 700);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    }

private Q_SLOTS:
    void init() {
        // The preferences outlive a single test, so a place stored by the one before would
        // otherwise decide where the next view opens.
        preferences.app().remove(MacMainView::storedPlaceKey);
        world = std::make_unique<AppWorld>();
        service = &world->service();
        service->on("GET", "/api/world/state", FakeService::Response::json(R"({"enabled":true,"agents":[]})"));
        QVERIFY(world->signIn());
        controller = std::make_unique<WindowController>(world->context(), world->screenParts());
        router = &controller->router();
    }
    void cleanup() {
        // The view was built on references to the controller and the account, and the controller
        // on the world, so they go in the reverse order of their making.
        view.reset();
        controller.reset();
        world.reset();
    }

    void startsOnChatAndRefreshesTheModel() {
        makeView();
        QCOMPARE(view->place(), MacPlace::chat);
        QCOMPARE(view->screen()->objectName(), QStringLiteral("place.chat"));
        // No screens are registered in init(), so the chat place shows the plain place screen with
        // its title and the "unavailable" text.
        QCOMPARE(view->screen()->findChild<QLabel*>(QStringLiteral("place.title"))->text(), QStringLiteral("quorlith"));
        QCOMPARE(view->screen()->findChild<QLabel*>(QStringLiteral("place.empty"))->text(), PlaceScreen::unavailable);
        // Waited for, since the request reaches the fake service through the event loop. The count
        // of 1 also says that opening the view reads the state once, not twice.
        QTRY_COMPARE(service->count("GET", "/api/world/state"), 1);
    }

    void restoresTheStoredPlaceAndKeepsTheTab() {
        // Has to come before makeView(): the place is taken up as the view opens.
        preferences.app().setString(MacMainView::storedPlaceKey, QStringLiteral("leads"));
        makeView();
        QCOMPARE(view->place(), MacPlace::leads);
        QCOMPARE(router->tab(), Router::TabID::ops);  // Leads has no tab
        QCOMPARE(view->sidebar().selection(), std::optional<QString>(QStringLiteral("place:leads")));
    }

    void junkStoredPlaceKeepsChat() {
        // The stored value for the inbox is "inbox" in small letters. The capital makes this an
        // unknown value, so the view falls back to chat.
        preferences.app().setString(MacMainView::storedPlaceKey, QStringLiteral("Inbox"));
        makeView();
        QCOMPARE(view->place(), MacPlace::chat);
    }

    void placeAndTabFollowEachOther() {
        makeView();
        QWidget* chatScreen = view->screen();
        view->setPlace(MacPlace::inbox);
        QCOMPARE(router->tab(), Router::TabID::inbox);
        QCOMPARE(preferences.app().string(MacMainView::storedPlaceKey), std::optional<QString>(QStringLiteral("inbox")));
        view->setPlace(MacPlace::automations);
        QCOMPARE(router->tab(), Router::TabID::inbox);  // no tab: left alone
        // The other direction: the tab moves the place. Mind has a tab of its own, while the ops
        // tab stands for the chat place.
        router->setTab(Router::TabID::mind);
        QCOMPARE(view->place(), MacPlace::mind);
        router->setTab(Router::TabID::ops);
        QCOMPARE(view->place(), MacPlace::chat);
        // Setting the tab of the place shown again keeps the screen.
        QWidget* shown = view->screen();
        QVERIFY(shown != chatScreen);
        // Going to home and back builds the chat screen anew, so the widget differs from the one
        // before. Setting the place that is already shown, further down, must keep the very same
        // widget.
        router->setTab(Router::TabID::home);
        router->setTab(Router::TabID::ops);
        QVERIFY(view->screen() != shown);
        shown = view->screen();
        view->setPlace(MacPlace::chat);
        QCOMPARE(view->screen(), shown);
    }

    void goNoticeTakesOnlyRawValues() {
        makeView();
        notices().post(QStringLiteral("quorlith.mac.go"), QStringLiteral("settings"));
        QCOMPARE(view->place(), MacPlace::settings);
        // None of these may move the window: a wrong capital, a number, an empty value, an unknown
        // word and, after the loop, a notice with no value at all.
        for (const QVariant& junk : {QVariant(QStringLiteral("Settings")), QVariant(3), QVariant(), QVariant(QStringLiteral("computer.mac"))})
            notices().post(QStringLiteral("quorlith.mac.go"), junk);
        notices().post(QStringLiteral("quorlith.mac.go"));
        QCOMPARE(view->place(), MacPlace::settings);
    }

    void paletteActions() {
        PaletteActions given;
        QPointer<QDialog> sheet;
        // The factory keeps the actions the view hands to the palette, so the test can call them
        // as the palette would. Each opening replaces given with a new set, and the QPointer turns
        // null when the dialog is deleted.
        world->screens().setPalette([&given, &sheet](AppModel&, PaletteActions actions, QWidget* parent) -> QDialog* {
            given = std::move(actions);
            sheet = new QDialog(parent);
            return sheet;
        });
        makeView();
        // Starts away from chat, so that the move to chat made by newChat() can be seen.
        view->setPlace(MacPlace::home);
        notices().post(QStringLiteral("quorlith.mac.palette"));
        QVERIFY(view->paletteShown());
        QVERIFY(sheet && sheet->isVisible());

        QStringList posted;
        // Records only the two chat notices; the palette notices posted by the test itself pass
        // by.
        auto connection = connect(&notices(), &Notices::posted, this, [&posted](const QString& name) {
            if (name.startsWith(QLatin1String("quorlith.newChat")) || name.startsWith(QLatin1String("quorlith.searchChats")))
                posted << name;
        });
        // The palette closes and the place changes within the call, but the notice follows only
        // through the event loop. The list is therefore empty right after the call and holds one
        // name a little later.
        given.newChat();
        QVERIFY(!view->paletteShown());
        QCOMPARE(view->place(), MacPlace::chat);
        QVERIFY(posted.isEmpty());
        QTRY_COMPARE(posted, QStringList{QStringLiteral("quorlith.newChat")});

        notices().post(QStringLiteral("quorlith.mac.palette"));
        // Each action closes the palette, which is why it is opened again before every call.
        given.go(MacPlace::connectors);
        QCOMPARE(view->place(), MacPlace::connectors);
        QVERIFY(!view->paletteShown());
        notices().post(QStringLiteral("quorlith.mac.palette"));
        given.searchChats();
        // One notice from newChat() and one from searchChats() make 2; go() adds none.
        QTRY_COMPARE(posted.size(), 2);
        QCOMPARE(posted.last(), QStringLiteral("quorlith.searchChats"));
        // The lambda refers to the local list, while its context object, the test, lives on.
        // Without this a later notice would write to a list that is gone.
        disconnect(connection);
    }

    void registeredScreensReplaceTheEmptyState() {
        // Registered before the view exists; the view then asks this factory for the mind place
        // instead of showing the plain place screen.
        world->screens().addScreen(MacPlace::mind, [](WindowController&, QWidget* parent) {
            auto* screen = new QWidget(parent);
            screen->setObjectName(QStringLiteral("mind.screen"));
            return screen;
        });
        makeView();
        view->setPlace(MacPlace::mind);
        QCOMPARE(view->screen()->objectName(), QStringLiteral("mind.screen"));
    }
};

QL_TEST(TestMainView)
#include "tst_MainView.moc"
