#include "tests/Computer/ComputerTestSupport.h"
#include "tests/support/FakeService.h"
#include "tests/support/TestMain.h"

#include "Quorlith/Runner/ComputerEventTail.h"
#include "Quorlith/Platform/Fence.h"
#include "Quorlith/Runner/CLIRun.h"
#include "Quorlith/Runner/ComputerFiles.h"
#include "Quorlith/Runner/ComputerTools.h"
#include "Quorlith/Runner/ControlWatch.h"
#include "Quorlith/Runner/JobControl.h"
#include "Quorlith/Runner/JobFolders.h"
#include "Quorlith/Runner/ProviderCall.h"

#include <QJsonArray>
#include <QMessageAuthenticationCode>
#include <QProcess>
#include <QStandardPaths>
#include <QRegularExpression>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace ComputerAgent;

namespace {

// An answer of the Messages API that calls one tool, or that ends with words.
FakeService::Response toolUse(const QString& id, const QString& name, const QJsonObject& input) {
    const QJsonObject message{
        {QStringLiteral("type"), QStringLiteral("message")},
        {QStringLiteral("role"), QStringLiteral("assistant")},
        {QStringLiteral("model"), QStringLiteral("claude-test")},
        {QStringLiteral("stop_reason"), QStringLiteral("tool_use")},
        {QStringLiteral("content"), QJsonArray{QJsonObject{{QStringLiteral("type"), QStringLiteral("tool_use")},
                                                           {QStringLiteral("id"), id},
                                                           {QStringLiteral("name"), name},
                                                           {QStringLiteral("input"), input}}}}};
    return FakeService::Response::json(QJsonDocument(message).toJson(QJsonDocument::Compact));
}

FakeService::Response finalWords(const QString& text) {
    const QJsonObject message{
        {QStringLiteral("type"), QStringLiteral("message")},
        {QStringLiteral("role"), QStringLiteral("assistant")},
        {QStringLiteral("model"), QStringLiteral("claude-test")},
        {QStringLiteral("stop_reason"), QStringLiteral("end_turn")},
        {QStringLiteral("content"), QJsonArray{QJsonObject{{QStringLiteral("type"), QStringLiteral("text")},
                                                           {QStringLiteral("text"), text}}}}};
    return FakeService::Response::json(QJsonDocument(message).toJson(QJsonDocument::Compact));
}

// A named pipe at an answer's name that hands the tools one answer per read. A read of a pipe waits for
// a writer, so a pipe opened for writing proves that the tools are reading it; each answer gets a new
// pipe, so a reader of the previous one never counts.
class AnswerPipe {
public:
    explicit AnswerPipe(QString path) : path_(QFile::encodeName(path)) {}
    ~AnswerPipe() {
        close();
        // Frees a reader still waiting for a writer, so a failed test leaves no tools stuck.
        if (!isPipe()) return;
        const int fd = ::open(path_.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        ::unlink(path_.constData());
        if (fd >= 0) ::close(fd);
    }
    AnswerPipe(const AnswerPipe&) = delete;
    AnswerPipe& operator=(const AnswerPipe&) = delete;

    // A new pipe at the name, opened for writing once the tools read it (their next look for an
    // answer). The previous pipe leaves the name before its reader gets its end, so the tools' next
    // look can only find the new one.
    bool awaitReader() {
        close();
        if (::mkfifo(path_.constData(), 0600) != 0) return false;
        return waitUntil([&] {
            fd_ = ::open(path_.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            return fd_ >= 0;
        }, QLTest::waitMs);
    }
    // Gives the next read of the tools `bytes`, whole (its end comes with the next pipe or close()).
    bool handOver(const QByteArray& bytes) {
        return awaitReader() && ::write(fd_, bytes.constData(), size_t(bytes.size())) == bytes.size();
    }
    // Ends the current read; the pipe leaves the name unless something else already took it.
    void close() {
        if (fd_ < 0) return;
        if (isPipe()) ::unlink(path_.constData());
        ::close(fd_);
        fd_ = -1;
    }

private:
    bool isPipe() const {
        struct stat info {};
        return ::lstat(path_.constData(), &info) == 0 && S_ISFIFO(info.st_mode);
    }

    QByteArray path_;
    int fd_ = -1;
};

ClaimedJob claimed(const QString& id) {
    ClaimedJob job;
    job.id = id;
    job.kind = QStringLiteral("machine.task");
    job.title = QStringLiteral("Click the test window");
    job.prompt = QStringLiteral("Click the test window");
    return job;
}

}

// The real script, end to end, on an X server of its own (Xvfb) with a small test window (xev, which
// reports every click it gets): screenshots are taken, clicks land where they were aimed, only answers
// signed with the run's key count, and "STOP" is honoured by the tools themselves.
class ComputerScriptTest final : public QObject {
    Q_OBJECT

