#pragma once

#include "Quorlith/Wire/ApprovalRecords.h"
#include "Quorlith/Wire/Json.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

// The workspace's bots and what they did. Every record here is read strictly: a missing required
// key or a value of the wrong type anywhere inside fails the record and whatever holds it.

// A bot's daily action guard.
struct AgentGuard {
    std::optional<QString> tripped;  // set when the guard stopped the bot; a text, not a flag
    std::optional<double> actionsToday;
    std::optional<double> maxActionsPerDay;
    std::optional<QString> text;

    static AgentGuard fromJson(const QJsonValue& json);
    [[nodiscard]] QJsonObject toJson() const;
    friend bool operator==(const AgentGuard&, const AgentGuard&) = default;
};

// One bot of the workspace.
struct Agent {
    QString id;
    QString name;
    std::optional<QString> job;
    std::optional<QString> lane;
    QString status;  // "on", "paused", "error"; any other word counts as off
    std::optional<QString> lastRunAt;
    std::optional<QString> lastRunSummary;
    std::optional<double> claimedToday;
    std::optional<double> verifiedToday;
    std::optional<bool> verifiedRecorded;
    std::optional<double> budgetMonthlyUsd;
    std::optional<double> spentMonthUsd;
    std::optional<bool> spendKnown;
    std::optional<QString> role;
    std::optional<QString> schedule;
    std::optional<AgentGuard> guard_;  // key "guard"
    std::optional<QString> kind;  // "user" for a bot the owner made

    static Agent fromJson(const QJsonValue& json);
    [[nodiscard]] QJsonObject toJson() const;
    friend bool operator==(const Agent&, const Agent&) = default;

    // The key under which the bot's identity override and look are filed: the role in lower case
    // when there is one, else the id in lower case.
    [[nodiscard]] QString roleKey() const;

    // The declared keys of a bot, in the order it is written ("kind" before "guard").
    [[nodiscard]] static const QStringList& codingKeys();
};

// One logged action of a bot.
struct AgentEvent {
    QString id;
    QString at;
    QString agentId;
    QString actionClass;
    QString summary;
    QString outcome;  // "failed", "pending", "handoff", ...
    std::optional<QString> evidenceUrl;
    std::optional<double> estimatedCostUsd;
    std::optional<double> durationMs;  // may carry a fraction
    std::optional<QStringList> detail;
    std::optional<QString> handoffTo;

    static AgentEvent fromJson(const QJsonValue& json);
    [[nodiscard]] QJsonObject toJson() const;
    friend bool operator==(const AgentEvent&, const AgentEvent&) = default;
};

// A note people keep on a bot (the bot does not read it).
struct StaffNote {
    QString id;
    QString by;
    QString at;
    QString text;

    static StaffNote fromJson(const QJsonValue& json);
    [[nodiscard]] QJsonObject toJson() const;
    friend bool operator==(const StaffNote&, const StaffNote&) = default;
};

// A bot's entry in the bots list.
struct AgentThread {
    QString agentId;
    std::optional<AgentEvent> lastEvent;
    qint64 pendingApprovals = 0;
    bool unread = false;

    static AgentThread fromJson(const QJsonValue& json);
    [[nodiscard]] QJsonObject toJson() const;
    friend bool operator==(const AgentThread&, const AgentThread&) = default;
};

// A bot's detail: every list must decode whole.
struct AgentThreadDetail {
    AgentThread thread;
    QList<AgentEvent> events;
    QList<Approval> approvals;
    std::optional<QList<StaffNote>> notes;

    static AgentThreadDetail fromJson(const QJsonValue& json);
    [[nodiscard]] QJsonObject toJson() const;
};

// The owner's override of a bot's name and look; absent fields leave the service's values in force.
struct AgentIdentityOverride {
    std::optional<QString> color;  // a colour name or "#" and six hex digits
    std::optional<QString> shape;
    std::optional<QString> name;
    std::optional<QString> head;

    static AgentIdentityOverride fromJson(const QJsonValue& json);
    [[nodiscard]] QJsonObject toJson() const;
    friend bool operator==(const AgentIdentityOverride&, const AgentIdentityOverride&) = default;
};

// Every override of the workspace, filed under `Agent::roleKey` (the main bot's key is "ops").
struct AgentIdentityView {
    std::optional<bool> stored;
    std::optional<QMap<QString, AgentIdentityOverride>> overrides;
    std::optional<QString> note;

    static AgentIdentityView fromJson(const QJsonValue& json);
    [[nodiscard]] QJsonObject toJson() const;
};

// What a presenter may hand the new-bot sheet to start from (a template and its schedule, tools and
// daily action limit). The form does not read it yet: whatever is passed, it starts from its own
// start values.
struct BotPrefill {
    QString template_;  // key "template"
    std::optional<QString> scheduleId;
    std::optional<QStringList> tools;
    std::optional<qint64> actionsPerDay;

    static BotPrefill fromJson(const QJsonValue& json);
    [[nodiscard]] QJsonObject toJson() const;
    friend bool operator==(const BotPrefill&, const BotPrefill&) = default;
};
size_t qHash(const BotPrefill& prefill, size_t seed = 0);

// Every field takes part, as in their equality.
[[nodiscard]] size_t qHash(const AgentGuard& guard, size_t seed = 0) noexcept;
[[nodiscard]] size_t qHash(const Agent& agent, size_t seed = 0) noexcept;
[[nodiscard]] size_t qHash(const AgentEvent& event, size_t seed = 0) noexcept;
[[nodiscard]] size_t qHash(const StaffNote& note, size_t seed = 0) noexcept;
[[nodiscard]] size_t qHash(const AgentThread& thread, size_t seed = 0) noexcept;
[[nodiscard]] size_t qHash(const AgentIdentityOverride& identity, size_t seed = 0) noexcept;
