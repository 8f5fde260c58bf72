#pragma once

#include "Quorlith/Wire/OrbitGraph.h"

#include <QHash>
#include <QList>
#include <array>
#include <utility>

// Tables over one graph addressed by node position, which is what the drawing, the layout and the lists
// work with. Counted edges only: both ends known, two different nodes, and not "reads". Built once per
// graph, linear in nodes plus edges; never changed after.
struct OrbitIndex {
    using Mark = OrbitGraph::Mark;
    using Line = std::pair<qint32, qint32>;

    QList<Mark> marks;
    QList<qint64> degree;              // max(counted ends, the node's own field)
    QList<QList<qint32>> neighbors;    // per node, the other end of each counted edge, in edge order
    std::array<QList<Line>, 3> lines;  // 0 "link" (or no kind), 1 "has" and "uses", 2 every other kind
    QList<qint32> bots;                // positions whose mark is bot, ascending
    QHash<QString, qint32> index;      // slug -> position (the last of a repeated slug)
    QList<bool> flagged;               // stale, in conflict or orphaned: needs a look

    OrbitIndex() = default;
    explicit OrbitIndex(const OrbitGraph& graph);
};
