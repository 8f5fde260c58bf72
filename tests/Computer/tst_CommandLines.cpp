#include "tests/Computer/ComputerTestSupport.h"
#include "tests/support/TestMain.h"

#include "Quorlith/Platform/PrivateFolder.h"
#include "Quorlith/Runner/CLIArgs.h"
#include "Quorlith/Runner/CLIRun.h"
#include "Quorlith/Runner/RunError.h"
#include "Quorlith/Runner/RunFolder.h"

#include <QJsonArray>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace CLIArgs;

namespace {

// Where the stand-in Claude Code (fake-claude.sh) keeps what it was handed: the folder the runs share
// with the application in the test's runtime folder, which stays writable inside the fence while the
// home folder is hidden. Made empty.
struct FakeOut {
    FakeOut() {
        QDir(path()).removeRecursively();
        QDir().mkpath(path());
    }
    [[nodiscard]] QString path() const { return QDir::homePath() + QStringLiteral("/runtime/quorlith/jobs/fake-out"); }
};


const QString workspace = QStringLiteral("/w/work");
const QString second = QStringLiteral("/w/more");
const QString runFolder = QStringLiteral("/home/ann/quorlith-workspace/.run");
const QString emptyMCP = QStringLiteral("{\"mcpServers\":{}}");

// Tokens of the expected lists that stand for longer texts.
QStringList expand(const QStringList& expected, const QString& guardFolder) {
    QStringList out;
    for (const QString& item : expected) {
        if (item == QLatin1String("<plugins>")) out << pluginSettings();
        else if (item == QLatin1String("<mcp>")) out << emptyMCP;
        else if (item == QLatin1String("<tools>")) out << fullTools();
        else if (item == QLatin1String("<read rule>")) out << readRuleArgs(std::nullopt, std::nullopt);
        else if (item == QLatin1String("<prompt file>")) out << guardFolder + QStringLiteral("/prompt.txt");
        else if (item == QLatin1String("<guard>"))
            out << QStringLiteral("{\"enabledPlugins\":{\"telegram@claude-plugins-official\":false,\"discord@claude-plugins-"
                                  "official\":false,\"imessage@claude-plugins-official\":false},\"hooks\":{\"PreToolUse\":[{"
                                  "\"matcher\":\"Bash\",\"hooks\":[{\"type\":\"command\",\"command\":\"") +
                       guardFolder + QStringLiteral("/quorlith-read-guard.sh\"}]}]}}");
        else out << item;
    }
    return out;
}

std::optional<Launch> launchOf(const QString& mode, const QStringList& effortArgs = {}) {
    if (mode.isEmpty() && effortArgs.isEmpty()) return std::nullopt;
    Launch launch;
    if (!mode.isEmpty()) launch.mode = mode;
    launch.modeArgs = {QStringLiteral("--permission-mode"), QStringLiteral("bypassPermissions")};
    launch.effortArgs = effortArgs;
    return launch;
}

// A process's standard error and exit status.
struct Ran {
    int status = -1;
    QString errors;
};

Ran runGuard(const QString& script, const QByteArray& input) {
    QProcess process;
    process.start(script, {});
    if (!process.waitForStarted(10000)) return {};
    process.write(input);
    process.closeWriteChannel();
    process.waitForFinished(10000);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardError()).trimmed()};
}

// The planned call as Claude Code hands it to a hook: the command, and a description after it.
QByteArray plannedCall(const QString& command) {
    const QJsonObject call{{QStringLiteral("session_id"), QStringLiteral("s1")},
                           {QStringLiteral("hook_event_name"), QStringLiteral("PreToolUse")},
                           {QStringLiteral("tool_name"), QStringLiteral("Bash")},
                           {QStringLiteral("tool_input"), QJsonObject{{QStringLiteral("command"), command},
                                                                      {QStringLiteral("description"),
                                                                       QStringLiteral("List files before git and node work")}}}};
    return QJsonDocument(call).toJson(QJsonDocument::Compact);
}

}

// What a job's AI command-line tool is started with: the argument list per tool, toolset, mode and
// effort; the configuration it is handed (only ever as files in the run's private folder when it may
// hold keys); and the read guard of a read-only job, run for real.
class CommandLinesTest final : public QObject {
    Q_OBJECT

