#include "Quorlith/Platform/Fence.h"
#include "Quorlith/Platform/PrivateFolder.h"
#include "Quorlith/Platform/ProcessGroup.h"
#include "Quorlith/Runner/JobControl.h"
#include "Quorlith/Runner/JobFolders.h"
#include "Quorlith/Runner/LoginShell.h"
#include "tests/Runner/RunnerTestSupport.h"
#include "tests/support/Await.h"
#include "tests/support/TestMain.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

using RunnerTest::home;
using RunnerTest::pidIn;
using RunnerTest::processRuns;
using RunnerTest::readText;
using RunnerTest::writeScript;

namespace {

QString runtimeFolder() { return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation); }

void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The lines a stand-in tool printed, one "<name> <answer>" per check.
QMap<QString, QString> answers(const QString& output) {
    QMap<QString, QString> found;
    for (const QString& line : output.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const qsizetype space = line.indexOf(QLatin1Char(' '));
        if (space > 0) found.insert(line.left(space), line.mid(space + 1));
    }
    return found;
}

// The fence helper: it runs a program through the same fence and job control as a job, prints
// "started", and on SIGTERM ends the job as the application's quit does.
QString standIn() { return QStringLiteral(QL_FENCE_STAND_IN); }

}

class TestFence : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() {
        if (!Fence::available()) QSKIP("bubblewrap cannot make its namespaces on this computer");
        resetTestEnvironment();
    }

    // What a job must not reach: the session bus (its address and its socket), the keyring's socket,
    // our configuration, data and cache folders, and another job's folder. Its own folder it writes.
    void aJobFindsNeitherTheBusNorOurFolders() {
        const QString bus = runtimeFolder() + QStringLiteral("/bus");
        const QString keyring = runtimeFolder() + QStringLiteral("/keyring/control");
        writeFile(bus, "socket");
        writeFile(keyring, "socket");
        const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/quorlith/settings.ini");
        const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/quorlith/runner/outbox.json");
        const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/quorlith/snapshots/a");
        writeFile(config, "token");
        writeFile(data, "result");
        writeFile(cache, "snapshot");
        const std::optional<QString> other = JobFolders::workspace(QStringLiteral("job-other"));
        const std::optional<QString> own = JobFolders::workspace(QStringLiteral("job-own"));
        const std::optional<QString> otherChat = JobFolders::quickChat(QStringLiteral("chat-other"));
        QVERIFY(other && own && otherChat);
        writeFile(*other + QStringLiteral("/notes.txt"), "the other job's");
        writeFile(*otherChat + QStringLiteral("/chat.txt"), "the other chat's");
        const QString shared = JobFolders::shared().first() + QStringLiteral("/run-test/mcp.json");
        writeFile(shared, "{}");

        qputenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + bus).toUtf8());
        qputenv("AT_SPI_BUS_ADDRESS", "unix:path=/tmp/a11y");
        const QStringList paths{bus, keyring, config, data, cache, *other + QStringLiteral("/notes.txt"),
                                *otherChat + QStringLiteral("/chat.txt"), shared};
        QString body = QStringLiteral("echo \"bus ${DBUS_SESSION_BUS_ADDRESS:-none}\"\n"
                                      "echo \"a11y ${AT_SPI_BUS_ADDRESS:-none}\"\n"
                                      "echo \"display ${DISPLAY:-none}\"\n"
                                      "echo \"cwd $(pwd)\"\n"
                                      "echo mine > made.txt\n");
        for (qsizetype i = 0; i < paths.size(); ++i)
            body += QStringLiteral("if [ -e '%1' ]; then echo \"path%2 seen\"; else echo \"path%2 hidden\"; fi\n").arg(paths.at(i)).arg(i);
        // The display's cookie, which the X server's abstract socket would take, reads empty.
        const QString cookie = QDir::homePath() + QStringLiteral("/.Xauthority");
        writeFile(cookie, "cookie");
        body += QStringLiteral("echo \"cookie $(cat '%1' 2>/dev/null)\"\n").arg(cookie);
        const QString tool = writeScript(home(QStringLiteral("bin/peek")), body);
        qputenv("DISPLAY", ":42");
        qputenv("XAUTHORITY", cookie.toUtf8());

        const auto outcome = await(LoginShell::run(tool, {}, std::nullopt, *own, 30, {}, nullptr, nullptr), 20000);
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        qunsetenv("AT_SPI_BUS_ADDRESS");
        qunsetenv("DISPLAY");
        qunsetenv("XAUTHORITY");
        QVERIFY(outcome.ok());
        const QMap<QString, QString> seen = answers(outcome.value->standardOutput);
        QVERIFY(seen.contains(QStringLiteral("cookie")));
        QCOMPARE(seen.value("cookie"), QString());
        QVERIFY(QFile::exists(cookie));
        QCOMPARE(seen.value("bus"), QStringLiteral("none"));
        QCOMPARE(seen.value("a11y"), QStringLiteral("none"));
        QCOMPARE(seen.value("display"), QStringLiteral("none"));  // only computer control keeps the display
        QCOMPARE(seen.value("cwd"), *own);
        for (qsizetype i = 0; i + 1 < paths.size(); ++i)
            QVERIFY2(seen.value(QStringLiteral("path%1").arg(i)) == QLatin1String("hidden"), qPrintable(paths.at(i)));
        // The run's own configuration, in the folders a run shares with the application, is there.
        QCOMPARE(seen.value(QStringLiteral("path%1").arg(paths.size() - 1)), QStringLiteral("seen"));
        QCOMPARE(readText(*own + QStringLiteral("/made.txt")), QStringLiteral("mine"));
        // Nothing of the fence was made on the real file system.
        QVERIFY(QFile::exists(bus));
    }

    // Computer control keeps the display: its variables (and a cookie in the runtime folder) reach it.
    void computerControlKeepsTheDisplay() {
        const QString cookie = runtimeFolder() + QStringLiteral("/gdm/Xauthority");
        writeFile(cookie, "cookie");
        qputenv("DISPLAY", ":42");
        qputenv("XAUTHORITY", cookie.toUtf8());
        const QString tool = writeScript(home(QStringLiteral("bin/display")), QStringLiteral("echo \"display ${DISPLAY:-none}\"\n"
                                                                                           "echo \"cookie $(cat \"$XAUTHORITY\")\"\n"));
        Fence::Sight sight;
        sight.display = true;
        const auto outcome = await(LoginShell::run(tool, {}, std::nullopt, std::nullopt, 30, {}, nullptr, nullptr, sight), 20000);
        qunsetenv("DISPLAY");
        qunsetenv("XAUTHORITY");
        QVERIFY(outcome.ok());
        const QMap<QString, QString> seen = answers(outcome.value->standardOutput);
        QCOMPARE(seen.value("display"), QStringLiteral(":42"));
        QCOMPARE(seen.value("cookie"), QStringLiteral("cookie"));
    }

    // A stop is polite inside the fence too: the tool gets SIGTERM and its grace, and the fence ends
    // after it (ending the fence first would take the tool down at once).
    void aStopReachesTheToolPolitely() {
        const QString tool = writeScript(home(QStringLiteral("bin/polite")),
                                         QStringLiteral("trap 'echo bye > \"$HOME/term.txt\"; exit 3' TERM\n"
                                                        "echo started\n"
                                                        "while :; do sleep 0.1; done\n"));
        auto control = std::make_shared<JobControl>(600, 5.0);
        QStringList lines;
        QMutex lock;
        auto task = LoginShell::run(tool, {}, std::nullopt, std::nullopt, 600, {}, control, [&](const QString& line) {
            QMutexLocker locker(&lock);
            lines << line;
        });
        QVERIFY(QTest::qWaitFor([&] {
            QMutexLocker locker(&lock);
            return lines.contains(QStringLiteral("started"));
        }, 10000));
        control->stop(JobControl::By::owner);
        const auto outcome = await(std::move(task), 20000);
        QCOMPARE(outcome.errorAs<LoginShell::Failure>()->kind(), LoginShell::Failure::Kind::stopped);
        QCOMPARE(readText(home(QStringLiteral("term.txt"))), QStringLiteral("bye"));
    }

    // A descriptor this application opened without close-on-exec never reaches a program.
    void descriptorsAboveTheStreamsStayHome() {
        const int leaked = ::open("/dev/null", O_RDONLY);
        QVERIFY(leaked >= 0);
        const int high = ::dup2(leaked, 57);
        ::close(leaked);
        QCOMPARE(high, 57);
        const QString tool = writeScript(home(QStringLiteral("bin/fds")), QStringLiteral("ls /proc/self/fd\n"));
        const auto outcome = await(LoginShell::run(tool, {}, std::nullopt, std::nullopt, 30, {}, nullptr, nullptr), 20000);
        ::close(high);
        QVERIFY(outcome.ok());
        const QStringList open = outcome.value->standardOutput.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QVERIFY2(!open.contains(QStringLiteral("57")), qPrintable(open.join(QLatin1Char(' '))));
        QVERIFY(open.contains(QStringLiteral("2")));
    }

    void aMissingFenceProgramIsNoFence() {
        QVERIFY(!Fence::probe(home(QStringLiteral("no-bwrap"))));
        QVERIFY(!Fence::probe(QString()));
        QVERIFY(Fence::probe(Fence::program()));
    }

    // The application killed with SIGKILL mid-job: nothing of the job's tree runs on.
    void aKilledApplicationLeavesNoJob() {
        const QString tool = writeScript(home(QStringLiteral("bin/tree")), RunnerTest::stubbornTreeScript());
        QProcess app;
        app.setProgram(standIn());
        app.setArguments({tool});
        app.start();
        QVERIFY(app.waitForStarted(10000));
        QVERIFY(QTest::qWaitFor([] { return pidIn(QStringLiteral("child.pid")) > 0; }, 20000));
        const QList<qint64> tree{pidIn(QStringLiteral("child.pid")), pidIn(QStringLiteral("grandchild.pid")),
                                 pidIn(QStringLiteral("escaped.pid"))};
        for (const qint64 pid : tree) QVERIFY(processRuns(pid));
        ::kill(pid_t(app.processId()), SIGKILL);
        QVERIFY(app.waitForFinished(10000));
        for (const qint64 pid : tree) QVERIFY2(QTest::qWaitFor([pid] { return !processRuns(pid); }, 5000), qPrintable(QString::number(pid)));
    }

    // SIGTERM ends the job as a quit does, and the application then ends on its own terms.
    void aTerminatedApplicationEndsItsJobAndQuits() {
        const QString tool = writeScript(home(QStringLiteral("bin/tree")), RunnerTest::stubbornTreeScript());
        QProcess app;
        app.setProgram(standIn());
        app.setArguments({tool});
        app.start();
        QVERIFY(app.waitForStarted(10000));
        QVERIFY(QTest::qWaitFor([] { return pidIn(QStringLiteral("child.pid")) > 0; }, 20000));
        const QList<qint64> tree{pidIn(QStringLiteral("child.pid")), pidIn(QStringLiteral("grandchild.pid")),
                                 pidIn(QStringLiteral("escaped.pid"))};
        ::kill(pid_t(app.processId()), SIGTERM);
        QVERIFY(app.waitForFinished(20000));
        QCOMPARE(app.exitStatus(), QProcess::NormalExit);
        QCOMPARE(app.exitCode(), 0);
        QVERIFY(app.readAllStandardOutput().contains("job ended before exit"));
        for (const qint64 pid : tree) QVERIFY(!processRuns(pid));
    }
};

QL_TEST(TestFence)
#include "tst_Fence.moc"
