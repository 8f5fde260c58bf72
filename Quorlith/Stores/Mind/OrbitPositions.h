#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

class SnapshotCache;

// Where each node of the orbit graph was when its view last stopped, by slug: in memory for the
// account's session and in "orbit-positions-v2.json" beside the launch snapshots (private, and removed
// with them at sign-out and on a business switch), so the next launch starts each known node where
// it was. Every failure is silent: the caller just finds fewer saved points.
class OrbitPositions final {
public:
    static inline const QString fileName = QStringLiteral("orbit-positions-v2.json");
    using Point = std::pair<float, float>;  // the layout's point (OrbitLayout::Point)

    explicit OrbitPositions(SnapshotCache& snapshots);

    // The cache, read from the file on the first call (only then).
    [[nodiscard]] QHash<QString, Point> load();
    // Node i has slugs[i] and positions[i]. The cache takes them at once; the file is written whole in
    // the background (nothing when there are no positions or the lists differ in length).
    void save(const QStringList& slugs, const QList<Point>& positions, const std::optional<QString>& revision);

private:
    SnapshotCache& snapshots_;
    int generation_;  // the snapshots' generation this session began in: a file of a later one is not ours
    bool read_ = false;
    QHash<QString, Point> cache_;
};
