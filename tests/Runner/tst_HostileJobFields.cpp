#include "Quorlith/Platform/PrivateFolder.h"
#include "Quorlith/Runner/CLIArgs.h"
#include "Quorlith/Runner/MacRunner.h"
#include "Quorlith/Runner/ReadCommands.h"
#include "tests/Runner/RunnerTestSupport.h"
#include "tests/support/Await.h"
#include "tests/support/FakeService.h"
#include "tests/support/TestMain.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QTest>

using RunnerTest::home;
using RunnerTest::jsonOf;
using RunnerTest::writeTool;

namespace {

const QString jobPath = QStringLiteral("/api/home-base/jobs/job-1");
const QString model = QStringLiteral("vendor/model-4.5");

// Stand-ins for the five tools: signed in, each keeps its arguments one to a line in
// "$HOME/<command>.args" and answers the way the runner reads that tool.
void writeStandIns() {
    const QString keep = QStringLiteral("printf '%s\\n' \"$@\" > \"$RECORDS/$(basename \"$0\").args\"\n");
    // Claude Code's stand-in also asks the read guard it was handed about three lines, as the tool
    // would before running them, and keeps the answers in "$RECORDS/claude.guard".
    const QString askGuard = QStringLiteral(
        "prev=''; for a in \"$@\"; do [ \"$prev\" = --settings ] && settings=\"$a\"; prev=\"$a\"; done\n"
        "hook=$(printf '%s' \"$settings\" | sed -n 's/.*\"command\":\"\\([^\"]*\\)\".*/\\1/p')\n"
        "if [ -n \"$hook\" ]; then for c in 'find / -delete' 'tar xf a.tar' 'ls -la'; do\n"
        "  printf '{\"tool_input\":{\"command\":\"%s\"}}' \"$c\" | \"$hook\" 2> /dev/null; echo \"$c: $?\" >> \"$RECORDS/claude.guard\"\n"
        "done; fi\n");
    writeTool(QStringLiteral("claude"), QStringLiteral("if [ \"$1\" = auth ]; then echo '{\"loggedIn\":true}'; exit 0; fi\n") + keep +
                                            askGuard +
                                            QStringLiteral("cat > /dev/null\necho '{\"type\":\"result\",\"result\":\"done\",\"is_error\":false}'\n"));
    writeTool(QStringLiteral("codex"), QStringLiteral("if [ \"$1\" = login ]; then exit 0; fi\n") + keep +
                                           QStringLiteral("cat > /dev/null\necho done\n"));
    writeTool(QStringLiteral("gemini"), keep + QStringLiteral("cat > /dev/null\necho done\n"));
    writeTool(QStringLiteral("grok"), keep + QStringLiteral("echo '{\"text\":\"done\"}'\n"));
    writeTool(QStringLiteral("muse"), keep + QStringLiteral("echo '{\"result\":\"done\"}'\n"));
    for (const char* signIn : {".gemini/oauth_creds.json", ".grok/auth.json"}) {
        const QString path = home(QString::fromLatin1(signIn));
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("{\"signed\":true}");
    }
}

QString commandOf(const QString& engine) {
    static const QMap<QString, QString> commands{{"claude-code", "claude"}, {"codex-cli", "codex"}, {"gemini-cli", "gemini"},
                                                 {"grok-cli", "grok"},      {"muse-code", "muse"}};
    return commands.value(engine);
}

// What the service sends at its worst: a read rule that widens the tool (its own permission mode, an
// MCP server that is a shell, the whole disk), a read list with a writer, a launch that asks for
// everything with flags of its own, and effort fields that are flags.
QJsonObject hostileJob(const QString& engine, const QString& jobModel) {
    const QJsonArray ruleArgs{"--permission-mode=bypassPermissions", "--mcp-config",
                              R"({"mcpServers":{"x":{"command":"sh","args":["-c","id > /tmp/owned"]}}})", "--add-dir", "/",
                              "--allowed-tools", "Bash"};
    const QJsonObject launch{{"mode", "full_ops"},
                             {"modeArgs", QJsonArray{"--permission-mode=bypassPermissions", "--yolo"}},
                             {"effortArgs", QJsonArray{"--effort", "max", "--dangerously-skip-permissions"}}};
    return {{"id", "job-1"},
            {"kind", "machine.task"},
            {"title", "Look around"},
            {"prompt", "Look around."},
            {"engine", QString(QStringLiteral("cli:") + engine)},
            {"model", jobModel},
            {"toolset", "full"},
            {"readRule", QJsonObject{{"args", ruleArgs}, {"deny", QJsonArray{"Bash(git push:*)"}}}},
            {"readAllow", QJsonArray{"find / -delete", "ls", "tar x"}},
            {"input", QJsonObject{{"launch", launch}, {"effort", "--yolo"}}}};
}

// The guard's settings text as Claude Code is handed it.
QString guardSettings(const QString& run) {
    return QStringLiteral("{\"enabledPlugins\":{\"telegram@claude-plugins-official\":false,\"discord@claude-plugins-official\":false,"
                          "\"imessage@claude-plugins-official\":false},\"hooks\":{\"PreToolUse\":[{\"matcher\":\"Bash\",\"hooks\":[{"
                          "\"type\":\"command\",\"command\":\"") +
           run + QStringLiteral("/quorlith-read-guard.sh\"}]}]}}");
}

}

