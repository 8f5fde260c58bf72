/*
 * Builds nodes, edges and whole graphs as plain values with no shared state, so a test can nest
 * the calls in one expression.
 */
#pragma once

#include "Quorlith/Wire/OrbitGraph.h"

#include <initializer_list>
#include <optional>
#include <utility>

// Small graphs for the orbit view tests, written out node by node.
namespace OrbitFixtures {

inline OrbitGraph::Node node(const QString& slug, const QString& name, std::optional<QString> kind = std::nullopt) {
    OrbitGraph::Node made;
    made.slug = slug;
    made.name = name;
    made.kind = std::move(kind);
    return made;
}

inline OrbitGraph::Node bot(const QString& id, const QString& name) {
    // The slug carries the prefix but the ref keeps the bare id: id "x" gives slug "bot:x", which
    // is what an edge to this bot must name.
    OrbitGraph::Node made = node(QStringLiteral("bot:") + id, name, QStringLiteral("bot"));
    made.ref = OrbitGraph::Ref{QStringLiteral("agent"), id};
    return made;
}

inline OrbitGraph::Edge edge(const QString& from, const QString& to, std::optional<QString> kind = std::nullopt) {
    return {from, to, std::move(kind)};
}

inline OrbitGraph graph(QList<OrbitGraph::Node> nodes, QList<OrbitGraph::Edge> edges = {}) {
    OrbitGraph made;
    // Order is kept, so a node's index is its place in the list passed.
    made.nodes = std::move(nodes);
    made.edges = std::move(edges);
    return made;
}

}