    const QString writes = QStringLiteral("quorlith read job: this line writes to a file, so it was not run.");
    const QString nested = QStringLiteral("quorlith read job: a command inside a command was not run.");
    const QString changes = QStringLiteral("quorlith read job: this line can change the computer, so it was not run.");
    const QString unread = QStringLiteral("quorlith read job: the command could not be read, so it was not run.");
    const QString tooLong = QStringLiteral("quorlith read job: this line is too long to check, so it was not run.");
    const QString unlisted =
        QStringLiteral("quorlith read job: this line runs a command that is not on this job's read list, so it was not run.");
    const QString unchecked =
        QStringLiteral("quorlith read job: this line uses shell features that cannot be checked, so it was not run.");

private Q_SLOTS:
    // The whole road of a command line: built, the clamped launch applied, the toolset's permission
    // kept, the effort and a quick chat's arguments added. The mode column is what the service asked
    // for (with bypass flags of its own), on a computer whose highest mode is "command".
    void commandLines_data() {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<int>("toolset");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QStringList>("effortArgs");
        QTest::addColumn<QString>("effort");
        QTest::addColumn<bool>("quick");
        QTest::addColumn<QString>("prompt");
        QTest::addColumn<QStringList>("expected");
        const int full = int(Toolset::full);
        const int read = int(Toolset::read);
        const int none = int(Toolset::none);
        const QStringList noEffort;
        const QStringList claudeHead{"-p", "--output-format", "stream-json", "--verbose", "--include-partial-messages",
                                     "--settings"};
        const QStringList claudeMiddle{"--strict-mcp-config", "--mcp-config", "<mcp>", "--no-chrome", "--no-session-persistence"};

        QTest::newRow("claude full, effort") << "claude-code" << full << "" << noEffort << "high" << false << "Do it"
                                            << claudeHead + QStringList{"<plugins>"} + claudeMiddle +
                                                   QStringList{"--permission-mode", "acceptEdits", "--allowed-tools", "<tools>",
                                                               "--add-dir", second, "--model", "m1", "--effort", "high"};
        QTest::newRow("claude full_ops clamped to command")
            << "claude-code" << full << "full_ops" << QStringList{"--effort", "max"} << "" << false << "Do it"
            << claudeHead + QStringList{"<plugins>"} + claudeMiddle +
                   QStringList{"--allowed-tools", "<tools>", "--add-dir", second, "--model", "m1", "--permission-mode",
                               "acceptEdits", "--effort", "max"};
        QTest::newRow("claude read, guarded") << "claude-code" << read << "" << noEffort << "" << false << "Look"
                                             << claudeHead + QStringList{"<guard>"} + claudeMiddle +
                                                    QStringList{"<read rule>", "--add-dir", second, "--model", "m1"};
        QTest::newRow("claude none, quick chat")
            << "claude-code" << none << "" << noEffort << "low" << true << "Hi"
            << claudeHead + QStringList{"<plugins>"} + claudeMiddle +
                   QStringList{"--tools", "", "--model", "m1", "--effort", "low", "--setting-sources", "project,local",
                               "--disable-slash-commands"};
        QTest::newRow("codex full, effort, the prompt on stdin")
            << "codex-cli" << full << "" << noEffort << "xhigh" << false << "Do it"
            << QStringList{"exec", "--skip-git-repo-check", "--sandbox", "workspace-write", "-C", workspace, "-m", "m1", "-c",
                           "model_reasoning_effort=xhigh", "-"};
        QTest::newRow("codex read keeps read-only whatever the service asks")
            << "codex-cli" << read << "full_ops"
            << QStringList{"-c", "sandbox_mode=danger-full-access", "-c", "model_reasoning_effort=low"} << "" << false
            << "Look" << QStringList{"exec", "--skip-git-repo-check", "-C", workspace, "-m", "m1", "--sandbox", "read-only",
                                     "-c", "model_reasoning_effort=low", "-"};
        QTest::newRow("codex quick chat") << "codex-cli" << none << "" << noEffort << "medium" << true << "Hi"
                                          << QStringList{"exec", "--skip-git-repo-check", "--sandbox", "read-only", "-C", workspace,
                                                         "-m", "m1", "-c", "model_reasoning_effort=medium", "-c",
                                                         "project_doc_max_bytes=0", "-c", "model_reasoning_effort=medium", "-"};
        QTest::newRow("gemini read, no effort flag, the prompt on stdin")
            << "gemini-cli" << read << "" << noEffort << "high" << false << "Look"
            << QStringList{"-o", "text", "--approval-mode", "plan", "--include-directories", second, "-m", "m1"};
        QTest::newRow("gemini, a prompt that looks like a flag stays off the command line")
            << "gemini-cli" << full << "" << noEffort << "" << false << "--yolo now"
            << QStringList{"-o", "text", "--approval-mode", "auto_edit", "--include-directories", second, "-m", "m1"};
        QTest::newRow("muse, the prompt after --")
            << "muse-code" << full << "" << noEffort << "high" << false << "-rf everything"
            << QStringList{"exec", "--json", "--approval-mode", "on-request", "-m", "m1", "--", "-rf everything"};
        QTest::newRow("grok, permission flags in the effort list never pass")
            << "grok-cli" << full << "command" << QStringList{"--permission-mode", "bypassPermissions"} << "high" << false
            << "Do it"
            << QStringList{"--output-format", "json", "--cwd", workspace, "-m", "m1", "--reasoning-effort", "high",
                           "--prompt-file", "<prompt file>", "--permission-mode", "acceptEdits"};
        QTest::newRow("an unknown effort adds nothing")
            << "grok-cli" << none << "" << noEffort << "extreme" << true << "Hi"
            << QStringList{"--output-format", "json", "--permission-mode", "plan", "--cwd", workspace, "-m", "m1",
                           "--prompt-file", "<prompt file>"};
        QTest::newRow("grok read: plan goes before the prompt file")
            << "grok-cli" << read << "" << QStringList{} << "low" << false << "Look"
            << QStringList{"--output-format", "json", "--permission-mode", "plan", "--cwd", workspace, "-m", "m1",
                           "--reasoning-effort", "low", "--prompt-file", "<prompt file>"};
    }
    void commandLines() {
        QFETCH(QString, engine);
        QFETCH(int, toolset);
        QFETCH(QString, mode);
        QFETCH(QStringList, effortArgs);
        QFETCH(QString, effort);
        QFETCH(bool, quick);
        QFETCH(QString, prompt);
        QFETCH(QStringList, expected);
        const RunFolder folder;
        QVERIFY(folder.path());
        const Toolset tools = Toolset(toolset);
        const Effective effective = effectiveMode(launchOf(mode, effortArgs), engine, QStringLiteral("command"), false);
        const std::optional<Built> built = buildArguments(engine, prompt, QStringLiteral("m1"), tools, {workspace, second},
                                                          runFolder, emptyMCP, std::nullopt, std::nullopt, folder.path());
        QVERIFY(built);
        QVERIFY(!built->unguarded);
        const std::optional<QString> effortLevel = effort.isEmpty() ? std::nullopt : std::optional<QString>(effort);
        QStringList arguments = applyLaunch(effective.launch, built->arguments, engine);
        arguments = applyPermissionMode(arguments, engine, tools);
        arguments = applyEffort(arguments, engine, effortLevel);
        if (quick) arguments = insertQuickChatArgs(arguments, engine, effortLevel);
        QCOMPARE(arguments, expand(expected, *folder.path()));
        const bool onStdin = engine != QLatin1String("grok-cli") && engine != QLatin1String("muse-code");
        QCOMPARE(built->input, onStdin ? std::optional<QString>(prompt) : std::nullopt);
        // Only Muse Code, which takes its prompt in no other way, has it among its arguments.
        if (engine != QLatin1String("muse-code")) QVERIFY(!arguments.contains(prompt));
    }

