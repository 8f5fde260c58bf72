#pragma once

#include "Quorlith/Wire/BotRecords.h"
#include "Quorlith/Wire/OrbitGraph.h"

#include <QList>
#include <QString>
#include <functional>
#include <optional>

class AppModel;

// The business's own bots as Mind counts them: a bot the owner made (kind "user"), a hired bot (id
// beginning "hire-") and the main bot. Mind counts only these, lists only these, and keeps only these
// in its graph. A snapshot of the app model's bots, names and main bot.
struct MindRoster {
    QList<Agent> agents;
    std::optional<QString> mainBotID;
    std::function<QString(const Agent&)> displayName;  // the app model's display name
    QString mainBotName;                               // the main bot's name when it is not listed

    [[nodiscard]] static MindRoster of(const AppModel& model);

    [[nodiscard]] bool isRosterBot(const Agent& agent) const;
    // "main", the main bot's id, or the id of a listed roster bot.
    [[nodiscard]] bool isRosterBotID(const QString& id) const;
    [[nodiscard]] int count() const;
    // The roster bots for the Bots page: the main bot first, then the others in the app model's order.
    [[nodiscard]] QList<Agent> listed() const;

    // A bot or spirit node's bot id: its `ref.id`, else its slug after the first ":" (the whole slug
    // without one), so "bot:nova" and "spirit:nova" both name "nova".
    [[nodiscard]] static QString nodeBotID(const OrbitGraph::Node& node);
    // The current name of a bot by id: the main bot's for "main"; the node's own name for a bot the
    // app model does not know.
    [[nodiscard]] QString botName(const QString& id, const QString& nodeName) const;
    // A bot node as the roster shows it: its current name, and none of the note-only fields.
    [[nodiscard]] OrbitGraph::Node botNode(const OrbitGraph::Node& node, const QString& id) const;
    // The graph without bots (and spirits) that are not the business's own and without their edges;
    // bot nodes carry their current names. Every other field copied.
    [[nodiscard]] OrbitGraph graph(const OrbitGraph& raw) const;
};
