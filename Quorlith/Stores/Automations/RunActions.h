#pragma once

#include "Quorlith/Service/API.h"
#include "Quorlith/Wire/JobRecords.h"

#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

// The actions on a run and on the scheduled routines: pausing and resuming act on the routine that
// made the run (by its id, else a routine found by the run's title), stopping cancels the home job, and a steer note goes to the chat as a message about the run. Each gives
// nothing on success, else the sentence to show; none throws.
namespace RunActions {

inline const QString routinesPath = QStringLiteral("/api/world/schedules");
inline const QString steerPath = QStringLiteral("/api/world/ask/thread");
inline constexpr double timeout = 20;
inline constexpr double runTimeout = 300;
inline constexpr double steerTimeout = 30;

[[nodiscard]] QString routinePath(const QString& id);
// POST {"action": action} to the routine: 300 s for "run", 20 s otherwise.
QCoro::Task<std::optional<QString>> post(API api, QString scheduleId, QString action);
// The key is the title trimmed and lower-cased: the first routine whose id or name, lower-cased, equals
// it, else the first whose lower-cased name holds it or is held by it. No request for a blank title, and
// a failed read finds nothing.
QCoro::Task<std::optional<QString>> findRoutineID(API api, QString title);
// Pauses the routine; a run without one is cancelled (its job id), else it says it cannot be paused.
QCoro::Task<std::optional<QString>> pause(API api, std::optional<QString> routineId, QString jobId, QString title);
QCoro::Task<std::optional<QString>> resume(API api, std::optional<QString> routineId, QString title);
// "About the run "<title>": <note>" as a new chat turn with only a message and a client id.
[[nodiscard]] QJsonObject steerBody(const QString& title, const QString& note, const QString& clientId);
QCoro::Task<std::optional<QString>> sendSteer(API api, QString title, QString note);

}  // namespace RunActions
