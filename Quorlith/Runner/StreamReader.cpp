#include "Quorlith/Runner/StreamReader.h"

#include "Quorlith/Runner/CLIArgs.h"
#include "Quorlith/Wire/Json.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>

namespace {

QJsonArray contentBlocks(const QJsonObject& line) {
    const QJsonValue message = line.value(QStringLiteral("message"));
    if (!message.isObject()) return {};
    const QJsonValue content = message.toObject().value(QStringLiteral("content"));
    if (!content.isArray()) return {};
    const QJsonArray blocks = content.toArray();
    for (const QJsonValue& block : blocks)
        if (!block.isObject()) return {};
    return blocks;
}

QString lastComponent(const QString& path) {
    QString trimmed = path;
    while (trimmed.size() > 1 && trimmed.endsWith(QLatin1Char('/'))) trimmed.chop(1);
    const qsizetype slash = trimmed.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? trimmed : trimmed.mid(slash + 1);
}

std::optional<qint64> integerOf(const QJsonValue& value) {
    if (!Json::isIntegral(value)) return std::nullopt;
    return qint64(value.toDouble());
}

QString isoSeconds(double seconds) {
    return QDateTime::fromMSecsSinceEpoch(qint64(seconds * 1000.0), Qt::UTC).toString(Qt::ISODate);
}

}

QString toolKind(const QString& name) {
    if (name == QLatin1String("Read") || name == QLatin1String("NotebookRead")) return QStringLiteral("read");
    if (name == QLatin1String("Edit") || name == QLatin1String("MultiEdit") || name == QLatin1String("NotebookEdit"))
        return QStringLiteral("edit");
    if (name == QLatin1String("Write")) return QStringLiteral("write");
    if (name == QLatin1String("Bash") || name == QLatin1String("BashOutput") || name == QLatin1String("KillShell"))
        return QStringLiteral("bash");
    if (name == QLatin1String("Grep") || name == QLatin1String("Glob") || name == QLatin1String("LS")) return QStringLiteral("search");
    if (name == QLatin1String("WebFetch") || name == QLatin1String("WebSearch")) return QStringLiteral("web");
    if (name == QLatin1String("Task") || name == QLatin1String("Agent")) return QStringLiteral("task");
    if (name.startsWith(QLatin1String("mcp__"))) return QStringLiteral("mcp");
    return QStringLiteral("other");
}

ToolInput toolInput(const QJsonObject& input) {
    ToolInput made;
    std::optional<QString> path;
    for (const char* key : {"file_path", "notebook_path", "path"}) {
        const QJsonValue value = input.value(QLatin1String(key));
        if (value.isUndefined()) continue;
        if (value.isString()) path = value.toString();
        break;
    }
    bool present = false;
    for (const char* key : {"command", "pattern", "query", "url", "prompt", "description"}) {
        const QJsonValue value = input.value(QLatin1String(key));
        if (value.isUndefined()) continue;
        present = true;
        if (value.isString()) made.summary = value.toString();
        break;
    }
    if (!present || !made.summary) made.summary = path;
    if (path) made.files << *path;
    return made;
}

QString stepText(const QString& name, const std::optional<QString>& summary) {
    QString line;
    if (summary)
        for (const QString& part : summary->split(QLatin1Char('\n')))
            if (!part.isEmpty()) {
                line = graphemeHead(part, 80);
                break;
            }
    const QString kind = toolKind(name);
    if (kind == QLatin1String("read")) return QStringLiteral("Read ") + lastComponent(line);
    if (kind == QLatin1String("edit") || kind == QLatin1String("write")) return QStringLiteral("Edited ") + lastComponent(line);
    if (kind == QLatin1String("bash")) return QStringLiteral("Ran ") + line;
    if (kind == QLatin1String("search")) return QStringLiteral("Searched for ") + line;
    if (kind == QLatin1String("web")) return QStringLiteral("Looked up ") + line;
    if (kind == QLatin1String("task")) return QStringLiteral("Started a task: ") + line;
    QString tool = name;
    tool.remove(QStringLiteral("mcp__"));
    tool.replace(QStringLiteral("__"), QStringLiteral(" "));
    return QStringLiteral("Used ") + tool;
}

