#include "Quorlith/Automations/AutomationsView.h"
#include "Quorlith/Automations/RoutinesSection.h"
#include "Quorlith/Automations/ToolResultView.h"
#include "Quorlith/Shell/ScreenRegistry.h"
#include "Quorlith/Shell/WindowController.h"
#include "Quorlith/Stores/AccountSession.h"
#include "Quorlith/Stores/Automations/RepeatJobsStore.h"
#include "tests/support/AppWorld.h"
#include "tests/support/Await.h"
#include "tests/support/TestMain.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

// Figures of the Automations place and the tool answers: 200 repeat jobs and 100 routines painted after
// both answers are in (figure: within 50 ms of the answers), and a 1 MB tool answer laid out (figure:
// under 50 ms).
class BenchAutomations : public QObject {
    Q_OBJECT

    // `round` marks the names, so each round's answer differs from the one held and is drawn again.
    static QByteArray repeatJobs(int count, int round = 0) {
        QJsonArray jobs;
        for (int i = 0; i < count; ++i) {
            QJsonArray runs;
            for (int r = 0; r < 3; ++r)
                runs.append(QJsonObject{{"id", QStringLiteral("run-%1-%2").arg(i).arg(r)},
                                        {"at", QStringLiteral("2026-03-0%1T09:00:00Z").arg(r + 1)},
                                        {"trigger", r == 0 ? "manual" : "schedule"},
                                        {"status", r == 1 ? "failed" : "ok"},
                                        {"steps", QJsonArray{}},
                                        {"log", QJsonArray{"Started", "Done"}}});
            jobs.append(QJsonObject{{"id", QStringLiteral("sj-%1").arg(i)},
                                    {"name", QStringLiteral("Repeat job %1 (%2)").arg(i).arg(round)},
                                    {"request", QStringLiteral("Check the inbox and sum up what came in, number %1").arg(i)},
                                    {"cron", "0 9 * * *"},
                                    {"cadence", "Every day at 9:00 AM"},
                                    {"enabled", i % 5 != 0},
                                    {"steps", QJsonArray{QJsonObject{{"n", 1}, {"kind", "agent"}, {"title", "Read"}},
                                                         QJsonObject{{"n", 2}, {"kind", "judge"}, {"title", "Pick"}}}},
                                    {"runs", runs}});
        }
        return QJsonDocument(QJsonObject{{"jobs", jobs}}).toJson(QJsonDocument::Compact);
    }
    static QByteArray routines(int count) {
        QJsonArray jobs;
        for (int i = 0; i < count; ++i)
            jobs.append(QJsonObject{{"id", QStringLiteral("r-%1").arg(i)},
                                    {"name", QStringLiteral("Routine %1").arg(i)},
                                    {"cadence", "Weekdays"},
                                    {"nextLine", "Next: tomorrow 8:00"},
                                    {"enabled", i % 7 != 0}});
        return QJsonDocument(QJsonObject{{"state", "ok"}, {"jobs", jobs}}).toJson(QJsonDocument::Compact);
    }
    // About 1 MB of an answer whose shape the tool does not promise: a long list of records.
    static QJsonObject bigAnswer() {
        QJsonArray pages;
        for (int i = 0; i < 6000; ++i)
            pages.append(QJsonObject{{"url", QStringLiteral("https://example.com/shop/item-%1").arg(i)},
                                     {"score", 87.5 - i % 40},
                                     {"indexed", i % 3 != 0},
                                     {"title", QStringLiteral("Item %1, hand-made and shipped the same day").arg(i)},
                                     {"notes", QStringLiteral("Slow image on the first screen; the title is %1 characters").arg(i % 90)}});
        return QJsonObject{{"site", "example.com"}, {"checked", 6000}, {"pages", pages}};
    }

private Q_SLOTS:
    void listsPaintedAfterBothAnswers() {
        AppWorld world;
        world.service().on(QStringLiteral("GET"), QStringLiteral("/api/world/saved-jobs"), FakeService::Response::json(repeatJobs(200)));
        world.service().on(QStringLiteral("GET"), QStringLiteral("/api/world/schedules"), FakeService::Response::json(routines(100)));
        world.service().on(QStringLiteral("GET"), QStringLiteral("/api/world/skills"), FakeService::Response::json("{\"skills\":[]}"));
        registerScreens(world.screens());
        QVERIFY(world.signIn());
        WindowController window(world.context(), world.screenParts());
        // Connected before the page is made, so its clock starts as the repeat jobs' answer has been
        // taken in, before the page's rebuild: the figure covers the rebuild and the paint, not the read.
        // The routines section says it changed once it has drawn its answer.
        QElapsedTimer sinceAnswer;
        int answers = 0;
        auto took = [&] {
            if (answers++ == 0) sinceAnswer.start();
        };
        connect(&world.account()->repeatJobs(), &RepeatJobsStore::changed, this, took);
        QPointer<AutomationsView> page = qobject_cast<AutomationsView*>(world.screens().makeScreen(MacPlace::automations, window, nullptr));
        QVERIFY(page);
        page->resize(900, 900);
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page.data()));
        QTRY_COMPARE(world.account()->repeatJobs().jobs().size(), qsizetype(200));
        QTRY_VERIFY(page->findChild<RoutinesSection*>());
        RoutinesSection* section = page->findChild<RoutinesSection*>();
        connect(section, &RoutinesSection::changed, this, took);
        QTRY_COMPARE(section->jobs().size(), qsizetype(100));
        // Ten rounds of changed answers: the figure is that the time and the count of live widgets stay
        // flat (the tenth within 10 % of the second), as rows are kept and updated, not made again.
        for (int round = 1; round <= 10; ++round) {
            world.service().on(QStringLiteral("GET"), QStringLiteral("/api/world/saved-jobs"), FakeService::Response::json(repeatJobs(200, round)));
            answers = 0;
            QElapsedTimer clock;
            clock.start();
            // The routines first: the repeat jobs' rebuild is then the last work before the paint.
            section->load();
            QTRY_VERIFY(answers >= 1);
            answers = 0;
            await(world.account()->repeatJobs().load());
            QVERIFY(answers >= 1);
            const qint64 loaded = clock.restart();
            page->repaint();
            const qint64 painted = clock.elapsed();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            qInfo("round %d: reads, decoding and updates %lld ms; from the repeat jobs' answer to painted %lld ms "
                  "(figure: painted within 50 ms of the answers), of which the paint %lld ms; %lld live widgets",
                  round, loaded, sinceAnswer.elapsed(), painted, qlonglong(QApplication::allWidgets().size()));
        }
        delete page;
    }

    void aMegabyteToolAnswerLaidOut() {
        const QJsonObject answer = bigAnswer();
        const qsizetype bytes = QJsonDocument(answer).toJson(QJsonDocument::Compact).size();
        QVERIFY(bytes > 900 * 1024);
        for (int round = 0; round < 3; ++round) {
            QWidget host;
            host.resize(800, 900);
            QElapsedTimer clock;
            clock.start();
            auto* view = new ToolResultView(answer, &host);
            view->resize(780, view->sizeHint().height());
            host.show();
            QVERIFY(QTest::qWaitForWindowExposed(&host));
            const qint64 shown = clock.restart();
            host.repaint();
            qInfo("round %d: a %.2f MB tool answer built and shown in %lld ms, painted in %lld ms (figure: laid out under 50 ms)",
                  round + 1, double(bytes) / (1024 * 1024), shown, clock.elapsed());
        }
    }
};

QL_TEST(BenchAutomations)
#include "bench_Automations.moc"
