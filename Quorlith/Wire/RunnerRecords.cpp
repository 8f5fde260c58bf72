/*
 * Reads the jobs, keys and error words the service sends a runner, and builds the JSON bodies the
 * runner sends back. A claim body asks for work, the claim answer yields the job to run, and
 * renew, partial, step, note and result bodies report on it, each naming the runner. Long texts in
 * partial and step bodies are cut by two helpers that count whole visible characters rather than
 * code units. Further small helpers split an engine reference, name a mode and give the app
 * version.
 */
#include "Quorlith/Wire/RunnerRecords.h"

#include "Quorlith/Wire/Json.h"
#include "Quorlith/Wire/ServerText.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QTextBoundaryFinder>

namespace CLIArgs {

Launch Launch::fromJson(const QJsonValue& json) {
    const JsonReader read(json);
    Launch launch;
    launch.provider = read.optString(QStringLiteral("provider"));
    launch.mode = read.optString(QStringLiteral("mode"));
    launch.modeArgs = read.strings(QStringLiteral("modeArgs"));
    launch.effortArgs = read.strings(QStringLiteral("effortArgs"));
    launch.readOnly = read.optBool(QStringLiteral("readOnly"));
    return launch;
}

QJsonObject Launch::toJson() const {
    return JsonWriter()
        .set(QStringLiteral("provider"), provider)
        .set(QStringLiteral("mode"), mode)
        .set(QStringLiteral("modeArgs"), QJsonArray::fromStringList(modeArgs))
        .set(QStringLiteral("effortArgs"), QJsonArray::fromStringList(effortArgs))
        .set(QStringLiteral("readOnly"), readOnly)
        .object();
}

ReadRule ReadRule::fromJson(const QJsonValue& json) {
    const JsonReader read(json);
    ReadRule rule;
    rule.args = read.optStrings(QStringLiteral("args"));
    rule.allow = read.optStrings(QStringLiteral("allow"));
    rule.deny = read.optStrings(QStringLiteral("deny"));
    return rule;
}

FollowUp FollowUp::fromJson(const QJsonValue& json) {
    const JsonReader read(json);
    FollowUp followUp;
    followUp.at = read.optString(QStringLiteral("at"));
    followUp.text = read.string(QStringLiteral("text"));
    return followUp;
}

}

LocalModels::Pull LocalModels::Pull::fromJson(const QJsonValue& json) {
    const JsonReader read(json);
    return Pull{read.optString(QStringLiteral("provider")), read.optString(QStringLiteral("model"))};
}

// No member is required here, so a job may carry an input that sets none of them.
RunnerInput RunnerInput::fromJson(const QJsonValue& json) {
    const JsonReader read(json);
    RunnerInput input;
    input.purpose = read.optString(QStringLiteral("purpose"));
    input.permissionMode = read.optString(QStringLiteral("permissionMode"));
    input.effort = read.optString(QStringLiteral("effort"));
    input.launch = read.optRecord<CLIArgs::Launch>(QStringLiteral("launch"));
    input.cleared = read.optBool(QStringLiteral("cleared"));
    input.followUps = read.optList<CLIArgs::FollowUp>(QStringLiteral("followUps"));
    input.contextProfile = read.optString(QStringLiteral("contextProfile"));
    input.compactWindow = read.optInteger(QStringLiteral("compactWindow"));
    input.localPull = read.optRecord<LocalModels::Pull>(QStringLiteral("localPull"));
    return input;
}

ClaimedJob ClaimedJob::fromJson(const QJsonValue& json) {
    const JsonReader read(json);
    ClaimedJob job;
    job.id = read.string(QStringLiteral("id"));
    // Every report of the job goes to a path made of its id: an id that cannot stand as one path segment
    // would address another resource of the service (or none), so such a job is not taken.
    if (job.id.isEmpty() || job.id == QLatin1String(".") || job.id == QLatin1String(".."))
        throw DecodingError(QStringLiteral("$.id"), QStringLiteral("not a job id"));
    // Kind, title and prompt are required like the id; a job lacking one fails to read rather than
    // starting half described.
    job.kind = read.string(QStringLiteral("kind"));
    job.title = read.string(QStringLiteral("title"));
    job.prompt = read.string(QStringLiteral("prompt"));
    job.engine = read.optString(QStringLiteral("engine"));
    job.model = read.optString(QStringLiteral("model"));
    job.tools = read.optBool(QStringLiteral("tools"));
    job.toolset = read.optString(QStringLiteral("toolset"));
    job.timeoutMs = read.optInteger(QStringLiteral("timeoutMs"));
    job.readRule = read.optRecord<CLIArgs::ReadRule>(QStringLiteral("readRule"));
    job.readAllow = read.optStrings(QStringLiteral("readAllow"));
    job.input = read.optRecord<RunnerInput>(QStringLiteral("input"));
    return job;
}

