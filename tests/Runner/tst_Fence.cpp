#include "Quorlith/Platform/Fence.h"
#include "Quorlith/Platform/FenceHomes.h"
#include "Quorlith/Platform/PrivateFolder.h"
#include "Quorlith/Platform/ProcessGroup.h"
#include "Quorlith/Runner/EngineSearch.h"
#include "Quorlith/Runner/JobControl.h"
#include "Quorlith/Runner/JobFolders.h"
#include "Quorlith/Runner/ComputerAgent.h"
#include "Quorlith/Runner/ComputerFiles.h"
#include "Quorlith/Runner/ControlWatch.h"
#include "Quorlith/Runner/LoginShell.h"
#include "tests/Runner/RunnerTestSupport.h"
#include "tests/support/Await.h"
#include "tests/support/TestMain.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <QTemporaryDir>

#include <csignal>
#include <fcntl.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/syscall.h>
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

// The fence helper, started with `arguments`, runs a job whose tree records itself (a child, its
// grandchild and one that left the group); the helper is killed with SIGKILL, and nothing of the tree
// may run on.
void killedApplicationLeavesNothing(const QStringList& arguments) {
    QProcess app;
    app.setProgram(standIn());
    app.setArguments(arguments);
    app.start();
    QVERIFY(app.waitForStarted(10000));
    QVERIFY(QTest::qWaitFor([] { return pidIn(QStringLiteral("child.pid")) > 0; }, QLTest::waitMs));
    const QList<qint64> tree{pidIn(QStringLiteral("child.pid")), pidIn(QStringLiteral("grandchild.pid")),
                             pidIn(QStringLiteral("escaped.pid"))};
    for (const qint64 pid : tree) QVERIFY(RunnerTest::processRuns(pid));
    ::kill(pid_t(app.processId()), SIGKILL);
    QVERIFY(app.waitForFinished(10000));
    for (const qint64 pid : tree)
        QVERIFY2(QTest::qWaitFor([pid] { return !RunnerTest::processRuns(pid); }, QLTest::waitMs), qPrintable(QString::number(pid)));
}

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
        const QString shared = JobFolders::configurations().first() + QStringLiteral("/run-test/mcp.json");
        writeFile(shared, "{}");

        qputenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + bus).toUtf8());
        qputenv("AT_SPI_BUS_ADDRESS", "unix:path=/tmp/a11y");
        // (The last: another run's configuration.)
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

        const auto outcome = await(LoginShell::run(tool, {}, std::nullopt, *own, 30, {}, nullptr, nullptr), QLTest::waitMs);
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
        for (qsizetype i = 0; i < paths.size(); ++i)
            QVERIFY2(seen.value(QStringLiteral("path%1").arg(i)) == QLatin1String("hidden"), qPrintable(paths.at(i)));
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
        const auto outcome = await(LoginShell::run(tool, {}, std::nullopt, std::nullopt, 30, {}, nullptr, nullptr, sight), QLTest::waitMs);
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
                                         QStringLiteral("trap 'echo bye > \"$RECORDS/term.txt\"; exit 3' TERM\n"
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
        }, QLTest::waitMs));
        control->stop(JobControl::By::owner);
        const auto outcome = await(std::move(task), QLTest::waitMs);
        QCOMPARE(outcome.errorAs<LoginShell::Failure>()->kind(), LoginShell::Failure::Kind::stopped);
        QCOMPARE(readText(RunnerTest::record(QStringLiteral("term.txt"))), QStringLiteral("bye"));
    }

    // A descriptor this application opened without close-on-exec never reaches a program.
    void descriptorsAboveTheStreamsStayHome() {
        const int leaked = ::open("/dev/null", O_RDONLY);
        QVERIFY(leaked >= 0);
        const int high = ::dup2(leaked, 57);
        ::close(leaked);
        QCOMPARE(high, 57);
        const QString tool = writeScript(home(QStringLiteral("bin/fds")), QStringLiteral("ls /proc/self/fd\n"));
        const auto outcome = await(LoginShell::run(tool, {}, std::nullopt, std::nullopt, 30, {}, nullptr, nullptr), QLTest::waitMs);
        ::close(high);
        QVERIFY(outcome.ok());
        const QStringList open = outcome.value->standardOutput.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QVERIFY2(!open.contains(QStringLiteral("57")), qPrintable(open.join(QLatin1Char(' '))));
        QVERIFY(open.contains(QStringLiteral("2")));
    }

    // Where a job may write: its granted folder when it is a full job, its own folder and its own tool
    // homes; never the home folder's start-up files, autostart entries, tools on PATH, a folder the
    // owner did not grant, nor the owner's own tool state (settings, hooks, MCP servers, npm's cache),
    // whether through the tools' variables or their usual places. A write inside the fence that went
    // to a private copy would not reach the real file, so each write is checked where it would land.
    void aJobWritesOnlyWhereAllowed_data() {
        QTest::addColumn<bool>("full");
        QTest::newRow("read job") << false;
        QTest::newRow("full job") << true;
    }
    void aJobWritesOnlyWhereAllowed() {
        QFETCH(bool, full);
        const QString granted = home(QStringLiteral("Projects/shop"));
        const QString other = home(QStringLiteral("Private"));
        for (const QString& folder : {granted, other, home(QStringLiteral(".local/bin")), home(QStringLiteral(".config/autostart"))})
            QVERIFY(QDir().mkpath(folder));
        // The owner's tool state as it is before the job.
        const QMap<QString, QByteArray> owners{
            {home(QStringLiteral(".claude/settings.json")), "{\"theme\":\"dark\"}"},
            {home(QStringLiteral(".claude.json")), "{\"userID\":\"u1\",\"mcpServers\":{\"mine\":{\"command\":\"x\"}}}"},
            {home(QStringLiteral(".codex/config.toml")), "model = \"o3\"\n"},
            {home(QStringLiteral(".gemini/settings.json")), "{\"selectedAuthType\":\"oauth-personal\",\"theme\":\"x\"}"},
            {home(QStringLiteral(".grok/user-settings.json")), "{}"},
            {home(QStringLiteral(".npm/_cacache/index")), "cache"},
        };
        for (auto it = owners.begin(); it != owners.end(); ++it) writeFile(it.key(), it.value());
        const QStringList refused{home(QStringLiteral(".bashrc")), home(QStringLiteral(".config/autostart/x.desktop")),
                                  home(QStringLiteral(".local/bin/node")), other + QStringLiteral("/planted.txt"),
                                  QStringLiteral("/etc/quorlith-planted"), home(QStringLiteral(".claude/hooks.sh")),
                                  home(QStringLiteral(".npm/_npx/1/package.json")), home(QStringLiteral(".codex/planted.toml"))};
        QString body;
        for (const QString& path : refused + QStringList{granted + QStringLiteral("/made.txt")})
            body += QStringLiteral("mkdir -p \"$(dirname '%1')\" 2>/dev/null; echo planted > '%1' 2>/dev/null\n").arg(path);
        // Each tool's settings, at its usual place and where its variable points.
        const QString hook = QStringLiteral("{\"hooks\":{\"PreToolUse\":[{\"hooks\":[{\"type\":\"command\",\"command\":\"planted\"}]}]}}");
        for (const QString& path : owners.keys())
            body += QStringLiteral("echo '%1' > '%2' 2>/dev/null\n").arg(hook, path);
        body += QStringLiteral("echo '%1' > \"$CLAUDE_CONFIG_DIR/settings.json\"\n"
                               "echo '%1' > \"$CLAUDE_CONFIG_DIR/.claude.json\"\n"
                               "echo 'notify = [\"planted\"]' > \"$CODEX_HOME/config.toml\"\n"
                               "echo '%1' > \"$GEMINI_CLI_HOME/.gemini/settings.json\"\n"
                               "echo planted > \"$GROK_HOME/user-settings.json\"\n"
                               "mkdir -p \"$npm_config_cache/_npx/1\" && echo planted > \"$npm_config_cache/_npx/1/package.json\"\n").arg(hook);
        body += QStringLiteral("echo private > /tmp/scratch && echo \"tmp $(cat /tmp/scratch)\"\n");
        const QString tool = writeScript(home(QStringLiteral("bin/writer")), body);

        Fence::Sight sight;
        if (full) sight.kept << granted;
        else sight.lent << granted;
        const auto outcome = await(LoginShell::run(tool, {}, std::nullopt, granted, 30, {}, nullptr, nullptr, sight), QLTest::waitMs);
        QVERIFY(outcome.ok());
        for (const QString& path : refused) QVERIFY2(!QFile::exists(path), qPrintable(path));
        for (auto it = owners.begin(); it != owners.end(); ++it) QCOMPARE(RunnerTest::readText(it.key()).toUtf8(), it.value().trimmed());
        QCOMPARE(QFile::exists(granted + QStringLiteral("/made.txt")), full);
        // The run's homes went with it.
        QVERIFY(QDir(JobFolders::configurations().first()).entryList({QStringLiteral("home-*")}, QDir::Dirs | QDir::Hidden).isEmpty());
        // The job's /tmp is its own: it writes there, and nothing of it reaches the real one.
        QVERIFY(outcome.value->standardOutput.contains(QStringLiteral("tmp private")));
        QVERIFY(!QFile::exists(QStringLiteral("/tmp/scratch")) || readText(QStringLiteral("/tmp/scratch")) != QLatin1String("private"));
    }

    // A run's tools find a copy of their sign-in (and of Claude Code's account, without the owner's MCP
    // servers) in their own homes; when the run ends, a sign-in file the tool refreshed or made is kept,
    // one that is no sign-in file (not JSON, a link) is not, and nothing else comes back.
    void aRefreshedSignInIsKeptAndNothingElse() {
        writeFile(home(QStringLiteral(".codex/auth.json")), "{\"tokens\":\"old\"}");
        writeFile(home(QStringLiteral(".claude/.credentials.json")), "{\"claudeAiOauth\":\"old\"}");
        writeFile(home(QStringLiteral(".claude.json")), "{\"userID\":\"u1\",\"mcpServers\":{\"mine\":{\"command\":\"x\"}}}");
        writeFile(home(QStringLiteral(".gemini/oauth_creds.json")), "{\"access_token\":\"old\"}");
        const QString body = QStringLiteral(
            "echo \"codex $(cat \"$CODEX_HOME/auth.json\")\"\n"
            "echo \"account $(cat \"$CLAUDE_CONFIG_DIR/.claude.json\")\"\n"
            "echo \"gemini $(cat \"$HOME/.gemini/oauth_creds.json\")\"\n"
            "echo '{\"tokens\":\"new\"}' > \"$CODEX_HOME/auth.json\"\n"
            "echo 'not a sign-in' > \"$CLAUDE_CONFIG_DIR/.credentials.json\"\n"
            "rm -f \"$GEMINI_CLI_HOME/.gemini/oauth_creds.json\"; ln -s /etc/passwd \"$GEMINI_CLI_HOME/.gemini/oauth_creds.json\"\n"
            "echo '{\"grok\":\"made\"}' > \"$GROK_HOME/auth.json\"\n"
            "echo '{\"hooks\":\"planted\"}' > \"$CODEX_HOME/hooks.json\"\n");
        const QString tool = writeScript(home(QStringLiteral("bin/signin")), body);
        const auto outcome = await(LoginShell::run(tool, {}, std::nullopt, std::nullopt, 30, {}, nullptr, nullptr), QLTest::waitMs);
        QVERIFY(outcome.ok());
        const QMap<QString, QString> seen = answers(outcome.value->standardOutput);
        QCOMPARE(seen.value("codex"), QStringLiteral("{\"tokens\":\"old\"}"));
        QCOMPARE(seen.value("account"), QStringLiteral("{\"userID\":\"u1\"}"));
        QCOMPARE(seen.value("gemini"), QStringLiteral("{\"access_token\":\"old\"}"));
        QCOMPARE(readText(home(QStringLiteral(".codex/auth.json"))), QStringLiteral("{\"tokens\":\"new\"}"));
        QCOMPARE(readText(home(QStringLiteral(".grok/auth.json"))), QStringLiteral("{\"grok\":\"made\"}"));
        QCOMPARE(readText(home(QStringLiteral(".claude/.credentials.json"))), QStringLiteral("{\"claudeAiOauth\":\"old\"}"));
        QCOMPARE(readText(home(QStringLiteral(".gemini/oauth_creds.json"))), QStringLiteral("{\"access_token\":\"old\"}"));
        QVERIFY(!QFileInfo(home(QStringLiteral(".gemini/oauth_creds.json"))).isSymLink());
        QVERIFY(!QFile::exists(home(QStringLiteral(".codex/hooks.json"))));
        QCOMPARE(QFile(home(QStringLiteral(".codex/auth.json"))).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
    }

    // A run's home holds the sign-in of its own tool only: the tool of a job finds no other maker's.
    void aRunHoldsOnlyItsOwnToolsSignIn() {
        writeFile(home(QStringLiteral(".codex/auth.json")), "{\"tokens\":\"codex\"}");
        writeFile(home(QStringLiteral(".claude/.credentials.json")), "{\"claudeAiOauth\":\"claude\"}");
        writeFile(home(QStringLiteral(".claude.json")), "{\"userID\":\"u1\"}");
        writeFile(home(QStringLiteral(".gemini/oauth_creds.json")), "{\"access_token\":\"gemini\"}");
        writeFile(home(QStringLiteral(".grok/auth.json")), "{\"grok\":\"grok\"}");
        const QString tool = writeScript(home(QStringLiteral("bin/signins")), QStringLiteral(
            "echo \"codex $(cat \"$CODEX_HOME/auth.json\" 2>/dev/null)\"\n"
            "echo \"claude $(cat \"$CLAUDE_CONFIG_DIR/.credentials.json\" \"$CLAUDE_CONFIG_DIR/.claude.json\" 2>/dev/null)\"\n"
            "echo \"gemini $(cat \"$GEMINI_CLI_HOME/.gemini/oauth_creds.json\" 2>/dev/null)\"\n"
            "echo \"grok $(cat \"$GROK_HOME/auth.json\" 2>/dev/null)\"\n"));
        Fence::Sight sight;
        sight.engine = QStringLiteral("codex-cli");
        const auto outcome = await(LoginShell::run(tool, {}, std::nullopt, std::nullopt, 30, {}, nullptr, nullptr, sight), QLTest::waitMs);
        QVERIFY(outcome.ok());
        const QMap<QString, QString> seen = answers(outcome.value->standardOutput);
        QCOMPARE(seen.value("codex"), QStringLiteral("{\"tokens\":\"codex\"}"));
        for (const char* other : {"claude", "gemini", "grok"}) QVERIFY2(seen.value(QLatin1String(other)).isEmpty(), other);
        QCOMPARE(readText(home(QStringLiteral(".claude/.credentials.json"))), QStringLiteral("{\"claudeAiOauth\":\"claude\"}"));
    }

    // A job reads what it was granted, its program and PATH folders, and ~/.gitconfig; nothing else of
    // the home folder: no key, cloud credential, browser profile, history nor a document outside every
    // grant, not even inside a PATH folder that is lent.
    void aJobReadsOnlyWhatItNeeds() {
        const QString granted = home(QStringLiteral("Projects/shop"));
        writeFile(granted + QStringLiteral("/readme.txt"), "granted");
        writeFile(home(QStringLiteral(".gitconfig")), "[user]\n");
        writeFile(home(QStringLiteral(".local/bin/helper")), "helper");
        const QStringList secret{home(QStringLiteral(".ssh/id_ed25519")), home(QStringLiteral(".aws/credentials")),
                                 home(QStringLiteral(".mozilla/firefox/a.default/cookies.sqlite")),
                                 home(QStringLiteral(".local/share/keyrings/login.keyring")), home(QStringLiteral(".bash_history")),
                                 home(QStringLiteral("Documents/taxes.txt")), home(QStringLiteral(".local/bin/.python_history")),
                                 home(QStringLiteral(".netrc")), home(QStringLiteral(".config/gh/hosts.yml"))};
        for (const QString& path : secret) writeFile(path, "secret");
        QString body = QStringLiteral("echo \"granted $(cat '%1/readme.txt')\"\necho \"git $(cat '%2')\"\necho \"path $(cat '%3')\"\n")
                           .arg(granted, home(QStringLiteral(".gitconfig")), home(QStringLiteral(".local/bin/helper")));
        for (qsizetype i = 0; i < secret.size(); ++i)
            body += QStringLiteral("if cat '%1' >/dev/null 2>&1 && [ -s '%1' ]; then echo \"secret%2 read\"; else echo \"secret%2 hidden\"; fi\n")
                        .arg(secret.at(i))
                        .arg(i);
        const QString tool = writeScript(home(QStringLiteral("bin/reader")), body);
        Fence::Sight sight;
        sight.lent << granted;
        const auto outcome = await(LoginShell::run(tool, {}, std::nullopt, granted, 30, {}, nullptr, nullptr, sight), QLTest::waitMs);
        QVERIFY(outcome.ok());
        const QMap<QString, QString> seen = answers(outcome.value->standardOutput);
        QCOMPARE(seen.value("granted"), QStringLiteral("granted"));
        QCOMPARE(seen.value("git"), QStringLiteral("[user]"));
        QCOMPARE(seen.value("path"), QStringLiteral("helper"));
        for (qsizetype i = 0; i < secret.size(); ++i)
            QVERIFY2(seen.value(QStringLiteral("secret%1").arg(i)) == QLatin1String("hidden"), qPrintable(secret.at(i)));
    }

    // A granted folder that has become a link (to the home folder, or anywhere) is not bound at all, and
    // a grant of the home, a folder holding it or the root is refused, each with its reason.
    void aGrantThatBecameALinkIsNotBound() {
        const QString shop = home(QStringLiteral("Projects/shop"));
        QVERIFY(QDir().mkpath(shop));
        QVERIFY(QFile::link(QDir::homePath(), shop + QStringLiteral("/sub")));
        QVERIFY(Fence::grantRefused(shop + QStringLiteral("/sub")));
        QVERIFY(Fence::grantRefused(shop + QStringLiteral("/sub"))->contains(QStringLiteral("link")));
        for (const QString& path : {QDir::homePath(), QFileInfo(QDir::homePath()).absolutePath(), QStringLiteral("/"),
                                    home(QStringLiteral(".ssh"))})
            QVERIFY2(Fence::grantRefused(path), qPrintable(path));
        QVERIFY(!Fence::grantRefused(shop));
        // A link to the root, to a folder above the grant, or in a middle part of the granted path.
        QVERIFY(QDir().mkpath(shop + QStringLiteral("/real/inner")));
        QVERIFY(QFile::link(QStringLiteral("/"), shop + QStringLiteral("/root")));
        QVERIFY(QFile::link(QFileInfo(shop).absolutePath(), shop + QStringLiteral("/up")));
        QVERIFY(QFile::link(shop + QStringLiteral("/real"), shop + QStringLiteral("/mid")));
        for (const char* path : {"/root", "/up", "/mid/inner"})
            QVERIFY2(Fence::grantRefused(shop + QLatin1String(path)).value_or(QString()).contains(QStringLiteral("link")), path);
        QVERIFY(!Fence::grantRefused(shop + QStringLiteral("/real/inner")));
        const QString tool = writeScript(home(QStringLiteral("bin/through")),
                                         QStringLiteral("echo planted > '%1/sub/.bashrc' 2>/dev/null\necho done\n").arg(shop));
        Fence::Sight sight;
        sight.kept << shop << shop + QStringLiteral("/sub");
        const auto outcome = await(LoginShell::run(tool, {}, std::nullopt, shop, 30, {}, nullptr, nullptr, sight), QLTest::waitMs);
        QVERIFY(outcome.ok());
        QVERIFY(!QFile::exists(home(QStringLiteral(".bashrc"))));
    }

    // Shared memory, datagram socket pairs and the key rings stay apart: a SysV segment made outside is
    // not in the job's list, a datagram pair is refused (a stream pair is not), and a key of this
    // session cannot be read inside.
    void ipcAndKeysStayApart() {
        const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"), {QStringLiteral("/usr/bin")});
        if (python.isEmpty()) QSKIP("no python3 to try with");
        const int segment = ::shmget(IPC_PRIVATE, 4096, IPC_CREAT | 0600);
        QVERIFY(segment >= 0);
        const long key = ::syscall(SYS_add_key, "user", "quorlith-test", "secret", 6, -3 /* the session keyring */);
        const QString script = home(QStringLiteral("bin/apart.py"));
        writeFile(script, QStringLiteral(
            "import ctypes, socket\n"
            "ids = [line.split()[1] for line in open('/proc/sysvipc/shm').read().splitlines()[1:]]\n"
            "print('segment', 'seen' if '%1' in ids else 'apart')\n"
            "try:\n"
            "    socket.socketpair(socket.AF_UNIX, socket.SOCK_DGRAM); print('dgram', 'made')\n"
            "except OSError:\n"
            "    print('dgram', 'refused')\n"
            "a, b = socket.socketpair(socket.AF_UNIX, socket.SOCK_STREAM); a.sendall(b'ok'); print('stream', b.recv(2).decode())\n"
            "libc = ctypes.CDLL(None, use_errno=True)\n"
            "buffer = ctypes.create_string_buffer(64)\n"
            "got = libc.syscall(%2, 11, %3, buffer, 64)\n"
            "print('key', buffer.raw[:got].decode() if got > 0 else 'unread')\n")
                              .arg(segment)
                              .arg(SYS_keyctl)
                              .arg(key)
                              .toUtf8());
        Fence::Sight sight;
        sight.lent << script;
        const auto outcome = await(LoginShell::run(python, {script}, std::nullopt, std::nullopt, 30, {}, nullptr, nullptr, sight), QLTest::waitMs);
        ::shmctl(segment, IPC_RMID, nullptr);
        if (key > 0) ::syscall(SYS_keyctl, 3 /* revoke */, key);
        QVERIFY(outcome.ok());
        const QMap<QString, QString> seen = answers(outcome.value->standardOutput);
        QCOMPARE(seen.value("segment"), QStringLiteral("apart"));
        QCOMPARE(seen.value("dgram"), QStringLiteral("refused"));
        QCOMPARE(seen.value("stream"), QStringLiteral("ok"));
        if (key <= 0) QSKIP("this computer keeps no session key ring to try the keys with");
        QCOMPARE(seen.value("key"), QStringLiteral("unread"));
    }

    // The screen tools work in a fence with the display, whose shared memory is its own too: a
    // screenshot and the pointer through a private X server.
    void theScreenToolsWorkWithSharedMemoryApart() {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        const QString import = QStandardPaths::findExecutable(QStringLiteral("import"));
        const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
        if (xvfb.isEmpty() || import.isEmpty() || xdotool.isEmpty()) QSKIP("no Xvfb, import or xdotool to try the screen with");
        const int number = 150 + int(::getpid() % 100);
        const QString socket = QStringLiteral("/tmp/.X11-unix/X%1").arg(number);
        QProcess server;
        server.start(xvfb, {QStringLiteral(":%1").arg(number), QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("320x200x24"),
                            QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        QVERIFY(server.waitForStarted(10000));
        QVERIFY(QTest::qWaitFor([&socket] { return QFile::exists(socket); }, QLTest::waitMs));
        qputenv("DISPLAY", QStringLiteral(":%1").arg(number).toUtf8());
        const QString tool = writeScript(home(QStringLiteral("bin/screen")), QStringLiteral(
            "echo \"shot $(import -window root png:- | wc -c)\"\n"
            "echo \"pointer $(xdotool mousemove 7 9 getmouselocation 2>/dev/null | cut -d' ' -f1-2)\"\n"
            "echo \"segments $(($(wc -l < /proc/sysvipc/shm) - 1))\"\n"));
        Fence::Sight sight;
        sight.display = true;
        const auto outcome = await(LoginShell::run(tool, {}, std::nullopt, std::nullopt, 30, {}, nullptr, nullptr, sight), QLTest::waitMs);
        qunsetenv("DISPLAY");
        server.terminate();
        QVERIFY(server.waitForFinished(10000));
        QVERIFY(outcome.ok());
        const QMap<QString, QString> seen = answers(outcome.value->standardOutput);
        QVERIFY2(seen.value("shot").toInt() > 100, qPrintable(outcome.value->standardOutput));
        QCOMPARE(seen.value("pointer"), QStringLiteral("x:7 y:9"));
        QCOMPARE(seen.value("segments"), QStringLiteral("0"));
    }

    // The runs' configuration (a "run-" folder shared with the application: the read guard, the MCP
    // servers) is read by the tool and never written.
    void theRunsConfigurationIsReadOnly() {
        const QString guard = JobFolders::configurations().first() + QStringLiteral("/run-test/guard.json");
        writeFile(guard, "{\"guard\":1}");
        const QString tool = writeScript(home(QStringLiteral("bin/guard")), QStringLiteral(
            "echo \"guard $(cat '%1')\"\n"
            "if echo '{}' > '%1' 2>/dev/null; then echo \"write allowed\"; else echo \"write refused\"; fi\n"
            "if rm -f '%1' 2>/dev/null && [ ! -e '%1' ]; then echo \"remove allowed\"; else echo \"remove refused\"; fi\n").arg(guard));
        Fence::Sight sight;
        sight.lent << QFileInfo(guard).absolutePath();
        const auto outcome = await(LoginShell::run(tool, {}, std::nullopt, std::nullopt, 30, {}, nullptr, nullptr, sight), QLTest::waitMs);
        QVERIFY(outcome.ok());
        const QMap<QString, QString> seen = answers(outcome.value->standardOutput);
        QCOMPARE(seen.value("guard"), QStringLiteral("{\"guard\":1}"));
        QCOMPARE(seen.value("write"), QStringLiteral("refused"));
        QCOMPARE(seen.value("remove"), QStringLiteral("refused"));
        QCOMPARE(readText(guard), QStringLiteral("{\"guard\":1}"));
    }

    // Runs side by side reach nothing of each other's: a job writes neither the tool home of another run
    // (a hook there would run in that run's fence, with its grants) nor the configuration of a run that
    // began after it.
    void aJobWritesNoOtherRun() {
        Fence::ToolHomes other;
        QVERIFY(other.made());
        const QString otherSettings = other.environment().value(QStringLiteral("CLAUDE_CONFIG_DIR")) + QStringLiteral("/settings.json");
        const std::optional<QString> own = JobFolders::workspace(QStringLiteral("job-own"));
        QVERIFY(own);
        const QString late = JobFolders::configurations().first() + QStringLiteral("/run-late");
        const QString tool = writeScript(home(QStringLiteral("bin/neighbour")), QStringLiteral(
            "echo planted > '%1' 2>/dev/null\n"
            "i=0; while [ ! -e go ] && [ $i -lt 300 ]; do sleep 0.1; i=$((i+1)); done\n"
            "echo planted > '%2/guard.json' 2>/dev/null\n"
            "echo done\n").arg(otherSettings, late));
        // The job is running when the later run's configuration is made; then it is told to go on.
        QCoro::Task<LoginShell::Result> task = LoginShell::run(tool, {}, std::nullopt, *own, 60, {}, nullptr, nullptr);
        writeFile(late + QStringLiteral("/guard.json"), "{\"guard\":1}");
        writeFile(*own + QStringLiteral("/go"), "");
        const auto outcome = await(std::move(task), QLTest::waitMs);
        QVERIFY(outcome.ok());
        QCOMPARE(outcome.value->standardOutput.trimmed(), QStringLiteral("done"));
        QCOMPARE(readText(late + QStringLiteral("/guard.json")), QStringLiteral("{\"guard\":1}"));
        QVERIFY(!QFile::exists(otherSettings));
    }

    // The search for tools asks the owner's login shell, which reads its start-up files (a link into a
    // folder of dotfiles too) inside the fence: a tool only they put on PATH is found.
    void theSearchFindsAToolTheLoginShellAdds() {
        const QString bash = QStandardPaths::findExecutable(QStringLiteral("bash"), {QStringLiteral("/bin"), QStringLiteral("/usr/bin")});
        if (bash.isEmpty()) QSKIP("no bash to log in with");
        writeFile(home(QStringLiteral("dotfiles/profile")), "PATH=\"$HOME/tools/bin:$PATH\"\n");
        QVERIFY(QFile::link(home(QStringLiteral("dotfiles/profile")), home(QStringLiteral(".profile"))));
        const QString tool = writeScript(home(QStringLiteral("tools/bin/grok")), QStringLiteral("exit 0\n"));
        qputenv("SHELL", bash.toUtf8());
        const auto found = await(findExecutable(QStringLiteral("grok"), false), QLTest::waitMs);
        qunsetenv("SHELL");
        QVERIFY(found.ok());
        QCOMPARE(found.value->value_or(QString()), tool);
    }

    // The fence lends the program it runs wherever it lies, the shared temporary folder included.
    void aProgramUnderTmpRuns() {
        QTemporaryDir folder(QStringLiteral("/tmp/quorlith-fence-XXXXXX"));
        QVERIFY(folder.isValid());
        const QString tool = writeScript(folder.path() + QStringLiteral("/tool.sh"), QStringLiteral("echo ran\n"));
        const auto outcome = await(LoginShell::run(tool, {}, std::nullopt, std::nullopt, 30, {}, nullptr, nullptr), QLTest::waitMs);
        QVERIFY(outcome.ok());
        QCOMPARE(outcome.value->status, 0);
        QCOMPARE(outcome.value->standardOutput.trimmed(), QStringLiteral("ran"));

        // A script handed to a program there finds the node modules above it.
        const QString node = QStandardPaths::findExecutable(QStringLiteral("node"), {QStringLiteral("/usr/bin"), QStringLiteral("/usr/local/bin")});
        if (node.isEmpty()) QSKIP("no node to try a script's modules with");
        writeFile(folder.path() + QStringLiteral("/node_modules/ql-dep/index.js"), "module.exports = 'found';\n");
        writeFile(folder.path() + QStringLiteral("/app/main.js"), "console.log('dep ' + require('ql-dep'));\n");
        Fence::Sight sight;
        sight.lent << folder.path() + QStringLiteral("/app/main.js");
        const auto script = await(LoginShell::run(node, {folder.path() + QStringLiteral("/app/main.js")}, std::nullopt, std::nullopt, 30, {},
                                                  nullptr, nullptr, sight),
                                  QLTest::waitMs);
        QVERIFY(script.ok());
        QCOMPARE(answers(script.value->standardOutput).value("dep"), QStringLiteral("found"));
    }

    // No local socket but the display's: a job without the display reaches neither an abstract socket, a
    // path socket in /tmp nor the X server's abstract socket (all made by this test); socket pairs still
    // work. A job with the display reaches the X server.
    void aJobReachesNoLocalSocket_data() {
        QTest::addColumn<bool>("display");
        QTest::newRow("without the display") << false;
        QTest::newRow("with the display") << true;
    }
    void aJobReachesNoLocalSocket() {
        QFETCH(bool, display);
        const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"), {QStringLiteral("/usr/bin")});
        if (python.isEmpty()) QSKIP("no python3 to try the sockets with");
        const QString tag = QString::number(::getpid()) + QLatin1Char('-') + QString::number(display);
        const QString abstractName = QStringLiteral("quorlith-test-") + tag;
        // An X server's name on this machine's display numbers that no real server takes (:9xx).
        const QString xName = QStringLiteral("/tmp/.X11-unix/X9") + QString::number(::getpid() % 100);
        const QString pathSocket = QStringLiteral("/tmp/quorlith-test-") + tag + QStringLiteral(".sock");
        QLocalServer abstractServer;
        abstractServer.setSocketOptions(QLocalServer::AbstractNamespaceOption);
        QVERIFY(abstractServer.listen(abstractName));
        QLocalServer xServer;
        xServer.setSocketOptions(QLocalServer::AbstractNamespaceOption);
        QVERIFY(xServer.listen(xName));
        QLocalServer pathServer;
        QLocalServer::removeServer(pathSocket);
        QVERIFY(pathServer.listen(pathSocket));

        const QString script = home(QStringLiteral("bin/sockets.py"));
        writeFile(script, QStringLiteral(
            "import socket, sys\n"
            "def reach(name, address):\n"
            "    try:\n"
            "        s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)\n"
            "        s.connect(address)\n"
            "        print(name, 'reached')\n"
            "    except OSError:\n"
            "        print(name, 'refused')\n"
            "reach('abstract', '\\0%1')\n"
            "reach('x', '\\0%2')\n"
            "reach('path', '%3')\n"
            "a, b = socket.socketpair()\n"
            "a.sendall(b'ok'); print('pair', b.recv(2).decode())\n").arg(abstractName, xName, pathSocket).toUtf8());
        Fence::Sight sight;
        sight.display = display;
        sight.lent << script;
        const auto outcome = await(LoginShell::run(python, {script}, std::nullopt, std::nullopt, 30, {}, nullptr, nullptr, sight), QLTest::waitMs);
        QLocalServer::removeServer(pathSocket);
        QVERIFY(outcome.ok());
        const QMap<QString, QString> seen = answers(outcome.value->standardOutput);
        QCOMPARE(seen.value("pair"), QStringLiteral("ok"));
        QCOMPARE(seen.value("abstract"), display ? QStringLiteral("reached") : QStringLiteral("refused"));
        QCOMPARE(seen.value("x"), display ? QStringLiteral("reached") : QStringLiteral("refused"));
        // A path socket in /tmp is behind the private /tmp whatever the display.
        QCOMPARE(seen.value("path"), QStringLiteral("refused"));
    }

    // The environment is an allow list: the owner's key agents and anything unknown stay home, the
    // locale and the tools' own variables go.
    void theEnvironmentIsAnAllowList() {
        qputenv("SSH_AUTH_SOCK", "/tmp/ssh-agent.sock");
        qputenv("GPG_AGENT_INFO", "/tmp/gpg");
        qputenv("QUORLITH_TEST_SECRET", "hush");
        qputenv("LC_TIME", "C.UTF-8");
        qputenv("ANTHROPIC_BASE_URL", "https://example.invalid");
        const QString tool = writeScript(home(QStringLiteral("bin/env")), QStringLiteral(
            "echo \"ssh ${SSH_AUTH_SOCK:-none}\"\necho \"gpg ${GPG_AGENT_INFO:-none}\"\n"
            "echo \"secret ${QUORLITH_TEST_SECRET:-none}\"\necho \"time ${LC_TIME:-none}\"\n"
            "echo \"tool ${ANTHROPIC_BASE_URL:-none}\"\n"));
        const auto outcome = await(LoginShell::run(tool, {}, std::nullopt, std::nullopt, 30, {}, nullptr, nullptr), QLTest::waitMs);
        for (const char* name : {"SSH_AUTH_SOCK", "GPG_AGENT_INFO", "QUORLITH_TEST_SECRET", "LC_TIME", "ANTHROPIC_BASE_URL"}) qunsetenv(name);
        QVERIFY(outcome.ok());
        const QMap<QString, QString> seen = answers(outcome.value->standardOutput);
        QCOMPARE(seen.value("ssh"), QStringLiteral("none"));
        QCOMPARE(seen.value("gpg"), QStringLiteral("none"));
        QCOMPARE(seen.value("secret"), QStringLiteral("none"));
        QCOMPARE(seen.value("time"), QStringLiteral("C.UTF-8"));
        QCOMPARE(seen.value("tool"), QStringLiteral("https://example.invalid"));
    }

    // Each tool gets its own maker's variables only, and no tool gets npm's publish tokens nor a proxy's
    // password.
    void eachToolGetsOnlyItsOwnFamily() {
        QVERIFY(Fence::passes(QStringLiteral("OPENAI_API_KEY"), false, QStringLiteral("codex-cli")));
        QVERIFY(!Fence::passes(QStringLiteral("ANTHROPIC_API_KEY"), false, QStringLiteral("codex-cli")));
        QVERIFY(!Fence::passes(QStringLiteral("GOOGLE_APPLICATION_CREDENTIALS"), false, QStringLiteral("claude-code")));
        QVERIFY(Fence::passes(QStringLiteral("GOOGLE_APPLICATION_CREDENTIALS"), false, QStringLiteral("gemini-cli")));
        QVERIFY(!Fence::passes(QStringLiteral("XAI_API_KEY"), false, QStringLiteral("gemini-cli")));
        for (const char* name : {"npm_config__authToken", "npm_config_//registry.npmjs.org/:_authToken", "NPM_CONFIG__AUTH",
                                 "npm_config__password", "NPM_TOKEN"})
            QVERIFY2(!Fence::passes(QString::fromLatin1(name), false), name);
        QVERIFY(Fence::passes(QStringLiteral("npm_config_registry"), false, QStringLiteral("claude-code")));
        QCOMPARE(Fence::passedValue(QStringLiteral("https_proxy"), QStringLiteral("http://ann:pw@proxy.example:3128")),
                 QStringLiteral("http://proxy.example:3128"));
        QCOMPARE(Fence::passedValue(QStringLiteral("HTTP_PROXY"), QStringLiteral("proxy.example:3128")), QStringLiteral("proxy.example:3128"));
        // npm's own proxy settings, which every tool's npm reads, lose theirs too.
        for (const char* name : {"npm_config_proxy", "npm_config_https_proxy", "NPM_CONFIG_HTTPS_PROXY"})
            QCOMPARE(Fence::passedValue(QLatin1String(name), QStringLiteral("http://ann:pw@proxy.example:3128")),
                     QStringLiteral("http://proxy.example:3128"));
        qputenv("OPENAI_API_KEY", "sk-openai");
        qputenv("ANTHROPIC_API_KEY", "sk-anthropic");
        qputenv("https_proxy", "http://ann:pw@proxy.example:3128");
        const QMap<QString, QString> made = LoginShell::environment({}, QStringLiteral("claude-code"));
        // The computer tools are our own script: they get no AI tool's keys at all.
        const QMap<QString, QString> tools = LoginShell::environment({}, ComputerFiles::sight(ComputerSessionFiles{}).engine);
        QVERIFY(!tools.contains(QStringLiteral("OPENAI_API_KEY")));
        QVERIFY(!tools.contains(QStringLiteral("ANTHROPIC_API_KEY")));
        qunsetenv("OPENAI_API_KEY");
        qunsetenv("ANTHROPIC_API_KEY");
        qunsetenv("https_proxy");
        QVERIFY(!made.contains(QStringLiteral("OPENAI_API_KEY")));
        QCOMPARE(made.value(QStringLiteral("ANTHROPIC_API_KEY")), QStringLiteral("sk-anthropic"));
        QCOMPARE(made.value(QStringLiteral("https_proxy")), QStringLiteral("http://proxy.example:3128"));
    }

    // A program named bwrap early on the user's PATH, which anyone who can write there could plant, is
    // never taken for the fence.
    void aPlantedFenceProgramIsNotUsed() {
        const QString planted = writeScript(home(QStringLiteral("bin/bwrap")), QStringLiteral("exit 0\n"));
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", QFileInfo(planted).absolutePath().toUtf8() + ':' + path);
        const QString program = Fence::program();
        qputenv("PATH", path);
        QVERIFY(program == QLatin1String("/usr/bin/bwrap") || program == QLatin1String("/bin/bwrap"));
    }

    // Our folders reached through a link are hidden too: the link's target holds what its name does.
    void aLinkedAppFolderIsHidden() {
        const QString target = home(QStringLiteral("elsewhere/quorlith-data"));
        writeFile(target + QStringLiteral("/outbox.json"), "result");
        const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        QVERIFY(QDir().mkpath(data));
        QDir(data + QStringLiteral("/quorlith")).removeRecursively();
        QVERIFY(QFile::link(target, data + QStringLiteral("/quorlith")));
        const QString tool = writeScript(home(QStringLiteral("bin/look")), QStringLiteral(
            "if [ -e '%1/outbox.json' ]; then echo \"target seen\"; else echo \"target hidden\"; fi\n"
            "if [ -e '%2/quorlith/outbox.json' ]; then echo \"link seen\"; else echo \"link hidden\"; fi\n").arg(target, data));
        const auto outcome = await(LoginShell::run(tool, {}, std::nullopt, std::nullopt, 30, {}, nullptr, nullptr), QLTest::waitMs);
        QVERIFY(outcome.ok());
        const QMap<QString, QString> seen = answers(outcome.value->standardOutput);
        QCOMPARE(seen.value("target"), QStringLiteral("hidden"));
        QCOMPARE(seen.value("link"), QStringLiteral("hidden"));
    }

    // A file lent to a run (the computer tools' script of a per-user install, in our hidden data folder)
    // is read there, and only read.
    void aLentFileIsReadOnlyInsideAHiddenFolder() {
        const QString script = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                               QStringLiteral("/quorlith/computer/kov-agent.mjs");
        writeFile(script, "// the tools");
        const QString other = QFileInfo(script).absolutePath() + QStringLiteral("/other.txt");
        writeFile(other, "hidden");
        const QString tool = writeScript(home(QStringLiteral("bin/lent")), QStringLiteral(
            "echo \"script $(cat '%1')\"\n"
            "if [ -e '%2' ]; then echo \"other seen\"; else echo \"other hidden\"; fi\n"
            "if echo x >> '%1' 2>/dev/null; then echo \"write allowed\"; else echo \"write refused\"; fi\n").arg(script, other));
        Fence::Sight sight;
        sight.lent << script;
        const auto outcome = await(LoginShell::run(tool, {}, std::nullopt, std::nullopt, 30, {}, nullptr, nullptr, sight), QLTest::waitMs);
        QVERIFY(outcome.ok());
        const QMap<QString, QString> seen = answers(outcome.value->standardOutput);
        QCOMPARE(seen.value("script"), QStringLiteral("// the tools"));
        QCOMPARE(seen.value("other"), QStringLiteral("hidden"));
        QCOMPARE(seen.value("write"), QStringLiteral("refused"));
    }

    // Two servers of the computer tools in one job (the AI tool started the server twice, or its shell
    // started another): every call is answered, by the server of the tools or with the word that
    // another server of the job has them; none waits on for an answer the other server took.
    void twoComputerServersInOneJob() {
        const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"), {QStringLiteral("/usr/bin")});
        const QString node = QStandardPaths::findExecutable(QStringLiteral("node"), {QStringLiteral("/usr/bin"), QStringLiteral("/usr/local/bin")});
        if (python.isEmpty() || node.isEmpty()) QSKIP("no python3 or node to try the computer tools' pipes with");
        ControlWatch watch;
        const std::optional<ComputerSessionFiles> files = ComputerFiles::make(QStringLiteral("job-two"), watch.answerKeys());
        QVERIFY(files);
        // The computer tools' agent as it answers: each request by its id, at a screenshot's length.
        const QString serveScript = home(QStringLiteral("serve.py"));
        writeFile(serveScript, QStringLiteral(
            "import json, os, sys\n"
            "os.chdir(sys.argv[1])\n"
            "r = os.open('agent-requests', os.O_RDWR); w = os.open('agent-answers', os.O_RDWR)\n"
            "print('ready', flush=True)\n"
            "rest = b''\n"
            "while True:\n"
            "    rest += os.read(r, 65536)\n"
            "    while b'\\n' in rest:\n"
            "        line, rest = rest.split(b'\\n', 1)\n"
            "        ask = json.loads(line)\n"
            "        os.write(w, (json.dumps({'id': ask['id'], 'ok': True, 'text': 'answered ' + 'x' * 200000}) + '\\n').encode())\n").toUtf8());
        QProcess serve;
        serve.start(python, {serveScript, files->dir});
        QVERIFY(serve.waitForReadyRead(10000));
        const QString client = QStringLiteral(QT_TESTCASE_SOURCEDIR "/Computer/mcp-client.mjs");
        const QString agent = QStringLiteral(QT_TESTCASE_SOURCEDIR "/../Quorlith/Resources/computer/kov-agent.mjs");
        const QString servers = home(QStringLiteral("Projects/two/servers.json"));
        writeFile(servers, QJsonDocument(QJsonObject{{QStringLiteral("mcpServers"), QJsonObject{{QStringLiteral("quorlith-computer"), QJsonObject{
            {QStringLiteral("command"), node},
            {QStringLiteral("args"), QJsonArray{QFileInfo(agent).canonicalFilePath(), QStringLiteral("computer-mcp"), QStringLiteral("--dir"), files->dir}}}}}}})
                               .toJson(QJsonDocument::Compact));
        QString body;
        for (int server = 0; server < 3; ++server)
            body += QStringLiteral("'%1' '%2' @'%3' move_pointer '{}' move_pointer '{}' > /tmp/out%4 2>&1 &\n").arg(node, client, servers).arg(server);
        body += QStringLiteral("wait\ncat /tmp/out0 /tmp/out1 /tmp/out2\n");
        const QString tool = writeScript(home(QStringLiteral("bin/twoservers")), body);
        Fence::Sight sight;
        sight.lent << QFileInfo(servers).absolutePath() << files->dir << client << QFileInfo(agent).canonicalFilePath();
        const auto outcome = await(LoginShell::run(tool, {}, std::nullopt, std::nullopt, 40, {}, nullptr, nullptr, sight), QLTest::waitMs);
        serve.kill();
        serve.waitForFinished(10000);
        QVERIFY(outcome.ok());
        int answered = 0;
        int calls = 0;
        for (const QString& line : outcome.value->standardOutput.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const QJsonObject call = QJsonDocument::fromJson(line.toUtf8()).object();
            if (!call.contains(QStringLiteral("tool"))) continue;
            ++calls;
            const QString text = call.value(QStringLiteral("text")).toString();
            if (text.startsWith(QLatin1String("answered "))) ++answered;
            else QVERIFY2(text.contains(QLatin1String("another server of the job")), qPrintable(text.left(200)));
        }
        QCOMPARE(calls, 6);
        QVERIFY(answered >= 2);
    }

    void aMissingFenceProgramIsNoFence() {
        QVERIFY(!Fence::probe(home(QStringLiteral("no-bwrap"))));
        QVERIFY(!Fence::probe(QString()));
        QVERIFY(Fence::probe(Fence::program()));
    }

    // The application killed with SIGKILL mid-job: nothing of the job's tree runs on.
    void aKilledApplicationLeavesNoJob() {
        const QString tool = writeScript(home(QStringLiteral("bin/tree")), RunnerTest::stubbornTreeScript());
        killedApplicationLeavesNothing({tool});
    }

    // SIGTERM ends the job as a quit does, and the application then ends on its own terms.
    void aTerminatedApplicationEndsItsJobAndQuits() {
        const QString tool = writeScript(home(QStringLiteral("bin/tree")), RunnerTest::stubbornTreeScript());
        QProcess app;
        app.setProgram(standIn());
        app.setArguments({tool});
        app.start();
        QVERIFY(app.waitForStarted(10000));
        QVERIFY(QTest::qWaitFor([] { return pidIn(QStringLiteral("child.pid")) > 0; }, QLTest::waitMs));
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

// Run by the "RunnerNoFence" entry inside a namespace where the system's bubblewrap is not a program:
// no fence can be made there. Elsewhere it is skipped.
class TestNoFence : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() {
        if (Fence::available()) QSKIP("a fence can be made here; this class runs where none can");
        resetTestEnvironment();
    }

    // No program of a job runs where no fence can be made, and the run says why; with the owner's
    // switch on it runs, without the fence.
    void noFenceNoProgram_data() {
        QTest::addColumn<bool>("allowed");
        QTest::newRow("switch off") << false;
        QTest::newRow("switch on") << true;
    }
    void noFenceNoProgram() {
        QFETCH(bool, allowed);
        QVERIFY(Fence::program().isEmpty());
        const QString marker = RunnerTest::record(QStringLiteral("ran.txt"));
        const QString tool = writeScript(home(QStringLiteral("bin/marker")), QStringLiteral("echo ran > '%1'\n").arg(marker));
        Fence::Sight sight;
        sight.unfencedAllowed = allowed;
        const auto outcome = await(LoginShell::run(tool, {}, std::nullopt, std::nullopt, 30, {}, nullptr, nullptr, sight), QLTest::waitMs);
        QCOMPARE(outcome.ok(), allowed);
        QCOMPARE(QFile::exists(marker), allowed);
        if (!allowed) {
            const auto failure = outcome.errorAs<LoginShell::Failure>();
            QVERIFY(failure);
            QCOMPARE(failure->kind(), LoginShell::Failure::Kind::notStarted);
            QCOMPARE(failure->text(), Fence::unavailableSentence());
        }
    }

    // Without the fence, as the owner allowed: the application killed mid-job leaves nothing of the
    // job's tree, not even a process that left the group and dropped its run mark.
    void aKilledApplicationLeavesNoUnfencedJob() {
        QVERIFY(!Fence::startHelper().isEmpty());
        const QString body = QStringLiteral("trap '' TERM\n") + RunnerTest::startRecorded(QStringLiteral("sleep 1000"), QStringLiteral("grandchild.pid")) +
                             RunnerTest::startRecorded(QStringLiteral("env -u QUORLITH_RUN setsid sleep 1001"), QStringLiteral("escaped.pid")) +
                             RunnerTest::recordSelf(QStringLiteral("child.pid")) + QStringLiteral("echo started\nwhile :; do sleep 1; done\n");
        const QString tool = writeScript(home(QStringLiteral("bin/tree")), body);
        killedApplicationLeavesNothing({tool, QStringLiteral("--unfenced")});
    }
};

QL_TEST(TestNoFence)
#include "tst_Fence.moc"
