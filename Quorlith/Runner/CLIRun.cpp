#include "Quorlith/Runner/CLIRun.h"

#include "Quorlith/Runner/EngineSearch.h"
#include "Quorlith/Runner/JobControl.h"
#include "Quorlith/Runner/LoginShell.h"
#include "Quorlith/Runner/ProviderCall.h"
#include "Quorlith/Runner/RunError.h"
#include "Quorlith/Runner/RunFolder.h"
#include "Quorlith/Runner/StreamReader.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcessEnvironment>
#include <QRegularExpression>

#include <cmath>

namespace CLIRun {

namespace {

const QString claudeId = QStringLiteral("claude-code");
const QString geminiId = QStringLiteral("gemini-cli");
const QString resultMark = QStringLiteral("\"type\":\"result\"");
const QString museId = QStringLiteral("muse-code");

// Muse Code takes its prompt as one argument, and the kernel refuses any single argument of 128 KiB or
// more (its terminating zero included) with E2BIG before the tool starts.
constexpr qsizetype musePromptLimit = 128 * 1024 - 1;

// The values in a tool's environment (the job's own and what it inherits) that are secrets, by their
// names.
QStringList secretValues(const QMap<QString, QString>& env) {
    static const QRegularExpression secretName(QStringLiteral("KEY|TOKEN|SECRET|PASSWORD"), QRegularExpression::CaseInsensitiveOption);
    QStringList values;
    for (auto it = env.begin(); it != env.end(); ++it)
        if (secretName.match(it.key()).hasMatch()) values << it.value();
    const QProcessEnvironment inherited = QProcessEnvironment::systemEnvironment();
    for (const QString& name : inherited.keys())
        if (secretName.match(name).hasMatch()) values << inherited.value(name);
    return values;
}

// The last line of Claude Code's output that carries its result, kept by the line handler whatever
// the capture of standard output kept.
class ResultLine final {
public:
    void offer(const QString& line) {
        if (!line.contains(resultMark)) return;
        QMutexLocker locker(&lock_);
        line_ = line;
    }
    [[nodiscard]] std::optional<QString> get() {
        QMutexLocker locker(&lock_);
        return line_;
    }

private:
    QMutex lock_;
    std::optional<QString> line_;
};

[[noreturn]] void failGeneral(const QString& engine, const LoginShell::Result& result, const QString& log,
                              const QStringList& secrets) {
    const QString output = maskSecrets(result.standardError.isEmpty() ? result.standardOutput : result.standardError, secrets);
    QStringList lines;
    for (const QString& line : output.split(QLatin1Char('\n')))
        if (!line.isEmpty()) lines << line;
    QString errorLine;
    for (const QString& line : std::as_const(lines))
        if (line.contains(QStringLiteral("error"), Qt::CaseInsensitive)) {
            errorLine = line;
            break;
        }
    if (errorLine.isEmpty()) errorLine = lines.isEmpty() ? QStringLiteral("exit ") + QString::number(result.status) : lines.last();
    throw RunError(cliDisplayName(engine) + QStringLiteral(" stopped with an error on this Mac: ") + graphemeHead(errorLine, 300), log);
}

// A run whose configuration could not be put into its private folder (the read guard of a read-only
// job, the MCP servers, Grok CLI's prompt file): it does not start rather than run unguarded or with keys on its command line.
RunError unconfigured(const QString& engine) {
    return RunError(cliDisplayName(engine) + QStringLiteral(" could not be set up safely on this Mac (its private job folder "
                                                             "could not be written), so nothing ran."));
}

JobResult succeed(const QString& output, const QString& engine, const std::optional<QString>& model) {
    JobResult result;
    result.ok = true;
    result.output = output;
    result.model = model && !model->isEmpty() ? *model : engine;
    return result;
}

// The general rule: the exit status decides; a clean exit answers with the trimmed output. Output that
// outgrew the capture is marked as cut, never passed off as whole.
JobResult readGeneral(const QString& engine, const LoginShell::Result& result, const QString& log, const std::optional<QString>& model,
                      const QStringList& secrets) {
    if (result.status != 0) failGeneral(engine, result, log, secrets);
    QString answer = result.standardOutput.trimmed();
    if (result.outputCut) answer = QStringLiteral("…") + answer;
    return succeed(answer, engine, model);
}

}

bool FirstLine::take() {
    QMutexLocker locker(&lock_);
    if (seen_) return false;
    seen_ = true;
    return true;
}

bool hasToolCallMarkup(const QString& answer) {
    static const QRegularExpression markup(
        QStringLiteral("<\\s*/?\\s*(?:[a-z]+:)?(?:invoke|function_calls|function_results|parameter|tool_use|tool_result|"
                       "tool_call)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    return markup.match(answer).hasMatch();
}

std::optional<JobResult> readClaudeResult(const QString& line, int status, const QString& log, const std::optional<QString>& model,
                                          const QStringList& secrets) {
    const QJsonDocument document = QJsonDocument::fromJson(line.toUtf8());
    if (!document.isObject()) return std::nullopt;
    const QJsonObject object = document.object();
    const QJsonValue resultValue = object.value(QStringLiteral("result"));
    const QString answer = resultValue.isString() ? resultValue.toString() : QString();
    const bool isError = object.value(QStringLiteral("is_error")) == QJsonValue(true);
    if (isError || status != 0)
        throw RunError(answer.isEmpty() ? QStringLiteral("Claude Code stopped with an error on this Mac.") : graphemeHead(maskSecrets(answer, secrets), 400),
                       log);
    if (hasToolCallMarkup(answer))
        throw RunError(QStringLiteral("Claude Code wrote its steps out as text instead of running them, so nothing ran on "
                                      "this Mac."),
                       log);
    JobResult made = succeed(answer, claudeId, model);
    made.usage = usageFromResult(object);
    return made;
}

qint64 readShellTimeoutMs(double limitSeconds) {
    const qint64 quarter = qint64(limitSeconds * 1000.0 * 0.25);
    return std::clamp<qint64>(quarter, 20000, 120000);
}

QCoro::Task<JobResult> run(QString engine, QString path, QString prompt, std::optional<QString> model, Toolset toolset,
                           QString folder, QStringList folders, std::optional<CLIArgs::Launch> launch,
                           std::optional<CLIArgs::ReadRule> readRule, std::optional<QStringList> readAllow,
                           std::shared_ptr<JobControl> control, std::optional<CLIArgs::ComputerLaunch> computer,
                           Options options, Callbacks callbacks) {
    if (engine == museId && prompt.toUtf8().size() > musePromptLimit)
        throw RunError(QStringLiteral("This job's prompt is longer than Muse Code can take (128 KiB), so nothing ran. Send a "
                                      "shorter prompt or pick another AI for it."));
    const QStringList runFolders = QStringList{folder} + folders;
    const QString home = QDir::homePath();
    const QString mcpConfig = CLIArgs::jobMCPConfig(home);
    // The run's private folder for the configuration handed to the tool; removed when the run is over.
    const RunFolder configFolder;
    const std::optional<CLIArgs::Built> built = CLIArgs::buildArguments(engine, prompt, model, toolset, runFolders, QString(),
                                                                        mcpConfig, readRule, readAllow, configFolder.path());
    if (!built) throw RunError(cliDisplayName(engine) + QStringLiteral(" cannot run jobs on this Mac yet."));
    if (built->refused) throw RunError(*built->refused);
    if (built->unguarded || built->unwritten) throw unconfigured(engine);

    QStringList arguments = CLIArgs::applyLaunch(launch, built->arguments, engine);
    arguments = CLIArgs::applyPermissionMode(arguments, engine, toolset);
    arguments = CLIArgs::mergeComputerArgs(arguments, engine, toolset == Toolset::full ? computer : std::nullopt);
    arguments = CLIArgs::applyEffort(arguments, engine, options.effort);
    if (options.quickChat) arguments = CLIArgs::insertQuickChatArgs(arguments, engine, options.effort);
    // The last word on the line: nothing but this computer's own flags reaches the tool.
    if (CLIArgs::strayFlag(engine, arguments)) throw RunError(CLIArgs::strayFlagSentence());
    const std::optional<QStringList> handedOver = CLIArgs::handOverConfig(arguments, configFolder.path().value_or(QString()));
    if (!handedOver) throw unconfigured(engine);
    arguments = *handedOver;

    const bool isClaude = engine == claudeId;
    auto reader = std::make_shared<StreamReader>(callbacks.onPartial, callbacks.onStep, callbacks.onEvent);
    auto firstLine = std::make_shared<FirstLine>();
    auto resultLine = std::make_shared<ResultLine>();
    const double limit = control ? control->limit() : 600.0;
    const qint64 limitSeconds = qint64(limit);

    QMap<QString, QString> env;
    if (toolset == Toolset::read) {
        const QString value = QString::number(readShellTimeoutMs(limit));
        env.insert(QStringLiteral("BASH_DEFAULT_TIMEOUT_MS"), value);
        env.insert(QStringLiteral("BASH_MAX_TIMEOUT_MS"), value);
    } else if (toolset == Toolset::full && computer && computer->env) {
        env = *computer->env;
    }
    if (engine == geminiId) {
        // Gemini CLI falls back to its default approval mode in a folder it does not trust, which would
        // undo the mode this computer grants. The job's folder is trusted for this run only, through the
        // tool's own switch; the owner's own trust list is never touched.
        env.insert(QStringLiteral("GEMINI_CLI_TRUST_WORKSPACE"), QStringLiteral("true"));
    }
    if (isClaude) {
        const QMap<QString, QString> compact = CLIArgs::compactWindowEnvironment(options.compactWindow);
        for (auto it = compact.begin(); it != compact.end(); ++it) env.insert(it.key(), it.value());
    }
    if (callbacks.onEvent) callbacks.onEvent(RunnerSpeed::Event::spawned);

    const auto onEvent = callbacks.onEvent;
    LoginShell::LineHandler handler = [isClaude, reader, firstLine, resultLine, onEvent](const QString& line) {
        if (isClaude) {
            resultLine->offer(line);
            reader->read(line);
        } else if (onEvent && firstLine->take()) {
            onEvent(RunnerSpeed::Event::line);
        }
    };

    LoginShell::Result result;
    try {
        Fence::Sight sight;
        sight.kept = options.writable;
        sight.lent = runFolders;
        // The run's configuration (the read guard, the settings, the MCP servers), read and never written.
        if (const std::optional<QString> config = configFolder.path()) sight.lent << *config;
        sight.unfencedAllowed = options.unfencedAllowed;
        if (toolset == Toolset::full && computer) sight.lent << options.computerLent;
        sight.engine = engine;
        result = co_await LoginShell::run(path, arguments, built->input, folder, limit, env, control, handler, sight);
    } catch (const LoginShell::Failure& failure) {
        switch (failure.kind()) {
        case LoginShell::Failure::Kind::stopped:
            throw RunError(QStringLiteral("Stopped on this Mac."), std::nullopt, QStringLiteral("stopped"));
        case LoginShell::Failure::Kind::timedOut:
            if (const auto folderName = reader->privacyFolder())
                throw RunError(CLIArgs::privacySentence(*folderName), std::nullopt, QStringLiteral("needs_permission"), *folderName);
            throw RunError(cliDisplayName(engine) + QStringLiteral(" took longer than ") + QString::number(limitSeconds / 60) +
                               QStringLiteral(" minutes, so this Mac stopped it."),
                           std::nullopt, QStringLiteral("timeout"), QString::number(limitSeconds));
        case LoginShell::Failure::Kind::notStarted: throw;
        }
        throw;
    }

    if (const std::optional<QJsonObject> limits = reader->limits(); limits && callbacks.onPlan)
        callbacks.onPlan(QJsonDocument(QJsonObject{{QStringLiteral("provider"), engine}, {QStringLiteral("plan"), *limits}})
                             .toJson(QJsonDocument::Compact));
    if (const auto folderName = reader->privacyFolder())
        throw RunError(CLIArgs::privacySentence(*folderName), std::nullopt, QStringLiteral("needs_permission"), *folderName);

    // What goes to the service as the job's log or error never carries a key the tool printed.
    const QStringList secrets = secretValues(env);
    const QString output = result.standardError.isEmpty() ? result.standardOutput : result.standardError;
    const QString log = graphemeTail(maskSecrets(output, secrets), 4000);

    if (isClaude) {
        std::optional<QString> line = resultLine->get();
        // Claude Code spoke its streamed format but no result came through: its raw stream is never an
        // answer.
        if (!line && reader->sawObject()) throw RunError(QStringLiteral("Claude Code stopped with an error on this Mac."), log);
        if (!line && !result.outputCut) line = result.standardOutput;
        if (line)
            if (std::optional<JobResult> made = readClaudeResult(*line, result.status, log, model, secrets)) co_return *made;
        co_return readGeneral(engine, result, log, model, secrets);
    }

    if (engine == QLatin1String("muse-code")) {
        if (const std::optional<CLIArgs::ResultLines> lines = CLIArgs::parseResultLines(result.standardOutput)) {
            if (lines->error)
                throw RunError(QStringLiteral("Muse Code stopped with an error on this Mac: ") + graphemeHead(maskSecrets(*lines->error, secrets), 300), log);
            if (result.status == 0 || !lines->text.isEmpty()) co_return succeed(lines->text, engine, model);
        }
        co_return readGeneral(engine, result, log, model, secrets);
    }

    if (engine == QLatin1String("grok-cli")) {
        const CLIArgs::GrokOutput grok = CLIArgs::parseGrokOutput(result.standardOutput, result.standardError, result.status);
        if (grok.error) throw RunError(maskSecrets(*grok.error, secrets), log);
        if (hasToolCallMarkup(grok.answer))
            throw RunError(QStringLiteral("Grok CLI wrote its steps out as text instead of running them, so nothing ran on this Mac."),
                           log);
        JobResult made = succeed(grok.answer, engine, model);
        if (grok.sessionId) made.log = QStringLiteral("grok session ") + *grok.sessionId;
        co_return made;
    }

    co_return readGeneral(engine, result, log, model, secrets);
}

}
