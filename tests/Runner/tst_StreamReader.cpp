/*
 * Pins down what becomes of a tool's output, from single stream lines up to whole runs. Some tests
 * feed a StreamReader hand-built JSON lines and look in a Seen for what its three callbacks gave:
 * partial answers, steps and speed events. Others go through runTool, which writes a small shell
 * script in place of the real tool, runs it with CLIRun::run under a JobControl, and returns a
 * result or a RunError whose exact words are compared. The rest call the helper functions for
 * folders, usage and timeouts directly.
 */
#include "Quorlith/Runner/CLIArgs.h"
#include "Quorlith/Runner/CLIRun.h"
#include "Quorlith/Runner/JobControl.h"
#include "Quorlith/Runner/RunError.h"
#include "Quorlith/Runner/StreamReader.h"
#include "tests/Runner/RunnerTestSupport.h"
#include "tests/support/Await.h"
#include "tests/support/TestMain.h"

#include <QTest>

namespace {

// A short grace between the polite stop and the kill, so a stubborn tree ends quickly.
constexpr double testKillGrace = 0.3;

// The compact form matters: the reader is given one object per line, and indented JSON would
// contain line breaks.
QString line(const QJsonObject& object) { return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)); }

// A parent id marks a call made from inside another tool call. Without one the key is left out
// altogether, not sent empty.
QString toolUse(const QString& id, const QString& name, const QJsonObject& input, const QString& parent = {}) {
    QJsonObject object{{"type", "assistant"},
                       {"message", QJsonObject{{"content", QJsonArray{QJsonObject{{"type", "tool_use"}, {"id", id}, {"name", name}, {"input", input}}}}}}};
    if (!parent.isEmpty()) object.insert("parent_tool_use_id", parent);
    return line(object);
}

// Content is a QJsonValue because a result can be plain text or an array of blocks, and the tests
// send both.
QString toolResult(const QString& id, const QJsonValue& content, bool isError = false) {
    QJsonObject block{{"type", "tool_result"}, {"tool_use_id", id}, {"content", content}};
    if (isError) block.insert("is_error", true);
    return line(QJsonObject{{"type", "user"}, {"message", QJsonObject{{"content", QJsonArray{block}}}}});
}

// One piece of answer text as it streams in. With a parent id it is a sub-agent's text, which the
// reader keeps out of the partial answers.
QString delta(const QString& text, const QString& parent = {}) {
    QJsonObject object{{"type", "stream_event"},
                       {"event", QJsonObject{{"type", "content_block_delta"}, {"delta", QJsonObject{{"type", "text_delta"}, {"text", text}}}}}};
    if (!parent.isEmpty()) object.insert("parent_tool_use_id", parent);
    return line(object);
}

struct Seen {
    QStringList partials;
    QList<CLIRun::Step> steps;
    QList<RunnerSpeed::Event> events;
};

// The callbacks hold seen by reference, so it must outlive the reader. The tests declare it first,
// which makes it the last of the two to be destroyed.
std::unique_ptr<StreamReader> readerFor(Seen& seen) {
    return std::make_unique<StreamReader>([&seen](const QString& text) { seen.partials << text; },
                                          [&seen](const CLIRun::Step& step) { seen.steps << step; },
                                          [&seen](RunnerSpeed::Event event) { seen.events << event; });
}

// Runs a stand-in tool through the command-line run and gives its result, or its RunError.
struct RunOutcome {
    std::optional<JobResult> result;
    std::optional<RunError> error;
};

RunOutcome runTool(const QString& engine, const QString& body, double limit = 60, std::optional<QString> model = std::nullopt) {
    // The script is named after the command, not the engine: "claude-code" is the special case,
    // the others keep what stands before the first hyphen, as in "codex-cli" to "codex".
    const QString command = engine == QLatin1String("claude-code") ? QStringLiteral("claude") : engine.section('-', 0, 0);
    const QString path = RunnerTest::writeTool(command, body);
    // The limit is in seconds.
    auto control = std::make_shared<JobControl>(limit, testKillGrace);
    const auto outcome = await(CLIRun::run(engine, path, QStringLiteral("Say hi."), model, Toolset::none, QDir::homePath(), {},
                                           std::nullopt, std::nullopt, std::nullopt, control, std::nullopt, {}, {}), QLTest::waitMs);
    RunOutcome made;
    if (outcome.ok()) made.result = *outcome.value;
    // Only a RunError is picked up here, as its words are what the failure tests compare.
    made.error = outcome.errorAs<RunError>();
    return made;
}

}

