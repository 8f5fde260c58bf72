#pragma once

#include "Quorlith/Wire/Json.h"

#include <QMap>
#include <QString>
#include <optional>

// The workspace's connectors (outside services the bots may use), the values that connect one and
// the ticket that starts a browser sign-in.

// One value connecting a connector asks for.
struct ConnectorField {
    QString key;  // the name in ConnectBody's values
    QString label;
    bool secret = false;  // entered masked
    std::optional<QString> placeholder;
    std::optional<QString> help;

    static ConnectorField fromJson(const QJsonValue& json);
    [[nodiscard]] QJsonObject toJson() const;
    friend bool operator==(const ConnectorField&, const ConnectorField&) = default;
};

struct ConnectorStatus {
    QString id;
    QString name;
    QString category;  // "models", ...
    QString kind;  // "oauth" signs in in the browser; "host"; other kinds take a key
    QString summary;
    QString state;  // "connected", "needs_app_credentials", "needs_setup", "built_in", ...
    std::optional<QString> lastError;
    std::optional<QString> detail;
    QList<ConnectorField> fields;  // may be empty; one that fails fails the connector
    std::optional<QString> docsUrl;
    std::optional<QString> keyUrl;
    std::optional<QString> access;
    std::optional<QString> note;
    std::optional<QString> workspaceState;
    std::optional<QString> workspaceWords;
    std::optional<qint64> rank;
    std::optional<bool> available;
    std::optional<bool> public_;  // key "public"

    static ConnectorStatus fromJson(const QJsonValue& json);
    [[nodiscard]] QJsonObject toJson() const;
    friend bool operator==(const ConnectorStatus&, const ConnectorStatus&) = default;
};

// Every field takes part, in their order, as in their equality.
[[nodiscard]] size_t qHash(const ConnectorField& field, size_t seed = 0) noexcept;
[[nodiscard]] size_t qHash(const ConnectorStatus& connector, size_t seed = 0) noexcept;

// The values the owner typed for a connector, by field key; written only ("values" is always
// written, an empty object included).
struct ConnectBody {
    QMap<QString, QString> values;

    [[nodiscard]] QJsonObject toJson() const;
};

// The ticket that starts a connector's sign-in in the browser.
struct OAuthTicket {
    QString url;
    std::optional<QString> expiresAt;
    std::optional<QString> returnTo;

    static OAuthTicket fromJson(const QJsonValue& json);
    [[nodiscard]] QJsonObject toJson() const;
};
