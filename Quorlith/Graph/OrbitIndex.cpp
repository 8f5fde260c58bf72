/*
 * Turns a graph whose edges name nodes by slug into tables addressed by node position, in three
 * passes. The first fills the slug lookup and the marks, the second resolves the edges through
 * that lookup, and the third merges the counts with the nodes' own fields. An edge can be resolved
 * only once all slugs are in, and a degree is final only once all edges are counted.
 */
#include "Quorlith/Graph/OrbitIndex.h"

#include <algorithm>

OrbitIndex::OrbitIndex(const OrbitGraph& graph) {
    const qsizetype n = graph.nodes.size();
    index.reserve(n);
    marks.reserve(n);
    for (qsizetype i = 0; i < n; ++i) {
        const OrbitGraph::Node& node = graph.nodes.at(i);
        index.insert(node.slug, qint32(i));
        marks.append(node.mark());
    }

    QList<qint64> counted(n, 0);
    neighbors.resize(n);
    for (const OrbitGraph::Edge& edge : graph.edges) {
        const auto from = index.constFind(edge.from);
        const auto to = index.constFind(edge.to);
        if (from == index.constEnd() || to == index.constEnd()) continue;
        const qint32 a = *from, b = *to;
        if (a == b) continue;
        if (edge.kind && *edge.kind == QLatin1String("reads")) continue;
        // Repeated edges count again: two edges between positions 4 and 7 add 2 to both counts and
        // list 7 twice among the neighbours of 4.
        ++counted[a];
        ++counted[b];
        neighbors[a].append(b);
        neighbors[b].append(a);
        const QString kind = edge.kind.value_or(QStringLiteral("link"));
        const int group = kind == QLatin1String("link") ? 0 : (kind == QLatin1String("has") || kind == QLatin1String("uses")) ? 1 : 2;
        lines[size_t(group)].append({a, b});
    }

    degree.reserve(n);
    flagged.reserve(n);
    for (qsizetype i = 0; i < n; ++i) {
        const OrbitGraph::Node& node = graph.nodes.at(i);
        // Three counted ends and an own field of 5 give 5; without the field they give 3.
        degree.append(std::max(counted.at(i), node.degree.value_or(0)));
        if (marks.at(i) == Mark::bot) bots.append(qint32(i));
        flagged.append(node.stale.value_or(false) || (node.conflictsWith && !node.conflictsWith->isEmpty()) ||
                       node.orphan.value_or(false));
    }
}
