/*
 * Keeps graph node points by slug in memory, backed by one named snapshot file. Loading merges the
 * file into the memory map once, and saving updates that map before writing the file.
 */
#include "Quorlith/Stores/Mind/OrbitPositions.h"

#include "Quorlith/Service/SnapshotCache.h"
#include "Quorlith/Wire/Json.h"

#include <QFile>

namespace {
constexpr qint64 largestFile = 64 * 1024 * 1024;
}

OrbitPositions::OrbitPositions(SnapshotCache& snapshots) : snapshots_(snapshots), generation_(snapshots.generation()) {}

QHash<QString, OrbitPositions::Point> OrbitPositions::load() {
    // The flag is set before the file is tried, so a missing, oversized or undecodable file is not
    // tried again by this object.
    if (!std::exchange(read_, true)) {
        QFile file(SnapshotCache::namedFilePath(fileName));
        if (file.open(QIODevice::ReadOnly) && file.size() <= largestFile) {
            try {
                const JsonReader disk(Json::parse(file.readAll()));
                const QStringList slugs = disk.strings(QStringLiteral("slugs"));
                const QJsonArray xy = Json::toArray(disk.value(QStringLiteral("xy")));
                (void)disk.optString(QStringLiteral("revision"));
                // Coordinates lie flat, x then y: 3 slugs need 6 numbers, and slug 2 reads entries
                // 4 and 5. Any other length discards the file.
                if (xy.size() == 2 * slugs.size()) {
                    // Filled apart from cache_, so a DecodingError partway through adds none of
                    // the file's points.
                    QHash<QString, Point> read;
                    for (qsizetype i = 0; i < slugs.size(); ++i)
                        read.insert(slugs.at(i), {float(Json::toNumber(xy.at(2 * i))), float(Json::toNumber(xy.at(2 * i + 1)))});
                    // Points saved in this session already are newer than the file.
                    for (auto it = read.begin(); it != read.end(); ++it)
                        if (!cache_.contains(it.key())) cache_.insert(it.key(), it.value());
                }
            } catch (const DecodingError&) {
            }
        }
    }
    return cache_;
}

void OrbitPositions::save(const QStringList& slugs, const QList<Point>& positions, const std::optional<QString>& revision) {
    // Empty or unpaired input leaves both the map and the file as they were.
    if (positions.isEmpty() || slugs.size() != positions.size()) return;
    QJsonArray xy;
    for (qsizetype i = 0; i < slugs.size(); ++i) {
        // The map keeps slugs from earlier calls, while the JSON written below holds just the
        // slugs of this call.
        cache_.insert(slugs.at(i), positions.at(i));
        xy.append(double(positions.at(i).first));
        xy.append(double(positions.at(i).second));
    }
    QJsonObject disk{{QStringLiteral("slugs"), QJsonArray::fromStringList(slugs)}, {QStringLiteral("xy"), xy}};
    if (revision) disk.insert(QStringLiteral("revision"), *revision);
    snapshots_.writeNamed(fileName, Json::serialize(disk), generation_);
}