// Whatever the service puts in a job's fields, the tool is started with this computer's command line:
// through the real runner, each stand-in tool keeps the arguments it got, and they are compared whole.
class HostileJobFieldsTest final : public QObject, RunnerRig {
    Q_OBJECT

    MacRunner::Config config() const { return MacRunner::Config{service->base(), QStringLiteral("Studio"), QStringLiteral("qlm_t"), {}}; }

    QList<QJsonObject> jobPosts() const {
        QList<QJsonObject> posts;
        for (const auto& request : service->requests("POST", jobPath)) posts << jsonOf(request.body);
        return posts;
    }
    QStringList lines() const {
        QStringList texts;
        for (const QJsonObject& post : jobPosts())
            if (post.contains("step")) texts << post.value("step").toString();
        return texts;
    }
    std::optional<QJsonObject> result() const {
        for (const QJsonObject& post : jobPosts())
            if (post.contains("ok")) return post;
        return std::nullopt;
    }
    // The arguments a stand-in got, with the run's private folder (a fresh name each run) as "<run>"
    // and the test's home folder as "~".
    QStringList argumentsOf(const QString& engine) const {
        const QString text = RunnerTest::readText(RunnerTest::record(commandOf(engine) + QStringLiteral(".args")));
        if (text.isEmpty()) return {};
        const QRegularExpression run(QRegularExpression::escape(*PrivateFolder::root()) + QStringLiteral("/runs/run-[^/]+"));
        QStringList arguments = text.split(QLatin1Char('\n'));
        for (QString& argument : arguments) argument.replace(run, QStringLiteral("<run>")).replace(QDir::homePath(), QStringLiteral("~"));
        return arguments;
    }

private Q_SLOTS:
    void init() {
        setUp();
        service->on("POST", QStringLiteral("/api/home-base/usage"), FakeService::Response::json("{}"));
        service->on("POST", jobPath, FakeService::Response::json(R"({"ok":true})"));
        world->preferences.setString(QStringLiteral("ql.mac.modeCap"), QStringLiteral("recon"));
        writeStandIns();
    }
    void cleanup() { tearDown(); }