std::optional<JobUsage> usageFromResult(const QJsonObject& result) {
    JobUsage usage;
    const QJsonValue counts = result.value(QStringLiteral("usage"));
    if (counts.isObject()) {
        const QJsonObject object = counts.toObject();
        usage.inputTokens = integerOf(object.value(QStringLiteral("input_tokens")));
        usage.outputTokens = integerOf(object.value(QStringLiteral("output_tokens")));
        usage.cacheReadTokens = integerOf(object.value(QStringLiteral("cache_read_input_tokens")));
        usage.cacheWriteTokens = integerOf(object.value(QStringLiteral("cache_creation_input_tokens")));
    }
    const QJsonValue cost = result.value(QStringLiteral("total_cost_usd"));
    if (cost.isDouble()) usage.costUsd = cost.toDouble();
    usage.durationMs = integerOf(result.value(QStringLiteral("duration_ms")));
    if (usage.dictionary().isEmpty()) return std::nullopt;
    return usage;
}

void StreamReader::read(const QString& line) {
    if (onEvent_) {
        if (const auto event = RunnerSpeed::classify(line)) {
            onEvent_(RunnerSpeed::Event::line);
            if (*event != RunnerSpeed::Event::line) onEvent_(*event);
        }
    }
    const QJsonDocument document = QJsonDocument::fromJson(line.toUtf8());
    if (!document.isObject() || document.object().isEmpty()) return;
    const QJsonObject object = document.object();
    {
        QMutexLocker locker(&lock_);
        sawObject_ = true;
    }
    const QJsonValue parentValue = object.value(QStringLiteral("parent_tool_use_id"));
    const std::optional<QString> parent = parentValue.isString() ? std::optional<QString>(parentValue.toString()) : std::nullopt;
    const QJsonValue typeValue = object.value(QStringLiteral("type"));
    if (!typeValue.isString()) return;
    const QString type = typeValue.toString();

    if (type == QLatin1String("stream_event")) {
        if (parent) return;  // a sub-agent's text is not part of the answer
        const QJsonObject event = object.value(QStringLiteral("event")).toObject();
        if (event.value(QStringLiteral("type")) != QLatin1String("content_block_delta")) return;
        const QJsonObject delta = event.value(QStringLiteral("delta")).toObject();
        if (delta.value(QStringLiteral("type")) != QLatin1String("text_delta") || !delta.value(QStringLiteral("text")).isString())
            return;
        QString text;
        {
            QMutexLocker locker(&lock_);
            soFar_ += delta.value(QStringLiteral("text")).toString();
            text = soFar_;
        }
        if (onPartial_) onPartial_(text);
        return;
    }

    if (type == QLatin1String("assistant")) {
        QList<CLIRun::Step> made;
        for (const QJsonValue& value : contentBlocks(object)) {
            const QJsonObject block = value.toObject();
            if (block.value(QStringLiteral("type")) != QLatin1String("tool_use")) continue;
            const QJsonValue id = block.value(QStringLiteral("id"));
            const QJsonValue name = block.value(QStringLiteral("name"));
            if (!id.isString() || !name.isString()) continue;
            const QJsonValue inputValue = block.value(QStringLiteral("input"));
            const ToolInput input = toolInput(inputValue.isObject() ? inputValue.toObject() : QJsonObject());
            CLIRun::Step step;
            {
                QMutexLocker locker(&lock_);
                step.n = ++next_;
                if (toolKind(name.toString()) == QLatin1String("task")) taskOf_.insert(id.toString(), step.n);
                step.text = stepText(name.toString(), input.summary);
                step.kind = toolKind(name.toString());
                step.tool = name.toString();
                step.status = QStringLiteral("running");
                step.input = input.summary;
                step.files = input.files;
                if (parent && taskOf_.contains(*parent)) step.parent = taskOf_.value(*parent);
                steps_.insert(id.toString(), step);
                started_.insert(id.toString(), Clock::now());
            }
            made.append(step);
        }
        for (const CLIRun::Step& step : std::as_const(made))
            if (onStep_) onStep_(step);
        return;
    }

    if (type == QLatin1String("rate_limit_event")) {
        const QJsonValue info = object.value(QStringLiteral("rate_limit_info"));
        if (!info.isObject()) return;
        QMutexLocker locker(&lock_);
        rateLimit_ = info.toObject();
        return;
    }

    if (type == QLatin1String("user")) {
        QList<CLIRun::Step> changed;
        for (const QJsonValue& value : contentBlocks(object)) {
            const QJsonObject block = value.toObject();
            if (block.value(QStringLiteral("type")) != QLatin1String("tool_result")) continue;
            const QJsonValue id = block.value(QStringLiteral("tool_use_id"));
            if (!id.isString()) continue;
            QString full;
            const QJsonValue content = block.value(QStringLiteral("content"));
            if (content.isString()) {
                full = content.toString();
            } else if (content.isArray()) {
                QStringList texts;
                bool objects = true;
                for (const QJsonValue& item : content.toArray()) objects = objects && item.isObject();
                if (objects)
                    for (const QJsonValue& item : content.toArray())
                        if (item.toObject().value(QStringLiteral("text")).isString())
                            texts << item.toObject().value(QStringLiteral("text")).toString();
                full = texts.join(QLatin1Char('\n'));
            }
            QMutexLocker locker(&lock_);
            const auto stored = steps_.find(id.toString());
            if (stored == steps_.end()) continue;
            CLIRun::Step step = *stored;
            step.output = graphemeTail(full, 4000);
            step.status = block.value(QStringLiteral("is_error")) == QJsonValue(true) ? QStringLiteral("error") : QStringLiteral("ok");
            const auto began = started_.constFind(id.toString());
            if (began != started_.constEnd())
                step.durationMs = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - *began).count();
            // The stored step keeps no output: a later result for the call brings its own, and a long run
            // would otherwise hold every tool's output until it ends.
            *stored = step;
            stored->output.reset();
            changed.append(step);
            if (step.kind == QLatin1String("bash")) {
                if (const auto hint = CLIArgs::privacyHelp(step.input, full)) {
                    privacyFolder_ = step.input ? CLIArgs::protectedFolderName(*step.input) : std::nullopt;
                    CLIRun::Step extra;
                    extra.n = ++next_;
                    extra.text = *hint;
                    extra.kind = QStringLiteral("other");
                    extra.status = QStringLiteral("error");
                    privacy_ = *hint;
                    changed.append(extra);
                }
            }
        }
        for (const CLIRun::Step& step : std::as_const(changed))
            if (onStep_) onStep_(step);
    }
}

