/*
 * Sends tool runs to the service and keeps their results as one JSON list per tool in the
 * preferences. A finished run becomes a record and goes to store(), which reads the old list, puts
 * the record in front and writes it back. A failed run comes back as text and stores nothing,
 * while list() lets its exceptions reach the caller.
 */
#include "Quorlith/Stores/Tools/ToolRuns.h"

#include "Quorlith/Platform/Preferences.h"
#include "Quorlith/Stores/Chat/ChatClock.h"

#include <QJsonDocument>
#include <QPointer>
#include <QUrl>
#include <QUuid>

ToolRuns::ToolRuns(API api, Preferences& preferences, ChatClock& clock, QObject* parent)
    : QObject(parent), api_(std::move(api)), preferences_(preferences), clock_(clock) {}

QString ToolRuns::key(const QString& tool) {
    return QStringLiteral("ql.toolruns.") + QString::fromLatin1(QUrl::toPercentEncoding(tool));
}

QList<ToolRunRecord> ToolRuns::storedRuns(const QString& tool) const {
    const std::optional<QByteArray> data = preferences_.data(key(tool));
    if (!data) return {};
    // A value that fails to decode counts as no runs, so the next store() replaces it with a list
    // of just the new record.
    try {
        return Json::decodeList<ToolRunRecord>(Json::parse(*data));
    } catch (const DecodingError&) {
        return {};
    }
}

QList<ToolRunRecord> ToolRuns::store(const ToolRunRecord& record) {
    QList<ToolRunRecord> runs = storedRuns(record.tool);
    runs.prepend(record);
    // With 20 runs kept, the prepend makes 21 and this drops the last, which is the oldest.
    if (runs.size() > keep) runs.resize(keep);
    preferences_.setData(key(record.tool), QJsonDocument(Json::encodeList(runs)).toJson(QJsonDocument::Compact));
    // Emitted after the write, so a slot that calls storedRuns() finds the new record.
    Q_EMIT stored(record.tool);
    return runs;
}

QCoro::Task<QLBeltList> ToolRuns::list() {
    API api = api_;
    co_return co_await api.get<QLBeltList>(QStringLiteral("/api/world/tools"), listTimeout);
}

QCoro::Task<std::variant<ToolRunRecord, QString>> ToolRuns::run(QString tool, QString subject, QString device) {
    QPointer<ToolRuns> self(this);
    API api = api_;
    QJsonObject body;
    body.insert(QStringLiteral("args"), ToolResultText::runArgs(tool, subject, device));
    try {
        const QLBeltRun answer = co_await api.request<QLBeltRun>(
            QStringLiteral("POST"), QStringLiteral("/api/world/tools/") + API::encodePathSegment(tool), QJsonValue(body), runTimeout);
        ToolRunRecord record;
        record.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        record.tool = tool;
        record.subject = subject;
        // Once the object is gone its clock cannot be reached, so the system time stands in. The
        // record is then returned but not stored.
        record.at = self ? self->clock_.now() : QDateTime::currentDateTimeUtc();
        record.ms = answer.ms;
        record.data = answer.data.value_or(JSONValue());
        if (self) self->store(record);
        co_return record;
    } catch (const Failure& failure) {
        co_return failure.text();
    } catch (const std::exception& failure) {
        co_return QString::fromUtf8(failure.what());
    }
}
