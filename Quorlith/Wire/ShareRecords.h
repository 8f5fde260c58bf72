#pragma once

#include "Quorlith/Wire/Json.h"

#include <QList>
#include <QString>
#include <optional>

// Shares of one part of a connected account (a label, calendar, folder or list) with another person.
// Read strictly: a missing required key fails the whole answer.

struct QLShare {
    QString id;
    QString connector;
    QString connectorName;
    QString sliceKind;  // "label", "calendar", "folder", "list"
    QString sliceName;
    QString granteeEmail;
    QString access;  // "read"; anything else may change
    QString state;   // "active", "pending", "revoked", ...
    QString summary;
    QString createdBy;
    std::optional<QString> approvedAt;
    std::optional<QString> expiresAt;

    static QLShare fromJson(const QJsonValue& json);
    [[nodiscard]] QJsonObject toJson() const;
    friend bool operator==(const QLShare&, const QLShare&) = default;
};

// A connected account that can be shared.
struct QLConnected {
    QString id;
    QString name;

    static QLConnected fromJson(const QJsonValue& json);
    [[nodiscard]] QJsonObject toJson() const;
    friend bool operator==(const QLConnected&, const QLConnected&) = default;
};

struct QLSharesView {
    bool stored = false;  // false: no new share can be started
    QList<QLShare> mine;
    QList<QLShare> withMe;
    QList<QLConnected> connected;
    std::optional<QString> note;

    static QLSharesView fromJson(const QJsonValue& json);
    [[nodiscard]] QJsonObject toJson() const;
    friend bool operator==(const QLSharesView&, const QLSharesView&) = default;
};

// The body of a new share; every value a text, sent as typed.
struct NewSharePayload {
    QString connector;
    QString sliceKind;
    QString sliceName;
    QString granteeEmail;
    QString access;  // "read" or "write"

    [[nodiscard]] QJsonObject toJson() const;
};

size_t qHash(const QLShare& share, size_t seed = 0) noexcept;
size_t qHash(const QLConnected& connected, size_t seed = 0) noexcept;
