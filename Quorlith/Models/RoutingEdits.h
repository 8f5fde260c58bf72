#pragma once

#include "Quorlith/Wire/RoutingRecords.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// The routing editor's edits of its working copy of the rules, kept apart from the screen so each
// operation can be checked on its own. Nothing here talks to the service.
namespace RoutingEdits {

// One entry of a target menu.
struct Choice {
    QString id;     // the engine id a pick writes into a target
    QString label;
    bool ready = true;
    friend bool operator==(const Choice&, const Choice&) = default;
};

// Whose rule an edit changes: a task kind's or a bot's. They differ in one thing: a task kind whose
// rule becomes empty leaves the map (the service default applies), a bot's empty rule stays until it
// is removed on purpose.
enum class Scope { kind, bot };

// The view's engines in the service's order, then "Any computer with ..." once per provider of a
// command-line engine, sorted by provider.
[[nodiscard]] QList<Choice> choices(const std::optional<RoutingView>& view);

// The rule under the key; a missing (or unreadable) entry reads as the empty rule.
[[nodiscard]] RoutingRule rule(const RoutingRules& rules, Scope scope, const QString& key);

void choosePrimary(RoutingRules& rules, Scope scope, const QString& key, const QString& engine);
// Back to the service's default.
void clearPrimary(RoutingRules& rules, Scope scope, const QString& key);
// Appends the engine unless a backup already names it (the primary is not compared).
void addBackup(RoutingRules& rules, Scope scope, const QString& key, const QString& engine);
// Swaps backups `index` and `index - 1`.
void moveUp(RoutingRules& rules, Scope scope, const QString& key, int index);
void removeBackup(RoutingRules& rules, Scope scope, const QString& key, int index);

void addBotRule(RoutingRules& rules, const QString& botId);
void removeBotRule(RoutingRules& rules, const QString& botId);

// The engines the computer may run: its rule's, else every engine it lists (no limit).
[[nodiscard]] QStringList allowedEngines(const RoutingRules& rules, const RoutingView::Computer& computer);
// Turns one engine on or off for the computer: all on removes its rule; otherwise the rule lists the
// allowed engines in the computer's order (all off: an empty list).
void setEngine(RoutingRules& rules, const RoutingView::Computer& computer, const QString& engine, bool on);

// At most this many backups can be added on the screen.
inline constexpr int maximumBackups = 4;

}  // namespace RoutingEdits
