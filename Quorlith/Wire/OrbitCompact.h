#pragma once

#include "Quorlith/Wire/OrbitGraph.h"

// The graph in the service's compact columnar form: one list per node field, edges as a flat list of
// node positions taken two at a time, and the bots. Read strictly (as the full graph), expanded at once
// by `graph()` into an ordinary OrbitGraph, so nothing else ever sees this form.
struct OrbitCompact {
    struct Columns {
        QStringList slug;
        QStringList name;
        std::optional<QStringList> kind;
        std::optional<QList<qint64>> degree;
        std::optional<QList<qint64>> community;
        std::optional<QList<double>> updatedAt;  // seconds since 1970; 0 or less: none
        std::optional<QList<qint64>> flags;      // 1 stale, 2 orphan, 4 conflict, 16 lead
        std::optional<QStringList> preview;      // "" is none
        static Columns fromJson(const QJsonValue& value);
    };
    struct Bot {
        qint64 index = 0;
        QString slug;
        std::optional<QString> name;
        std::optional<QString> state;
        std::optional<bool> lead;
        static Bot fromJson(const QJsonValue& value);
    };

    std::optional<QString> revision;
    std::optional<qint64> total;
    Columns nodes;
    QList<qint64> edges;
    std::optional<QList<OrbitGraph::Community>> communities;
    std::optional<QList<Bot>> bots;

    static OrbitCompact fromJson(const QJsonValue& value);
    // The expansion; it never fails (entries that do not fit are skipped).
    [[nodiscard]] OrbitGraph graph() const;

    // Seconds since 1970 as "2023-11-14T22:13:20Z" (whole seconds, UTC).
    [[nodiscard]] static QString isoSeconds(double seconds);
};