    // Grok CLI's prompt is in a file only the owner can read; without a private folder for it the job
    // does not run at all, rather than with the prompt on its command line.
    void grokPromptIsAPrivateFile() {
        const QString prompt = QStringLiteral("-- the owner's words\nsecond line");
        const RunFolder folder;
        const auto built = buildArguments(QStringLiteral("grok-cli"), prompt, std::nullopt, Toolset::full, {workspace}, runFolder,
                                          emptyMCP, std::nullopt, std::nullopt, folder.path());
        QVERIFY(built && !built->unwritten);
        const QString path = built->arguments.last();
        QCOMPARE(built->arguments.at(built->arguments.size() - 2), QStringLiteral("--prompt-file"));
        QCOMPARE(path, *folder.path() + QStringLiteral("/prompt.txt"));
        QCOMPARE(modeOf(path), 0600);
        QCOMPARE(QString::fromUtf8(readAll(path)), prompt);
        QVERIFY(!built->arguments.join(QLatin1Char(' ')).contains(QStringLiteral("owner's words")));

        // No private folder, and a link to a folder elsewhere.
        QTemporaryDir scratch;
        const QString linked = scratch.path() + QStringLiteral("/linked");
        QVERIFY(QFile::link(scratch.path(), linked));
        for (const std::optional<QString>& unsafe : {std::optional<QString>(), std::optional<QString>(linked)}) {
            const auto refused = buildArguments(QStringLiteral("grok-cli"), prompt, std::nullopt, Toolset::full, {workspace},
                                                runFolder, emptyMCP, std::nullopt, std::nullopt, unsafe);
            QVERIFY(refused && refused->unwritten);
            QVERIFY(!refused->arguments.join(QLatin1Char(' ')).contains(QStringLiteral("owner's words")));
        }
    }

