#include "Quorlith/Runner/ComputerTools.h"

#include "Quorlith/Runner/ComputerEventTail.h"
#include "Quorlith/Runner/ComputerFiles.h"
#include "Quorlith/Runner/ComputerServes.h"
#include "Quorlith/Runner/ControlWatch.h"
#include "Quorlith/Runner/EngineSearch.h"
#include "Quorlith/Runner/JobControl.h"
#include "Quorlith/Runner/LoginShell.h"
#include "Quorlith/Runner/ProviderCall.h"
#include "Quorlith/Wire/ServerText.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>

#include <algorithm>
#include <cmath>

namespace {

ComputerAgent::Prepared off(std::optional<QString> reason) {
    ComputerAgent::Prepared prepared;
    prepared.reason = std::move(reason);
    return prepared;
}

}

namespace ComputerAgent {

std::optional<QString> installedScriptPath() {
    const QFileInfo installed(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/quorlith/computer/kov-agent.mjs"));
    if (!installed.isFile()) return std::nullopt;
    return installed.canonicalFilePath();
}

QString nodeMissingSentence() {
    return QStringLiteral("Computer control needs Node.js 22 or newer on this Mac, and I could not find it. Install it from "
                          "nodejs.org (or run: brew install node), then send the job again. This job runs without it.");
}

QString didNotStartSentence() {
    return QStringLiteral("The computer tools did not start on this Mac, so the job runs without them.");
}

QStringList nodeCandidates(const QString& home) {
    QStringList candidates{QStringLiteral("/home/linuxbrew/.linuxbrew/bin/node"), QStringLiteral("/usr/local/bin/node"),
                           home + QStringLiteral("/.local/bin/node"), home + QStringLiteral("/.volta/bin/node")};
    const QDir versions(home + QStringLiteral("/.nvm/versions/node"));
    if (versions.exists()) {
        QStringList names = versions.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::NoSort);
        std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) { return a > b; });
        for (const QString& name : names) candidates << versions.absoluteFilePath(name) + QStringLiteral("/bin/node");
    }
    candidates << QStringLiteral("/usr/bin/node");
    return candidates;
}

std::optional<int> nodeMajor(const QString& versionOutput) {
    const QString text = versionOutput.trimmed().mid(1);
    const QStringList pieces = text.split(QLatin1Char('.'), Qt::SkipEmptyParts);
    bool ok = false;
    const int major = (pieces.isEmpty() ? QString() : pieces.first()).toInt(&ok, 10);
    if (!ok) return std::nullopt;
    return major;
}

QCoro::Task<std::optional<QString>> findNode(bool unfenced) {
    QStringList candidates = nodeCandidates(QDir::homePath());
    if (const std::optional<QString> found = co_await findExecutable(QStringLiteral("node"), unfenced)) candidates << *found;
    Fence::Sight sight;
    sight.unfencedAllowed = unfenced;
    // Built outside the awaited call: GCC 12 cannot put an initializer list into a coroutine frame.
    const QStringList versionArguments(QStringLiteral("--version"));
    for (const QString& candidate : candidates) {
        if (!isExecutableFile(candidate)) continue;
        LoginShell::Result result;
        try {
            result = co_await LoginShell::run(candidate, versionArguments, std::nullopt, std::nullopt, 10, {}, nullptr, nullptr, sight);
        } catch (const LoginShell::Failure&) {
            continue;
        }
        const std::optional<int> major = nodeMajor(result.standardOutput);
        if (major && *major >= 22) co_return candidate;
    }
    co_return std::nullopt;
}

QStringList launchArguments(const QString& script, const QString& provider, const QString& dir, const QString& cwd,
                            const QString& mode, const QString& job, const QString& node) {
    return {script,          QStringLiteral("computer-launch"), QStringLiteral("--provider"), provider,
            QStringLiteral("--dir"), dir,                       QStringLiteral("--cwd"),      cwd,
            QStringLiteral("--toolset"), QStringLiteral("full"), QStringLiteral("--mode"),    mode,
            QStringLiteral("--job=") + job,                      QStringLiteral("--node"),    node,
            QStringLiteral("--agent"), script,                   QStringLiteral("--approvals"), QStringLiteral("--write")};
}

Prepared readLaunch(const QString& standardOutput) {
    const QStringList lines = standardOutput.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    auto last = std::find_if(lines.crbegin(), lines.crend(), [](const QString& line) { return line.startsWith(QLatin1Char('{')); });
    if (last == lines.crend()) return off(didNotStartSentence());
    CLIArgs::ComputerLaunch launch;
    try {
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(last->toUtf8(), &error);
        if (error.error != QJsonParseError::NoError || !document.isObject()) return off(didNotStartSentence());
        launch = CLIArgs::ComputerLaunch::fromJson(document.object());
    } catch (const Failure&) {
        return off(didNotStartSentence());
    }
    if (!launch.computer) return off(launch.why);
    Prepared prepared;
    prepared.ready = true;
    prepared.launch = launch;
    return prepared;
}

