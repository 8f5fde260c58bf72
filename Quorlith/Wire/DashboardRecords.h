#pragma once

#include "Quorlith/Wire/Json.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// A dashboard as the service renders it: a board of tiles, the tiles with their figures, the board
// templates on offer and the catalog of tiles. Read strictly; the references between them (template
// ids, tile sources) are kept as text and resolved by nobody here.

struct QLTile {
    QString source;  // the tile's identity
    QString title;
    QString state;  // "ok": the figure is shown large
    std::optional<double> value;
    QString display;
    std::optional<QString> sub;
    QString kind;
    std::optional<QString> opens;

    static QLTile fromJson(const QJsonValue& json);
    [[nodiscard]] QJsonObject toJson() const;
    friend bool operator==(const QLTile&, const QLTile&) = default;
};

struct QLDashTemplate {
    QString id;
    QString title;
    QString description;
    QStringList tiles;

    static QLDashTemplate fromJson(const QJsonValue& json);
    [[nodiscard]] QJsonObject toJson() const;
    friend bool operator==(const QLDashTemplate&, const QLDashTemplate&) = default;
};

struct QLCatalogTile {
    QString id;
    QString title;
    QString kind;
    bool allowed = false;

    static QLCatalogTile fromJson(const QJsonValue& json);
    [[nodiscard]] QJsonObject toJson() const;
    friend bool operator==(const QLCatalogTile&, const QLCatalogTile&) = default;
};

struct QLDashboardView {
    struct Board {
        std::optional<QString> templateId;  // key "template"
        QStringList tiles;

        static Board fromJson(const QJsonValue& json);
        [[nodiscard]] QJsonObject toJson() const;
    };

    bool stored = false;
    Board dashboard;
    QList<QLTile> tiles;
    QList<QLDashTemplate> templates;
    QList<QLCatalogTile> catalog;
    std::optional<QString> note;

    static QLDashboardView fromJson(const QJsonValue& json);
    [[nodiscard]] QJsonObject toJson() const;
};

size_t qHash(const QLTile& tile, size_t seed = 0) noexcept;
size_t qHash(const QLDashTemplate& t, size_t seed = 0) noexcept;
size_t qHash(const QLCatalogTile& tile, size_t seed = 0) noexcept;
