#include "Quorlith/Platform/PrivateFolder.h"
#include "Quorlith/Platform/ProcessGroup.h"
#include "Quorlith/Runner/JobControl.h"
#include "Quorlith/Runner/LoginShell.h"
#include "Quorlith/Runner/RunError.h"
#include "Quorlith/Runner/RunnerClock.h"
#include "tests/Runner/RunnerTestSupport.h"
#include "tests/support/Await.h"
#include "tests/support/TestMain.h"

#include <QElapsedTimer>

#include <atomic>
#include <cerrno>
#include <poll.h>
#include <QTimer>
#include <QTest>

using RunnerTest::home;
using RunnerTest::pidIn;
using RunnerTest::processRuns;
using RunnerTest::writeScript;

namespace {

// A short grace between the polite stop and the kill, so a stubborn tree ends quickly.
constexpr double testKillGrace = 0.3;

// Lines handed over by a run, collected from its reading thread.
struct Lines {
    QMutex lock;
    QStringList lines;
    LoginShell::LineHandler handler() {
        return [this](const QString& line) {
            QMutexLocker locker(&lock);
            lines << line;
        };
    }
    QStringList all() {
        QMutexLocker locker(&lock);
        return lines;
    }
};

QString sh() { return QStringLiteral("/bin/sh"); }

}

