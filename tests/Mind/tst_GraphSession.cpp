// The graph of one account and business: the session's cache and saved positions, and what a business
// switch leaves of them (nothing).

#include "Quorlith/Service/SnapshotCache.h"
#include "Quorlith/Stores/AccountSession.h"
#include "Quorlith/Stores/AppContext.h"
#include "Quorlith/Stores/Mind/GraphCache.h"
#include "Quorlith/Stores/Mind/OrbitPositions.h"
#include "tests/support/AppWorld.h"
#include "tests/support/Await.h"
#include "tests/support/TestMain.h"

#include <QFile>
#include <QTest>

// Signs in, fills the first session's graph cache and its saved positions, switches to a second
// business, and checks that neither memory, the file on disk nor the next request carries anything
// over. The switch gives a new session object, and the old pointer is compared with it but not
// used again. Snapshot files are written in the background, so the test waits for the writes
// before it looks at the disk.
class TestGraphSession : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void businessSwitchLeavesNothingBehind() {
        AppWorld world;
        AccountSession* account = world.signIn();
        QVERIFY(account);
        const QString compactPath = QStringLiteral("/api/world/brain/graph/compact");
        FakeService::Response answer = FakeService::Response::json("{\"nodes\":{\"slug\":[\"a\"],\"name\":[\"A\"]},\"edges\":[]}");
        answer.headers.append({QByteArray("ETag"), QByteArray("\"v1\"")});
        world.service().on("GET", compactPath, answer);
        const auto loaded = await(account->graph().load());
        QVERIFY(loaded.ok() && *loaded.value);
        account->orbitPositions().save({QStringLiteral("a")}, {{1, 2}}, std::nullopt);
        world.context().snapshots().waitForWrites();
        const QString file = SnapshotCache::namedFilePath(OrbitPositions::fileName);
        // Without this check the later absence would prove nothing: the file might not have been
        // written at all.
        QVERIFY(QFile::exists(file));

        AccountSession* next = world.switchBusiness(QStringLiteral("biz-2"));
        QVERIFY(next && next != account);
        world.context().snapshots().waitForWrites();
        QVERIFY(!QFile::exists(file));
        QVERIFY(!next->graph().graph());
        QVERIFY(next->orbitPositions().load().isEmpty());
        // The new business's first ask carries no tag of the old one.
        QVERIFY(await(next->graph().load()).ok());
        const auto asked = world.service().requests("GET", compactPath);
        // One request from each session, so the last is the new business's.
        QCOMPARE(asked.size(), 2);
        QVERIFY(!asked.last().hasHeader("If-None-Match"));
        QCOMPARE(asked.last().header("x-quorlith-business"), QStringLiteral("biz-2"));
    }
};

QL_TEST(TestGraphSession)
#include "tst_GraphSession.moc"