class TestStreamReader : public QObject {
    Q_OBJECT
private Q_SLOTS:

    void stepsAreNumberedAndNamed() {
        Seen seen;
        auto reader = readerFor(seen);
        reader->read(toolUse("t1", "Task", {{"description", "Look around"}}));
        // The parent is given as the stream's id "t1" and comes out as that step's number, 101, so
        // the parent call has to be read first.
        reader->read(toolUse("r1", "Read", {{"file_path", "/Users/a/notes/plan.md"}}, "t1"));
        reader->read(toolUse("m1", "mcp__github__create_issue", {{"title", "x"}}));
        // Only the first line of a command goes into the step's text, so "rm nothing" does not
        // show.
        reader->read(toolUse("b1", "Bash", {{"command", "ls -la\nrm nothing"}}));
        QCOMPARE(seen.steps.size(), 4);
        QCOMPARE(seen.steps.at(0).n, 101);
        QCOMPARE(seen.steps.at(0).text, QStringLiteral("Started a task: Look around"));
        QCOMPARE(seen.steps.at(1).parent, std::optional<int>(101));
        QCOMPARE(seen.steps.at(1).text, QStringLiteral("Read plan.md"));
        QCOMPARE(seen.steps.at(1).files, QStringList{"/Users/a/notes/plan.md"});
        // The name is split at the double underscores, which keeps the single one inside
        // "create_issue".
        QCOMPARE(seen.steps.at(2).text, QStringLiteral("Used github create_issue"));
        QCOMPARE(seen.steps.at(2).kind, QStringLiteral("mcp"));
        QCOMPARE(seen.steps.at(3).text, QStringLiteral("Ran ls -la"));

        // A result gives its step a second time under the same number: r1 was the second call, so
        // it is 102 again, now with output and status. The image block adds no text.
        reader->read(toolResult("r1", QJsonArray{QJsonObject{{"type", "text"}, {"text", "line one"}}, QJsonObject{{"type", "image"}}}));
        reader->read(toolResult("b1", "boom", true));
        // No call has this id, so no step comes of it: 4 calls and 2 matched results make 6.
        reader->read(toolResult("nobody", "skipped"));
        QCOMPARE(seen.steps.size(), 6);
        QCOMPARE(seen.steps.at(4).n, 102);
        QCOMPARE(seen.steps.at(4).output, QStringLiteral("line one"));
        QCOMPARE(seen.steps.at(4).status, QStringLiteral("ok"));
        QCOMPARE(seen.steps.at(5).status, QStringLiteral("error"));
    }