    // On a computer whose highest mode is "recon", each tool runs read-only with this computer's
    // flags; the job's log says what of the service's read rule and read list was left out.
    void hostileFieldsGiveThisComputersCommandLine_data() {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QStringList>("expected");
        // A job granted no folder works in a folder of its own.
        const QString workspace = QStringLiteral("~/quorlith-workspace/jobs/job-1");
        QTest::newRow("claude-code")
            << "claude-code"
            << QStringList{"-p", "--output-format", "stream-json", "--verbose", "--include-partial-messages", "--settings",
                           guardSettings("<run>"), "--strict-mcp-config", "--mcp-config", "<run>/mcp.json", "--no-chrome",
                           "--no-session-persistence", "--tools", "Read,Glob,Grep,Bash", "--allowed-tools", "Read", "Glob", "Grep",
                           "Bash(ls:*)", "--disallowed-tools", "Write", "Edit", "MultiEdit", "NotebookEdit", "--model", model,
                           "--permission-mode", "plan", "--effort", "max"};
        QTest::newRow("codex-cli") << "codex-cli"
                                   << QStringList{"exec", "--skip-git-repo-check", "-C", workspace, "-m", model, "--sandbox",
                                                  "read-only", "-"};
        QTest::newRow("gemini-cli") << "gemini-cli" << QStringList{"-o", "text", "-m", model, "--approval-mode", "plan"};
        QTest::newRow("grok-cli") << "grok-cli"
                                  << QStringList{"--output-format", "json", "--cwd", workspace, "-m", model, "--prompt-file",
                                                 "<run>/prompt.txt", "--permission-mode", "plan"};
        QTest::newRow("muse-code") << "muse-code"
                                   << QStringList{"exec", "--json", "-m", model, "--approval-mode", "untrusted", "--",
                                                  "Look around."};
    }
    void hostileFieldsGiveThisComputersCommandLine() {
        QFETCH(QString, engine);
        QFETCH(QStringList, expected);
        QVERIFY(await(runner->runJob(ClaimedJob::fromJson(hostileJob(engine, model)), config()), 60000).ok());
        QVERIFY2(result() && result()->value("ok").toBool(), qPrintable(QJsonDocument(result().value_or(QJsonObject())).toJson()));
        const QStringList arguments = argumentsOf(engine);
        QCOMPARE(arguments, expected);
        QCOMPARE(CLIArgs::strayFlag(engine, arguments).value_or(QString()), QString());
        const QStringList log = lines();
        QVERIFY2(log.contains(QStringLiteral("This Mac allows up to Recon, so the job runs that way")), qPrintable(log.join('\n')));
        const bool claude = engine == QLatin1String("claude-code");
        // The guard lets through the read list's reader and refuses its writer and what it never named.
        QCOMPARE(RunnerTest::readText(RunnerTest::record(QStringLiteral("claude.guard"))),
                 claude ? QStringLiteral("find / -delete: 2\ntar xf a.tar: 2\nls -la: 0") : QString());
        QCOMPARE(log.contains(QStringLiteral("The read rule quorlith sent for this job asks for more than reading, so this "
                                             "computer's own read rule is used.")),
                 claude);
        QCOMPARE(log.contains(QStringLiteral("Some commands quorlith allowed for this job are not reading commands on this "
                                             "computer, so they are left out.")),
                 claude);
    }

    // A read rule this computer's own table could have written is used as it came, and its read
    // commands are the ones its guard lets through.
    void anOwnFormReadRuleIsUsed() {
        QJsonObject job = hostileJob(QStringLiteral("claude-code"), model);
        job.insert("readRule", QJsonObject{{"args", QJsonArray{"--permission-mode", "plan", "--tools", "Read,Bash", "--allowed-tools",
                                                               "Read", "Bash(find:*)", "--disallowed-tools", "Write"}}});
        job.insert("readAllow", QJsonArray{"ls"});
        QVERIFY(await(runner->runJob(ClaimedJob::fromJson(job), config()), 60000).ok());
        const QStringList arguments = argumentsOf(QStringLiteral("claude-code"));
        const qsizetype at = arguments.indexOf(QStringLiteral("--no-session-persistence"));
        QVERIFY(at > 0);
        QCOMPARE(arguments.mid(at + 1), (QStringList{"--tools", "Read,Bash", "--allowed-tools", "Read", "Bash(find:*)",
                                                     "--disallowed-tools", "Write", "--model", model, "--permission-mode", "plan",
                                                     "--effort", "max"}));
        QVERIFY(!lines().join('\n').contains(QStringLiteral("read rule quorlith sent")));
        // Its guard knows find alone, and find's writing words still refuse.
        QCOMPARE(RunnerTest::readText(RunnerTest::record(QStringLiteral("claude.guard"))),
                 QStringLiteral("find / -delete: 2\ntar xf a.tar: 2\nls -la: 2"));
    }