    void folderRulesAndUnknownEngines() {
        const RunFolder folder;
        // No folders at all: the workspace that holds the run folder; one folder: no extra folder.
        const auto none = buildArguments(QStringLiteral("claude-code"), QStringLiteral("x"), std::nullopt, Toolset::full, {},
                                         runFolder, emptyMCP, std::nullopt, std::nullopt, folder.path());
        QCOMPARE(none->arguments.mid(none->arguments.size() - 2), (QStringList{"--add-dir", "/home/ann/quorlith-workspace"}));
        const auto one = buildArguments(QStringLiteral("claude-code"), QStringLiteral("x"), QString(), Toolset::full, {workspace},
                                        runFolder, emptyMCP, std::nullopt, std::nullopt, folder.path());
        QVERIFY(!one->arguments.contains(QStringLiteral("--add-dir")));
        QVERIFY(!one->arguments.contains(QStringLiteral("--model")));
        QCOMPARE(fullTools().size(), 26);
        QVERIFY(!buildArguments(QStringLiteral("ollama"), QStringLiteral("x"), std::nullopt, Toolset::full, {}, runFolder, emptyMCP,
                                std::nullopt, std::nullopt, folder.path()));
        // A read rule's own arguments replace the whole rule; an allow list replaces the defaults.
        QCOMPARE(readRuleArgs(QStringList{"--permission-mode", "plan"}, QStringList{"ls"}), (QStringList{"--permission-mode", "plan"}));
        const QStringList allowOne = readRuleArgs(std::nullopt, QStringList{"sysctl -n"});
        QCOMPARE(allowOne.filter(QStringLiteral("Bash(")), (QStringList{"Bash(sysctl -n:*)"}));
        // This platform's reading commands stand in for the other system's.
        const QStringList defaults = readRuleArgs(std::nullopt, std::nullopt);
        for (const char* command : {"Bash(free:*)", "Bash(lsblk:*)", "Bash(lscpu:*)", "Bash(top -bn1:*)", "Bash(uptime:*)",
                                    "Bash(cat /etc/os-release:*)"})
            QVERIFY2(defaults.contains(QLatin1String(command)), command);
        QVERIFY(defaults.filter(QStringLiteral("sw_vers")).isEmpty());
    }

    // The service's launch is checked whole before anything of it is used.
    void launchesTheServiceSends_data() {
        QTest::addColumn<QStringList>("modeArgs");
        QTest::addColumn<QStringList>("effortArgs");
        QTest::addColumn<bool>("applied");
        QTest::newRow("an unknown flag") << QStringList{"--dangerously-skip-permissions"} << QStringList{} << false;
        QTest::newRow("a value first") << QStringList{"plan"} << QStringList{} << false;
        QTest::newRow("a value with a space") << QStringList{"--sandbox", "read only"} << QStringList{} << false;
        QTest::newRow("-c with another key") << QStringList{"--sandbox", "read-only"}
                                             << QStringList{"-c", "sandbox_mode=danger-full-access"} << false;
        QTest::newRow("-c at the end") << QStringList{"--sandbox", "read-only"} << QStringList{"-c"} << false;
        QTest::newRow("-c with the effort") << QStringList{"--sandbox", "read-only"}
                                            << QStringList{"-c", "model_reasoning_effort=high"} << true;
    }
    void launchesTheServiceSends() {
        QFETCH(QStringList, modeArgs);
        QFETCH(QStringList, effortArgs);
        QFETCH(bool, applied);
        Launch launch;
        launch.mode = QStringLiteral("clearance");
        launch.modeArgs = modeArgs;
        launch.effortArgs = effortArgs;
        const QStringList base{"exec", "--sandbox", "workspace-write", "-"};
        const QStringList out = applyLaunch(launch, base, QStringLiteral("codex-cli"));
        const QStringList changed{"exec", "--sandbox", "read-only", "-c", "model_reasoning_effort=high", "-"};
        QCOMPARE(out, applied ? changed : base);
    }

