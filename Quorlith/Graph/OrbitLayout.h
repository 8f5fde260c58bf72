#pragma once

#include "Quorlith/Wire/OrbitGraph.h"

#include <QList>
#include <optional>
#include <utility>

// How the orbit layout groups its nodes: by links alone (no groups), by each note's type, or by the
// bot that uses each note. Each group gets an anchor on a circle around the origin that pulls its nodes.
namespace OrbitLayout {

enum class Group { topic, kind, bot };
[[nodiscard]] QString toString(Group group);
// Exactly the three raw values; anything else is none.
[[nodiscard]] std::optional<Group> groupFromString(const QString& text);

using Point = std::pair<float, float>;

// The group index of each node (0, 1, 2... in order of first appearance of its key); empty for topic.
[[nodiscard]] QList<qint32> groups(const QList<OrbitGraph::Node>& nodes, Group by);
// The anchor of each group on the circle of radius 14 sqrt(count); none below two groups.
[[nodiscard]] QList<Point> anchors(const QList<qint32>& groups, qsizetype count);

}