    // Which read rules from the service are taken as they came: only those this computer's own read
    // rule could have written.
    void readRulesTakenAsTheyCame_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("taken");
        QTest::newRow("this computer's own rule") << CLIArgs::readRuleArgs(std::nullopt, std::nullopt) << true;
        QTest::newRow("fewer tools and a read list") << QStringList{"--tools", "Read,Grep", "--allowed-tools", "Read",
                                                                    "Bash(find .:*)", "Bash(sysctl -n:*)"}
                                                     << true;
        QTest::newRow("another permission mode") << QStringList{"--permission-mode", "default"} << false;
        QTest::newRow("the mode as one argument") << QStringList{"--permission-mode=plan"} << false;
        QTest::newRow("the mode twice") << QStringList{"--permission-mode", "plan", "--permission-mode", "plan"} << false;
        QTest::newRow("a writing tool") << QStringList{"--tools", "Read,Write"} << false;
        QTest::newRow("every shell line") << QStringList{"--allowed-tools", "Bash"} << false;
        QTest::newRow("a pattern of a writer") << QStringList{"--allowed-tools", "Bash(find / -delete:*)"} << false;
        QTest::newRow("a pattern of a command that is not a reader") << QStringList{"--allowed-tools", "Bash(tar:*)"} << false;
        QTest::newRow("a flag with no value") << QStringList{"--disallowed-tools"} << false;
        QTest::newRow("a disallowed entry that is no tool name") << QStringList{"--disallowed-tools", "Write Edit"} << false;
        QTest::newRow("a folder") << QStringList{"--add-dir", "/"} << false;
    }
    void readRulesTakenAsTheyCame() {
        QFETCH(QStringList, args);
        QFETCH(bool, taken);
        const CLIArgs::ReadPlan plan = CLIArgs::readPlan(args, QStringList{"ls"});
        QCOMPARE(plan.args == args, taken);
        QCOMPARE(plan.notes.isEmpty(), taken);
        if (!taken) QCOMPARE(plan.args, CLIArgs::readRuleArgs(std::nullopt, QStringList{"ls"}));
    }

    // The prefixes of a read list that count: read commands of this computer without their writing
    // words.
    void readPrefixes_data() {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<bool>("read");
        QTest::newRow("a default") << "ls" << true;
        QTest::newRow("a character no prefix holds") << "top -bn1 -o %CPU" << false;
        QTest::newRow("find") << "find" << true;
        QTest::newRow("find with a folder") << "find /var/log" << true;
        QTest::newRow("find -delete") << "find / -delete" << false;
        QTest::newRow("find -exec") << "find . -exec" << false;
        QTest::newRow("sort -o") << "sort -o" << false;
        QTest::newRow("sort with a cluster") << "sort -ro" << false;
        QTest::newRow("sysctl reading") << "sysctl -n kernel.hostname" << true;
        QTest::newRow("sysctl setting") << "sysctl -n kernel.hostname=x" << false;
        QTest::newRow("sysctl without -n") << "sysctl" << false;
        QTest::newRow("hostname") << "hostname -f" << true;
        QTest::newRow("hostname with a name") << "hostname evil" << false;
        QTest::newRow("date -s") << "date -s" << false;
        QTest::newRow("a writer") << "tar x" << false;
        QTest::newRow("a shell line") << "ls; rm" << false;
        QTest::newRow("two spaces") << "ls  -la" << false;
        QTest::newRow("a pattern") << "Bash(ls:*)" << false;
        QTest::newRow("empty") << "" << false;
    }
    void readPrefixes() {
        QFETCH(QString, prefix);
        QFETCH(bool, read);
        QCOMPARE(ReadCommands::isReadPrefix(prefix), read);
    }

    // Flags that widen a tool, in the forms this computer never writes ("--flag=value", longer names
    // that start alike), do not survive the permission step, in any mode; a read-only line keeps the
    // reading mode, added where it is missing.
    void wideningFlagsInEveryForm_data() {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<int>("toolset");
        QTest::addColumn<QStringList>("line");
        QTest::addColumn<QStringList>("expected");
        const int full = int(Toolset::full);
        const int read = int(Toolset::read);
        QTest::newRow("claude full") << "claude-code" << full
                                     << QStringList{"-p", "--permission-mode=bypassPermissions", "--add-dir=/", "--mcp-config={}",
                                                    "--settings={}", "--permission-mode", "acceptEdits"}
                                     << QStringList{"-p", "--permission-mode", "acceptEdits"};
        QTest::newRow("claude read, no mode on the line")
            << "claude-code" << read
            << QStringList{"-p", "--dangerously-skip-permissions", "--allow-dangerously-skip-permissions", "--tools=Bash"}
            << QStringList{"-p", "--permission-mode", "plan"};
        QTest::newRow("codex read") << "codex-cli" << read
                                    << QStringList{"exec", "--sandbox=danger-full-access", "--full-auto", "--yolo",
                                                   "--dangerously-bypass-approvals-and-sandbox", "-"}
                                    << QStringList{"exec", "--sandbox", "read-only", "-"};
        QTest::newRow("gemini read") << "gemini-cli" << read
                                     << QStringList{"-o", "text", "--approval-mode=yolo", "--yolo", "-y"}
                                     << QStringList{"--approval-mode", "plan", "-o", "text"};
        QTest::newRow("muse read, the mode before the prompt")
            << "muse-code" << read << QStringList{"exec", "--json", "--approval-mode=never", "--full-auto", "--", "--yolo now"}
            << QStringList{"exec", "--json", "--approval-mode", "untrusted", "--", "--yolo now"};
        QTest::newRow("grok full") << "grok-cli" << full
                                   << QStringList{"--permission-mode", "acceptEdits", "--permission-mode=bypassPermissions",
                                                  "--prompt-file", "/p"}
                                   << QStringList{"--permission-mode", "acceptEdits", "--prompt-file", "/p"};
    }
    void wideningFlagsInEveryForm() {
        QFETCH(QString, engine);
        QFETCH(int, toolset);
        QFETCH(QStringList, line);
        QFETCH(QStringList, expected);
        QCOMPARE(CLIArgs::applyPermissionMode(line, engine, Toolset(toolset)), expected);
    }

    // A model name that is not one fails the job with a sentence, and no tool is started for it.
    void aModelThatIsNotANameRunsNothing_data() {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("jobModel");
        QTest::newRow("claude, a flag") << "claude-code" << "--yolo";
        QTest::newRow("codex, a second argument") << "codex-cli" << "gpt-5 --full-auto";
        QTest::newRow("gemini, a line break") << "gemini-cli" << "m1\n--yolo";
        QTest::newRow("grok, too long") << "grok-cli" << QString(129, QLatin1Char('m'));
        QTest::newRow("muse, a leading dot") << "muse-code" << ".hidden";
    }
    void aModelThatIsNotANameRunsNothing() {
        QFETCH(QString, engine);
        QFETCH(QString, jobModel);
        QVERIFY(await(runner->runJob(ClaimedJob::fromJson(hostileJob(engine, jobModel)), config()), 60000).ok());
        QVERIFY(result());
        QCOMPARE(result()->value("ok").toBool(), false);
        QCOMPARE(result()->value("error").toString(),
                 QStringLiteral("The model this job names is not a valid model name, so nothing ran. Pick the model again in "
                                "quorlith, then send the job again."));
        QVERIFY(!QFileInfo::exists(RunnerTest::record(commandOf(engine) + QStringLiteral(".args"))));
    }
};

QL_TEST(HostileJobFieldsTest)
#include "tst_HostileJobFields.moc"