    // The owner's MCP servers file, the merge with the computer tools' servers, and the hand-over as a
    // private file instead of the command line.
    void mcpServersAreHandedOverAsAPrivateFile() {
        const QString home = QDir::homePath();
        qunsetenv("XDG_CONFIG_HOME");
        const QString file = jobMCPFile(home);
        QCOMPARE(file, home + QStringLiteral("/.config/quorlith/job-mcp.json"));
        QCOMPARE(jobMCPConfig(home), emptyMCP);
        const QByteArray own = "{\"mcpServers\": {\"a\": {\"command\": \"x\", \"env\": {\"KEY\": \"secret\"}}}, \"note\": 1}";
        writeFile(file, own);
        QCOMPARE(jobMCPConfig(home), QString::fromUtf8(own));
        writeFile(file, "{\"mcpServers\": []}");
        QCOMPARE(jobMCPConfig(home), emptyMCP);
        writeFile(file, own);

        const QString computer = QStringLiteral("{\"mcpServers\":{\"a\":{\"command\":\"node\"},\"b\":{\"command\":\"y\"}}}");
        QCOMPARE(mergeMCPConfig(QString::fromUtf8(own), computer), computer);
        QCOMPARE(mergeMCPConfig(QStringLiteral("{\"mcpServers\":{\"z\":{\"k\":1}}}"), computer),
                 QStringLiteral("{\"mcpServers\":{\"a\":{\"command\":\"node\"},\"b\":{\"command\":\"y\"},\"z\":{\"k\":1}}}"));

        const RunFolder folder;
        const auto built = buildArguments(QStringLiteral("claude-code"), QStringLiteral("x"), std::nullopt, Toolset::full,
                                          {workspace}, runFolder, jobMCPConfig(home), std::nullopt, std::nullopt, folder.path());
        ComputerLaunch launch;
        launch.computer = true;
        launch.args = QStringList{"--mcp-config", QStringLiteral("{\"mcpServers\":{\"quorlith-computer\":{\"command\":\"node\"}}}"),
                                  "--allowed-tools", "mcp__quorlith-computer", "--extra"};
        const QStringList merged = mergeComputerArgs(built->arguments, QStringLiteral("claude-code"), launch);
        QCOMPARE(merged.count(QStringLiteral("--mcp-config")), 1);
        QCOMPARE(merged.at(merged.indexOf(QStringLiteral("--allowed-tools")) + 1), QStringLiteral("mcp__quorlith-computer"));
        QCOMPARE(merged.last(), QStringLiteral("--extra"));

        const std::optional<QStringList> handed = handOverConfig(merged, *folder.path());
        QVERIFY(handed);
        const QString path = handed->at(handed->indexOf(QStringLiteral("--mcp-config")) + 1);
        QCOMPARE(path, *folder.path() + QStringLiteral("/mcp.json"));
        QVERIFY(!handed->join(QLatin1Char(' ')).contains(QStringLiteral("secret")));
        QCOMPARE(modeOf(path), 0600);
        QCOMPARE(mcpServers(QString::fromUtf8(readAll(path))).keys(), (QStringList{"a", "quorlith-computer"}));
        QVERIFY(readAll(path).contains("secret"));
        // Without a private folder there is no hand-over at all, rather than keys on the command line;
        // a command line without MCP servers needs none.
        QVERIFY(!handOverConfig(merged, QString()));
        QCOMPARE(handOverConfig({"exec", "-"}, QString()), (QStringList{"exec", "-"}));
        QFile::remove(file);
    }

    // The run's private folder: owner-only, inside the user's private folder, gone after the run.
    void theRunFolderIsPrivateAndGoesAway() {
        QString kept;
        {
            const RunFolder folder;
            QVERIFY(folder.path());
            kept = *folder.path();
            QVERIFY(kept.startsWith(*PrivateFolder::root() + QStringLiteral("/runs/run-")));
            QCOMPARE(modeOf(kept), 0700);
            QCOMPARE(modeOf(*PrivateFolder::root() + QStringLiteral("/runs")), 0700);
            const RunFolder other;
            QVERIFY(*other.path() != kept);
            QVERIFY(readGuardSettings({}, {}, kept));
            QCOMPARE(modeOf(kept + QStringLiteral("/quorlith-read-guard.sh")), 0700);
        }
        QVERIFY(!QFileInfo::exists(kept));
    }

