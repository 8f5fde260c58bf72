#include "Quorlith/Design/NavStack.h"
#include "Quorlith/Navigation/Route.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Shell/MacMainView.h"
#include "Quorlith/Shell/PlaceScreen.h"
#include "Quorlith/Shell/PlaceholderScreen.h"
#include "Quorlith/Shell/RouteTable.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Shell/ScreenRegistry.h"
#include "Quorlith/Shell/WindowController.h"
#include "Quorlith/Stores/AppContext.h"
#include "tests/support/AppWorld.h"
#include "tests/support/FakeService.h"
#include "tests/support/RouteSamples.h"
#include "tests/support/TestMain.h"
#include "tests/support/TestPreferences.h"

#include <QDialog>
#include <QPointer>
#include <QVBoxLayout>
#include <QTest>

// Every route the application knows, opened in a real main window over the test world with every
// screen registered: each shows its own screen, never a stand-in and never nothing; a page that cannot
// be made says why.
class TestRoutes : public QObject {
    Q_OBJECT
    TestPreferences preferences;
    std::unique_ptr<AppWorld> world;
    std::unique_ptr<WindowController> window;
    std::unique_ptr<MacMainView> view;

    // The stand-in of a route whose screen is missing, or a screen that holds one.
    static bool showsStandIn(QWidget* widget) {
        if (!widget) return true;
        return qobject_cast<PlaceScreen*>(widget) || qobject_cast<PlaceholderScreen*>(widget) ||
               widget->findChild<PlaceScreen*>() || widget->findChild<PlaceholderScreen*>();
    }

private Q_SLOTS:
    void init() {
        world = std::make_unique<AppWorld>();
        registerScreens(world->screens());
        world->service().on("GET", "/api/world/state",
                            FakeService::Response::json(R"({"enabled":true,"agents":[{"id":"agent-ledger","name":"Ledger"}]})"));
        QVERIFY(world->signIn());
        window = std::make_unique<WindowController>(world->context(), world->screenParts());
        view = std::make_unique<MacMainView>(*window, *world->account());
        view->resize(1240, 820);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    }
    void cleanup() {
        view.reset();
        window.reset();
        world.reset();
    }

    void everyRouteShowsItsScreen_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("place");
        for (MacPlace place : MacPlaces::all())
            QTest::newRow(qPrintable(QStringLiteral("place ") + MacPlaces::rawValue(place))) << int(Route::Kind::place) << int(place);
        for (int kind = 1; kind < Route::kindCount; ++kind)
            QTest::newRow(qPrintable(Route::kindName(Route::Kind(kind)))) << kind << 0;
    }

    void everyRouteShowsItsScreen() {
        QFETCH(int, kind);
        QFETCH(int, place);
        const Route route = Route::Kind(kind) == Route::Kind::place ? Route::to(MacPlace(place)) : sampleRoute(Route::Kind(kind));
        QPointer<QWidget> page = window->page(route, view.get());
        QVERIFY(page);
        QVERIFY(!showsStandIn(page));
        delete page;

        if (route.kind == Route::Kind::place) return;
        QPointer<QDialog> sheet = window->present(route, view.get());
        QVERIFY(sheet);
        QVERIFY(sheet->isVisible());
        QVERIFY(!showsStandIn(sheet));
        // A page shown on its own in a sheet: its title and "Done" on one line.
        if (auto* done = sheet->findChild<QWidget*>(QStringLiteral("sheet.done"))) {
            auto* heading = sheet->findChild<QLText*>(QStringLiteral("sheet.title"));
            QVERIFY(heading);
            QCOMPARE(heading->text(), sheet->windowTitle());
            QVERIFY(std::abs(heading->geometry().center().y() - done->geometry().center().y()) <= 2);
            QVERIFY(heading->geometry().right() < done->geometry().left());
        }
        // Closed as its owner's code would close it: a sheet may take the close button as a step
        // (the connect sheet's "Not now").
        sheet->done(QDialog::Rejected);
        QTRY_VERIFY(!sheet);
    }

    // A page shown alone in a sheet whose own stack pushes a page shows one bar: the stack's, with its
    // way back and the pushed page's title, in place of the sheet's; back at the stack's root, the
    // sheet's bar with "Done" again.
    void aStackInsideASheetShowsOneBar() {
        auto* page = new QWidget;
        page->setWindowTitle(QStringLiteral("Processes"));
        auto* root = new QWidget;
        root->setWindowTitle(QStringLiteral("Processes"));
        auto* stack = new NavStack(root, page);
        (new QVBoxLayout(page))->addWidget(stack);
        stack->addDestination<QString>([](const QString& title) {
            auto* pushed = new QWidget;
            pushed->setWindowTitle(title);
            return pushed;
        });
        std::unique_ptr<QDialog> sheet(RouteTable::pageSheet(page, view.get()));
        sheet->show();
        QVERIFY(QTest::qWaitForWindowExposed(sheet.get()));
        auto* sheetBar = sheet->findChild<QWidget*>(QStringLiteral("sheet.bar"));
        QVERIFY(sheetBar);
        const auto barsShown = [&] { return int(sheetBar->isVisible()) + int(stack->bar() && stack->bar()->isVisible()); };
        QVERIFY(sheetBar->isVisible());
        QCOMPARE(barsShown(), 1);
        QVERIFY(stack->push(QStringLiteral("New client onboarding")));
        QCOMPARE(barsShown(), 1);
        QVERIFY(!sheetBar->isVisible());
        QVERIFY(stack->pop());
        QCOMPARE(barsShown(), 1);
        QVERIFY(sheetBar->isVisible());
    }

    void openingAPlaceRouteMovesTheWindow() {
        window->open(Route::to(MacPlace::inbox));
        QCOMPARE(window->place(), std::optional<MacPlace>(MacPlace::inbox));
        QCOMPARE(view->place(), std::optional<MacPlace>(MacPlace::inbox));
    }

    void signedOutPresentsNothing() {
        QVERIFY(world->signOut());
        QVERIFY(!window->present(Route::of(Route::Kind::newBot), view.get()));
    }

    // A page its maker cannot make says something true: signed out, to sign in; signed in, for a route
    // that lacks the record it shows, that it could not be opened. Never that it is not here yet.
    void aPageThatCannotBeMadeSaysWhy() {
        const auto lineOf = [](QWidget* page) {
            auto* line = page ? page->findChild<QLText*>(QStringLiteral("placeholder.line")) : nullptr;
            return line ? line->text() : QString();
        };
        std::unique_ptr<QWidget> lost(window->page(Route::of(Route::Kind::event), view.get()));
        QCOMPARE(lineOf(lost.get()), QStringLiteral("This page could not be opened."));
        QVERIFY(world->signOut());
        std::unique_ptr<QWidget> signedOut(window->page(Route::of(Route::Kind::newBot), view.get()));
        QCOMPARE(lineOf(signedOut.get()), QStringLiteral("Sign in to see this page."));
    }
};

QL_TEST(TestRoutes)
#include "tst_Routes.moc"
