#pragma once

#include "Quorlith/Wire/ConnectorRecords.h"
#include "Quorlith/Wire/ConnectorStage.h"

#include <QHash>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

// The built-in catalog of connectors and the rules that turn the service's list into what the
// connectors screen shows: what is hidden, the placeholders that fill the gaps, the merge of entries
// that name one service, the catch-all entries, the order and the best picks for a kind of business.
// Pure functions over constant tables.
namespace ConnectorCatalog {

struct Entry {
    QString id;
    QString name;
    QString category;
};

struct Group {
    QString key;
    QString title;
    QString symbol;
};

[[nodiscard]] const QList<Entry>& all();
[[nodiscard]] QList<Entry> modelMakers();
[[nodiscard]] const QList<Group>& groups();
// "home", "beauty", "professional", "food" or none, from the trade, business and host in that order.
[[nodiscard]] std::optional<QString> businessKind(const std::optional<QString>& trade, const std::optional<QString>& business,
                                                  const std::optional<QString>& host);
[[nodiscard]] QStringList picks(const std::optional<QString>& kind);

// Letters and numbers of the lower-cased name, by code point ("Cal.com" gives "calcom").
[[nodiscard]] QString normalizedName(const QString& name);
[[nodiscard]] bool isCatchAll(const ConnectorStatus& connector);
[[nodiscard]] bool isListed(const ConnectorStatus& connector);
// Placeholders for the catalog entries the service's whole list lacks (by id and by normalized name).
[[nodiscard]] QList<ConnectorStatus> catalogPlaceholders(const QList<ConnectorStatus>& connectors, bool includeAll);
// Whether a connector has a logo image; the screen's is the application's logo catalog.
using HasLogo = std::function<bool(const QString& id)>;
[[nodiscard]] QList<ConnectorStatus> dedupedByName(const QList<ConnectorStatus>& list, const HasLogo& hasLogo);
[[nodiscard]] bool connectorOrder(const ConnectorStatus& a, const ConnectorStatus& b);
[[nodiscard]] QList<ConnectorStatus> sorted(QList<ConnectorStatus> list);
[[nodiscard]] QList<ConnectorStatus> placeMicrosoft365(QList<ConnectorStatus> list);

// What the connectors screen works from, and every list it derives, computed once per change.
struct Inputs {
    QList<ConnectorStatus> connectors;
    bool loaded = false;
    bool failed = false;  // the last load failed
    QString query;
    std::optional<QString> category;
    std::optional<QString> trade;
    std::optional<QString> business;
    std::optional<QString> host;
};
struct Lists {
    QList<ConnectorStatus> visible;
    QList<ConnectorStatus> catchAll;
    QList<ConnectorStatus> shown;  // flat list, the selected group applied
    QList<ConnectorStatus> bestPicks;
    QList<Group> groupsWithConnectors;
    QHash<QString, QList<ConnectorStatus>> byGroup;  // ordered lists of the groups that have some
    QHash<QString, int> counts;  // visible connectors per category
};
[[nodiscard]] Lists lists(const Inputs& inputs, const HasLogo& hasLogo);

}  // namespace ConnectorCatalog
