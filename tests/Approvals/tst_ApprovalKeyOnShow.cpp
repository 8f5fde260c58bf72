// Each appearance of the signed-in main view makes sure this computer has its approval key: the first
// one registers it (after the workspace refresh), the later ones find it and ask nothing.

#include "Quorlith/Service/Keychain.h"
#include "Quorlith/Shell/MacMainView.h"
#include "Quorlith/Shell/WindowController.h"
#include "Quorlith/Stores/Approvals/ApprovalDevice.h"
#include "Quorlith/Stores/Approvals/ApprovalSigner.h"
#include "tests/support/AppWorld.h"
#include "tests/support/TestMain.h"

#include <QTest>

class TestApprovalKeyOnShow : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void registersOnceAcrossAppearances() {
        AppWorld world;
        world.service().on(QStringLiteral("GET"), QStringLiteral("/api/world/state"),
                           FakeService::Response::json("{\"enabled\":true,\"agents\":[]}"));
        world.service().on(QStringLiteral("POST"), QStringLiteral("/api/world/approval-keys"), FakeService::Response::json("{}"));
        // Registering the key depends on the owner check, so the owner's answer is scripted before
        // any view appears.
        world.owner().script(OwnerCheck::Result::confirmed);
        AccountSession* account = world.signIn();
        QVERIFY(account);
        WindowController controller(world.context(), world.screenParts());
        {
            // The inner block destroys the view before the final counts are taken, while the
            // controller and account it was built from are still alive.
            MacMainView view(controller, *account);
            view.resize(900, 600);
            view.show();
            QTRY_COMPARE(account->approvalDevice().hasKey(), std::optional(true));
            const QList<FakeService::Request> requests = world.service().requests();
            // state keeps the first match and key the last, both as positions in the order the
            // requests arrived. A request that was not made leaves its -1, and the check after the
            // loop then fails.
            qsizetype state = -1, key = -1;
            for (qsizetype i = 0; i < requests.size(); ++i) {
                if (requests.at(i).path == QLatin1String("/api/world/state") && state < 0) state = i;
                if (requests.at(i).path == QLatin1String("/api/world/approval-keys")) key = i;
            }
            QVERIFY(state >= 0 && state < key);  // after the workspace refresh
            view.hide();
            view.show();
            // The second state request shows that the second appearance has started its refresh,
            // which gives it the chance to post another key before the posts are counted.
            QTRY_VERIFY(world.service().count(QStringLiteral("GET"), QStringLiteral("/api/world/state")) >= 2);
        }
        QCOMPARE(world.service().count(QStringLiteral("POST"), QStringLiteral("/api/world/approval-keys")), 1);
        QVERIFY(world.secrets().items().contains(Keychain::service + QLatin1Char('/') + ApprovalSigner::deviceIdItem));
    }
};

QL_TEST(TestApprovalKeyOnShow)
#include "tst_ApprovalKeyOnShow.moc"
