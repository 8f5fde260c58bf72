#include "tests/Standin/StandinHarness.h"
#include "tests/support/TestMain.h"

#include <QJsonArray>
#include <QTest>

using namespace StandinHarness;

// The stand-in's repeat jobs and routines: the demo's list, a new job kept with its cron, actions on a
// job (a delete answers 204), routines paused and resumed, and the switch that takes saved jobs away.
class TestAutomationRoutes : public QObject, StandinHarness::Session {
    Q_OBJECT
private Q_SLOTS:
    // open() returns an empty string on success and otherwise the reason, which becomes the
    // failure message. Qt Test skips the test function when init fails, so no test runs on a
    // session that did not open.
    void init() {
        const QString failed = open();
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
    }
    void cleanup() { close(); }

    void repeatJobsAndTheirActions() {
        const QJsonArray jobs = client->send("GET", "/api/world/saved-jobs", token).json().value("jobs").toArray();
        QCOMPARE(jobs.size(), 3);
        QCOMPARE(jobs[0].toObject().value("cron"), QJsonValue("0 8 * * 1-5"));
        // The demo jobs are checked by position, so reordering the demo's list breaks this test as
        // surely as changing a job does.
        QCOMPARE(jobs[1].toObject().value("enabled"), QJsonValue(false));

        const Answer made = client->send("POST", "/api/world/saved-jobs", token,
                                         QJsonObject{{"name", "Morning summary"}, {"request", "Sum up."}, {"cron", "0 9 * * *"},
                                                     {"steps", QJsonArray{QJsonObject{{"kind", "judge"}, {"title", "Morning summary"}, {"prompt", "Sum up."}}}}});
        QCOMPARE(made.status, 200);
        const QString id = made.json().value("id").toString();
        // The admin view keeps created jobs under "made", apart from the demo's: its first entry
        // has the new cron "0 9 * * *", while the public list starts with "0 8 * * 1-5".
        QCOMPARE(client->admin("/standin/saved-jobs").json().value("made").toArray().first().toObject().value("cron"), QJsonValue("0 9 * * *"));

        // An action answers with the job itself, so its effect is read from the same answer. The
        // job is new, which is why exactly one run is expected.
        const Answer ran = client->send("POST", "/api/world/saved-jobs/" + id, token, QJsonObject{{"action", "run"}});
        QCOMPARE(ran.json().value("runs").toArray().size(), 1);
        QCOMPARE(ran.json().value("runs").toArray().first().toObject().value("trigger"), QJsonValue("manual"));
        QCOMPARE(client->send("POST", "/api/world/saved-jobs/" + id, token, QJsonObject{{"action", "pause"}}).json().value("enabled"),
                 QJsonValue(false));
        // The delete comes after run and pause because both need the id to exist.
        QCOMPARE(client->send("POST", "/api/world/saved-jobs/" + id, token, QJsonObject{{"action", "delete"}}).status, 204);
        // Three demo jobs plus one made minus one deleted gives 3 again.
        QCOMPARE(client->send("GET", "/api/world/saved-jobs", token).json().value("jobs").toArray().size(), 3);
        QCOMPARE(client->send("POST", "/api/world/saved-jobs", token, QJsonObject{{"name", "No cron"}}).status, 400);
    }

    void routinesAndTheSwitchOff() {
        const QJsonObject view = client->send("GET", "/api/world/schedules", token).json();
        QCOMPARE(view.value("state"), QJsonValue("ok"));
        QCOMPARE(view.value("jobs").toArray().size(), 3);
        // The resume names the routine by id, but the check below reads index 1, so rt-backup has
        // to stay second in the demo's list.
        QCOMPARE(client->send("POST", "/api/world/schedules/rt-backup", token, QJsonObject{{"action", "resume"}}).status, 200);
        QCOMPARE(client->send("GET", "/api/world/schedules", token).json().value("jobs").toArray()[1].toObject().value("enabled"),
                 QJsonValue(true));
        QCOMPARE(client->send("POST", "/api/world/schedules/nope", token, QJsonObject{{"action", "run"}}).status, 404);
        QCOMPARE(client->send("GET", "/api/world/skills", token).json().value("skills").toArray().size(), 2);

        // The switch goes last in the test: from here on the saved-jobs route answers 404 even
        // with a good token.
        QCOMPARE(client->send("POST", "/standin/saved-jobs/off", {}, QJsonObject{{"off", true}}, {{"x-standin-key", adminKey}}).status, 200);
        QCOMPARE(client->send("GET", "/api/world/saved-jobs", token).status, 404);
    }
};

QL_TEST(TestAutomationRoutes)
#include "tst_AutomationRoutes.moc"
