/*
 * Checks how the observed availability of server features is tied to one service address and kept
 * as JSON in the app preferences. Records enter through record or the path-based marks, are
 * written to the store, and come back through isMissing, isOffered and seen. The tests share one
 * preferences store, and a second ServerFeatures built over it stands for a relaunch, so each case
 * depends on the reset that runs before it.
 */
#include "Quorlith/Service/ServerFeatures.h"
#include "tests/support/TestMain.h"
#include "tests/support/TestPreferences.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

using Feature = ServerFeatures::Feature;

class TestServerFeatures : public QObject {
    Q_OBJECT
    TestPreferences preferences;
    // Spelled out here because some tests plant or read the raw stored text under this key; a new
    // key in the class has to be matched here.
    const QString key = QStringLiteral("quorlith.server-features.v1");
    const QUrl base = QUrl(QStringLiteral("https://work.example.com"));

private Q_SLOTS:
    // Qt Test runs this before each data row as well as each test function, so no row sees the
    // records of the row before it.
    void init() { ServerFeatures::forget(preferences.app()); }

    void recordsBelongToTheirService_data() {
        QTest::addColumn<QString>("relaunchedWith");
        QTest::addColumn<bool>("known");
        QTest::newRow("same service") << "https://work.example.com" << true;
        QTest::newRow("same, trailing slash") << "https://work.example.com/" << true;
        QTest::newRow("another host") << "https://other.example.com" << false;
        QTest::newRow("another port") << "https://work.example.com:8443" << false;
        QTest::newRow("loopback") << "http://127.0.0.1:4000" << false;
    }
    void recordsBelongToTheirService() {
        QFETCH(QString, relaunchedWith);
        QFETCH(bool, known);
        ServerFeatures(preferences.app(), base).record(Feature::tasks, false);
        ServerFeatures relaunched(preferences.app(), QUrl(relaunchedWith));
        QCOMPARE(relaunched.isMissing(Feature::tasks), known);
        QCOMPARE(relaunched.seen().isEmpty(), !known);
        // What the other service learns replaces the first one's records.
        relaunched.record(Feature::heal, true);
        ServerFeatures first(preferences.app(), base);
        // In the foreign rows the second service's write dropped the tasks record, so the first
        // service finds neither tasks nor heal. In the same-service rows both survive: tasks as
        // missing, heal as offered.
        QCOMPARE(first.isMissing(Feature::tasks), known);
        QCOMPARE(first.isOffered(Feature::heal), known);
    }

    void recordsOfNoNamedServiceAndForgottenOnesStartUnknown() {
        // Records written without their service (an earlier version) cannot be trusted for this one.
        preferences.app().setData(key, R"({"tasks":{"on":false,"at":700000000}})");
        // The planted entry is well formed but names no service, so it is ignored rather than
        // adopted by whichever service asks first.
        QVERIFY(ServerFeatures(preferences.app(), base).seen().isEmpty());
        ServerFeatures(preferences.app(), base).record(Feature::tasks, false);
        QVERIFY(ServerFeatures(preferences.app(), base).isMissing(Feature::tasks));
        ServerFeatures::forget(preferences.app());
        QVERIFY(ServerFeatures(preferences.app(), base).seen().isEmpty());
        // Forgetting removes the whole key; an empty object left under it would fail here.
        QVERIFY(!preferences.app().contains(key));
    }

    void markMissing_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QStringList>("missing");
        QTest::newRow("tasks with a query") << "/api/world/tasks?bucket=today" << QStringList{"tasks"};
        // One path can count for two features, and neither the extra path segment nor the query
        // gets in the way.
        QTest::newRow("below saved jobs marks both") << "/api/world/saved-jobs/x?y" << QStringList{"savedJobs", "automations"};
        // A match has to end at a segment boundary: this path starts with the whole tasks path and
        // still marks nothing.
        QTest::newRow("letters appended") << "/api/world/tasksx" << QStringList{};
        QTest::newRow("no feature") << "/api/world/state" << QStringList{};
    }
    void markMissing() {
        QFETCH(QString, path);
        QFETCH(QStringList, missing);
        ServerFeatures features(preferences.app(), base);
        features.markMissing(path);
        QStringList recorded = features.seen().keys();
        recorded.sort();
        missing.sort();
        QCOMPARE(recorded, missing);
        // The optional is dereferenced directly, so the rows must use the exact raw feature names.
        for (const QString& raw : missing) QVERIFY(features.isMissing(*ServerFeatures::fromString(raw)));
        // The stored form survives a relaunch.
        ServerFeatures reloaded(preferences.app(), base);
        for (const QString& raw : missing) QVERIFY(reloaded.isMissing(*ServerFeatures::fromString(raw)));
        // The loop above proves only that the expected names are there; the size rules out extra
        // ones.
        QCOMPARE(reloaded.seen().size(), missing.size());
    }

    void storedFormCountsFromTheReferenceDate() {
        ServerFeatures features(preferences.app(), base);
        features.record(Feature::tasks, false);
        const QJsonObject stored = QJsonDocument::fromJson(*preferences.app().data(key)).object();
        const QJsonObject tasks = stored.value(QStringLiteral("tasks")).toObject();
        // The default of true makes an absent or non-boolean value fail instead of passing as
        // false.
        QCOMPARE(tasks.value(QStringLiteral("on")).toBool(true), false);
        // Times are stored as seconds with this offset taken off: Unix second 1700000000 becomes
        // 721692800. The tolerance of 5 below covers the time between recording and checking.
        const double expected = QDateTime::currentMSecsSinceEpoch() / 1000.0 - 978307200.0;
        QVERIFY(qAbs(tasks.value(QStringLiteral("at")).toDouble() - expected) < 5);
    }

    void offeredAfterSuccessWrittenOnlyOnChange() {
        ServerFeatures features(preferences.app(), base);
        // Unknown is a third state, in which both questions answer no.
        QVERIFY(!features.isOffered(Feature::tools) && !features.isMissing(Feature::tools));
        QSignalSpy changed(&features, &ServerFeatures::changed);
        features.markOffered(QStringLiteral("/api/world/tools?x=1"));
        features.markOffered(QStringLiteral("/api/world/tools/9"));
        QVERIFY(features.isOffered(Feature::tools));
        // The second path belongs to the same feature, already offered, so it signals nothing.
        QCOMPARE(changed.count(), 1);
        features.markMissing(QStringLiteral("/api/world/tools"));
        QVERIFY(features.isMissing(Feature::tools));
        features.markOffered(QStringLiteral("/api/world/tools"));
        QVERIFY(features.isOffered(Feature::tools));
    }

    void damagedStoreStartsEmptyAndIsReplaced() {
        preferences.app().setData(key, "not json");
        ServerFeatures features(preferences.app(), base);
        QVERIFY(features.seen().isEmpty());
        features.record(Feature::heal, true);
        QVERIFY(QJsonDocument::fromJson(*preferences.app().data(key)).isObject());
    }

    void rawValues() {
        QCOMPARE(ServerFeatures::allFeatures().size(), 16);
        QCOMPARE(ServerFeatures::toString(Feature::processAudits), QStringLiteral("processAudits"));
        QCOMPARE(ServerFeatures::path(Feature::askStop), QStringLiteral("/api/world/ask/thread/stop"));
        // Raw names are case-sensitive; "tasks" is accepted above.
        QVERIFY(!ServerFeatures::fromString(QStringLiteral("Tasks")));
    }
};

QL_TEST(TestServerFeatures)
#include "tst_ServerFeatures.moc"
