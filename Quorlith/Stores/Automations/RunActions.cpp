#include "Quorlith/Stores/Automations/RunActions.h"

#include <QUuid>

namespace RunActions {

QString routinePath(const QString& id) { return routinesPath + u'/' + API::encodePathSegment(id); }

namespace {
QString problemText(const Failure& error) {
    return error.text().isEmpty() ? QStringLiteral("That did not go through. Try again.") : error.text();
}
}  // namespace

QCoro::Task<std::optional<QString>> post(API api, QString scheduleId, QString action) {
    std::optional<QString> failure;
    try {
        const double limit = action == QLatin1String("run") ? runTimeout : timeout;
        const QJsonObject body{{QStringLiteral("action"), action}};
        co_await api.request<JSONValue>(QStringLiteral("POST"), routinePath(scheduleId), QJsonValue(body), limit);
    } catch (const Failure& error) {
        failure = problemText(error);
    }
    co_return failure;
}

QCoro::Task<std::optional<QString>> findRoutineID(API api, QString title) {
    const QString key = title.trimmed().toLower();
    if (key.isEmpty()) co_return std::nullopt;
    std::optional<SchedulesView> view;
    try {
        view = co_await api.get<SchedulesView>(routinesPath, timeout);
    } catch (const Failure&) {
        co_return std::nullopt;
    }
    for (const Lenient<ScheduleJob>& entry : view->jobs.value_or(QList<Lenient<ScheduleJob>>{})) {
        if (!entry.value) continue;
        if (entry.value->id.toLower() == key || entry.value->name.toLower() == key) co_return entry.value->id;
    }
    co_return std::nullopt;
}

namespace {
QString cannotText(const QString& action) {
    return action == QLatin1String("pause") ? QStringLiteral("This run cannot be paused from here.")
                                            : QStringLiteral("This run cannot be resumed from here.");
}

QCoro::Task<std::optional<QString>> onRoutine(API api, std::optional<QString> routineId, QString title, QString action) {
    std::optional<QString> id;
    if (routineId && !routineId->isEmpty()) id = routineId;
    if (!id) id = co_await findRoutineID(api, title);
    if (!id) co_return std::optional<QString>(cannotText(action));
    co_return co_await post(api, *id, action);
}
}  // namespace

QCoro::Task<std::optional<QString>> pause(API api, std::optional<QString> routineId, QString title) {
    co_return co_await onRoutine(std::move(api), std::move(routineId), std::move(title), QStringLiteral("pause"));
}

QCoro::Task<std::optional<QString>> resume(API api, std::optional<QString> routineId, QString title) {
    co_return co_await onRoutine(std::move(api), std::move(routineId), std::move(title), QStringLiteral("resume"));
}

QJsonObject steerBody(const QString& title, const QString& note, const QString& clientId) {
    return {{QStringLiteral("message"), QString(QStringLiteral("About the run \"") + title + QStringLiteral("\": ") + note)},
            {QStringLiteral("clientId"), clientId}};
}

QCoro::Task<std::optional<QString>> sendSteer(API api, QString title, QString note) {
    std::optional<QString> failure;
    try {
        const QJsonObject body = steerBody(title, note.trimmed(), QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
        co_await api.request<JSONValue>(QStringLiteral("POST"), steerPath, QJsonValue(body), steerTimeout);
    } catch (const Failure& error) {
        failure = error.text();
    }
    co_return failure;
}

}  // namespace RunActions