std::optional<QJsonObject> StreamReader::limits() const {
    QMutexLocker locker(&lock_);
    if (!rateLimit_) return std::nullopt;
    const QJsonValue windowsValue = rateLimit_->value(QStringLiteral("unifiedWindows"));
    if (!windowsValue.isObject() || windowsValue.toObject().isEmpty()) return std::nullopt;
    const QJsonObject windows = windowsValue.toObject();
    for (const QJsonValue& window : windows)
        if (!window.isObject()) return std::nullopt;
    QJsonArray entries;
    for (auto it = windows.begin(); it != windows.end(); ++it) {  // QJsonObject keeps its keys sorted
        const QJsonObject window = it.value().toObject();
        const QJsonValue utilization = window.value(QStringLiteral("utilization"));
        if (!utilization.isDouble()) continue;
        QString label = it.key();
        if (label == QLatin1String("seven_day")) label = QStringLiteral("All models, this week");
        else if (label == QLatin1String("five_hour")) label = QStringLiteral("Current session");
        else label.replace(QLatin1Char('_'), QLatin1Char(' '));
        QJsonObject entry{{QStringLiteral("id"), it.key()},
                          {QStringLiteral("label"), label},
                          {QStringLiteral("usedPct"), qint64(std::round(utilization.toDouble() * 100.0))}};
        const QJsonValue resets = window.value(QStringLiteral("resetsAt"));
        if (resets.isDouble()) entry.insert(QStringLiteral("resetsAt"), isoSeconds(resets.toDouble()));
        entries.append(entry);
    }
    if (entries.isEmpty()) return std::nullopt;
    return QJsonObject{{QStringLiteral("source"), QStringLiteral("provider")},
                       {QStringLiteral("readAt"), QDateTime::currentDateTimeUtc().toString(Qt::ISODate)},
                       {QStringLiteral("limits"), entries}};
}

std::optional<QString> StreamReader::privacyFolder() const {
    QMutexLocker locker(&lock_);
    return privacyFolder_;
}

std::optional<QString> StreamReader::privacy() const {
    QMutexLocker locker(&lock_);
    return privacy_;
}

std::optional<QJsonObject> StreamReader::rateLimit() const {
    QMutexLocker locker(&lock_);
    return rateLimit_;
}

bool StreamReader::sawObject() const {
    QMutexLocker locker(&lock_);
    return sawObject_;
}
