// The This Mac screens' hooks into the models' area, over the signed-in account's real model store.

#include "Quorlith/Models/AddYourAISheet.h"
#include "Quorlith/Models/ModelHooks.h"
#include "Quorlith/Stores/Models/ModelStore.h"
#include "Quorlith/Models/RoutingEditor.h"
#include "Quorlith/Shell/WindowController.h"
#include "tests/support/AppWorld.h"
#include "tests/support/Await.h"
#include "tests/support/TestMain.h"

#include <QTest>

class DeskModelHooksTest : public QObject {
    Q_OBJECT
    std::unique_ptr<AppWorld> world;
    std::unique_ptr<WindowController> window;

private Q_SLOTS:
    void init() {
        world = std::make_unique<AppWorld>();
        FakeService& service = world->service();
        service.on("GET", "/api/world/models/providers", FakeService::Response::json(R"({"providers":[]})"));
        service.on("GET", "/api/world/models", FakeService::Response::json(R"({"routes":[],"jobs":[]})"));
        service.on("GET", "/api/world/engines", FakeService::Response::json(R"({"engines":[],"needsAi":true})"));
        service.on("GET", "/api/world/home-base", FakeService::Response::json("{}"));
        service.on("GET", "/api/world/machines", FakeService::Response::json(R"({"machines":[]})"));
        QVERIFY(world->signIn());
        window = std::make_unique<WindowController>(world->context(), world->screenParts());
    }
    void cleanup() {
        window.reset();
        world.reset();
    }

    // The check reloads the models every time and answers from the fresh state; signed out, there is
    // no AI to find.
    void aiCheck() {
        const DeskHooks hooks = ModelHooks::desk();
        FakeService& service = world->service();
        Outcome<bool> none = await(hooks.connectedAI(*window));
        QVERIFY(none.ok());
        QCOMPARE(*none.value, false);

        // Home-base engine routes alone count: a signed-in tool on a computer is an AI.
        service.on("GET", "/api/world/home-base",
                   FakeService::Response::json(R"({"engines":[{"id":"sub:claude-code@Desk","name":"Claude Code","state":"ready"}]})"));
        service.on("GET", "/api/world/engines", FakeService::Response::json(R"({"engines":[]})"));
        const int reads = service.count("GET", "/api/world/home-base");
        Outcome<bool> some = await(hooks.connectedAI(*window));
        QVERIFY(some.ok());
        QCOMPARE(*some.value, true);
        QCOMPARE(service.count("GET", "/api/world/home-base"), reads + 1);

        world->signOut();
        Outcome<bool> signedOut = await(hooks.connectedAI(*window));
        QVERIFY(signedOut.ok());
        QCOMPARE(*signedOut.value, false);
    }

    // The sheets are the models' own, made only for a signed-in account.
    void sheets() {
        const DeskHooks hooks = ModelHooks::desk();
        QWidget host;
        std::unique_ptr<QWidget> editor(hooks.routingEditor(*window, &host));
        QVERIFY(qobject_cast<RoutingEditor*>(editor.get()));
        bool changed = false;
        std::unique_ptr<QDialog> sheet(hooks.addYourAI(*window, [&] { changed = true; }, &host));
        QVERIFY(qobject_cast<AddYourAISheet*>(sheet.get()));
        QVERIFY(!changed);

        world->signOut();
        QVERIFY(!hooks.routingEditor(*window, &host));
        QVERIFY(!hooks.addYourAI(*window, {}, &host));
    }
};

QL_TEST(DeskModelHooksTest)
#include "tst_DeskModelHooks.moc"