    void answerTextEventsAndLimits() {
        Seen seen;
        auto reader = readerFor(seen);
        reader->read(line({{"type", "system"}, {"subtype", "init"}}));
        reader->read(delta("Hel"));
        reader->read(delta("sub-agent words", "t9"));
        reader->read(delta("lo"));
        reader->read(QStringLiteral("not json"));
        // Each partial is the whole answer so far, not the new piece. The sub-agent's words and
        // the line that is not JSON add nothing to it.
        QCOMPARE(seen.partials, (QStringList{"Hel", "Hello"}));
        QCOMPARE(seen.events.mid(0, 2), (QList<RunnerSpeed::Event>{RunnerSpeed::Event::line, RunnerSpeed::Event::initialized}));
        QVERIFY(seen.events.contains(RunnerSpeed::Event::text));

        QVERIFY(!reader->limits());
        // Windows whose utilization is no number are left out, so two of the three remain. Shares
        // become whole percents: 0.425 is 42.5 and rounds to 43, 0.004 is 0.4 and rounds to 0. A
        // resetsAt of 0 is a real time, the start of 1970, and not a missing one.
        reader->read(line({{"type", "rate_limit_event"},
                           {"rate_limit_info", QJsonObject{{"unifiedWindows",
                                                            QJsonObject{{"seven_day", QJsonObject{{"utilization", 0.004}}},
                                                                        {"five_hour", QJsonObject{{"utilization", 0.425}, {"resetsAt", 0}}},
                                                                        {"odd_window", QJsonObject{{"utilization", "high"}}}}}}}}));
        reader->read(line({{"type", "rate_limit_event"}}));  // no info: the last one stays
        const QJsonArray limits = reader->limits()->value("limits").toArray();
        QCOMPARE(limits.size(), 2);
        QCOMPARE(limits.at(0).toObject().value("label").toString(), QStringLiteral("Current session"));
        QCOMPARE(limits.at(0).toObject().value("usedPct").toInt(), 43);
        QCOMPARE(limits.at(0).toObject().value("resetsAt").toString(), QStringLiteral("1970-01-01T00:00:00Z"));
        QCOMPARE(limits.at(1).toObject().value("usedPct").toInt(), 0);
    }

    void timedOutShellOnAProtectedFolder() {
        Seen seen;
        auto reader = readerFor(seen);
        reader->read(toolUse("b1", "Bash", {{"command", "ls ~/Documents/taxes"}}));
        // The result carries no error mark. It is the timeout wording together with a command that
        // names a protected folder that sets privacyFolder().
        reader->read(toolResult("b1", "Command timed out after 2m"));
        QCOMPARE(reader->privacyFolder(), std::optional<QString>(QStringLiteral("Documents")));
        // The one call was step 101, so 102 is a further step that the reader adds itself to
        // explain the timeout.
        QCOMPARE(seen.steps.last().n, 102);
        QCOMPARE(seen.steps.last().status, QStringLiteral("error"));
        QCOMPARE(seen.steps.last().text,
                 QStringLiteral("Reading Documents timed out on this computer. Check that quorlith may read it (the "
                                "folder's permissions, or the desktop's settings for file access) and try again."));
    }