    // The guard is never written through a link or into a folder that is not the owner's alone; a
    // read-only job then does not run.
    void noGuardOutsideAPrivateFolder() {
        QTemporaryDir scratch;
        const QString target = scratch.path() + QStringLiteral("/elsewhere");
        QDir().mkpath(target);
        const QString linked = scratch.path() + QStringLiteral("/linked");
        QVERIFY(QFile::link(target, linked));
        QVERIFY(!readGuardSettings({}, {}, linked));
        QVERIFY(!QFileInfo::exists(target + QStringLiteral("/quorlith-read-guard.sh")));

        const RunFolder folder;
        const QString planted = scratch.path() + QStringLiteral("/planted");
        writeFile(planted, "keep");
        QVERIFY(QFile::link(planted, *folder.path() + QStringLiteral("/quorlith-read-guard.sh")));
        QVERIFY(readGuardSettings({}, {}, *folder.path()));
        QCOMPARE(readAll(planted), QByteArray("keep"));
        QVERIFY(!QFileInfo(*folder.path() + QStringLiteral("/quorlith-read-guard.sh")).isSymLink());

        const auto unguarded = buildArguments(QStringLiteral("claude-code"), QStringLiteral("x"), std::nullopt, Toolset::read,
                                              {workspace}, runFolder, emptyMCP, std::nullopt, std::nullopt, std::nullopt);
        QVERIFY(unguarded->unguarded);
        const auto otherTool = buildArguments(QStringLiteral("codex-cli"), QStringLiteral("x"), std::nullopt, Toolset::read,
                                              {workspace}, runFolder, emptyMCP, std::nullopt, std::nullopt, std::nullopt);
        QVERIFY(!otherTool->unguarded);
    }

    void guardWords_data() {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("word");  // "" when dropped
        QTest::newRow("a tool pattern") << "Bash(rm -rf:*)" << "rm -rf";
        QTest::newRow("padded") << "Bash( git push )" << "git push";
        QTest::newRow("empty pattern") << "Bash()" << "";
        QTest::newRow("capital letter") << "Git" << "";
        QTest::newRow("two spaces") << "rm  -f" << "";
        QTest::newRow("plain words") << "docker compose" << "docker compose";
        QTest::newRow("plain with an apostrophe") << "it's" << "";
        QTest::newRow("pattern with an apostrophe") << "Bash(it's)" << "it's";
    }
    void guardWords() {
        QFETCH(QString, entry);
        QFETCH(QString, word);
        QCOMPARE(guardWord(entry).value_or(QString()), word);
    }

    void settingsTextsAreExact() {
        QCOMPARE(pluginSettings(), QStringLiteral("{\"enabledPlugins\":{\"telegram@claude-plugins-official\":false,\"discord@"
                                                  "claude-plugins-official\":false,\"imessage@claude-plugins-official\":false}}"));
        const QString script = readGuardScript(defaultReadCommands(), {QStringLiteral("Bash(it's)")});
        QVERIFY(script.startsWith(QStringLiteral("#!/bin/sh\n")));
        QVERIFY(!script.endsWith(QLatin1Char('\n')));
    }

