/*
 * Decodes the full graph from JSON and answers a few questions about it. OrbitGraph::fromJson
 * hands each node, edge and other part to that type's own fromJson, and one bad node or edge fails
 * the graph. A graph can also be put together by made() from finished lists. changedSlugs compares
 * two graphs by slug and update time, and communityLabel looks up a label; neither changes the
 * graph.
 */
#include "Quorlith/Wire/OrbitGraph.h"

#include <QHash>
#include <algorithm>

namespace {
const QString kSlug = QStringLiteral("slug");
const QString kName = QStringLiteral("name");
const QString kKind = QStringLiteral("kind");
}

// The range is checked before the cast, because the cast itself would accept a number that names
// no mark: 7 passes, 8 and -1 give none. The bound has to follow the enum's highest value.
std::optional<OrbitGraph::Mark> OrbitGraph::markFromRaw(int raw) {
    if (raw < 0 || raw > 7) return std::nullopt;
    return Mark(raw);
}

// Several kinds share a mark, and the match is exact, case included. A missing or unknown kind
// becomes a note, so a new kind from the service still gets a mark.
OrbitGraph::Mark OrbitGraph::markOfKind(const std::optional<QString>& kind) {
    if (!kind) return Mark::note;
    const QString& k = *kind;
    if (k == QLatin1String("bot")) return Mark::bot;
    if (k == QLatin1String("rule") || k == QLatin1String("rules")) return Mark::rule;
    if (k == QLatin1String("spirit")) return Mark::spirit;
    if (k == QLatin1String("skill") || k == QLatin1String("playbook")) return Mark::skill;
    if (k == QLatin1String("process")) return Mark::process;
    if (k == QLatin1String("doc") || k == QLatin1String("page")) return Mark::doc;
    if (k == QLatin1String("app") || k == QLatin1String("computer") || k == QLatin1String("work")) return Mark::plumbing;
    return Mark::note;
}

OrbitGraph::Ref OrbitGraph::Ref::fromJson(const QJsonValue& value) {
    const JsonReader r(value);
    return Ref{r.optString(QStringLiteral("type")), r.optString(QStringLiteral("id"))};
}

OrbitGraph::Load OrbitGraph::Load::fromJson(const QJsonValue& value) {
    const JsonReader r(value);
    return Load{r.optString(QStringLiteral("bot")), r.optInteger(QStringLiteral("count30d")),
                r.optString(QStringLiteral("lastAt"))};
}

OrbitGraph::Node OrbitGraph::Node::fromJson(const QJsonValue& value) {
    const JsonReader r(value);
    Node node;
    node.slug = r.string(kSlug);
    node.name = r.string(kName);
    node.kind = r.optString(kKind);
    node.ref = r.optRecord<Ref>(QStringLiteral("ref"));
    node.createdAt = r.optString(QStringLiteral("createdAt"));
    node.updatedAt = r.optString(QStringLiteral("updatedAt"));
    node.degree = r.optInteger(QStringLiteral("degree"));
    node.community = r.optInteger(QStringLiteral("community"));
    node.usedBy = r.optStrings(QStringLiteral("usedBy"));
    node.stale = r.optBool(QStringLiteral("stale"));
    node.conflictsWith = r.optStrings(QStringLiteral("conflictsWith"));
    node.orphan = r.optBool(QStringLiteral("orphan"));
    node.type = r.optString(QStringLiteral("type"));
    node.lod = r.optInteger(QStringLiteral("lod"));
    node.loadedBy = r.optList<Load>(QStringLiteral("loadedBy"));
    node.lastLoadedAt = r.optString(QStringLiteral("lastLoadedAt"));
    node.origin = r.optString(QStringLiteral("origin"));
    node.importId = r.optString(QStringLiteral("importId"));
    node.lead = r.optBool(QStringLiteral("lead"));
    node.preview = r.optString(QStringLiteral("preview"));
    return node;
}

// The ends are slugs and are not looked up in nodes here, so an edge may name a node the graph
// lacks.
OrbitGraph::Edge OrbitGraph::Edge::fromJson(const QJsonValue& value) {
    const JsonReader r(value);
    return Edge{r.string(QStringLiteral("from")), r.string(QStringLiteral("to")), r.optString(kKind)};
}

OrbitGraph::Suggestion OrbitGraph::Suggestion::fromJson(const QJsonValue& value) {
    const JsonReader r(value);
    return Suggestion{r.string(QStringLiteral("id")), r.string(QStringLiteral("from")), r.string(QStringLiteral("to")),
                      r.optStrings(QStringLiteral("terms"))};
}

OrbitGraph::Community OrbitGraph::Community::fromJson(const QJsonValue& value) {
    const JsonReader r(value);
    return Community{r.integer(QStringLiteral("id")), r.optString(QStringLiteral("label")),
                     r.optInteger(QStringLiteral("count")), r.optStrings(QStringLiteral("terms"))};
}