QCoro::Task<Prepared> prepareWith(Context context, QString node, QString script, QString job, QString engine, QString folder, QString mode) {
    // The watch holds the run's answer key; without one no answer of the owner could be signed.
    if (!context.watch) co_return off(didNotStartSentence());
    const std::optional<ComputerSessionFiles> files = ComputerFiles::make(job, context.watch->answerKeys());
    if (!files) co_return off(std::nullopt);
    // Forgets the key in the watch that made it, if that is still there.
    const QPointer<ControlWatch> watch = context.watch;
    auto forget = [watch, dir = files->dir] {
        if (watch) watch->answerKeys().forget(dir);
    };

    // The tools look at the display they are to work (they run in the job's fence, as the job's).
    Fence::Sight sight = ComputerFiles::sight(*files);
    sight.lent << script;
    sight.unfencedAllowed = context.unfencedAllowed;
    LoginShell::Result result;
    try {
        // The tools know the job by its folder's safe name: nothing the service chose reaches their
        // command line.
        result = co_await LoginShell::run(node, launchArguments(script, engine, files->dir, folder, mode, files->name(), node), std::nullopt,
                                     std::nullopt, 20, {}, nullptr, nullptr, sight);
    } catch (const LoginShell::Failure&) {
        forget();
        co_return off(didNotStartSentence());
    }
    if (result.status != 0) {
        forget();
        co_return off(didNotStartSentence());
    }
    Prepared prepared = readLaunch(result.standardOutput);
    if (!prepared.ready) {
        forget();
        co_return prepared;
    }
    // The AI tool's tools act through this process, which alone (with the application) holds the key
    // that the owner's answers are signed with.
    if (!context.serves) {
        forget();
        co_return off(didNotStartSentence());
    }
    const QByteArray key = watch ? watch->answerKeys().key(files->dir) : QByteArray();
    if (key.isEmpty()) co_return off(didNotStartSentence());
    const bool serving = co_await context.serves->start(node, script, *files, mode, key, context.unfencedAllowed);
    if (!serving) {
        forget();
        co_return off(didNotStartSentence());
    }
    prepared.files = files;
    co_return prepared;
}

std::optional<Endpoint> providerEndpoint(const ProviderHosts& hosts, const QString& provider,
                                        const QMap<QString, QString>& values) {
    auto joined = [](QString base, const QString& path) {
        while (base.endsWith(QLatin1Char('/'))) base.chop(1);
        return base + path;
    };
    if (provider == QLatin1String("anthropic")) {
        Endpoint endpoint{joined(hosts.anthropic().toString(), QStringLiteral("/v1/messages")),
                          {{QStringLiteral("anthropic-version"), ProviderHosts::anthropicVersion()}}};
        if (const auto workspace = CLIArgs::workspaceID(values))
            endpoint.headers.insert(QStringLiteral("anthropic-workspace-id"), *workspace);
        return endpoint;
    }
    if (const auto base = hosts.openAICompatible(provider))
        return Endpoint{joined(base->toString(), QStringLiteral("/chat/completions")), {}};
    return std::nullopt;
}

QByteArray jobDocument(const QString& job, const QString& provider, const QString& model, const QMap<QString, QString>& values,
                       const QString& mode, const QString& prompt, const QString& dir, const QByteArray& answerKey,
                       const Endpoint& endpoint) {
    QJsonObject keyValues;
    for (auto it = values.cbegin(); it != values.cend(); ++it) keyValues.insert(it.key(), it.value());
    const QJsonObject document{
        {QStringLiteral("engine"), QString(QStringLiteral("key:") + provider)},
        {QStringLiteral("model"), model},
        {QStringLiteral("prompt"), prompt},
        {QStringLiteral("mode"), mode},
        {QStringLiteral("toolset"), QStringLiteral("full")},
        {QStringLiteral("job"), job},
        {QStringLiteral("dir"), dir},
        {QStringLiteral("values"), keyValues},
        {QStringLiteral("approvals"), true},
        // The key the owner's answers are signed with reaches the script here, on its standard input only.
        {QStringLiteral("answerKey"), QString::fromLatin1(answerKey.toHex())},
        {QStringLiteral("endpoint"), endpoint.url},
        {QStringLiteral("headers"), endpoint.headers},
    };
    return QJsonDocument(document).toJson(QJsonDocument::Compact);
}

