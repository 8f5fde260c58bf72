#pragma once

#include "Quorlith/Wire/Json.h"

#include <QString>
#include <optional>

// How the workspace's models are reached: routes and picks per kind of work, and the providers the
// owner can connect. Read strictly; only the providers list forgives a bad row.

struct ModelsView {
    struct Route {
        QString id;
        std::optional<bool> usable;
        std::optional<QString> connector;

        static Route fromJson(const QJsonValue& json);
        [[nodiscard]] QJsonObject toJson() const;
        friend bool operator==(const Route&, const Route&) = default;
    };
    struct Pick {
        QString route;
        std::optional<QString> model;

        static Pick fromJson(const QJsonValue& json);
        [[nodiscard]] QJsonObject toJson() const;
        friend bool operator==(const Pick&, const Pick&) = default;
    };
    struct Job {
        QString jobClass;  // "ask" for chat answers
        std::optional<QString> title;
        std::optional<Pick> choice;
        std::optional<bool> isDefault;

        static Job fromJson(const QJsonValue& json);
        [[nodiscard]] QJsonObject toJson() const;
        friend bool operator==(const Job&, const Job&) = default;
    };

    std::optional<bool> isHouse;
    QList<Route> routes;
    QList<Job> jobs;
    std::optional<Pick> defaultModel;

    static ModelsView fromJson(const QJsonValue& json);
};

struct LogoRef {
    QString url;
    std::optional<bool> mono;

    static LogoRef fromJson(const QJsonValue& json);
    [[nodiscard]] QJsonObject toJson() const;
    friend bool operator==(const LogoRef&, const LogoRef&) = default;
};

// One model a provider offers.
struct ModelCatalogEntry {
    QString id;
    QString name;
    std::optional<bool> tools;
    std::optional<bool> vision;
    std::optional<double> contextWindow;

    static ModelCatalogEntry fromJson(const QJsonValue& json);
    [[nodiscard]] QJsonObject toJson() const;
    friend bool operator==(const ModelCatalogEntry&, const ModelCatalogEntry&) = default;
};

// One provider in the list where the owner connects AI.
struct ModelProviderRow {
    struct Field {
        QString key;  // the name the value is sent under
        QString label;
        std::optional<bool> secret;
        std::optional<bool> optional;
        std::optional<QString> placeholder;

        static Field fromJson(const QJsonValue& json);
        [[nodiscard]] QJsonObject toJson() const;
        friend bool operator==(const Field&, const Field&) = default;
    };

    QString id;
    QString name;
    std::optional<QString> kindWords;  // "Subscription", "API key"
    std::optional<LogoRef> logo;
    QString state;  // "available", "coming_soon", or a connection state
    std::optional<QString> words;
    std::optional<QString> keyLast4;
    std::optional<QString> route;
    std::optional<QList<Field>> fields;
    std::optional<QList<ModelCatalogEntry>> models;
    std::optional<bool> needsModel;
    std::optional<QString> docs;

    static ModelProviderRow fromJson(const QJsonValue& json);
    [[nodiscard]] QJsonObject toJson() const;
    friend bool operator==(const ModelProviderRow&, const ModelProviderRow&) = default;
};

// Every field takes part, as in their equality.
[[nodiscard]] size_t qHash(const ModelsView::Route& route, size_t seed = 0) noexcept;
[[nodiscard]] size_t qHash(const ModelsView::Pick& pick, size_t seed = 0) noexcept;
[[nodiscard]] size_t qHash(const LogoRef& logo, size_t seed = 0) noexcept;
[[nodiscard]] size_t qHash(const ModelCatalogEntry& entry, size_t seed = 0) noexcept;
[[nodiscard]] size_t qHash(const ModelProviderRow::Field& field, size_t seed = 0) noexcept;
[[nodiscard]] size_t qHash(const ModelProviderRow& row, size_t seed = 0) noexcept;

struct ModelProvidersView {
    std::optional<bool> isHouse;
    QList<Lenient<ModelProviderRow>> providers;  // a row that failed is an empty slot

    static ModelProvidersView fromJson(const QJsonValue& json);
    // The rows that decoded, in order.
    [[nodiscard]] QList<ModelProviderRow> rows() const;
};
