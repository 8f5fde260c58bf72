/*
 * Ends a signed-in session by sign-out or by business switch and records what is true at the very
 * moment the session object is destroyed. Each test connects to that signal, ends the session
 * through the same helper and then checks what the handler saw, because a look afterwards could
 * not tell the order of events. One test has the runner work on a job with a scripted tool; the
 * other puts two sheets and the quick-ask panel on screen.
 */
#include "Quorlith/Runner/JobControl.h"
#include "Quorlith/Runner/LocalModels.h"
#include "Quorlith/Runner/MacRunner.h"
#include "Quorlith/Service/NameSync.h"
#include "Quorlith/Shell/QuickAsk.h"
#include "Quorlith/Shell/ScreenRegistry.h"
#include "Quorlith/Shell/WindowController.h"
#include "Quorlith/Shell/YourNameAsk.h"
#include "Quorlith/Stores/AccountSession.h"
#include "Quorlith/Stores/AppContext.h"
#include "Quorlith/Stores/AppModel.h"
#include "tests/Runner/RunnerTestSupport.h"
#include "tests/support/AppWorld.h"
#include "tests/support/ClosedPort.h"
#include "tests/support/FakeService.h"
#include "tests/support/TestMain.h"

#include <QDialog>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QTest>

// What one account leaves behind when its session ends: this computer's job is stopped and reported
// before the session is gone, and nothing it showed (sheets, the quick-ask panel) stays on screen.
class TestAccountEnd : public QObject {
    Q_OBJECT
    std::unique_ptr<AppWorld> world;

    // Ends the world's account session the way the row names.
    bool endAccount(const QString& how) {
        // Any text other than "sign-out" means a business switch, so a new row in endings() needs
        // its own branch here.
        if (how == QLatin1String("sign-out")) return world->signOut();
        return world->switchBusiness(QStringLiteral("biz-2")) != nullptr;
    }

    // The rows for both tests. It stays out of the slots, or Qt Test would run it as a test of its
    // own.
    static void endings() {
        QTest::addColumn<QString>("how");
        QTest::newRow("sign-out") << QStringLiteral("sign-out");
        QTest::newRow("business switch") << QStringLiteral("business switch");
    }

private Q_SLOTS:
    void init() {
        // No local model server answers: the runner's scan finds none at once.
        qputenv("QLLocalPort_ollama", QByteArray::number(closedPort()));
        qputenv("QLLocalPort_lm_studio", QByteArray::number(closedPort()));
        world = std::make_unique<AppWorld>();
        QVERIFY(world->signIn());
    }
    void cleanup() {
        // The world goes first, so its runner is never left running without the port settings.
        world.reset();
        qunsetenv("QLLocalPort_ollama");
        qunsetenv("QLLocalPort_lm_studio");
    }

