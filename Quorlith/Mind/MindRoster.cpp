/*
 * Decides which bots belong to the business and filters lists and graphs by that. isRosterBot()
 * holds the rule; count(), listed() and isRosterBotID() build on it. graph() goes from a node to
 * its bot id, then to keeping or dropping it, and for a kept bot node to its current name.
 */
#include "Quorlith/Mind/MindRoster.h"

#include "Quorlith/Stores/AppModel.h"
#include "Quorlith/Wire/ServerText.h"

#include <QSet>

#include <algorithm>

MindRoster MindRoster::of(const AppModel& model) {
    // The bot list and ids are stored in the snapshot, but `displayName` calls back into the
    // model, so the snapshot must not be used after the model is gone.
    return MindRoster{model.agents(), model.mainBotID(), [&model](const Agent& agent) { return model.displayName(agent); },
                      model.mainBotName()};
}

bool MindRoster::isRosterBot(const Agent& agent) const {
    return agent.kind == QStringLiteral("user") || agent.id.startsWith(QLatin1String("hire-")) ||
           (mainBotID && agent.id == *mainBotID);
}

bool MindRoster::isRosterBotID(const QString& id) const {
    // "main" and the main bot's id pass even when that bot is not in `agents`; other ids need a
    // listed bot that meets the rule.
    if (id == QLatin1String("main") || (mainBotID && id == *mainBotID)) return true;
    for (const Agent& agent : agents) {
        if (agent.id == id && isRosterBot(agent)) return true;
    }
    return false;
}

int MindRoster::count() const {
    int n = 0;
    for (const Agent& agent : agents)
        if (isRosterBot(agent)) ++n;
    return n;
}

// Collecting into two lists keeps the model's order among the rest; with no main bot listed,
// `first` is simply empty.
QList<Agent> MindRoster::listed() const {
    QList<Agent> first;
    QList<Agent> rest;
    for (const Agent& agent : agents) {
        if (!isRosterBot(agent)) continue;
        (mainBotID && agent.id == *mainBotID ? first : rest).append(agent);
    }
    return first + rest;
}

QString MindRoster::nodeBotID(const OrbitGraph::Node& node) {
    if (node.ref && node.ref->id) return *node.ref->id;
    // Without a ref the slug stands for "bot:" and the id: its first four characters go, whatever
    // they are (a shorter slug gives no id).
    return node.slug.mid(graphemePrefix(node.slug, 4).size());
}

QString MindRoster::botName(const QString& id, const QString& nodeName) const {
    const auto named = [this](const QString& wanted) -> std::optional<QString> {
        for (const Agent& agent : agents)
            if (agent.id == wanted) return displayName ? displayName(agent) : agent.name;
        return std::nullopt;
    };
    // "main" is an alias: with `mainBotID` "nova" it gives nova's listed name, and `mainBotName`
    // when nova is not listed.
    if (id == QLatin1String("main")) {
        if (mainBotID)
            if (std::optional<QString> name = named(*mainBotID)) return *name;
        return mainBotName;
    }
    return named(id).value_or(nodeName);
}

// Starts from an empty node and copies chosen fields, so a field not named here falls back to its
// default, and a new one must be added here to survive.
OrbitGraph::Node MindRoster::botNode(const OrbitGraph::Node& node, const QString& id) const {
    OrbitGraph::Node copy;
    copy.slug = node.slug;
    copy.name = botName(id, node.name);
    copy.kind = node.kind;
    copy.ref = node.ref;
    copy.createdAt = node.createdAt;
    copy.updatedAt = node.updatedAt;
    copy.degree = node.degree;
    copy.community = node.community;
    copy.usedBy = node.usedBy;
    copy.type = node.type;
    return copy;
}

OrbitGraph MindRoster::graph(const OrbitGraph& raw) const {
    // Copying the whole graph first carries over the fields this method does not touch.
    OrbitGraph roster = raw;
    roster.nodes.clear();
    roster.nodes.reserve(raw.nodes.size());
    QSet<QString> dropped;
    for (const OrbitGraph::Node& node : raw.nodes) {
        const OrbitGraph::Mark mark = node.mark();
        if (mark != OrbitGraph::Mark::bot && mark != OrbitGraph::Mark::spirit) {
            roster.nodes.append(node);
            continue;
        }
        const QString id = nodeBotID(node);
        if (!isRosterBotID(id)) {
            dropped.insert(node.slug);
            continue;
        }
        // A kept spirit node passes unchanged, its name included; only bot nodes are renamed.
        roster.nodes.append(mark == OrbitGraph::Mark::bot ? botNode(node, id) : node);
    }
    // With nothing dropped, the copied total and edges already fit. Otherwise a total of 120 with
    // 3 nodes dropped becomes 117, never below 0, and an unset total stays unset.
    if (!dropped.isEmpty()) {
        // The service's total counts every node it holds; the ones left out here were sent, so the
        // count of what was not sent (which the full view takes for notes) stays what it was.
        if (roster.total) roster.total = std::max<qint64>(0, *roster.total - dropped.size());
        // An edge goes when either end was dropped, so none is left pointing at a node this method
        // removed.
        roster.edges.clear();
        for (const OrbitGraph::Edge& edge : raw.edges)
            if (!dropped.contains(edge.from) && !dropped.contains(edge.to)) roster.edges.append(edge);
    }
    return roster;
}
