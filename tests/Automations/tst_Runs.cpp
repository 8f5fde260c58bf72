#include "Quorlith/Automations/RunView.h"
#include "Quorlith/Stores/Automations/RunActions.h"
#include "tests/Automations/AutomationFixture.h"
#include "tests/support/Await.h"
#include "tests/support/TestMain.h"

#include <QTest>

namespace {
const QString routines = QStringLiteral("/api/world/schedules");
const QByteArray twoRoutines =
    R"({"state":"ok","jobs":[{"id":"r-report","name":"weekly report"},{"id":"r-sales","name":"Weekly Sales"},{"name":"no id"}]})";
}  // namespace

class TestRuns : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void pauseFindsItsRoutine_data() {
        QTest::addColumn<QString>("routineId");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("reads");
        QTest::addColumn<QString>("posted");  // empty: nothing posted
        QTest::addColumn<QString>("said");    // empty: success
        QTest::newRow("by routine id") << "r-1" << "Anything" << 0 << "/api/world/schedules/r-1" << "";
        QTest::newRow("exact name in other case") << "" << "weekly sales " << 1 << "/api/world/schedules/r-sales" << "";
        QTest::newRow("exact id") << "" << "R-REPORT" << 1 << "/api/world/schedules/r-report" << "";
        // A routine whose name only appears inside the title is another routine: nothing is paused.
        QTest::newRow("name inside the title") << "" << "Send the weekly report now" << 1 << ""
                                               << "This run cannot be paused from here.";
        QTest::newRow("blank title") << "" << "  \n" << 0 << "" << "This run cannot be paused from here.";
    }
    void pauseFindsItsRoutine() {
        QFETCH(QString, routineId);
        QFETCH(QString, title);
        QFETCH(int, reads);
        QFETCH(QString, posted);
        QFETCH(QString, said);
        AutomationFixture f;
        f.service.on(QStringLiteral("GET"), routines, FakeService::Response::json(twoRoutines));
        for (const char* id : {"r-1", "r-sales", "r-report"})
            f.service.on(QStringLiteral("POST"), routines + u'/' + QLatin1String(id), FakeService::Response::empty(204));
        const auto outcome = await(RunActions::pause(f.api, routineId.isEmpty() ? std::nullopt : std::optional(routineId), title));
        QVERIFY(outcome.ok());
        QCOMPARE(outcome.value->value_or(QString()), said);
        QCOMPARE(f.service.count(QStringLiteral("GET"), routines), reads);
        const QList<FakeService::Request> posts = f.service.requests();
        QStringList postPaths;
        for (const FakeService::Request& r : posts)
            if (r.method == QLatin1String("POST")) postPaths.append(r.path);
        QCOMPARE(postPaths, posted.isEmpty() ? QStringList() : QStringList{posted});
        if (!posted.isEmpty()) QCOMPARE(f.body(QStringLiteral("POST"), posted), QJsonObject({{"action", "pause"}}));
    }

    void resumeWithoutARoutineSaysSo() {
        AutomationFixture f;
        f.service.on(QStringLiteral("GET"), routines, FakeService::Response::json(R"({"state":"ok"})"));
        const auto outcome = await(RunActions::resume(f.api, std::nullopt, QStringLiteral("Tidy")));
        QCOMPARE(outcome.value->value_or(QString()), QStringLiteral("This run cannot be resumed from here."));
    }

    void steerNoteIsAChatTurnWithOnlyMessageAndClientId() {
        AutomationFixture f;
        f.service.on(QStringLiteral("POST"), RunActions::steerPath, FakeService::Response::json("{}"));
        const auto outcome = await(RunActions::sendSteer(f.api, QStringLiteral("Weekly report"), QStringLiteral(" use the new logo\n")));
        QVERIFY(outcome.ok());
        QCOMPARE(*outcome.value, std::nullopt);
        const QJsonObject body = f.body(QStringLiteral("POST"), RunActions::steerPath);
        QCOMPARE(body.keys(), QStringList({"clientId", "message"}));
        QCOMPARE(body.value("message").toString(), QStringLiteral("About the run \"Weekly report\": use the new logo"));
        QCOMPARE(body.value("clientId").toString().size(), 36);
    }

    void aFailedRoutinePostGivesItsText() {
        AutomationFixture f;
        f.service.on(QStringLiteral("POST"), routines + QStringLiteral("/r-1"), FakeService::Response::json(R"({"error":"x"})", 500));
        const auto outcome = await(RunActions::post(f.api, QStringLiteral("r-1"), QStringLiteral("run")));
        QVERIFY(outcome.value->has_value());
        QVERIFY(!outcome.value->value().isEmpty());
    }

    void stateWords_data() {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("word");
        QTest::newRow("claimed") << "claimed" << "Running";
        QTest::newRow("done") << "done" << "Done";
        QTest::newRow("failed") << "failed" << "Failed";
        QTest::newRow("canceled") << "canceled" << "Stopped";
        QTest::newRow("queued") << "queued" << "Waiting for the computer";
        QTest::newRow("unknown") << "paused-ish" << "Waiting for the computer";
        QTest::newRow("empty") << "" << "Waiting for the computer";
    }
    void stateWords() {
        QFETCH(QString, state);
        QFETCH(QString, word);
        QCOMPARE(RunView::stateWord(state).text, word);
    }
};

QL_TEST(TestRuns)
#include "tst_Runs.moc"