    std::unique_ptr<ComputerWorld> world_;

    QString node_;
    QString script_;
    QString client_;
    QProcess xvfb_;
    QProcess xev_;
    QByteArray xevOutput_;
    QString xevWindow_;
    QByteArray previousDisplay_;
    QList<CLIRun::Step> steps_;

    // Left clicks the test window reported at a screen point ("x,y").
    int clicksAt(const QByteArray& where) {
        xevOutput_ += xev_.readAllStandardOutput();
        int count = 0;
        qsizetype from = 0;
        while ((from = xevOutput_.indexOf("ButtonPress event", from)) >= 0) {
            const qsizetype end = xevOutput_.indexOf("\n\n", from);
            const QByteArray event = xevOutput_.mid(from, end < 0 ? -1 : end - from);
            if (event.contains(QByteArray("root:(" + where + ")")) && event.contains("button 1,")) ++count;
            from += 1;
        }
        return count;
    }
    int presses() {
        xevOutput_ += xev_.readAllStandardOutput();
        return int(xevOutput_.count("ButtonPress event"));
    }

    // Renames the test window and waits until xev reports it. The server hands the window its events in
    // the order it made them, so every press asked for before the rename has been reported by now.
    bool eventsSettled() {
        xevOutput_ += xev_.readAllStandardOutput();
        const qsizetype before = xevOutput_.count("(WM_NAME)");
        if (QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("set_window"), QStringLiteral("--name"),
                                                          QStringLiteral("mark"), xevWindow_}) != 0)
            return false;
        return waitUntil([&] {
            xevOutput_ += xev_.readAllStandardOutput();
            return xevOutput_.count("(WM_NAME)") > before;
        }, QLTest::waitMs);
    }

