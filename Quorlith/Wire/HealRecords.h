#pragma once

#include "Quorlith/Wire/Json.h"

#include <QList>
#include <QString>
#include <optional>

// Proposed fixes of failed runs, read strictly.

struct QLHealFix {
    QString kind;  // "change_instructions", "reconnect", or another kind approved with one press
    QString words;
    std::optional<QString> prompt;  // the new instructions of a "change_instructions" fix

    static QLHealFix fromJson(const QJsonValue& json);
    [[nodiscard]] QJsonObject toJson() const;
    friend bool operator==(const QLHealFix&, const QLHealFix&) = default;
};

struct QLHealProposal {
    QString id;
    QString jobId;
    std::optional<QString> taskId;
    QString jobKind;
    QString jobTitle;
    QString failedError;
    QString cause;
    QLHealFix fix;
    QString by;             // "agent": the user's own bot proposed it
    QString diagnoseState;  // "working" while the user's model still reads the run
    std::optional<QString> model;
    QString state;  // "proposed", "approved"; anything else reads as dismissed
    std::optional<QString> note;
    std::optional<QString> fixJobId;
    std::optional<QString> open;  // "connections": the connectors place opens after the action

    static QLHealProposal fromJson(const QJsonValue& json);
    [[nodiscard]] QJsonObject toJson() const;
    friend bool operator==(const QLHealProposal&, const QLHealProposal&) = default;
};

struct QLHealList {
    QList<QLHealProposal> proposals;

    static QLHealList fromJson(const QJsonValue& json);
    [[nodiscard]] QJsonObject toJson() const;
};

size_t qHash(const QLHealFix& fix, size_t seed = 0) noexcept;
size_t qHash(const QLHealProposal& proposal, size_t seed = 0) noexcept;