    void protectedFoldersOfThisSystem_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("folder");  // empty: none
        QTest::newRow("tilde") << "ls ~/Documents/taxes" << "Documents";
        QTest::newRow("HOME") << "cat $HOME/Pictures/a.png" << "Pictures";
        QTest::newRow("braced HOME") << "du -sh ${HOME}/Videos" << "Videos";
        QTest::newRow("home folder path") << "find /home/ada/Downloads -name x" << "Downloads";
        // Built from the real home folder, so it also holds where that is not below /home.
        QTest::newRow("this user's home") << QString(QStringLiteral("ls ") + QDir::homePath() + QStringLiteral("/Music")) << "Music";
        QTest::newRow("bare home") << "ls ~" << "your home folder";
        QTest::newRow("bare HOME") << "ls $HOME" << "your home folder";
        // Names count only below a home folder as this system writes it; /Users is not one here,
        // and neither is /srv in the last row.
        QTest::newRow("another system's folders") << "ls /Users/ada/Library/Mail" << "";
        QTest::newRow("not a user folder") << "ls /home/ada/project/src" << "";
        QTest::newRow("a word in a path") << "ls /srv/Documents" << "";
    }
    void protectedFoldersOfThisSystem() {
        QFETCH(QString, command);
        QFETCH(QString, folder);
        const std::optional<QString> found = CLIArgs::protectedFolderName(command);
        QCOMPARE(found.value_or(QString()), folder);
    }

    void usageFromTheResult() {
        QCOMPARE(usageFromResult({{"total_cost_usd", 0.5}})->dictionary(), (QJsonObject{{"costUsd", 0.5}}));
        // 1.5 is no whole token count and is not taken, and a usage left without any value is
        // given as none.
        QVERIFY(!usageFromResult({{"usage", QJsonObject{{"input_tokens", 1.5}}}}));
    }

    void claudeAnswers_data() {
        QTest::addColumn<QString>("stdoutLines");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("answer");  // "" when the run fails
        QTest::addColumn<QString>("words");
        // %1 is the answer text and %2 the bare JSON word for is_error.
        const QString result = QStringLiteral(R"({"type":"result","result":"%1","is_error":%2})");
        // The system line at the end shows that the last result line is meant, not the last line
        // of the stream.
        QTest::newRow("last result line wins")
            << result.arg("first", "false") + "\n" + result.arg("second", "false") + "\n{\"type\":\"system\"}" << 0 << "second" << "";
        // The error mark decides even though the tool exits with 0, and the result text becomes
        // the words of the error.
        QTest::newRow("error mark") << result.arg("It broke.", "true") << 0 << "" << "It broke.";
        QTest::newRow("exit 1, empty result") << result.arg("", "false") << 1 << ""
                                              << "Claude Code stopped with an error on this Mac.";
        // The doubled escapes leave a backslash and a quote in the JSON line, so the answer
        // decodes to a tool call written out as text. The run fails although neither the error
        // mark nor the exit status says so.
        QTest::newRow("steps written out") << result.arg("<invoke name=\\\"Bash\\\">", "false") << 0 << ""
                                           << "Claude Code wrote its steps out as text instead of running them, so nothing ran on "
                                              "this Mac.";
        // Output that is not JSON at all is taken as the answer, trimmed. A JSON stream that ends
        // without a result, as in the next row, is a failure and is not shown raw.
        QTest::newRow("plain text") << "  just words  " << 0 << "just words" << "";
        QTest::newRow("stream without a result") << R"({"type":"system","subtype":"init"})" << 0 << ""
                                                 << "Claude Code stopped with an error on this Mac.";
    }
    void claudeAnswers() {
        QFETCH(QString, stdoutLines);
        QFETCH(int, status);
        QFETCH(QString, answer);
        QFETCH(QString, words);
        // The first cat reads standard input to its end before anything is written. The quoted
        // 'EOF' stops the shell from touching backslashes and dollar signs in the lines. A row
        // must hold no marker such as %1 of its own, since the second arg() would fill it.
        const QString body = QStringLiteral("cat > /dev/null\ncat <<'EOF'\n%1\nEOF\nexit %2\n").arg(stdoutLines).arg(status);
        const RunOutcome outcome = runTool(QStringLiteral("claude-code"), body);
        if (answer.isEmpty()) {
            QVERIFY(outcome.error);
            QCOMPARE(outcome.error->words, words);
        } else {
            QVERIFY(outcome.result);
            QCOMPARE(*outcome.result->output, answer);
            // No model was asked for, so the engine's name is given as the model.
            QCOMPARE(*outcome.result->model, QStringLiteral("claude-code"));
        }
    }

    // A stream far past the capture still gives the answer of its result line, never the raw stream.
    void longStreamKeepsItsResult() {
        // Each padded line is 155 bytes with its line break, so the loop writes close to 3.9
        // million bytes before the one result line at the very end.
        const QString body = QStringLiteral(
            "cat > /dev/null\n"
            "i=0; while [ $i -lt 25000 ]; do echo '{\"type\":\"assistant\",\"message\":{\"content\":[]},\"pad\":\"%1\"}'; i=$((i+1)); done\n"
            "echo '{\"type\":\"result\",\"result\":\"All done\",\"is_error\":false}'\n").arg(QString(100, QLatin1Char('x')));
        const RunOutcome outcome = runTool(QStringLiteral("claude-code"), body);
        QVERIFY(outcome.result);
        QCOMPARE(*outcome.result->output, QStringLiteral("All done"));
    }

    void otherToolsAnswers() {
        // Of the three lines on standard error the one that reads as an error is quoted, neither
        // the first nor the last. With nothing written there, as in the next run, the exit status
        // takes its place.
        RunOutcome outcome = runTool(QStringLiteral("codex-cli"),
                                     QStringLiteral("cat > /dev/null\necho 'warning: slow' >&2\necho 'Error: no access' >&2\necho bye >&2\nexit 1\n"));
        QCOMPARE(outcome.error->words, QStringLiteral("Codex stopped with an error on this Mac: Error: no access"));
        outcome = runTool(QStringLiteral("codex-cli"), QStringLiteral("cat > /dev/null\nexit 1\n"));
        QCOMPARE(outcome.error->words, QStringLiteral("Codex stopped with an error on this Mac: exit 1"));
        outcome = runTool(QStringLiteral("gemini-cli"), QStringLiteral("echo '  The answer.  '\n"), 60, QStringLiteral("g-pro"));
        QCOMPARE(*outcome.result->output, QStringLiteral("The answer."));
        QCOMPARE(*outcome.result->model, QStringLiteral("g-pro"));
        // The text pieces of the lines are joined without a space, and the session id goes to the
        // log, not into the answer.
        outcome = runTool(QStringLiteral("grok-cli"),
                          QStringLiteral("echo '{\"text\":\"Hel\"}'\necho '{\"text\":\"lo\",\"sessionId\":\"s-1\"}'\n"));
        QCOMPARE(*outcome.result->output, QStringLiteral("Hello"));
        QCOMPARE(*outcome.result->log, QStringLiteral("grok session s-1"));
        // The quota wording leads to a message of its own, which quotes the cause without the
        // "Error:" prefix and the spaces behind it.
        outcome = runTool(QStringLiteral("grok-cli"), QStringLiteral("echo 'Error:   quota exceeded' >&2\nexit 1\n"));
        QCOMPARE(outcome.error->words,
                 QStringLiteral("Grok CLI has used up its plan's usage on this computer for now (quota exceeded). Nothing was "
                                "switched to another AI. Try again later, or pick another AI for this chat."));
        // An error object in the output fails the run even with exit status 0.
        outcome = runTool(QStringLiteral("muse-code"), QStringLiteral("echo '{\"error\":{\"message\":\"bad\"}}'\nexit 0\n"));
        QCOMPARE(outcome.error->words, QStringLiteral("Muse Code stopped with an error on this Mac: bad"));
    }

    void timeLimitIsWordedInMinutes() {
        const RunOutcome outcome = runTool(QStringLiteral("gemini-cli"), QStringLiteral("sleep 30\n"), 1);
        // The limit of 1 second is less than a whole minute and is worded as 0; the detail below
        // keeps the seconds.
        QCOMPARE(outcome.error->words, QStringLiteral("Gemini CLI took longer than 0 minutes, so this Mac stopped it."));
        QCOMPARE(outcome.error->reason, QStringLiteral("timeout"));
        QCOMPARE(outcome.error->detail, QStringLiteral("1"));
    }

    void unknownEngineStartsNothing() {
        auto control = std::make_shared<JobControl>(60, testKillGrace);
        // The path is a real program, so the refusal comes from the engine's name alone, and the
        // pid of 0 below shows that nothing was started.
        const auto outcome = await(CLIRun::run(QStringLiteral("aider"), QStringLiteral("/bin/false"), QStringLiteral("x"), std::nullopt,
                                               Toolset::full, QDir::homePath(), {}, std::nullopt, std::nullopt, std::nullopt, control,
                                               std::nullopt, {}, {}));
        QCOMPARE(outcome.errorAs<RunError>()->words, QStringLiteral("aider cannot run jobs on this Mac yet."));
        QCOMPARE(control->pid(), 0);
        // The three values fit a quarter of the limit, held between 20 and 120 seconds: 600 gives
        // 150 and is cut to 120, 60 gives 15 and is raised to 20, 200 gives 50 as it is.
        QCOMPARE(CLIRun::readShellTimeoutMs(600), 120000);
        QCOMPARE(CLIRun::readShellTimeoutMs(60), 20000);
        QCOMPARE(CLIRun::readShellTimeoutMs(200), 50000);
    }
};

QL_TEST(TestStreamReader)
#include "tst_StreamReader.moc"