class TestLoginShell : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Many kills at once, each with a grace period, while earlier ones still wait out theirs: every tree
    // that ignores the polite stop still ends, on the one thread that waits for all of them.
    void manyKillsAtOnceAllEnd() {
        std::vector<std::shared_ptr<ProcessGroup>> groups;
        for (int i = 0; i < 24; ++i) {
            ProcessGroup::Launch launch;
            launch.program = QStringLiteral("/bin/sh");
            launch.arguments = {QStringLiteral("-c"), QStringLiteral("trap '' TERM; while :; do sleep 1; done")};
            QString failure;
            groups.push_back(ProcessGroup::start(launch, &failure));
            QVERIFY2(groups.back(), qPrintable(failure));
        }
        // Later kills with shorter grace periods than earlier ones: the thread wakes for the nearest.
        for (std::size_t i = 0; i < groups.size(); ++i) killProcessTree(groups[i], 0.05 * double(groups.size() - i));
        for (const auto& group : groups) QVERIFY(waitUntil([&group] { return !group->treeAlive(); }, QLTest::waitMs));
    }


    void environmentPutsToolFoldersFirst() {
        const QByteArray saved = qgetenv("PATH");
        qunsetenv("PATH");
        const QMap<QString, QString> bare = LoginShell::environment({});
        qputenv("PATH", saved);
        const QStringList folders = bare.value(QStringLiteral("PATH")).split(QLatin1Char(':'));
        QCOMPARE(folders.size(), 8);
        QCOMPARE(folders.first(), QDir::homePath() + QStringLiteral("/.local/bin"));
        QCOMPARE(folders.last(), QStringLiteral("/sbin"));
        QCOMPARE(bare.value(QStringLiteral("NO_COLOR")), QStringLiteral("1"));

        const QMap<QString, QString> inherited = LoginShell::environment({{QStringLiteral("TERM"), QStringLiteral("xterm")}});
        QVERIFY(inherited.value(QStringLiteral("PATH")).endsWith(QLatin1Char(':') + QString::fromLocal8Bit(saved)));
        QCOMPARE(inherited.value(QStringLiteral("TERM")), QStringLiteral("xterm"));
    }

    void linesAsTheyComeAndTheLastOneAtTheEnd() {
        Lines lines;
        const auto outcome = await(LoginShell::run(sh(), {QStringLiteral("-c"), QStringLiteral("printf 'a\\n\\nb\\r\\nc'")},
                                              std::nullopt, std::nullopt, 10, {}, nullptr, lines.handler()));
        QVERIFY(outcome.ok());
        QCOMPARE(lines.all(), (QStringList{QStringLiteral("a"), QStringLiteral("b\r"), QStringLiteral("c")}));
        QCOMPARE(outcome.value->standardOutput, QStringLiteral("a\n\nb\r\nc"));
    }

    void statusInputAndBrokenText() {
        const auto outcome = await(LoginShell::run(sh(), {QStringLiteral("-c"), QStringLiteral("cat; printf '\\377x' >&2; exit 3")},
                                              QStringLiteral("hello from stdin"), home(QString()), 10, {}, nullptr, nullptr));
        QVERIFY(outcome.ok());
        QCOMPARE(outcome.value->status, 3);
        QCOMPARE(outcome.value->standardOutput, QStringLiteral("hello from stdin"));
        QCOMPARE(outcome.value->standardError, QString(QChar(0xFFFD)) + QStringLiteral("x"));

        const auto nullInput = await(LoginShell::run(sh(), {QStringLiteral("-c"), QStringLiteral("cat; echo done")}, std::nullopt,
                                                std::nullopt, 10, {}, nullptr, nullptr));
        QCOMPARE(nullInput.value->standardOutput, QStringLiteral("done\n"));
    }

    void missingProgramDoesNotStart() {
        const auto outcome = await(LoginShell::run(home(QStringLiteral("nowhere/tool")), {}, std::nullopt, std::nullopt, 10, {},
                                              nullptr, nullptr));
        const auto failure = outcome.errorAs<LoginShell::Failure>();
        QVERIFY(failure);
        QCOMPARE(failure->kind(), LoginShell::Failure::Kind::notStarted);
        QVERIFY(!failure->launchError().isEmpty());
    }

    // The capture keeps the tail of a long output and says that it was cut; every line still reaches
    // the handler, the last one included.
    void longOutputKeepsItsTail() {
        Lines lines;
        const QString script = QStringLiteral("i=0; while [ $i -lt 30000 ]; do printf '%099d\\n' $i; i=$((i+1)); done; echo last");
        const auto outcome = await(LoginShell::run(sh(), {QStringLiteral("-c"), script}, std::nullopt, std::nullopt, 60, {}, nullptr,
                                              lines.handler()),
                                   60000);
        QVERIFY(outcome.ok());
        QVERIFY(outcome.value->outputCut);
        QCOMPARE(outcome.value->standardOutput.size(), 2000000);
        QVERIFY(outcome.value->standardOutput.endsWith(QStringLiteral("last\n")));
        QCOMPARE(lines.all().size(), 30001);
        QCOMPARE(lines.all().last(), QStringLiteral("last"));
    }

    // The capture is the tail of everything appended, whatever the pieces' sizes next to its blocks:
    // exactly the last `cap` bytes once more came, never starting inside a character.
    void captureKeepsTheTailOfAnyPieces_data() {
        QTest::addColumn<QList<int>>("pieces");
        QTest::addColumn<int>("cap");
        const int block = int(LoginShell::OutputBox::blockSize);
        QTest::newRow("under the cap") << QList<int>{10, 20, 30} << 100;
        QTest::newRow("exactly the cap") << QList<int>{50, 50} << 100;
        QTest::newRow("small pieces past several blocks") << QList<int>(5000, 97) << 100000;
        QTest::newRow("pieces around a block's size") << QList<int>{block - 1, 2, block, block + 1, 3} << block + 10;
        QTest::newRow("one piece larger than the cap") << QList<int>{7, 3 * block + 5} << block;
    }
    void captureKeepsTheTailOfAnyPieces() {
        QFETCH(QList<int>, pieces);
        QFETCH(int, cap);
        LoginShell::OutputBox box(cap);
        QByteArray all;
        for (int size : pieces) {
            QByteArray piece(size, Qt::Uninitialized);
            for (int i = 0; i < size; ++i) piece[i] = char('a' + (all.size() + i) % 26);
            box.append(piece);
            all += piece;
        }
        QCOMPARE(box.cut(), all.size() > cap);
        QCOMPARE(box.bytes(), all.right(cap));
    }

    void captureNeverStartsInsideACharacter() {
        LoginShell::OutputBox box(10);
        // "é" is two bytes: a cap of 10 over "xé" + 9 more letters lands on its second byte.
        box.append(QByteArray("x\xc3\xa9"));
        box.append(QByteArray("abcdefghi"));
        QVERIFY(box.cut());
        QCOMPARE(box.bytes(), QByteArray("abcdefghi"));
    }

    void stopBeforeTheStartEndsTheProgramAtOnce() {
        auto control = std::make_shared<JobControl>(600, testKillGrace);
        control->stop(JobControl::By::owner);
        QElapsedTimer clock;
        clock.start();
        const auto outcome = await(LoginShell::run(sh(), {QStringLiteral("-c"), QStringLiteral("sleep 30")}, std::nullopt,
                                              std::nullopt, 600, {}, control, nullptr));
        QCOMPARE(outcome.errorAs<LoginShell::Failure>()->kind(), LoginShell::Failure::Kind::stopped);
        QVERIFY(clock.elapsed() < 5000);
        QVERIFY(control->done());
    }

    // A program that ignores SIGTERM, with a grandchild in its group and one that left it: the time
    // limit ends all three (SIGKILL after the grace period) and the run reports the time limit.
    void timeLimitEndsTheWholeTree() {
        const QString tool = writeScript(home(QStringLiteral("bin/stubborn")), RunnerTest::stubbornTreeScript());
        auto control = std::make_shared<JobControl>(1, testKillGrace);
        const auto outcome = await(LoginShell::run(tool, {}, std::nullopt, std::nullopt, 1.0, {}, control, nullptr), QLTest::waitMs);
        QCOMPARE(outcome.errorAs<LoginShell::Failure>()->kind(), LoginShell::Failure::Kind::timedOut);
        for (const char* name : {"child.pid", "grandchild.pid", "escaped.pid"}) {
            const qint64 pid = pidIn(QString::fromLatin1(name));
            QVERIFY2(pid > 0, name);
            QVERIFY2(waitUntil([pid] { return !processRuns(pid); }, QLTest::waitMs), name);
        }
    }

    // Processes that left the group and lost their parent are orphaned to this application: one gone
    // before the stop (a tool that starts a daemon), one whose parent dies of the SIGTERM. Both end.
    void orphansOfTheRunEndToo() {
        const QString tool = writeScript(home(QStringLiteral("bin/daemonizing")),
                                         QStringLiteral("(\n") +
                                             RunnerTest::startRecorded(QStringLiteral("setsid sleep 1003"), QStringLiteral("daemon.pid"))
                                                 .replace(QStringLiteral("(read"), QStringLiteral("(trap '' TERM; read")) +
                                             QStringLiteral(")\n") +
                                             RunnerTest::startRecorded(QStringLiteral("setsid sleep 1004"), QStringLiteral("orphaned.pid"))
                                                 .replace(QStringLiteral("(read"), QStringLiteral("(trap '' TERM; read")) +
                                             QStringLiteral("echo started\n"
                                                            "while :; do sleep 1; done\n"));
        auto control = std::make_shared<JobControl>(600, testKillGrace);
        Lines lines;
        auto task = LoginShell::run(tool, {}, std::nullopt, std::nullopt, 600, {}, control, lines.handler());
        QVERIFY(waitUntil([&] { return lines.all().contains(QStringLiteral("started")); }));
        QVERIFY(waitUntil([] { return pidIn(QStringLiteral("daemon.pid")) > 0 && pidIn(QStringLiteral("orphaned.pid")) > 0; }));
        control->stop(JobControl::By::owner);
        QCOMPARE(await(std::move(task), QLTest::waitMs).errorAs<LoginShell::Failure>()->kind(), LoginShell::Failure::Kind::stopped);
        for (const char* name : {"daemon.pid", "orphaned.pid"}) {
            const qint64 pid = pidIn(QString::fromLatin1(name));
            QVERIFY2(waitUntil([pid] { return !processRuns(pid); }, QLTest::waitMs), name);
        }
    }

    // A tool that exits normally but leaves a sleeper in its group (one that ignores the polite stop)
    // and a daemon that left the group: the run ends as it should, and both leftovers end after it.
    void leftoversOfAJobEndWhenItsToolExits() {
        const QString tool = writeScript(home(QStringLiteral("bin/leaving")),
                                         RunnerTest::startRecorded(QStringLiteral("sleep 1005 > /dev/null 2>&1"), QStringLiteral("sleeper.pid"))
                                                 .replace(QStringLiteral("(read"), QStringLiteral("(trap '' TERM; read")) +
                                             RunnerTest::startRecorded(QStringLiteral("setsid sleep 1006 > /dev/null 2>&1"), QStringLiteral("left.pid")) +
                                             QStringLiteral("echo done\n"));
        auto control = std::make_shared<JobControl>(600, testKillGrace);
        const auto outcome = await(LoginShell::run(tool, {}, std::nullopt, std::nullopt, 600, {}, control, nullptr), QLTest::waitMs);
        QVERIFY(outcome.ok());
        QCOMPARE(outcome.value->status, 0);
        QCOMPARE(outcome.value->standardOutput, QStringLiteral("done\n"));
        QVERIFY(control->done());
        QVERIFY(!control->by());
        for (const char* name : {"sleeper.pid", "left.pid"}) {
            const qint64 pid = pidIn(QString::fromLatin1(name));
            QVERIFY2(pid > 0, name);
            QVERIFY2(waitUntil([pid] { return !processRuns(pid); }, QLTest::waitMs), name);
        }
    }

    void ownerStopEndsTheTreeAndIsRecordedOnce() {
        const QString tool = writeScript(home(QStringLiteral("bin/stubborn")), RunnerTest::stubbornTreeScript());
        const QString stopFile = home(QStringLiteral("STOP"));
        auto control = std::make_shared<JobControl>(600, testKillGrace);
        control->setStopFile(stopFile);
        Lines lines;
        auto task = LoginShell::run(tool, {}, std::nullopt, std::nullopt, 600, {}, control, lines.handler());
        QVERIFY(waitUntil([&] { return lines.all().contains(QStringLiteral("started")); }));
        control->stop(JobControl::By::server);
        QFile::remove(stopFile);
        control->stop(JobControl::By::owner);  // the second stop neither writes nor signals
        const auto outcome = await(std::move(task), QLTest::waitMs);
        QCOMPARE(outcome.errorAs<LoginShell::Failure>()->kind(), LoginShell::Failure::Kind::stopped);
        QCOMPARE(control->by(), JobControl::By::server);
        QVERIFY(!QFile::exists(stopFile));
        for (const char* name : {"child.pid", "grandchild.pid", "escaped.pid"}) {
            const qint64 pid = pidIn(QString::fromLatin1(name));
            QVERIFY2(waitUntil([pid] { return !processRuns(pid); }, QLTest::waitMs), name);
        }
    }

    void quittingEndsTheJobsTree() {
        const QString tool = writeScript(home(QStringLiteral("bin/stubborn")), RunnerTest::stubbornTreeScript());
        auto control = std::make_shared<JobControl>(600, testKillGrace);
        Lines lines;
        auto task = LoginShell::run(tool, {}, std::nullopt, std::nullopt, 600, {}, control, lines.handler());
        QVERIFY(waitUntil([&] { return lines.all().contains(QStringLiteral("started")); }));
        control->endBeforeExit(0.2);
        for (const char* name : {"child.pid", "grandchild.pid", "escaped.pid"}) {
            const qint64 pid = pidIn(QString::fromLatin1(name));
            QVERIFY2(waitUntil([pid] { return !processRuns(pid); }, QLTest::waitMs), name);
        }
        QCOMPARE(await(std::move(task)).errorAs<LoginShell::Failure>()->kind(), LoginShell::Failure::Kind::stopped);
    }

    void stopAfterTheEndWritesTheFileButSignalsNothing() {
        auto control = std::make_shared<JobControl>(600, testKillGrace);
        control->setStopFile(home(QStringLiteral("STOP")));
        const auto outcome = await(LoginShell::run(sh(), {QStringLiteral("-c"), QStringLiteral("exit 0")}, std::nullopt,
                                              std::nullopt, 10, {}, control, nullptr));
        QVERIFY(outcome.ok());
        QVERIFY(control->done());
        control->stop(JobControl::By::owner);
        QCOMPARE(RunnerTest::readText(home(QStringLiteral("STOP"))), QStringLiteral("stop"));
        QCOMPARE(control->by(), JobControl::By::owner);
        // The file is the user's alone, and a link planted in its place is never written through.
        const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                                          QFile::WriteOther | QFile::ExeOther;
        QCOMPARE(QFile::permissions(home(QStringLiteral("STOP"))) & others, QFile::Permissions());
        QFile target(home(QStringLiteral("elsewhere")));
        QVERIFY(target.open(QIODevice::WriteOnly));
        target.write("kept");
        target.close();
        QFile::remove(home(QStringLiteral("STOP-link")));
        QVERIFY(QFile::link(home(QStringLiteral("elsewhere")), home(QStringLiteral("STOP-link"))));
        JobControl planted(600);
        planted.setStopFile(home(QStringLiteral("STOP-link")));
        planted.stop(JobControl::By::server);
        QCOMPARE(RunnerTest::readText(home(QStringLiteral("elsewhere"))), QStringLiteral("kept"));
    }

    // The runner's waits run on a clock that goes on while the computer sleeps; a cancelled wait ends at
    // once, and one far beyond a day is clamped instead of overflowing into an immediate end.
    void systemClockWaits() {
        SystemRunnerClock clock;
        const qint64 before = clock.nowMs();
        QVERIFY(await(clock.sleep(0.05, {})).ok());
        QVERIFY(clock.nowMs() - before >= 50);
        for (const double seconds : {30.0, 1e12}) {
            auto cancel = std::make_shared<Cancellation>();
            QTimer::singleShot(100, cancel.get(), [cancel] { cancel->cancel(); });
            QElapsedTimer waited;
            waited.start();
            QVERIFY(await(clock.sleep(seconds, cancel)).ok());
            QVERIFY2(waited.elapsed() >= 90 && waited.elapsed() < 5000, qPrintable(QString::number(waited.elapsed())));
        }
    }

    // The private folder: made 0700, tightened when it was left open, refused when it is a link another
    // user could have planted, and never walked out of.
    void privateFolderIsTheUsersAlone() {
        const std::optional<QString> root = PrivateFolder::root();
        QVERIFY(root);
        QCOMPARE(QFile::permissions(*root) & (QFile::ReadOther | QFile::ReadGroup | QFile::ExeOther), QFile::Permissions());
        const std::optional<QString> chat = PrivateFolder::folder(QStringLiteral("jobs/abc"));
        QCOMPARE(chat.value_or(QString()), *root + QStringLiteral("/jobs/abc"));
        QVERIFY(QFile::setPermissions(*chat, QFile::Permissions(0x7755)));
        QVERIFY(PrivateFolder::isPrivateFolder(*chat));
        QCOMPARE(QFile::permissions(*chat) & (QFile::ReadOther | QFile::ExeOther), QFile::Permissions());
        QVERIFY(!PrivateFolder::folder(QStringLiteral("jobs/../..")));
        QDir().mkpath(home(QStringLiteral("planted")));
        QVERIFY(QFile::link(home(QStringLiteral("planted")), *root + QStringLiteral("/linked")));
        QVERIFY(!PrivateFolder::folder(QStringLiteral("linked")));
        QVERIFY(!PrivateFolder::isPrivateFolder(*root + QStringLiteral("/linked")));
    }

    void stopAnswers_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("stop");
        QTest::newRow("409 stop true") << 409 << QByteArray(R"({"stop":true})") << true;
        QTest::newRow("409 stop false") << 409 << QByteArray(R"({"stop":false})") << false;
        QTest::newRow("409 stop as text") << 409 << QByteArray(R"({"stop":"true"})") << false;
        QTest::newRow("409 no body") << 409 << QByteArray() << false;
        QTest::newRow("200 stop true") << 200 << QByteArray(R"({"stop":true})") << false;
    }
    void stopAnswers() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, stop);
        QCOMPARE(isStopAnswer(status, body.isNull() ? std::nullopt : std::optional<QByteArray>(body)), stop);
    }

    void stopJobsLists() {
        QVERIFY(isListedInStopJobs(QByteArray(R"({"stopJobs":["a","job-1"]})"), QStringLiteral("job-1")));
        QVERIFY(!isListedInStopJobs(QByteArray(R"({"stopJobs":["a"]})"), QStringLiteral("job-1")));
        QVERIFY(!isListedInStopJobs(QByteArray(R"({"stopJobs":["JOB-1"]})"), QStringLiteral("job-1")));
        QVERIFY(!isListedInStopJobs(QByteArray(R"({"stopJobs":"job-1"})"), QStringLiteral("job-1")));
        QVERIFY(!isListedInStopJobs(std::nullopt, QStringLiteral("job-1")));
    }
};

QL_TEST(TestLoginShell)
#include "tst_LoginShell.moc"
