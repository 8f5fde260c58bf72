#pragma once

#include "Quorlith/Wire/Json.h"

#include <QLocale>
#include <QString>
#include <QTimeZone>
#include <optional>

// The deletion of the workspace: its state as the service reports it, the request that schedules it
// and its answer, and the day it is due as text.

struct DeletionScheduled {
    std::optional<QString> requestedAt;
    std::optional<QString> dueAt;
    std::optional<QString> requestedBy;

    static DeletionScheduled fromJson(const QJsonValue& json);
    friend bool operator==(const DeletionScheduled&, const DeletionScheduled&) = default;
};

struct DeletionState {
    QString name;  // the workspace's name
    bool deletable = false;
    std::optional<qint64> waitDays;
    std::optional<DeletionScheduled> scheduled;  // present while a deletion is pending

    static DeletionState fromJson(const QJsonValue& json);
    friend bool operator==(const DeletionState&, const DeletionState&) = default;
};

// The body that schedules the deletion; both keys always written.
struct DeletionAsk {
    QString confirm;  // the typed name, trimmed, case as typed
    QString exportState;  // key "export": "done" or "skipped"

    [[nodiscard]] QJsonObject toJson() const;
};

struct DeletionAnswer {
    std::optional<bool> ok;  // false: the deletion did not go through
    std::optional<DeletionScheduled> scheduled;

    static DeletionAnswer fromJson(const QJsonValue& json);
};

// The day a deletion is due, in the long date style of the locale without a weekday ("July 1, 2026"),
// in the zone; nothing for an absent text or one that is not a full date-time with a zone (a date
// alone gives nothing).
[[nodiscard]] std::optional<QString> dueDayText(const std::optional<QString>& dueAt, const QLocale& locale = QLocale(),
                                                const QTimeZone& zone = QTimeZone::systemTimeZone());

// Whether the typed text names the workspace: both trimmed of tabs and space separators (not line
// breaks), lower-cased with the full mapping and compared under canonical equivalence. An empty
// workspace never matches.
[[nodiscard]] bool deletionNameMatches(const QString& workspace, const QString& typed);
