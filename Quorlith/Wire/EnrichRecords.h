#pragma once

#include "Quorlith/Wire/Json.h"

#include <QMetaType>
#include <QString>
#include <QStringList>
#include <optional>

// The enrichment and lead records. Read strictly: a required key missing, null or of the wrong type,
// or an optional key of the wrong type, anywhere inside, makes the whole answer unreadable. Money is a
// number of US dollars.

// What to enrich: only ever written. `paid` holds the source keys of the paid lookups the user agreed to.
struct QLEnrichRequest {
    std::optional<QString> company;
    std::optional<QString> website;
    std::optional<QString> email;
    std::optional<QString> phone;
    std::optional<QString> location;
    std::optional<QString> leadId;
    std::optional<QStringList> paid;

    [[nodiscard]] QJsonObject toJson() const;
    // Nothing to look up: company, website, e-mail and lead id all absent or blank (white space and
    // line breaks). Phone, location and paid never count.
    [[nodiscard]] bool isEmpty() const;
    // Each text trimmed of white space and line breaks, blank ones absent; an empty paid list absent.
    [[nodiscard]] QLEnrichRequest cleaned() const;
    friend bool operator==(const QLEnrichRequest&, const QLEnrichRequest&) = default;
};

// One found fact with the source key of where it came from.
struct QLEnrichField {
    QString value;
    QString source;
    std::optional<QString> url;
    static QLEnrichField fromJson(const QJsonValue& value);
    [[nodiscard]] QJsonObject toJson() const;
    friend bool operator==(const QLEnrichField&, const QLEnrichField&) = default;
};

struct QLEnrichEmail {
    QString value;
    QString source;
    std::optional<QString> url;
    // Whether the address's domain takes mail; none: not tested.
    std::optional<bool> mailOk;
    static QLEnrichEmail fromJson(const QJsonValue& value);
    [[nodiscard]] QJsonObject toJson() const;
    friend bool operator==(const QLEnrichEmail&, const QLEnrichEmail&) = default;
};

struct QLEnrichSocial {
    QString value;
    QString source;
    std::optional<QString> url;
    QString network;
    static QLEnrichSocial fromJson(const QJsonValue& value);
    [[nodiscard]] QJsonObject toJson() const;
    friend bool operator==(const QLEnrichSocial&, const QLEnrichSocial&) = default;
};

// One source consulted, with how it went ("used", "nothing_found", "failed", "skipped", "needs_key",
// "off", "available", or a word of the service's own).
struct QLEnrichSourceRun {
    QString id;
    QString name;
    QString state;
    QString detail;
    bool paid = false;
    std::optional<double> costUsd;
    static QLEnrichSourceRun fromJson(const QJsonValue& value);
    [[nodiscard]] QJsonObject toJson() const;
    friend bool operator==(const QLEnrichSourceRun&, const QLEnrichSourceRun&) = default;
};

// A paid lookup on offer; it runs only when the user says yes, at most `estimateUsd`.
struct QLPaidOffer {
    QString source;
    QString name;
    QStringList fills;
    double estimateUsd = 0;
    QString words;
    static QLPaidOffer fromJson(const QJsonValue& value);
    [[nodiscard]] QJsonObject toJson() const;
    friend bool operator==(const QLPaidOffer&, const QLPaidOffer&) = default;
};

struct QLEnrichment {
    QString id;
    QString subject;
    std::optional<QString> leadId;
    std::optional<QLEnrichField> company;
    std::optional<QLEnrichField> website;
    std::optional<QLEnrichField> description;
    std::optional<QLEnrichField> summary;
    std::optional<QLEnrichField> industry;
    std::optional<QLEnrichField> size;
    std::optional<QLEnrichField> location;
    std::optional<QLEnrichField> founded;
    std::optional<QLEnrichField> domainSince;
    QList<QLEnrichField> phones;
    QList<QLEnrichEmail> emails;
    QList<QLEnrichSocial> socials;
    QList<QLEnrichSourceRun> sources;
    QList<QLPaidOffer> offers;
    double costUsd = 0;
    QString checkedAt;
    QString checkedBy;
    bool saved = false;
    std::optional<QString> model;

    static QLEnrichment fromJson(const QJsonValue& value);
    [[nodiscard]] QJsonObject toJson() const;
    friend bool operator==(const QLEnrichment&, const QLEnrichment&) = default;
};

// The latest enrichment of a subject; none when there is none.
struct QLEnrichLatest {
    std::optional<QLEnrichment> enrichment;
    static QLEnrichLatest fromJson(const QJsonValue& value);
    [[nodiscard]] QJsonObject toJson() const;
};

struct QLLead {
    QString id;
    std::optional<QString> name;
    std::optional<QString> phone;
    std::optional<QString> email;
    QString source;
    QString createdAt;
    std::optional<QString> asked;
    std::optional<QString> business;
    std::optional<QString> stage;

    static QLLead fromJson(const QJsonValue& value);
    [[nodiscard]] QJsonObject toJson() const;
    friend bool operator==(const QLLead&, const QLLead&) = default;
};
Q_DECLARE_METATYPE(QLLead)

// The lead list's answer; an absent or null list is no list (not an error).
struct QLLeadsEnvelope {
    std::optional<QList<QLLead>> leads;
    static QLLeadsEnvelope fromJson(const QJsonValue& value);
    [[nodiscard]] QJsonObject toJson() const;
};

// Every field in declaration order (numbers by value).
size_t qHash(const QLEnrichRequest& request, size_t seed = 0) noexcept;
size_t qHash(const QLEnrichField& field, size_t seed = 0) noexcept;
size_t qHash(const QLEnrichEmail& email, size_t seed = 0) noexcept;
size_t qHash(const QLEnrichSocial& social, size_t seed = 0) noexcept;
size_t qHash(const QLEnrichSourceRun& run, size_t seed = 0) noexcept;
size_t qHash(const QLPaidOffer& offer, size_t seed = 0) noexcept;
size_t qHash(const QLEnrichment& enrichment, size_t seed = 0) noexcept;
size_t qHash(const QLLead& lead, size_t seed = 0) noexcept;

// The words shown for a fact's source key ("Their website"); a key not in the table, case included,
// comes back unchanged.
[[nodiscard]] QString enrichSourceLabel(const QString& key);
// The words shown for a social network ("LinkedIn"); any other word with its first letter upper-cased.
[[nodiscard]] QString socialNetworkLabel(const QString& network);
// A dollar amount as "$" and exactly two decimals, a point and no grouping in every locale ("$1234.50").
[[nodiscard]] QString enrichMoney(double amount);