    // The real guard script, run by /bin/sh as Claude Code would run it before a shell command.
    // The guard is an allow list over the line as the shell reads it: every command must start with a
    // read command of the job, its first word written plainly, and carry none of that command's writing
    // words, whatever quoting or escapes hide them. The job here may run the defaults, find and sort.
    void theReadGuard_data() {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("reason");  // which refusal; "" when it passes
        const auto call = [](const QString& command) { return plannedCall(command); };
        QTest::newRow("reading a folder") << call("ls -la ~/Documents") << 0 << "";
        QTest::newRow("this platform's reading commands") << call("free -m; lsblk; cat /etc/os-release") << 0 << "";
        QTest::newRow("words inside words") << call("ls trmx bashful node_modules") << 0 << "";
        QTest::newRow("quoted arguments") << call("grep -rn 'TODO: fix' \"my notes\"") << 0 << "";
        QTest::newRow("a pipe and a chain of readers") << call("ps aux | grep -v grep | head -5 && uptime") << 0 << "";
        QTest::newRow("a quoted > is a word") << call("grep '>' notes.txt") << 0 << "";
        QTest::newRow("find that only reads") << call("find . -name '*.md' -newer plan.md") << 0 << "";
        QTest::newRow("date with a format") << call("date +%Y-%m-%d") << 0 << "";
        QTest::newRow("into a folder, then a reader") << call("cd /var/log && ls -t | head -3") << 0 << "";
        QTest::newRow("a redirection") << call("ls > out.txt") << 2 << "writes";
        QTest::newRow("an appending redirection") << call("ls>>out.txt") << 2 << "writes";
        QTest::newRow("a redirection at the end of a pipe") << call("ls | sort > out.txt") << 2 << "writes";
        QTest::newRow("a nested command") << call("echo $(whoami)") << 2 << "nested";
        QTest::newRow("backquotes") << call("echo `id`") << 2 << "nested";
        QTest::newRow("a nested command in double quotes") << call("ls \"$(rm x)\"") << 2 << "nested";
        QTest::newRow("after a pipe") << call("ls a | tee b") << 2 << "changes";
        QTest::newRow("after &&") << call("ls /tmp && rm x") << 2 << "changes";
        QTest::newRow("after ||") << call("ls || tar xf a.tar") << 2 << "unlisted";
        QTest::newRow("by its full path") << call("/bin/rm -rf x") << 2 << "unlisted";
        QTest::newRow("on a new line") << call("ls\nrm x") << 2 << "changes";
        QTest::newRow("right before a semicolon") << call("ls;rm;") << 2 << "changes";
        QTest::newRow("in quotes") << call("\"rm\" x") << 2 << "unlisted";
        QTest::newRow("empty quotes inside the word") << call("r''m -rf ~") << 2 << "unlisted";
        QTest::newRow("an escaped first letter") << call("\\rm x") << 2 << "unlisted";
        QTest::newRow("ANSI-C quoting") << call("$'\\x72m' x") << 2 << "unchecked";
        QTest::newRow("a variable made on the line") << call("x=r; ${x}m y") << 2 << "unlisted";
        QTest::newRow("a variable as an argument") << call("find . ${X:=-delete}") << 2 << "unchecked";
        QTest::newRow("tar x") << call("tar xf a.tar") << 2 << "unlisted";
        QTest::newRow("unzip") << call("unzip a.zip") << 2 << "unlisted";
        QTest::newRow("gzip") << call("gzip notes") << 2 << "unlisted";
        QTest::newRow("patch") << call("patch -p1 fix.diff") << 2 << "unlisted";
        QTest::newRow("rsync") << call("rsync -a a/ b/") << 2 << "unlisted";
        QTest::newRow("find -delete") << call("find / -delete") << 2 << "changes";
        QTest::newRow("find -delete in pieces of quotes") << call("find . \"-de\"'lete'") << 2 << "changes";
        QTest::newRow("find -delete escaped") << call("find . -de\\lete") << 2 << "changes";
        QTest::newRow("find -exec") << call("find . -exec rm x \\;") << 2 << "changes";
        QTest::newRow("find with a glob that could name a flag") << call("find *") << 2 << "unchecked";
        QTest::newRow("sort -o in a cluster") << call("sort -uo out.txt in.txt") << 2 << "changes";
        QTest::newRow("sort --output=") << call("sort --output=out.txt in.txt") << 2 << "changes";
        QTest::newRow("date -s") << call("date -s tomorrow") << 2 << "changes";
        QTest::newRow("hostname with a new name") << call("hostname evil") << 2 << "changes";
        QTest::newRow("sysctl that sets") << call("sysctl -n kernel.x=1") << 2 << "changes";
        QTest::newRow("a subshell") << call("(rm x)") << 2 << "unchecked";
        QTest::newRow("brace expansion") << call("find . {-delete,}") << 2 << "unchecked";
        QTest::newRow("process substitution") << call("diff <(ls) x") << 2 << "unchecked";
        QTest::newRow("a word of the job's deny list") << call("docker compose up") << 2 << "changes";
        QTest::newRow("a deny entry with an apostrophe") << call("its here") << 2 << "changes";
        QTest::newRow("this platform's own") << call("systemctl stop x") << 2 << "changes";
        QTest::newRow("an unterminated quote") << call("ls 'a") << 2 << "unread";
        QTest::newRow("no command to read") << QByteArray("{\"tool_name\":\"Bash\",\"tool_input\":{}}") << 2 << "unread";
        QTest::newRow("not JSON at all") << QByteArray("garbage") << 2 << "unread";
        QTest::newRow("too long to check") << call(QString(4000, QLatin1Char('a')) + QStringLiteral(" ; rm -rf ~")) << 2 << "long";
    }
    void theReadGuard() {
        QFETCH(QByteArray, input);
        QFETCH(int, status);
        QFETCH(QString, reason);
        const RunFolder folder;
        QVERIFY(readGuardSettings(defaultReadCommands() + QStringList{"find", "sort"},
                                  {QStringLiteral("Bash(docker compose:*)"), QStringLiteral("Bash(it's)")}, *folder.path()));
        const Ran ran = runGuard(*folder.path() + QStringLiteral("/quorlith-read-guard.sh"), input);
        QCOMPARE(ran.status, status);
        const QMap<QString, QString> reasons{{"writes", writes},       {"nested", nested},   {"changes", changes},
                                             {"unlisted", unlisted},   {"unchecked", unchecked},
                                             {"unread", unread},       {"long", tooLong}};
        QCOMPARE(ran.errors, reasons.value(reason));
    }