// All three counts have the same type, so the compiler would not notice a changed order;
// OrbitCompact::graph() fills them by position too, as stale, conflicts, orphans.
OrbitGraph::Health OrbitGraph::Health::fromJson(const QJsonValue& value) {
    const JsonReader r(value);
    return Health{r.optInteger(QStringLiteral("stale")), r.optInteger(QStringLiteral("conflicts")),
                  r.optInteger(QStringLiteral("orphans"))};
}

OrbitGraph::Usage OrbitGraph::Usage::fromJson(const QJsonValue& value) {
    const JsonReader r(value);
    return Usage{r.optBool(QStringLiteral("available")), r.optInteger(QStringLiteral("windowDays")),
                 r.optString(QStringLiteral("since")), r.optInteger(QStringLiteral("loads"))};
}

OrbitGraph OrbitGraph::fromJson(const QJsonValue& value) {
    const JsonReader r(value);
    OrbitGraph graph;
    graph.nodes = r.list<Node>(QStringLiteral("nodes"));
    graph.edges = r.list<Edge>(QStringLiteral("edges"));
    graph.suggestions = r.optList<Suggestion>(QStringLiteral("suggestions"));
    graph.health = r.optRecord<Health>(QStringLiteral("health"));
    graph.truncated = r.optBool(QStringLiteral("truncated"));
    graph.total = r.optInteger(QStringLiteral("total"));
    graph.staleDays = r.optInteger(QStringLiteral("staleDays"));
    graph.unavailable = r.optStrings(QStringLiteral("unavailable"));
    graph.generatedAt = r.optString(QStringLiteral("generatedAt"));
    graph.communities = r.optList<Community>(QStringLiteral("communities"));
    graph.usage = r.optRecord<Usage>(QStringLiteral("usage"));
    graph.cap = r.optInteger(QStringLiteral("cap"));
    graph.revision = r.optString(QStringLiteral("revision"));
    return graph;
}

// Takes the lists by value and moves them in, so a caller that passes temporaries pays for no
// copy. Parts not passed keep their defaults.
OrbitGraph OrbitGraph::made(QList<Node> nodes, QList<Edge> edges, std::optional<qint64> total) {
    OrbitGraph graph;
    graph.nodes = std::move(nodes);
    graph.edges = std::move(edges);
    graph.total = total;
    return graph;
}

QStringList OrbitGraph::changedSlugs(const OrbitGraph* previous) const {
    // With nothing to compare against, no slug counts as changed; otherwise a first load would
    // report its notes as new.
    if (!previous) return {};
    // Slug to update time in the earlier graph. The first node with a slug wins, and a missing
    // time is held as an empty text, so a node undated in both graphs counts as unchanged.
    QHash<QString, QString> before;
    before.reserve(previous->nodes.size());
    for (const Node& node : previous->nodes)
        if (!before.contains(node.slug)) before.insert(node.slug, node.updatedAt.value_or(QString()));

    struct Kept {
        // Points into this graph's own nodes, which stay put while this const method runs; the
        // slug is copied only for the result.
        const QString* slug;
        QString updatedAt;
    };
    QList<Kept> kept;
    for (const Node& node : nodes) {
        const Mark mark = node.mark();
        if (mark != Mark::note && mark != Mark::doc) continue;
        QString updated = node.updatedAt.value_or(QString());
        const auto found = before.constFind(node.slug);
        // Any difference counts, even an earlier time, and a slug the previous graph lacks counts
        // as changed. Nodes that have since been removed are not reported, as only the current
        // ones are walked.
        if (found != before.constEnd() && *found == updated) continue;
        kept.append(Kept{&node.slug, std::move(updated)});
    }
    // Latest first by plain text order (ISO times sort so); equal times keep their order.
    std::stable_sort(kept.begin(), kept.end(), [](const Kept& a, const Kept& b) { return a.updatedAt > b.updatedAt; });
    QStringList slugs;
    // At most eight slugs, the latest: 12 changed notes give the first 8 after sorting. The
    // template argument is needed because size() and 8 differ in type.
    for (qsizetype i = 0; i < std::min<qsizetype>(kept.size(), 8); ++i) slugs.append(*kept.at(i).slug);
    return slugs;
}

// None can mean no id, no community list, no community with that id, or one without a label;
// callers cannot tell these apart.
std::optional<QString> OrbitGraph::communityLabel(std::optional<qint64> id) const {
    if (!id || !communities) return std::nullopt;
    for (const Community& community : *communities)
        if (community.id == *id) return community.label;
    return std::nullopt;
}

// Defining these here compiles the memberwise copies once instead of in each file that uses a
// graph. The moves are noexcept, which lets standard containers such as std::vector move graphs
// when they grow instead of copying them.
OrbitGraph::OrbitGraph(const OrbitGraph&) = default;
OrbitGraph::OrbitGraph(OrbitGraph&&) noexcept = default;
OrbitGraph& OrbitGraph::operator=(const OrbitGraph&) = default;
OrbitGraph& OrbitGraph::operator=(OrbitGraph&&) noexcept = default;
OrbitGraph::~OrbitGraph() = default;
// Compares all members, so two graphs with the same nodes and edges still differ when only
// generatedAt or revision does.
bool operator==(const OrbitGraph&, const OrbitGraph&) = default;
