/*
 * Walks a graph once to list what needs attention, and posts the confirmation that a note still
 * holds. The list refers to nodes by index, so it is only meaningful beside the graph it was built
 * from. The post turns whatever is thrown into words through failureWords, so its caller gets text
 * instead of an exception.
 */
#include "Quorlith/Stores/Mind/NeedsLook.h"

#include "Quorlith/Service/API.h"

#include <QHash>
#include <QJsonObject>

namespace NeedsLook {

QList<Item> items(const OrbitGraph& graph) {
    QHash<QString, qint32> first;
    first.reserve(graph.nodes.size());
    QList<Item> out;
    for (qsizetype i = 0; i < graph.nodes.size(); ++i) {
        const OrbitGraph::Node& node = graph.nodes.at(i);
        // QHash::insert would overwrite, so the check keeps the first index: for slugs a, b, a the
        // map holds a at 0 and b at 1.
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
            // Suggestions are resolved after the node loop because either end may be any node; one
            // with an unknown end is dropped.
            if (from == first.constEnd() || to == first.constEnd()) continue;
            out.append(Item{Item::Kind::suggestion, *from, {}, suggestion, *to});
        }
    return out;
}

}

namespace NeedsLook {

QString failureWords(const std::exception_ptr& failure) {
    QString words;
    try {
        std::rethrow_exception(failure);
    } catch (const Failure& known) {
        words = known.text();
    } catch (...) {
    }
    // Words stay empty for an exception that is not a Failure, and also for a Failure without
    // text; both get the general sentence.
    return words.isEmpty() ? QStringLiteral("That did not save. Try again.") : words;
}

QCoro::Task<std::optional<QString>> confirm(API api, QString key) {
    const QString path = QStringLiteral("/api/world/brain/") + API::encodePathSegment(key) + QStringLiteral("/confirm");
    std::exception_ptr failure;
    try {
        co_await api.request<JSONValue>(QStringLiteral("POST"), path, QJsonValue(QJsonObject()), 20);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) co_return std::optional<QString>(failureWords(failure));
    co_return std::nullopt;
}

}
