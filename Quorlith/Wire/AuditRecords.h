#pragma once

#include "Quorlith/Wire/Json.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// Process audits: the service asks about one process a question at a time and turns the answers into
// a checklist. The client computes nothing about an audit; every step returns the whole audit again.

struct QLAuditQuestion {
    QString key;
    QString question;
    QString hint;

    static QLAuditQuestion fromJson(const QJsonValue& json);
    [[nodiscard]] QJsonObject toJson() const;
    friend bool operator==(const QLAuditQuestion&, const QLAuditQuestion&) = default;
};

struct QLAuditAnswer {
    QString key;
    QString question;
    std::optional<QString> answer;  // none: skipped
    QString at;

    static QLAuditAnswer fromJson(const QJsonValue& json);
    [[nodiscard]] QJsonObject toJson() const;
    friend bool operator==(const QLAuditAnswer&, const QLAuditAnswer&) = default;
};

struct QLChecklistSection {
    QString title;
    QStringList items;

    static QLChecklistSection fromJson(const QJsonValue& json);
    [[nodiscard]] QJsonObject toJson() const;
    friend bool operator==(const QLChecklistSection&, const QLChecklistSection&) = default;
};

struct QLAudit {
    QString id;
    QString process;
    QString state;  // only "done" means something here
    QList<QLAuditAnswer> answers;
    std::optional<QList<QLChecklistSection>> checklist;
    std::optional<QLAuditQuestion> next;
    qint64 asked = 0;
    qint64 total = 0;
    QString createdAt;

    static QLAudit fromJson(const QJsonValue& json);
    [[nodiscard]] QJsonObject toJson() const;
    friend bool operator==(const QLAudit&, const QLAudit&) = default;
};

struct QLAuditList {
    QList<QLAudit> audits;

    static QLAuditList fromJson(const QJsonValue& json);
    [[nodiscard]] QJsonObject toJson() const;
};

// One step of an audit: exactly one member is set and only that one is written.
struct AuditStepPayload {
    std::optional<QString> answer;
    std::optional<bool> skip;
    std::optional<bool> finish;

    [[nodiscard]] QJsonObject toJson() const;
};
