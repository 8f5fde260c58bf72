/*
 * Flattens a graph into the list of things to decide: the stale, conflict and orphan items of the
 * nodes in their order, then the link suggestions.
 */
#include "Quorlith/Mind/NeedsLook.h"

#include <QHash>

namespace NeedsLook {

QList<Item> items(const OrbitGraph& graph) {
    QHash<QString, qint32> first;
    first.reserve(graph.nodes.size());
    QList<Item> out;
    for (qsizetype i = 0; i < graph.nodes.size(); ++i) {
        const OrbitGraph::Node& node = graph.nodes.at(i);
        // Suggestions name notes by slug, items by position. A slug that occurs twice leads to its
        // first node.
        if (!first.contains(node.slug)) first.insert(node.slug, qint32(i));
        if (node.stale.value_or(false)) out.append(Item{Item::Kind::stale, qint32(i), {}, std::nullopt, -1});
        if (node.conflictsWith && !node.conflictsWith->isEmpty())
            out.append(Item{Item::Kind::conflict, qint32(i), node.conflictsWith->first(), std::nullopt, -1});
        if (node.orphan.value_or(false)) out.append(Item{Item::Kind::orphan, qint32(i), {}, std::nullopt, -1});
    }
    if (graph.suggestions)
        for (const OrbitGraph::Suggestion& suggestion : *graph.suggestions) {
            const auto from = first.constFind(suggestion.from);
            const auto to = first.constFind(suggestion.to);
            // Dropped when either end is not in this graph, so both indices of an appended
            // suggestion are valid.
            if (from == first.constEnd() || to == first.constEnd()) continue;
            out.append(Item{Item::Kind::suggestion, *from, {}, suggestion, *to});
        }
    return out;
}

}