std::optional<QString> lastPlainLine(const QString& standardOutput, const QString& standardError) {
    for (const QString* text : {&standardError, &standardOutput}) {
        std::optional<QString> kept;
        for (const QString& piece : text->split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const QString line = trimSpacesAndTabs(piece);
            if (!line.isEmpty() && !line.startsWith(QLatin1Char('{'))) kept = line;
        }
        if (kept) return graphemeHead(*kept, 400);
    }
    return std::nullopt;
}

JobResult readJobAnswer(const LoginShell::Result& result, const QString& model) {
    std::optional<QJsonObject> record;
    for (const QString& line : result.standardOutput.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QJsonDocument document = QJsonDocument::fromJson(line.toUtf8());
        if (!document.isObject()) continue;
        const QJsonObject object = document.object();
        if (object.isEmpty() || object.value(QStringLiteral("type")) != QJsonValue(QStringLiteral("result"))) continue;
        record = object;
    }
    if (!record) {
        const QString log = graphemeTail(result.standardError, 2000);
        if (result.status == 2) {
            if (const std::optional<QString> line = lastPlainLine(result.standardOutput, result.standardError))
                throw RunError(*line, log, QStringLiteral("refused"));
        }
        throw RunError(QStringLiteral("The computer job ended without an answer on this Mac."), log);
    }
    JobResult answer;
    const QJsonValue ok = record->value(QStringLiteral("ok"));
    answer.ok = ok.isBool() && ok.toBool();
    if (record->value(QStringLiteral("output")).isString()) answer.output = record->value(QStringLiteral("output")).toString();
    std::optional<QString> error;
    if (record->value(QStringLiteral("error")).isString()) error = record->value(QStringLiteral("error")).toString();
    else if (result.status == 2) error = lastPlainLine(result.standardOutput, result.standardError);
    if (!answer.ok) answer.error = error.value_or(QStringLiteral("The computer job did not finish."));
    answer.model = record->value(QStringLiteral("model")).isString() ? record->value(QStringLiteral("model")).toString() : model;
    return answer;
}

std::optional<RunError> runFailure(const LoginShell::Failure& failure, double limit) {
    switch (failure.kind()) {
    case LoginShell::Failure::Kind::timedOut: {
        const qint64 seconds = std::isfinite(limit) ? qint64(limit) : 0;
        return RunError(QStringLiteral("The job took longer than ") + QString::number(seconds / 60) +
                            QStringLiteral(" minutes, so this Mac stopped it."),
                        std::nullopt, QStringLiteral("timeout"), QString::number(seconds));
    }
    case LoginShell::Failure::Kind::stopped:
        return RunError(QStringLiteral("Stopped on this Mac."), std::nullopt, QStringLiteral("stopped"));
    case LoginShell::Failure::Kind::notStarted:
        break;
    }
    return std::nullopt;
}

CLIRun::Step noticeStep(const QString& text) {
    CLIRun::Step step;
    step.n = 97;
    step.text = text;
    step.kind = QStringLiteral("other");
    step.status = QStringLiteral("done");
    return step;
}

QCoro::Task<std::optional<JobResult>> runJobWith(Context context, QString node, QString script, ClaimedJob job, QString provider, QString model,
                                                 QMap<QString, QString> values, QString mode, QString prompt,
                                                 std::shared_ptr<JobControl> control, StepSink post) {
    const std::optional<Endpoint> endpoint = providerEndpoint(context.hosts, provider, values);
    if (!endpoint) {
        // A provider the tools cannot call: the job is answered without them, as with no tools at all.
        if (post) post(noticeStep(QStringLiteral("The computer tools cannot use this AI's key on this Mac, so the job runs without them.")));
        co_return std::nullopt;
    }
    const std::optional<ComputerSessionFiles> files =
        context.watch ? ComputerFiles::make(job.id, context.watch->answerKeys()) : std::nullopt;
    if (!files) {
        if (post) post(noticeStep(didNotStartSentence()));
        co_return std::nullopt;
    }
    if (control) control->setStopFile(files->stopFile());
    const QByteArray document =
        jobDocument(files->name(), provider, model, values, mode, prompt, files->dir, context.watch->answerKeys().key(files->dir), *endpoint);

    auto* tail = new ComputerEventTail(context, *files, job.id, job.title, post);
    tail->start();
    const double limit = control ? control->limit() : 600;
    const QStringList arguments{script, QStringLiteral("computer-job")};
    Fence::Sight sight = ComputerFiles::sight(*files);
    sight.lent << script;
    sight.unfencedAllowed = context.unfencedAllowed;
    LoginShell::Result result;
    try {
        result = co_await LoginShell::run(node, arguments, QString::fromUtf8(document), std::nullopt, limit, {}, control, nullptr, sight);
    } catch (const LoginShell::Failure& failure) {
        tail->finish();
        if (std::optional<RunError> error = runFailure(failure, limit)) throw *error;
        throw;
    }
    tail->finish();
    co_return readJobAnswer(result, model);
}

}
