// The orbit graph's saved positions, kept beside the launch snapshots: the file, and an engine that
// starts from them and saves its layout into them when it parks.

#include "Quorlith/Graph/OrbitCamera.h"
#include "Quorlith/Graph/OrbitEngine.h"
#include "Quorlith/Graph/OrbitSim.h"
#include "Quorlith/Mind/OrbitScene.h"
#include "Quorlith/Service/SnapshotCache.h"
#include "Quorlith/Stores/Mind/OrbitPositions.h"
#include "Quorlith/Wire/Json.h"
#include "tests/Graph/OrbitDemoGraph.h"
#include "tests/support/TestMain.h"

#include <QFile>
#include <QTest>

class TestOrbitPositions : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void positionsFile() {
        SnapshotCache snapshots;
        const QString path = SnapshotCache::namedFilePath(OrbitPositions::fileName);
        const auto writeFile = [&](const QByteArray& bytes) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        };
        writeFile(R"({"slugs":["a","b","c"],"xy":[1,2,3,4,5]})");
        QVERIFY(OrbitPositions(snapshots).load().isEmpty());
        writeFile(R"({"xy":[1,2]})");
        QVERIFY(OrbitPositions(snapshots).load().isEmpty());
        writeFile(R"({"slugs":["a","a"],"xy":[1,2,3,4]})");
        QCOMPARE(OrbitPositions(snapshots).load().value(QStringLiteral("a")), (OrbitPositions::Point{3, 4}));

        OrbitPositions positions(snapshots);
        positions.save({"x", "y"}, {{1.5f, -2}, {3, 4}}, QStringLiteral("rev"));
        QCOMPARE(positions.load().value(QStringLiteral("x")), (OrbitPositions::Point{1.5f, -2}));  // at once, from memory
        snapshots.waitForWrites();
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
        const QJsonObject disk = Json::parse(file.readAll()).toObject();
        QCOMPARE(disk.value(QStringLiteral("revision")).toString(), QStringLiteral("rev"));
        QCOMPARE(disk.value(QStringLiteral("xy")).toArray().size(), 4);
        file.close();

        // An empty save keeps the file; a fresh session reads it; the snapshots' clear removes it.
        positions.save({}, {}, std::nullopt);
        snapshots.waitForWrites();
        QCOMPARE(OrbitPositions(snapshots).load().value(QStringLiteral("y")), (OrbitPositions::Point{3, 4}));
        snapshots.clear();
        snapshots.waitForWrites();
        QVERIFY(!QFile::exists(path));
        positions.save({"late"}, {{1, 1}}, std::nullopt);  // the session began before the clear: not written
        snapshots.waitForWrites();
        QVERIFY(!QFile::exists(path));
    }

    // A graph never seen is warmed and followed for 6 s; one laid out before starts cool and is
    // followed for 2 s; parking saves the layout under the nodes' slugs.
    void loadingAndParking() {
        resetTestEnvironment();
        SnapshotCache snapshots;
        OrbitPositions positions(snapshots);
        SavedOrbitPositions keeper(positions);
        OrbitDemo::HandClock hand;
        const auto graph = OrbitDemo::graph(30);
        {
            OrbitEngine fresh(&keeper, hand.clock());
            fresh.load(graph, OrbitLayout::Group::topic);
            QVERIFY(OrbitDemo::warmed(fresh));
            QVERIFY(fresh.sim().alpha() < 1.0f);  // warmed before the first frame
            QCOMPARE(fresh.autoFitUntil(), hand.media + 6);
            QVERIFY(fresh.camera().fitted);
            fresh.setVisible(true);
            fresh.setVisible(false);
        }
        QCOMPARE(positions.load().size(), 30);
        OrbitEngine known(&keeper, hand.clock());
        known.load(graph, OrbitLayout::Group::topic);
        QCOMPARE(known.sim().alpha(), 0.02f);  // and not warmed
        QCOMPARE(known.autoFitUntil(), hand.media + 2);
    }
};

QL_TEST(TestOrbitPositions)
#include "tst_OrbitPositions.moc"
