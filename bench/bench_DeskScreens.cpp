#include "Quorlith/Computers/DeskView.h"
#include "Quorlith/Computers/MacCLISection.h"
#include "Quorlith/Shell/WindowController.h"
#include "Quorlith/Stores/Computers/EngineScan.h"
#include "tests/Runner/RunnerTestSupport.h"
#include "tests/support/AppWorld.h"
#include "tests/support/Await.h"
#include "tests/support/TestMain.h"

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTimer>
#include <QTest>

// Figures of the This Mac screens: how long the GUI thread is held at most while the page searches
// for the AI command-line tools (five tools installed, each with its sign-in check), measured as the
// longest gap between the turns of a 1 ms timer on the GUI thread.
class BenchDeskScreens : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void longestPassWhileToolsAreSearched() {
        RunnerTest::useQuietShell();
        const QString answer = QStringLiteral("if [ \"$1\" = auth ]; then echo '{\"loggedIn\":true}'; fi\nexit 0\n");
        for (const char* tool : {"claude", "codex", "gemini", "grok", "muse"}) RunnerTest::writeTool(QLatin1String(tool), answer);

        AppWorld world;
        WindowController window(world.context(), world.screenParts());
        EngineScan scan;
        DeskView page(DeskNeeds{world.context().deskModel(), scan, window, {}});
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));

        for (int round = 0; round < 3; ++round) {
            QElapsedTimer clock;
            qint64 last = 0;
            qint64 longest = 0;
            QTimer ticker;
            ticker.setInterval(1);
            clock.start();
            connect(&ticker, &QTimer::timeout, &ticker, [&] {
                const qint64 now = clock.elapsed();
                longest = qMax(longest, now - last);
                last = now;
            });
            ticker.start();
            QSignalSpy scanned(page.cliSection(), &MacCLISection::scanned);
            page.cliSection()->findChild<QAbstractButton*>(QStringLiteral("mac.cli.check"))->click();
            QVERIFY(scanned.wait(60000));
            ticker.stop();
            QCOMPARE(page.cliSection()->engines().size(), 5);
            qInfo("tool search %d: %lld ms in all, longest GUI-thread pass %lld ms (figure: under 5 ms)", round + 1,
                  clock.elapsed(), longest);
        }
    }
};

QL_TEST(BenchDeskScreens)
#include "bench_DeskScreens.moc"