    void theRunningJobIsStoppedAndReportedBeforeTheSessionGoes_data() { endings(); }
    void theRunningJobIsStoppedAndReportedBeforeTheSessionGoes() {
        QFETCH(QString, how);
        RunnerTest::useQuietShell();
        // The rows share one home: the process ids of the row before must not count as this job's.
        for (const char* name : {"child.pid", "grandchild.pid", "escaped.pid"})
            QFile::remove(RunnerTest::record(QString::fromLatin1(name)));
        FakeService& service = world->service();
        const QString jobPath = QStringLiteral("/api/home-base/jobs/job-1");
        service.on("POST", QStringLiteral("/api/home-base/heartbeat"), FakeService::Response::json(R"({"stopJobs":[]})"));
        service.on("POST", QStringLiteral("/api/home-base/local-models"), FakeService::Response::json("{}"));
        service.on("POST", QStringLiteral("/api/home-base/usage"), FakeService::Response::json("{}"));
        service.on("POST", jobPath, FakeService::Response::json(R"({"ok":true})"));
        const QJsonObject job{{"id", "job-1"}, {"kind", "machine.task"}, {"title", "Weekly report"},
                              {"prompt", "Write the weekly report."}, {"engine", "cli:codex-cli"}, {"toolset", "read"}};
        // The first claim hands out the job and the next one gets an empty list, so the job is not
        // handed out twice.
        service.onSequence("POST", QStringLiteral("/api/home-base/jobs/claim"),
                           {FakeService::Response::json(QJsonDocument(QJsonObject{{"jobs", QJsonArray{job}}}).toJson()),
                            FakeService::Response::json(R"({"jobs":[]})")});
        // Called with "login" first, the script exits with 0 at once; any other call goes on to
        // the process tree script.
        RunnerTest::writeTool(QStringLiteral("codex"), QStringLiteral("if [ \"$1\" = login ]; then exit 0; fi\n") +
                                                           RunnerTest::politeTreeScript());
        // The job's end reports carry "ok"; its progress posts do not.
        const auto endReports = [&service, &jobPath] {
            QList<QJsonObject> reports;
            for (const auto& request : service.requests("POST", jobPath))
                if (RunnerTest::jsonOf(request.body).contains("ok")) reports << RunnerTest::jsonOf(request.body);
            return reports;
        };
        // Empty until a report with "ok" arrives. It is used twice: to show that there is none
        // before the ending, and to take what is there when the session dies.
        const auto finalReport = [&endReports]() -> std::optional<QJsonObject> {
            const QList<QJsonObject> reports = endReports();
            if (reports.isEmpty()) return std::nullopt;
            return reports.first();
        };

        AccountSession* account = world->account();
        bool gone = false;
        std::optional<QJsonObject> reportWhenGone;
        // The signal comes from the QObject destructor, when the session's own part is already
        // gone, so the handler reads the service and never the account.
        connect(account, &QObject::destroyed, this, [&] {
            gone = true;
            reportWhenGone = finalReport();
        });
        account->runner().start(MacRunner::Config{service.base(), QStringLiteral("Studio"), QStringLiteral("qlm_t"), {}});
        // The session must not end before the tool has started its processes, or there would be
        // nothing to stop.
        QTRY_VERIFY_WITH_TIMEOUT(RunnerTest::pidIn(QStringLiteral("child.pid")) > 0 &&
                                     RunnerTest::pidIn(QStringLiteral("escaped.pid")) > 0, QLTest::waitMs);
        // With no end report so far, the one caught later has to come from the ending itself.
        QVERIFY(!finalReport());

        QVERIFY(endAccount(how));
        QTRY_VERIFY_WITH_TIMEOUT(gone, QLTest::waitMs);
        QVERIFY2(reportWhenGone, "the job was not reported before the account session went");
        // The default of true makes a missing or non-boolean "ok" fail here instead of passing as
        // false.
        QCOMPARE(reportWhenGone->value("ok").toBool(true), false);
        QCOMPARE(reportWhenGone->value("reason").toString(), QStringLiteral("stopped"));
        // A stopped process can take a moment to disappear, so each one is polled.
        for (const char* name : {"child.pid", "grandchild.pid", "escaped.pid"})
            QTRY_VERIFY2_WITH_TIMEOUT(!RunnerTest::processRuns(RunnerTest::pidIn(QString::fromLatin1(name))), name, QLTest::waitMs);
        // Counted last, once the processes are gone, so a second report sent while they were being
        // stopped would show.
        QCOMPARE(endReports().size(), 1);
    }

    void theAccountsSheetsAndQuickAskCloseWithTheSession_data() { endings(); }
    void theAccountsSheetsAndQuickAskCloseWithTheSession() {
        QFETCH(QString, how);
        AppContext& context = world->context();
        // A plain dialog is enough, as this test looks only at when the palette opens and closes.
        world->screens().setPalette([](AppModel&, PaletteActions, QWidget* parent) -> QDialog* { return new QDialog(parent); });
        WindowController controller(context, world->screenParts());
        // The sheets' parent is no part of the session, so the session's end does not delete them
        // through their parent.
        QWidget host;
        host.resize(600, 400);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));

        AccountSession* account = world->account();
        // The sheet is handed the account's model and names, so it must not stay in use after
        // them. The QPointer turns null once the sheet is deleted.
        QPointer<QDialog> name = new YourNameAsk(world->kit(), account->model(), account->names(), &host);
        controller.presentSheet(name, &host);
        controller.showPalette(&host);
        QPointer<QDialog> palette = controller.paletteSheet();
        QuickAsk quick(context, world->screenParts());
        quick.show();
        // If one of the three had never opened, the checks for its closing would pass without
        // proving anything.
        QVERIFY(name && name->isVisible());
        QVERIFY(palette && palette->isVisible());
        QVERIFY(quick.panel() && quick.panel()->isVisible());

        // Checked at the moment the session dies: nothing on screen may still hold it.
        bool gone = false;
        bool clearedFirst = false;
        connect(account, &QObject::destroyed, this, [&] {
            gone = true;
            // A sheet may be merely hidden at this point, with its deletion still to come, but the
            // quick-ask panel must already be gone.
            clearedFirst = (!name || !name->isVisible()) && (!palette || !palette->isVisible()) && !quick.panel();
        });
        QVERIFY(endAccount(how));
        QTRY_VERIFY(gone);
        QVERIFY(clearedFirst);
        // Hidden is not enough in the end: both sheets must also be deleted, which may take a few
        // more turns of the event loop.
        QTRY_VERIFY(!name && !palette);
        QVERIFY(!controller.paletteShown());
        QVERIFY(!quick.panel());

        // The next account's palette opens afresh and shows its own model.
        QVERIFY(world->account() || world->signIn(QStringLiteral("grace@example.com")));
        // A business switch leaves the next session in place, while a sign-out needs the sign-in
        // above. The palette was seen closed before this, so finding it shown means that it opened
        // again.
        controller.showPalette(&host);
        QVERIFY(controller.paletteShown());
    }
};

QL_TEST(TestAccountEnd)
#include "tst_AccountEnd.moc"
