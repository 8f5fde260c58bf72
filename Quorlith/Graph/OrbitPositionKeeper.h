#pragma once

#include "Quorlith/Graph/OrbitLayout.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// Where an engine reads the layout a graph had before and saves the one it has when its view parks.
// The engine knows nothing of where the points are kept: the account's saved positions implement it.
class OrbitPositionKeeper {
public:
    using Point = OrbitLayout::Point;

    virtual ~OrbitPositionKeeper() = default;

    // The saved point of each node, by slug.
    [[nodiscard]] virtual QHash<QString, Point> load() = 0;
    // Node i has slugs[i] and positions[i]; `revision` is the graph's.
    virtual void save(const QStringList& slugs, const QList<Point>& positions, const std::optional<QString>& revision) = 0;

protected:
    OrbitPositionKeeper() = default;
    OrbitPositionKeeper(const OrbitPositionKeeper&) = default;
    OrbitPositionKeeper& operator=(const OrbitPositionKeeper&) = default;
};
