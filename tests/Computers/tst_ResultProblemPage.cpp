// The Computer page says when a finished job's result could not be kept on this computer's disk.

#include "Quorlith/Computers/MacComputerPage.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Runner/MacRunner.h"
#include "Quorlith/Runner/ResultOutbox.h"
#include "tests/Computers/DeskScreensWorld.h"
#include "tests/support/TestMain.h"

#include <QJsonArray>
#include <QTest>

class TestResultProblemPage : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void aResultTheDiskRefusedShowsUntilDelivered() {
        // Where results wait is taken by a plain file: nothing can be kept there.
        QDir().mkpath(QFileInfo(ResultOutbox::defaultFolder()).absolutePath());
        QFile blocker(ResultOutbox::defaultFolder());
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();

        DeskScreensWorld world(QStringLiteral("Studio"), QStringLiteral("ada@example.com"));
        FakeService& service = world.service();
        service.on("POST", QStringLiteral("/api/home-base/heartbeat"), FakeService::Response::json("{}"));
        service.on("POST", QStringLiteral("/api/home-base/local-models"), FakeService::Response::json("{}"));
        const QJsonObject job{{"id", "job-1"}, {"kind", "machine.task"}, {"title", "Tidy"}, {"prompt", "Tidy."}, {"engine", "tool:x"}};
        // Later claims stay open, as the service's long poll does while there is no job.
        const FakeService::Response none = FakeService::Response::json(R"({"jobs":[]})").held(FakeService::hold());
        service.onSequence("POST", QStringLiteral("/api/home-base/jobs/claim"),
                           {FakeService::Response::json(QJsonDocument(QJsonObject{{"jobs", QJsonArray{job}}}).toJson()), none});
        service.on("POST", QStringLiteral("/api/home-base/jobs/job-1"), FakeService::Response::json(R"({"error":"down"})", 503));

        MacComputerPage page(world.needs());
        page.resize(800, 700);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QWidget* line = page.findChild<QWidget*>(QStringLiteral("computer.resultProblem"));
        QVERIFY(!line->isVisible());

        QVERIFY(world.signIn());
        QTRY_VERIFY_WITH_TIMEOUT(line->isVisible(), QLTest::waitMs);
        QCOMPARE(page.findChild<QLText*>(QStringLiteral("computer.resultProblem.text"))->text(), MacRunner::unsavedResultText);
        const int claims = service.count("POST", QStringLiteral("/api/home-base/jobs/claim"));

        // The service takes it at the next try: the line goes, and work is claimed again.
        service.on("POST", QStringLiteral("/api/home-base/jobs/job-1"), FakeService::Response::json(R"({"ok":true})"));
        QTRY_VERIFY_WITH_TIMEOUT(!line->isVisible(), QLTest::waitMs);
        QTRY_VERIFY_WITH_TIMEOUT(service.count("POST", QStringLiteral("/api/home-base/jobs/claim")) > claims, QLTest::waitMs);
    }
};

QL_TEST(TestResultProblemPage)
#include "tst_ResultProblemPage.moc"