// False when the job has no input or the input no profile; the text is compared exactly, so "Chat"
// does not count.
bool ClaimedJob::isQuickChat() const {
    return input && input->contextProfile && *input->contextProfile == QLatin1String("chat");
}

ClaimAnswer ClaimAnswer::fromJson(const QJsonValue& json) {
    const JsonReader read(json);
    ClaimAnswer answer;
    answer.job = read.optRecord<ClaimedJob>(QStringLiteral("job"));
    answer.jobs = read.optList<ClaimedJob>(QStringLiteral("jobs"));
    return answer;
}

// A list with something in it wins over the single `job`, and only its first entry is taken. An
// empty list falls through to `job`, which may itself be none: no work.
std::optional<ClaimedJob> ClaimAnswer::jobToRun() const {
    if (jobs && !jobs->isEmpty()) return jobs->first();
    return job;
}

KeyAnswer KeyAnswer::fromJson(const QJsonValue& json) {
    const JsonReader read(json);
    KeyAnswer answer;
    answer.provider = read.string(QStringLiteral("provider"));
    answer.values = read.stringMap(QStringLiteral("values"));
    return answer;
}

ServerWords ServerWords::fromJson(const QJsonValue& json) {
    const JsonReader read(json);
    return ServerWords{read.optString(QStringLiteral("error"))};
}

QJsonObject JobUsage::dictionary() const {
    return JsonWriter()
        .set(QStringLiteral("inputTokens"), inputTokens)
        .set(QStringLiteral("outputTokens"), outputTokens)
        .set(QStringLiteral("cacheReadTokens"), cacheReadTokens)
        .set(QStringLiteral("cacheWriteTokens"), cacheWriteTokens)
        .set(QStringLiteral("costUsd"), costUsd)
        .set(QStringLiteral("durationMs"), durationMs)
        .object();
}

namespace {

// Splits at the first separator that ends a non-empty piece: separators at the start (or right after
// another) are skipped; what follows, when not empty, is the second piece, taken whole.
QStringList cutOnce(const QString& text, QChar separator) {
    // With ':' as the separator, ":a::b" starts at 1 and is split at 2, giving "a" and ":b"; "a:"
    // gives only "a".
    qsizetype start = 0;
    while (start < text.size() && text.at(start) == separator) ++start;
    // Empty text, or text of separators alone, has no piece at all, so callers must check before
    // taking the first.
    if (start >= text.size()) return {};
    const qsizetype at = text.indexOf(separator, start);
    if (at < 0) return {text.mid(start)};
    QStringList pieces{text.mid(start, at - start)};
    // Everything after the splitting separator is the second piece, further separators and all.
    if (at + 1 < text.size()) pieces << text.mid(at + 1);
    return pieces;
}

}

// An '@' and what follows it are cut off first, then the rest is split at its first ':'.
// "cli:foo@box" becomes kind cli with the name "foo", and "local:foo:7b" keeps "foo:7b" as the
// name, later colons included.
std::optional<EngineRoute> parseEngine(const QString& reference) {
    const QStringList atPieces = cutOnce(reference, QLatin1Char('@'));
    const QString head = atPieces.isEmpty() ? reference : atPieces.first();
    const QStringList pieces = cutOnce(head, QLatin1Char(':'));
    // "cli" and "cli:" both give one piece, so a reference without a name is refused before its
    // prefix is looked at.
    if (pieces.size() != 2) return std::nullopt;
    EngineRoute route;
    route.name = pieces.at(1);
    if (pieces.first() == QLatin1String("cli")) route.kind = EngineRoute::Kind::cli;
    else if (pieces.first() == QLatin1String("key")) route.kind = EngineRoute::Kind::key;
    else if (pieces.first() == QLatin1String("local")) route.kind = EngineRoute::Kind::local;
    else return std::nullopt;
    return route;
}

// Any text not listed, the empty one included, is shown as "Command".
QString modeDisplayName(const QString& mode) {
    if (mode == QLatin1String("recon")) return QStringLiteral("Recon");
    if (mode == QLatin1String("clearance")) return QStringLiteral("Clearance");
    if (mode == QLatin1String("full_ops")) return QStringLiteral("Full ops");
    return QStringLiteral("Command");
}

// Never gives an empty text: when Qt reports no version, "0" stands in.
QString appVersion() {
    const QString version = QCoreApplication::applicationVersion();
    return version.isEmpty() ? QStringLiteral("0") : version;
}

