#pragma once

#include "Quorlith/Wire/ApprovalRecords.h"
#include "Quorlith/Wire/BotRecords.h"
#include "Quorlith/Wire/ChatRecords.h"
#include "Quorlith/Wire/Json.h"

#include <QString>
#include <QStringList>
#include <optional>

// The workspace's state and the home page's picture of the day.

struct WorldState {
    bool enabled = false;
    QList<Agent> agents;  // one bot that fails fails the whole state
    std::optional<bool> established;

    static WorldState fromJson(const QJsonValue& json);
    [[nodiscard]] QJsonObject toJson() const;
};

// The money figures read from the business's payment account.
struct StripeMoneyLine {
    QString state;  // the figures are shown only when it is "read"
    std::optional<QString> line;
    QString label;
    std::optional<double> chargesCents;
    std::optional<double> mrrCents;
    std::optional<bool> stale;

    static StripeMoneyLine fromJson(const QJsonValue& json);
    [[nodiscard]] QJsonObject toJson() const;
    friend bool operator==(const StripeMoneyLine&, const StripeMoneyLine&) = default;
};

// One insight of the brief.
struct BriefInsight {
    struct Action {
        QString label;
        QString prompt;  // handed to the chat composer

        static Action fromJson(const QJsonValue& json);
        [[nodiscard]] QJsonObject toJson() const;
        friend bool operator==(const Action&, const Action&) = default;
    };

    QString id;
    std::optional<QString> agentId;
    QString mood;  // "win", "loss", or another word
    QString title;
    QString why;
    std::optional<Action> action;

    static BriefInsight fromJson(const QJsonValue& json);
    [[nodiscard]] QJsonObject toJson() const;
    friend bool operator==(const BriefInsight&, const BriefInsight&) = default;
};

// The day's brief.
struct Brief {
    QString date;
    std::optional<QString> moneyLine;
    std::optional<QStringList> risks;
    std::optional<QString> asOf;
    std::optional<qint64> inProgress;
    std::optional<qint64> runningNow;
    std::optional<QStringList> runningIds;
    std::optional<qint64> needsYouCount;
    std::optional<qint64> parkedCount;
    std::optional<QString> headline;
    std::optional<StripeMoneyLine> stripe;
    std::optional<QList<BriefInsight>> insights;

    static Brief fromJson(const QJsonValue& json);
    [[nodiscard]] QJsonObject toJson() const;
};

// The home answer, read part by part: a part that fails is left absent, and for four of the parts
// its key is named in `failed` so the home page can say what it could not read.
struct WorldHome {
    enum class Key { state, approvals, brief, ask, events, results };
    [[nodiscard]] static std::optional<Key> keyFromString(const QString& text);

    std::optional<WorldState> state;
    std::optional<QList<Approval>> approvals;
    std::optional<Brief> brief;
    std::optional<AskThreadView> ask;
    std::optional<QList<AgentEvent>> events;
    std::optional<JSONValue> results;
    QStringList failed;  // in the order "state", "approvals", "brief", "events"

    // Fails only when the answer is not an object.
    static WorldHome fromJson(const QJsonValue& json);
};

[[nodiscard]] QString toString(WorldHome::Key key);

// Every field takes part, in their order, as in their equality.
[[nodiscard]] size_t qHash(const StripeMoneyLine& line, size_t seed = 0) noexcept;
[[nodiscard]] size_t qHash(const BriefInsight::Action& action, size_t seed = 0) noexcept;
[[nodiscard]] size_t qHash(const BriefInsight& insight, size_t seed = 0) noexcept;