    // Runs the test's MCP client (the SDK's own) against the tools' MCP server as the launch gave it,
    // as an AI tool would. `meanwhile` runs again and again while the calls go on (the owner's part).
    QList<QJsonObject> callTools(const Prepared& prepared, const QStringList& calls, const std::function<void()>& meanwhile = {}) {
        const QStringList args = prepared.launch->args.value_or(QStringList());
        if (args.size() < 2) return {};
        QProcess client;
        client.setProcessChannelMode(QProcess::SeparateChannels);
        client.start(node_, QStringList{client_, args.at(1)} + calls);
        if (!client.waitForStarted(10000)) return {};
        waitUntil([&] {
            if (meanwhile) meanwhile();
            return client.state() == QProcess::NotRunning;
        }, 60000);
        QList<QJsonObject> lines;
        for (const QByteArray& line : client.readAllStandardOutput().split('\n'))
            if (!line.trimmed().isEmpty()) lines << jsonObject(line);
        if (client.exitCode() != 0) qWarning() << client.readAllStandardError();
        return lines;
    }

private Q_SLOTS:
    void initTestCase() {
        node_ = QStandardPaths::findExecutable(QStringLiteral("node"));
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (node_.isEmpty() || xvfb.isEmpty()) QSKIP("Node.js or Xvfb is not installed here; scripts/bootstrap installs both.");
        script_ = sourceScript();
        QVERIFY(QFileInfo(script_).isFile());
        client_ = QStringLiteral(QT_TESTCASE_SOURCEDIR "/Computer/mcp-client.mjs");
        QVERIFY(QFileInfo::exists(client_));
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty(), "xdotool is missing: run scripts/bootstrap");
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("xev")).isEmpty(), "xev is missing: run scripts/bootstrap");

        // Xvfb picks a free display itself and names it on its standard output.
        xvfb_.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                           QStringLiteral("640x480x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        QVERIFY(xvfb_.waitForStarted(10000));
        QByteArray number;
        QVERIFY(waitUntil([&] {
            number += xvfb_.readAllStandardOutput();
            return number.contains('\n');
        }, QLTest::waitMs));
        previousDisplay_ = qgetenv("DISPLAY");
        qputenv("DISPLAY", ":" + number.trimmed());
        qunsetenv("XDG_SESSION_TYPE");
        qunsetenv("WAYLAND_DISPLAY");

        xev_.start(QStringLiteral("xev"), {QStringLiteral("-geometry"), QStringLiteral("200x150+100+100")});
        QVERIFY(xev_.waitForStarted(10000));
        QVERIFY(waitUntil([&] {
            xevOutput_ += xev_.readAllStandardOutput();
            return xevOutput_.contains("MapNotify");
        }, QLTest::waitMs));
        const QRegularExpressionMatch outer =
            QRegularExpression(QStringLiteral("Outer window is (0x[0-9a-f]+)")).match(QString::fromLatin1(xevOutput_));
        QVERIFY(outer.hasMatch());
        xevWindow_ = outer.captured(1);
    }

    void init() {
        steps_.clear();
        world_ = std::make_unique<ComputerWorld>();
    }

    void cleanupTestCase() {
        for (QProcess* process : {&xev_, &xvfb_}) {
            if (process->state() == QProcess::NotRunning) continue;
            process->terminate();
            if (!process->waitForFinished(5000)) process->kill();
        }
        if (previousDisplay_.isEmpty()) qunsetenv("DISPLAY");
        else qputenv("DISPLAY", previousDisplay_);
    }

    // What "computer-launch" hands each AI command-line tool, and when it keeps the tools off.
    void theLaunchOfEachTool_data() {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QByteArray>("session");
        QTest::addColumn<bool>("ready");
        QTest::addColumn<QString>("firstArg");
        QTest::addColumn<QString>("why");
        QTest::newRow("Claude Code") << QStringLiteral("claude-code") << QByteArray() << true << QStringLiteral("--mcp-config") << QString();
        QTest::newRow("Codex") << QStringLiteral("codex-cli") << QByteArray() << true << QStringLiteral("-c") << QString();
        QTest::newRow("Gemini CLI") << QStringLiteral("gemini-cli") << QByteArray() << true << QString() << QString();
        QTest::newRow("Grok CLI") << QStringLiteral("grok-cli") << QByteArray() << false << QString()
                                  << QStringLiteral("Computer control is not offered to Grok CLI on this computer yet, so the job runs without it.");
        QTest::newRow("a Wayland session") << QStringLiteral("claude-code") << QByteArray("wayland") << false << QString()
                                           << QStringLiteral("Computer control needs an X11 session on this computer; this one runs "
                                                             "Wayland, so the job runs without it.");
    }
    void theLaunchOfEachTool() {
        QFETCH(QString, provider);
        QFETCH(QByteArray, session);
        QFETCH(bool, ready);
        QFETCH(QString, firstArg);
        QFETCH(QString, why);
        const QString dir = QDir::homePath() + QStringLiteral("/launch-") + provider;
        QDir().mkpath(dir);
        QProcess launch;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        if (!session.isEmpty()) environment.insert(QStringLiteral("XDG_SESSION_TYPE"), QString::fromLatin1(session));
        launch.setProcessEnvironment(environment);
        launch.start(node_, launchArguments(script_, provider, dir, QDir::homePath(), QStringLiteral("command"), QStringLiteral("j1"), node_));
        QVERIFY(launch.waitForFinished(30000));
        QCOMPARE(launch.exitCode(), 0);
        const Prepared prepared = readLaunch(QString::fromUtf8(launch.readAllStandardOutput()));
        QCOMPARE(prepared.ready, ready);
        QCOMPARE(prepared.reason.value_or(QString()), why);
        if (!ready) return;
        const QStringList args = prepared.launch->args.value_or(QStringList());
        QCOMPARE(args.value(0), firstArg);
        if (provider == QLatin1String("codex-cli")) {
            QCOMPARE(args.value(1), QStringLiteral("mcp_servers.quorlith-computer.command=\"") + node_ + QStringLiteral("\""));
            QVERIFY(args.value(3).startsWith(QStringLiteral("mcp_servers.quorlith-computer.args=[")));
        }
        if (provider == QLatin1String("gemini-cli")) {
            // Gemini CLI reads its servers from a settings file, kept private in the job's folder.
            const QString settings = prepared.launch->env.value_or(QMap<QString, QString>()).value(QStringLiteral("GEMINI_CLI_SYSTEM_SETTINGS_PATH"));
            QCOMPARE(settings, dir + QStringLiteral("/gemini-settings.json"));
            QCOMPARE(modeOf(settings), 0600);
            QVERIFY(jsonObject(readAll(settings)).value(QStringLiteral("mcpServers")).toObject().contains(QStringLiteral("quorlith-computer")));
        }
    }

    // An AI command-line tool gets the tools through MCP; they see the screen and click the window,
    // the owner sees each action, and after the owner's Stop they do nothing more.
    void anAIToolActsThroughTheMcpServer() {
        const auto prepared = await(prepareWith(world_->context(), node_, script_, QStringLiteral("job-mcp"), QStringLiteral("claude-code"),
                                                QDir::homePath(), QStringLiteral("full_ops")), QLTest::waitMs);
        QVERIFY(prepared.ok());
        QVERIFY2(prepared.value->ready, qPrintable(prepared.value->reason.value_or(QString())));
        const QStringList args = prepared.value->launch->args.value_or(QStringList());
        QCOMPARE(args.size(), 4);
        QCOMPARE(args.at(0), QStringLiteral("--mcp-config"));
        QVERIFY(args.at(1).contains(QStringLiteral("computer-mcp")));
        QCOMPARE(args.mid(2), (QStringList{QStringLiteral("--allowed-tools"), QStringLiteral("mcp__quorlith-computer")}));
        const ComputerSessionFiles files = *prepared.value->files;
        QVERIFY(world_->serves.running(files.dir));

        auto* tail = new ComputerEventTail(world_->context(), files, QStringLiteral("job-mcp"), QStringLiteral("Tidy up"),
                                           [this](const CLIRun::Step& step) { steps_.append(step); });
        tail->start();
        const int before = clicksAt("150,160");
        const QList<QJsonObject> results = callTools(*prepared.value,
                                                     {QStringLiteral("screenshot"), QStringLiteral("{}"), QStringLiteral("click"),
                                                      QStringLiteral("{\"x\":150,\"y\":160}")});
        QCOMPARE(results.size(), 3);
        QVERIFY(results.at(0).value(QStringLiteral("tools")).toArray().contains(QStringLiteral("screenshot")));
        QCOMPARE(results.at(1).value(QStringLiteral("isError")), QJsonValue(false));
        QCOMPARE(results.at(1).value(QStringLiteral("text")).toString(), QStringLiteral("Screenshot of 640 by 480 pixels."));
        QVERIFY(results.at(1).value(QStringLiteral("image")).toInt() > 100);
        QCOMPARE(results.at(2).value(QStringLiteral("isError")), QJsonValue(false));
        QVERIFY(waitUntil([&] { return clicksAt("150,160") == before + 1; }, QLTest::waitMs));

        QVERIFY(waitUntil([&] { return steps_.size() == 2; }, QLTest::waitMs));
        QCOMPARE(steps_.at(0).text, QStringLiteral("Looked at the screen"));
        QCOMPARE(steps_.at(0).tool.value_or(QString()), QStringLiteral("screenshot"));
        QCOMPARE(steps_.at(1).text, QStringLiteral("Clicked at 150, 160"));
        QCOMPARE(steps_.at(1).status, QStringLiteral("done"));
        QCOMPARE(world_->watch.job().value_or(QString()), QStringLiteral("job-mcp"));
        QCOMPARE(world_->watch.last(), QStringLiteral("Clicked at 150, 160"));

        // The owner's Stop: the tools refuse everything after it, even if "STOP" goes away again.
        world_->watch.stop();
        QVERIFY(QFile::exists(files.dir + QStringLiteral("/STOP")));
        // The tools say when they have seen it; only then may the file go.
        QVERIFY(waitUntil([&] { return readAll(files.dir + QStringLiteral("/events.jsonl")).contains("\"kind\":\"stopped\""); }, QLTest::waitMs));
        QFile::remove(files.dir + QStringLiteral("/STOP"));
        const int pressesBefore = presses();
        const QList<QJsonObject> after = callTools(*prepared.value,
                                                   {QStringLiteral("click"), QStringLiteral("{\"x\":150,\"y\":160}")});
        QCOMPARE(after.size(), 2);
        QCOMPARE(after.at(1).value(QStringLiteral("isError")), QJsonValue(true));
        QCOMPARE(after.at(1).value(QStringLiteral("text")).toString(), QStringLiteral("Stopped on this Mac."));
        QVERIFY(eventsSettled());
        QCOMPARE(presses(), pressesBefore);

        tail->finish();
        QVERIFY(waitUntil([&] { return !world_->serves.running(files.dir); }, QLTest::waitMs));
        QVERIFY(readAll(files.dir + QStringLiteral("/events.jsonl")).contains("\"kind\":\"stopped\""));
    }

    // A command-line job with computer control as the runner runs it: the AI tool (a stand-in for
    // Claude Code) in its own fence with the socket filter, the tools' agent in theirs. The tool's
    // computer tools reach the agent through the job folder's pipes and get its answer; the folder is
    // read-only to the tool, so no question it forged reaches the owner.
    void aFencedToolReachesTheAgentThroughItsLink() {
        if (!Fence::available()) QSKIP("bubblewrap cannot make its namespaces on this computer");
        const QString job = QStringLiteral("job-fenced");
        const auto prepared = await(prepareWith(world_->context(), node_, script_, job, QStringLiteral("claude-code"), QDir::homePath(),
                                                QStringLiteral("full_ops")), QLTest::waitMs);
        QVERIFY(prepared.ok());
        QVERIFY2(prepared.value->ready, qPrintable(prepared.value->reason.value_or(QString())));
        const ComputerSessionFiles files = *prepared.value->files;
        auto* tail = new ComputerEventTail(world_->context(), files, job, QStringLiteral("Look"),
                                           [this](const CLIRun::Step& step) { steps_.append(step); });
        tail->start();

        const std::optional<QString> folder = JobFolders::workspace(job);
        QVERIFY(folder);
        CLIRun::Options options;
        options.writable = QStringList{*folder};
        options.computerLent = QStringList{files.dir, script_};
        const QString tool = QStringLiteral(QT_TESTCASE_SOURCEDIR "/Computer/fake-claude-computer.sh");
        const auto run = await(CLIRun::run(QStringLiteral("claude-code"), tool, QStringLiteral("Look at the screen"), std::nullopt, Toolset::full,
                                           *folder, {}, std::nullopt, std::nullopt, std::nullopt, nullptr, prepared.value->launch, options, {}),
                               60000);
        QVERIFY2(run.ok(), qPrintable(run.errorText()));
        const QJsonObject answer = jsonObject(run.value->output.value_or(QString()).toUtf8());
        const QJsonArray lines = answer.value(QStringLiteral("lines")).toArray();
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines.at(1).toObject().value(QStringLiteral("text")).toString(), QStringLiteral("Screenshot of 640 by 480 pixels."));
        QCOMPARE(lines.at(1).toObject().value(QStringLiteral("isError")), QJsonValue(false));
        QVERIFY(lines.at(1).toObject().value(QStringLiteral("image")).toInt() > 100);
        QCOMPARE(answer.value(QStringLiteral("wrote")).toArray(), QJsonArray());

        // The agent told the owner what it did; nothing the tool tried to write is there.
        QVERIFY(waitUntil([&] { return !steps_.isEmpty(); }, QLTest::waitMs));
        QCOMPARE(steps_.first().text, QStringLiteral("Looked at the screen"));
        QVERIFY(!readAll(files.dir + QStringLiteral("/events.jsonl")).contains("ask-forged"));
        QVERIFY(world_->watch.asks().isEmpty());
        QVERIFY(QFileInfo(files.dir + QStringLiteral("/answers")).isDir());
        QVERIFY(!QFileInfo::exists(files.dir + QStringLiteral("/answers/forged.json")));
        tail->finish();
        QVERIFY(waitUntil([&] { return !world_->serves.running(files.dir); }, QLTest::waitMs));
    }

    // What the owner allows holds: no screenshot while screen capture is off, and in a "command" job the
    // pointer and keys only after the owner said yes once, with a signed answer.
    void theToolsKeepToTheOwnersRules() {
        const auto prepared = await(prepareWith(world_->context(), node_, script_, QStringLiteral("job-rules"), QStringLiteral("claude-code"),
                                                QDir::homePath(), QStringLiteral("command")), QLTest::waitMs);
        QVERIFY(prepared.ok() && prepared.value->ready);
        const ComputerSessionFiles files = *prepared.value->files;
        writeFile(files.dir + QStringLiteral("/permissions.json"), "{\"screenRecording\":false,\"accessibility\":true}");
        auto* tail = new ComputerEventTail(world_->context(), files, QStringLiteral("job-rules"), QStringLiteral("Rules"),
                                           [this](const CLIRun::Step& step) { steps_.append(step); });
        tail->start();
        ControlWatch& watch = world_->watch;
        QStringList asked;
        const int before = clicksAt("150,160");
        const QString click = QStringLiteral("{\"x\":150,\"y\":160}");
        const QList<QJsonObject> results =
            callTools(*prepared.value,
                      {QStringLiteral("screenshot"), QStringLiteral("{}"), QStringLiteral("click"), click, QStringLiteral("click"), click},
                      [&] {
                          if (watch.asks().isEmpty()) return;
                          asked << watch.asks().first().say;
                          watch.answer(watch.asks().first().id, true);
                      });
        QCOMPARE(results.size(), 4);
        QCOMPARE(results.at(1).value(QStringLiteral("isError")), QJsonValue(true));
        QCOMPARE(results.at(1).value(QStringLiteral("text")).toString(),
                 QStringLiteral("Screen capture is not allowed for quorlith on this computer."));
        QCOMPARE(results.at(2).value(QStringLiteral("isError")), QJsonValue(false));
        QCOMPARE(results.at(3).value(QStringLiteral("isError")), QJsonValue(false));
        QCOMPARE(asked, QStringList{QStringLiteral("May I use the mouse and keyboard on this computer for this job?")});
        QVERIFY(waitUntil([&] { return clicksAt("150,160") == before + 2; }, QLTest::waitMs));
        QVERIFY(waitUntil([&] { return steps_.size() == 4; }, QLTest::waitMs));
        QCOMPARE(steps_.first().status, QStringLiteral("failed"));
        QCOMPARE(steps_.at(1).text, QStringLiteral("Waiting for you: May I use the mouse and keyboard on this computer for this job?"));
        tail->finish();
        QVERIFY(waitUntil([&] { return !world_->serves.running(files.dir); }, QLTest::waitMs));
    }

    // A provider-key job run inside the tools: the model's screenshot and click go through, its question
    // waits for the owner, and an answer written by anyone without the run's key is ignored.
    void aKeyJobWaitsForASignedAnswer() {
        FakeService provider;
        world_->hosts.setHost(QStringLiteral("anthropic"), provider.base());
        provider.onSequence(QStringLiteral("POST"), QStringLiteral("/v1/messages"),
                            {toolUse(QStringLiteral("t1"), QStringLiteral("screenshot"), {}),
                             toolUse(QStringLiteral("t2"), QStringLiteral("ask_owner"),
                                     {{QStringLiteral("question"), QStringLiteral("Click the window?")}}),
                             toolUse(QStringLiteral("t3"), QStringLiteral("click"), {{QStringLiteral("x"), 150}, {QStringLiteral("y"), 160}}),
                             finalWords(QStringLiteral("Clicked the window."))});
        const int before = clicksAt("150,160");
        auto control = std::make_shared<JobControl>(120, testKillGrace);
        auto run = begin(runJobWith(world_->context(), node_, script_, claimed(QStringLiteral("job-key")), QStringLiteral("anthropic"),
                                    QStringLiteral("claude-test"), {{QStringLiteral("token"), QStringLiteral("sk-test-123456")}},
                                    QStringLiteral("full_ops"), QStringLiteral("Click the test window"), control,
                                    [this](const CLIRun::Step& step) { steps_.append(step); }));
        ControlWatch& watch = world_->watch;
        QVERIFY(waitUntil([&] { return !watch.asks().isEmpty() || run->finished; }, QLTest::waitMs));
        QVERIFY2(!run->finished, qPrintable(run->errorText()));
        const ControlWatch::Ask ask = watch.asks().first();
        QCOMPARE(ask.say, QStringLiteral("Click the window?"));
        const QString dir = *watch.folder();

        // Forged answers, unsigned and signed with another key, each handed over through a pipe at the
        // answer's name: the tools coming back to read it again is their proof that they read the forged
        // answer and did not take it.
        const QString answerPath = dir + QStringLiteral("/answers/") + ComputerFiles::safeName(ask.id) + QStringLiteral(".json");
        AnswerPipe pipe(answerPath);
        QVERIFY(pipe.handOver("{\"approved\":true}"));
        const QByteArray otherKey(32, 'k');
        QVERIFY(pipe.handOver(ComputerFiles::answerDocument(otherKey, QStringLiteral("job-key"), ask.id, ComputerFiles::sayHash(ask.say), true)));
        QVERIFY(pipe.awaitReader());
        QVERIFY(!run->finished);
        QCOMPARE(provider.count(QStringLiteral("POST"), QStringLiteral("/v1/messages")), 2);
        QCOMPARE(watch.asks().size(), 1);

        // The owner's answer takes the name; the waiting read then ends empty, and the next one finds it.
        watch.answer(ask.id, true);
        pipe.close();
        QVERIFY(waitUntil([&] { return run->finished; }, QLTest::waitMs));
        QVERIFY2(run->ok(), qPrintable(run->errorText()));
        QVERIFY(*run->value);
        const JobResult result = **run->value;
        QVERIFY2(result.ok, qPrintable(result.error.value_or(QString())));
        QCOMPARE(result.output.value_or(QString()), QStringLiteral("Clicked the window."));
        QCOMPARE(result.model.value_or(QString()), QStringLiteral("claude-test"));
        QVERIFY(waitUntil([&] { return clicksAt("150,160") == before + 1; }, QLTest::waitMs));

        const QList<FakeService::Request> requests = provider.requests(QStringLiteral("POST"), QStringLiteral("/v1/messages"));
        QCOMPARE(requests.size(), 4);
        QCOMPARE(requests.first().header(QStringLiteral("x-api-key")), QStringLiteral("sk-test-123456"));
        QCOMPARE(requests.first().header(QStringLiteral("anthropic-version")), ProviderHosts::anthropicVersion());
        QVERIFY(requests.at(1).body.contains("\"media_type\":\"image/png\""));
        QVERIFY(requests.at(2).body.contains("The owner said yes."));
        bool asked = false;
        for (const CLIRun::Step& step : steps_) asked |= step.text == QStringLiteral("Waiting for you: Click the window?");
        QVERIFY(asked);
    }

    // The owner approved other words than the tools asked (someone wrote them under the question's id,
    // and the application signed what it showed): the tools refuse the answer as a "no" and do nothing.
    // Question ids are random, so none can be written down before the question is asked.
    void anAnswerToOtherWordsIsRefused() {
        FakeService provider;
        world_->hosts.setHost(QStringLiteral("anthropic"), provider.base());
        provider.onSequence(QStringLiteral("POST"), QStringLiteral("/v1/messages"),
                            {toolUse(QStringLiteral("t1"), QStringLiteral("ask_owner"),
                                     {{QStringLiteral("question"), QStringLiteral("Close the notes?")}}),
                             finalWords(QStringLiteral("Left it open."))});
        auto run = begin(runJobWith(world_->context(), node_, script_, claimed(QStringLiteral("job-forged")), QStringLiteral("anthropic"),
                                    QStringLiteral("claude-test"), {{QStringLiteral("token"), QStringLiteral("sk-test-123456")}},
                                    QStringLiteral("full_ops"), QStringLiteral("p"), std::make_shared<JobControl>(120, testKillGrace),
                                    [this](const CLIRun::Step& step) { steps_.append(step); }));
        ControlWatch& watch = world_->watch;
        QVERIFY(waitUntil([&] { return !watch.asks().isEmpty() || run->finished; }, QLTest::waitMs));
        QVERIFY2(!run->finished, qPrintable(run->errorText()));
        const ControlWatch::Ask ask = watch.asks().first();
        QVERIFY2(QRegularExpression(QStringLiteral("^ask-[0-9a-f]{32}$")).match(ask.id).hasMatch(), qPrintable(ask.id));
        const QString dir = *watch.folder();
        const QByteArray key = watch.answerKeys().key(dir);
        QVERIFY(!key.isEmpty());
        QVERIFY(ComputerFiles::writeInFolder(
            dir, {QStringLiteral("answers")}, ComputerFiles::safeName(ask.id) + QStringLiteral(".json"),
            ComputerFiles::answerDocument(key, QStringLiteral("job-forged"), ask.id, ComputerFiles::sayHash(QStringLiteral("Delete the notes?")),
                                          true)));
        QVERIFY(waitUntil([&] { return run->finished; }, QLTest::waitMs));
        QVERIFY2(run->ok(), qPrintable(run->errorText()));
        const QList<FakeService::Request> requests = provider.requests(QStringLiteral("POST"), QStringLiteral("/v1/messages"));
        QCOMPARE(requests.size(), 2);
        QVERIFY(requests.at(1).body.contains("The owner said no."));
        QVERIFY(!requests.at(1).body.contains("The owner said yes."));
        bool refused = false;
        for (const CLIRun::Step& step : steps_)
            refused |= step.text == QStringLiteral("An answer given to other words than the question was refused") && step.status == QStringLiteral("failed");
        QVERIFY(refused);
    }

    // The tools honour "STOP" by themselves: a run waiting for the owner ends at once, asks the model
    // nothing more and touches nothing more.
    void theToolsHonourStop() {
        FakeService provider;
        world_->hosts.setHost(QStringLiteral("anthropic"), provider.base());
        provider.onSequence(QStringLiteral("POST"), QStringLiteral("/v1/messages"),
                            {toolUse(QStringLiteral("t1"), QStringLiteral("ask_owner"), {{QStringLiteral("question"), QStringLiteral("Go on?")}}),
                             toolUse(QStringLiteral("t2"), QStringLiteral("click"), {{QStringLiteral("x"), 150}, {QStringLiteral("y"), 160}})});
        const int before = presses();
        auto run = begin(runJobWith(world_->context(), node_, script_, claimed(QStringLiteral("job-stop")), QStringLiteral("anthropic"),
                                    QStringLiteral("claude-test"), {{QStringLiteral("token"), QStringLiteral("sk-test-123456")}},
                                    QStringLiteral("full_ops"), QStringLiteral("p"), std::make_shared<JobControl>(120, testKillGrace),
                                    [this](const CLIRun::Step& step) { steps_.append(step); }));
        ControlWatch& watch = world_->watch;
        QVERIFY(waitUntil([&] { return !watch.asks().isEmpty() || run->finished; }, QLTest::waitMs));
        QVERIFY(!run->finished);
        const QString dir = *watch.folder();
        watch.stop();  // no stop of the job's process here: only the tools' own reading of "STOP"
        QVERIFY(waitUntil([&] { return run->finished; }, QLTest::waitMs));
        QVERIFY2(run->ok(), qPrintable(run->errorText()));
        const JobResult result = **run->value;
        QVERIFY(!result.ok);
        QCOMPARE(result.error.value_or(QString()), QStringLiteral("Stopped on this Mac."));
        QCOMPARE(provider.count(QStringLiteral("POST"), QStringLiteral("/v1/messages")), 1);
        QVERIFY(eventsSettled());
        QCOMPARE(presses(), before);
        QVERIFY(readAll(dir + QStringLiteral("/events.jsonl")).contains("\"kind\":\"stopped\""));
    }
};

QL_TEST(ComputerScriptTest)
#include "tst_ComputerScript.moc"