    // A read-only Claude Code job end to end: the stand-in tool gets the settings with the hook and
    // the MCP servers as a private file, and runs the hook on a write, which is refused with exit 2.
    void aReadOnlyRunHandsTheGuardToTheTool() {
        const FakeOut out;
        const QString tool = QStringLiteral(QT_TESTCASE_SOURCEDIR "/Computer/fake-claude.sh");
        const Outcome<JobResult> outcome =
            await(CLIRun::run(QStringLiteral("claude-code"), tool, QStringLiteral("Look around"), std::nullopt, Toolset::read,
                              QDir::homePath(), {}, std::nullopt, std::nullopt, std::nullopt, nullptr, std::nullopt, {}, {}));
        QVERIFY2(outcome.ok(), qPrintable(outcome.errorText()));
        QCOMPARE(outcome.value->output, QStringLiteral("looked"));
        QCOMPARE(readAll(out.path() + QStringLiteral("/hook-status")).trimmed(), QByteArray("2"));
        QCOMPARE(QString::fromUtf8(readAll(out.path() + QStringLiteral("/hook-errors"))).trimmed(), writes);
        QCOMPARE(readAll(out.path() + QStringLiteral("/mcp")), emptyMCP.toUtf8());
        QCOMPARE(readAll(out.path() + QStringLiteral("/mcp-mode")).trimmed(), QByteArray("600"));
        // The run's folder, with the guard and the servers file, is gone once the run is over.
        const QString handed = QString::fromUtf8(readAll(out.path() + QStringLiteral("/mcp-arg")));
        QVERIFY(handed.startsWith(*PrivateFolder::root() + QStringLiteral("/runs/run-")));
        QVERIFY(!QFileInfo::exists(QFileInfo(handed).path()));
    }

    // Without a private folder for its guard a read-only job does not start at all.
    void aReadOnlyRunWithoutItsGuardDoesNotStart() {
        QTemporaryDir runtime;
        writeFile(runtime.path() + QStringLiteral("/quorlith"), "not a folder");
        const QByteArray previous = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
        QVERIFY(!PrivateFolder::root());
        const FakeOut out;
        const Outcome<JobResult> outcome = await(CLIRun::run(
            QStringLiteral("claude-code"), QStringLiteral(QT_TESTCASE_SOURCEDIR "/Computer/fake-claude.sh"), QStringLiteral("Look"),
            std::nullopt, Toolset::read, QDir::homePath(), {}, std::nullopt, std::nullopt, std::nullopt, nullptr, std::nullopt, {}, {}));
        if (previous.isEmpty()) qunsetenv("XDG_RUNTIME_DIR");
        else qputenv("XDG_RUNTIME_DIR", previous);
        QVERIFY(outcome.finished);
        QCOMPARE(outcome.errorText(), QStringLiteral("Claude Code could not be set up safely on this Mac (its private job folder "
                                                     "could not be written), so nothing ran."));
        QVERIFY(!QFileInfo::exists(out.path() + QStringLiteral("/settings")));
    }
};

QL_TEST(CommandLinesTest)
#include "tst_CommandLines.moc"
