/*
 * Maps nodes to group numbers and group numbers to points on a circle. The numbers from groups are
 * meant as input to anchors, which uses the highest one to learn how many groups there are; an
 * empty list, as grouping by topic gives, therefore yields no anchors.
 */
#include "Quorlith/Graph/OrbitLayout.h"

#include <QHash>
#include <algorithm>
#include <cmath>

namespace OrbitLayout {

QString toString(Group group) {
    switch (group) {
    case Group::topic: return QStringLiteral("topic");
    case Group::kind: return QStringLiteral("kind");
    case Group::bot: return QStringLiteral("bot");
    }
    return QStringLiteral("topic");
}

std::optional<Group> groupFromString(const QString& text) {
    if (text == QLatin1String("topic")) return Group::topic;
    if (text == QLatin1String("kind")) return Group::kind;
    if (text == QLatin1String("bot")) return Group::bot;
    return std::nullopt;
}

namespace {

QString keyOf(const OrbitGraph::Node& node, Group by) {
    if (by == Group::kind) return node.type.value_or(QStringLiteral("reference"));
    // Only the first entry of each list counts. A first loader without a bot falls through to the
    // first user, and a node with neither shares one common key.
    if (node.loadedBy && !node.loadedBy->isEmpty() && node.loadedBy->first().bot) return *node.loadedBy->first().bot;
    if (node.usedBy && !node.usedBy->isEmpty()) return node.usedBy->first();
    return QStringLiteral("~none");
}

}

QList<qint32> groups(const QList<OrbitGraph::Node>& nodes, Group by) {
    if (by == Group::topic) return {};
    QHash<QString, qint32> indexOf;
    QList<qint32> out;
    out.reserve(nodes.size());
    for (const auto& node : nodes) {
        const QString key = keyOf(node, by);
        auto found = indexOf.constFind(key);
        // The size is read before the insertion, so keys a, b, a become 0, 1, 0.
        if (found == indexOf.constEnd()) found = indexOf.insert(key, qint32(indexOf.size()));
        out.append(*found);
    }
    return out;
}

QList<Point> anchors(const QList<qint32>& groups, qsizetype count) {
    const qint32 m = groups.isEmpty() ? -1 : *std::max_element(groups.begin(), groups.end());
    if (m + 1 < 2) return {};
    const double r = 14.0 * std::sqrt(double(count));
    QList<Point> out;
    out.reserve(m + 1);
    for (qint32 g = 0; g <= m; ++g) {
        // Dividing by the number of groups keeps the last anchor off the first. Four groups over
        // 100 nodes stand at radius 140, at angles of about 0, 1.57, 3.14 and 4.71.
        const double theta = double(g) / double(m + 1) * 6.283;
        out.append({float(r * std::cos(theta)), float(r * std::sin(theta))});
    }
    return out;
}

}
