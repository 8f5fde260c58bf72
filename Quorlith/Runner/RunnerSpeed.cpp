#include "Quorlith/Runner/RunnerSpeed.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace RunnerSpeed {

QString rawValue(Event event) {
    switch (event) {
    case Event::spawned: return QStringLiteral("spawned");
    case Event::line: return QStringLiteral("line");
    case Event::initialized: return QStringLiteral("init");
    case Event::thinking: return QStringLiteral("thinking");
    case Event::text: return QStringLiteral("text");
    }
    return {};
}

std::optional<Event> fromRawValue(const QString& raw) {
    for (Event event : {Event::spawned, Event::line, Event::initialized, Event::thinking, Event::text})
        if (rawValue(event) == raw) return event;
    return std::nullopt;
}

std::optional<Event> classify(const QString& line) {
    qsizetype start = 0;
    while (start < line.size() && (line.at(start) == QLatin1Char(' ') || line.at(start) == QLatin1Char('\t'))) ++start;
    if (start >= line.size() || line.at(start) != QLatin1Char('{')) return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(line.toUtf8());
    if (!document.isObject()) return Event::line;
    const QJsonObject object = document.object();
    const QJsonValue type = object.value(QStringLiteral("type"));
    if (type == QLatin1String("system") && object.value(QStringLiteral("subtype")) == QLatin1String("init"))
        return Event::initialized;
    if (type != QLatin1String("stream_event")) return Event::line;
    const QJsonValue eventValue = object.value(QStringLiteral("event"));
    if (!eventValue.isObject()) return Event::line;
    const QJsonObject event = eventValue.toObject();
    const QJsonValue eventType = event.value(QStringLiteral("type"));
    const QJsonValue blockType = event.value(QStringLiteral("content_block")).toObject().value(QStringLiteral("type"));
    const QJsonValue deltaType = event.value(QStringLiteral("delta")).toObject().value(QStringLiteral("type"));
    if (eventType == QLatin1String("content_block_start") &&
        (blockType == QLatin1String("thinking") || blockType == QLatin1String("redacted_thinking")))
        return Event::thinking;
    if (eventType == QLatin1String("content_block_delta")) {
        if (deltaType == QLatin1String("thinking_delta")) return Event::thinking;
        if (deltaType == QLatin1String("text_delta")) return Event::text;
    }
    return Event::line;
}

}