// Both cuts look only at a window of the text near the end they keep, widened until it holds enough
// characters: they run for every streamed piece of an answer, whose full text can be megabytes long.
QString graphemeHead(const QString& text, qsizetype count) {
    if (count <= 0) return {};
    // Every character takes at least one code unit, so a text of `count` units or fewer cannot
    // hold more than `count` characters and needs no search.
    if (text.size() <= count) return text;
    // For a count of 2000 the first window is 8016 units and the next 32064. The growth ends the
    // loop: once the window covers the text, `whole` is true and each path below returns.
    for (qsizetype window = count * 4 + 16;; window *= 4) {
        const bool whole = window >= text.size();
        const QString part = whole ? text : text.left(window);
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, part);
        qsizetype seen = 0;
        qsizetype position = 0;
        while (seen < count && (position = finder.toNextBoundary()) != -1) ++seen;
        // The window ran out before `count` characters were found. If it was the whole text there
        // is nothing to cut; otherwise a larger window is tried.
        if (seen < count) {
            if (whole) return text;
            continue;
        }
        // A boundary at the window's edge is not proven: the next character may belong to the cluster.
        if (position < part.size() || whole) return text.left(position);
    }
}

// The mirror of graphemeHead: it takes the window from the end of the text and steps backwards, so
// the doubt about a cut character lies at position 0 instead of at the window's far edge.
QString graphemeTail(const QString& text, qsizetype count) {
    if (count <= 0) return {};
    if (text.size() <= count) return text;
    for (qsizetype window = count * 4 + 16;; window *= 4) {
        const bool whole = window >= text.size();
        const QString part = whole ? text : text.right(window);
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, part);
        finder.toEnd();
        qsizetype seen = 0;
        qsizetype position = part.size();
        while (seen < count) {
            const qsizetype previous = finder.toPreviousBoundary();
            if (previous < 0) break;
            position = previous;
            ++seen;
        }
        // Position 0 of a partial window is where right() cut the text, perhaps inside a
        // character, so it is not accepted as a start and the window grows. In the whole text,
        // position 0 is a true start.
        if (seen < count || (position == 0 && !whole)) {
            if (whole) return text;
            continue;
        }
        return part.mid(position);
    }
}

QJsonObject renewBody(const QString& runner) {
    return {{QStringLiteral("runner"), runner}, {QStringLiteral("renew"), true}};
}

// Sends the end of the text, not the start: of 5000 plain letters, the last 2000 go out.
QJsonObject partialBody(const QString& runner, const QString& text) {
    return {{QStringLiteral("runner"), runner}, {QStringLiteral("partial"), graphemeTail(text, 2000)}};
}

// The input keeps its first 4000 characters and the output its last 4000: an output of 10000 plain
// letters loses the first 6000. Optional members without a value and an empty file list are left
// out of the body instead of being sent as null or [].
QJsonObject stepBody(const QString& runner, const CLIRun::Step& step) {
    QJsonObject body{{QStringLiteral("runner"), runner},
                     {QStringLiteral("step"), step.text},
                     {QStringLiteral("n"), step.n},
                     {QStringLiteral("kind"), step.kind},
                     {QStringLiteral("status"), step.status}};
    if (step.tool) body.insert(QStringLiteral("tool"), *step.tool);
    if (step.input) body.insert(QStringLiteral("input"), graphemeHead(*step.input, 4000));
    if (step.output) body.insert(QStringLiteral("output"), graphemeTail(*step.output, 4000));
    if (!step.files.isEmpty()) body.insert(QStringLiteral("files"), QJsonArray::fromStringList(step.files));
    if (step.durationMs) body.insert(QStringLiteral("durationMs"), *step.durationMs);
    if (step.parent) body.insert(QStringLiteral("parent"), *step.parent);
    return body;
}

QJsonObject noteBody(const QString& runner, const QString& text) {
    return {{QStringLiteral("runner"), runner}, {QStringLiteral("step"), text}};
}

// Asks for at most one job, which fits jobToRun: it returns only the first of a list.
QJsonObject claimBody(const QString& runner) {
    return {{QStringLiteral("runner"), runner},
            {QStringLiteral("max"), 1},
            {QStringLiteral("kinds"), QJsonArray{QStringLiteral("machine.task")}},
            {QStringLiteral("waitMs"), 20000}};
}

QJsonObject resultBody(const QString& runner, const JobResult& result, qint64 durationMs, const QJsonObject& timing) {
    QJsonObject body = JsonWriter()
                           .set(QStringLiteral("runner"), runner)
                           .set(QStringLiteral("ok"), result.ok)
                           .set(QStringLiteral("durationMs"), durationMs)
                           .set(QStringLiteral("output"), result.output)
                           .set(QStringLiteral("error"), result.error)
                           .set(QStringLiteral("model"), result.model)
                           .set(QStringLiteral("log"), result.log)
                           .set(QStringLiteral("reason"), result.reason)
                           .set(QStringLiteral("detail"), result.detail)
                           .set(QStringLiteral("timing"), timing)
                           .object();
    if (result.usage) {
        const QJsonObject usage = result.usage->dictionary();
        // Usage is added in a second step so that one with no values leaves no empty object in the
        // body.
        if (!usage.isEmpty()) body.insert(QStringLiteral("usage"), usage);
    }
    return body;
}
