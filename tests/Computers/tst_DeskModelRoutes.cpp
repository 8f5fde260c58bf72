// The models' pages the This Mac screens open by route, over the signed-in account's real stores and
// the application's own route table.

#include "Quorlith/Computers/MacRemoteSection.h"
#include "Quorlith/Models/AddYourAISheet.h"
#include "Quorlith/Models/RoutingEditor.h"
#include "Quorlith/Shell/PlaceholderScreen.h"
#include "Quorlith/Shell/ScreenRegistry.h"
#include "Quorlith/Shell/WindowController.h"
#include "tests/Computers/DeskScreensWorld.h"
#include "tests/support/TestMain.h"

#include <QAbstractButton>
#include <QPointer>
#include <QTest>

class TestDeskModelRoutes : public QObject {
    Q_OBJECT
    std::unique_ptr<DeskScreensWorld> world;

private Q_SLOTS:
    void init() {
        world = std::make_unique<DeskScreensWorld>();
        registerScreens(world->screens());
        FakeService& service = world->service();
        service.on("GET", "/api/world/models/providers", FakeService::Response::json(R"({"providers":[]})"));
        service.on("GET", "/api/world/models", FakeService::Response::json(R"({"routes":[],"jobs":[]})"));
        service.on("GET", "/api/world/engines", FakeService::Response::json(R"({"engines":[],"needsAi":true})"));
        service.on("GET", "/api/world/machines", FakeService::Response::json(R"({"machines":[]})"));
        QVERIFY(world->signIn());
    }
    void cleanup() { world.reset(); }

    // "Which AI runs where" holds the models' routing editor, not the page of a screen still to come.
    void routingSheetHoldsTheRoutingEditor() {
        MacRemoteSection section(world->needs());
        section.show();
        section.findChild<QAbstractButton*>(QStringLiteral("mac.remote.routing"))->click();
        QPointer<QDialog> sheet = section.routingSheet();
        QVERIFY(sheet);
        QVERIFY(sheet->findChild<RoutingEditor*>());
        QVERIFY(!sheet->findChild<PlaceholderScreen*>());
        sheet->close();
    }

    // The add-your-AI sheet is the models' own, and only for a signed-in account.
    void addYourAIIsTheModelsSheet() {
        QWidget host;
        host.show();
        QPointer<QDialog> sheet = world->window().present(Route::of(Route::Kind::addYourAI), &host);
        QVERIFY(qobject_cast<AddYourAISheet*>(sheet.data()));
        QVERIFY(sheet->isVisible());
        sheet->close();
        QTRY_VERIFY(!sheet);

        QVERIFY(await(world->context().session().signOut()).ok());
        QTRY_VERIFY(!world->context().account());
        QVERIFY(!world->window().present(Route::of(Route::Kind::addYourAI), &host));
    }
};

QL_TEST(TestDeskModelRoutes)
#include "tst_DeskModelRoutes.moc"
