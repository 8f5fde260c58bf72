/*
 * Edits the rules in place, with the maps of one RoutingRules as the only state. An edit of a
 * kind's or bot's targets copies the rule under its key, changes the copy and passes it to store,
 * so an edit that returns early leaves the maps untouched, an unreadable entry included. Computer
 * rules take another path: setEngine starts from what allowedEngines reports and writes or drops
 * the rule itself.
 */
#include "Quorlith/Models/RoutingEdits.h"

#include "Quorlith/Wire/EngineTexts.h"

#include <QSet>

namespace RoutingEdits {

namespace {

const QString cliPrefix = QStringLiteral("cli:");

QMap<QString, RoutingRule>& rulesOf(RoutingRules& rules, Scope scope) {
    return scope == Scope::kind ? rules.kinds : rules.bots;
}

// Writes the changed rule back. An edit replaces an entry that could not be read under the same key.
void store(RoutingRules& rules, Scope scope, const QString& key, const RoutingRule& rule) {
    (scope == Scope::kind ? rules.otherKinds : rules.otherBots).remove(key);
    if (scope == Scope::kind && rule.isEmpty())
        rules.kinds.remove(key);
    else
        rulesOf(rules, scope).insert(key, rule);
}

}  // namespace

QList<Choice> choices(const std::optional<RoutingView>& view) {
    QList<Choice> list;
    if (!view || !view->engines) return list;
    QSet<QString> seen;
    QStringList providers;
    for (const RoutingView::Engine& engine : *view->engines) {
        // An engine that does not say whether it is ready counts as ready.
        list.append(Choice{engine.id, enginePickLabel(engine.id), engine.ready.value_or(true)});
        // A provider counts once however many of its engines are listed: two engines with ids
        // starting "cli:" and the provider "x" yield one extra entry with the id "cli:x".
        if (engine.id.startsWith(cliPrefix) && engine.provider && !seen.contains(*engine.provider)) {
            seen.insert(*engine.provider);
            providers.append(*engine.provider);
        }
    }
    providers.sort();
    for (const QString& provider : providers) {
        const QString id = cliPrefix + provider;
        list.append(Choice{id, QStringLiteral("Any computer with ") + enginePickLabel(id), true});
    }
    return list;
}

RoutingRule rule(const RoutingRules& rules, Scope scope, const QString& key) {
    return (scope == Scope::kind ? rules.kinds : rules.bots).value(key);
}

void choosePrimary(RoutingRules& rules, Scope scope, const QString& key, const QString& engine) {
    RoutingRule changed = rule(rules, scope, key);
    changed.primary = RoutingTarget{engine, std::nullopt};
    store(rules, scope, key, changed);
}

void clearPrimary(RoutingRules& rules, Scope scope, const QString& key) {
    RoutingRule changed = rule(rules, scope, key);
    changed.primary.reset();
    store(rules, scope, key, changed);
}

void addBackup(RoutingRules& rules, Scope scope, const QString& key, const QString& engine) {
    RoutingRule changed = rule(rules, scope, key);
    for (const RoutingTarget& fallback : changed.fallbacks)
        if (fallback.engine == engine) return;
    // The list the person sees (none, when the service's did not read) is the one they edit.
    changed.unreadFallbacks = QJsonArray();
    changed.fallbacks.append(RoutingTarget{engine, std::nullopt});
    store(rules, scope, key, changed);
}

void moveUp(RoutingRules& rules, Scope scope, const QString& key, int index) {
    RoutingRule changed = rule(rules, scope, key);
    // The first backup has nothing above it, so index 0 is refused like one past the end. With
    // backups a, b, c, index 2 gives a, c, b.
    if (index < 1 || index >= changed.fallbacks.size()) return;
    changed.fallbacks.swapItemsAt(index, index - 1);
    store(rules, scope, key, changed);
}

void removeBackup(RoutingRules& rules, Scope scope, const QString& key, int index) {
    RoutingRule changed = rule(rules, scope, key);
    if (index < 0 || index >= changed.fallbacks.size()) return;
    changed.fallbacks.removeAt(index);
    store(rules, scope, key, changed);
}

// The insert replaces what is under the id, so a rule the bot already has gives way to the empty
// one.
void addBotRule(RoutingRules& rules, const QString& botId) { store(rules, Scope::bot, botId, RoutingRule{}); }

void removeBotRule(RoutingRules& rules, const QString& botId) {
    rules.bots.remove(botId);
    rules.otherBots.remove(botId);
}

QStringList allowedEngines(const RoutingRules& rules, const RoutingView::Computer& computer) {
    const auto found = rules.computers.constFind(computer.name);
    // A missing rule and a rule with an empty list differ: the first allows what the computer
    // lists, the second nothing. A lookup with a default value would blur them.
    if (found != rules.computers.constEnd()) return found->engines;
    return computer.engines.value_or(QStringList());
}

void setEngine(RoutingRules& rules, const RoutingView::Computer& computer, const QString& engine, bool on) {
    const QStringList listed = computer.engines.value_or(QStringList());
    QSet<QString> allowed;
    for (const QString& name : allowedEngines(rules, computer)) allowed.insert(name);
    if (on)
        allowed.insert(engine);
    else
        allowed.remove(engine);
    rules.otherComputers.remove(computer.name);
    // Members of the rule this client does not know stay with it.
    const QJsonObject extra = rules.computers.value(computer.name).extra;
    // For a computer listing a, b, c without a rule, turning b off leaves two names against three
    // and stores a, c; turning b on again makes three against three and drops the rule. A rule
    // with extra members is kept even then, since removing it would lose them.
    if (allowed.size() == listed.size() && extra.isEmpty()) {
        rules.computers.remove(computer.name);
        return;
    }
    // Walking the computer's list rather than the set gives a stable order, as a QSet has none,
    // and leaves out allowed names the computer does not list.
    QStringList engines;
    for (const QString& name : listed)
        if (allowed.contains(name)) engines.append(name);
    rules.computers.insert(computer.name, RoutingComputerRule{engines, extra});
}

}  // namespace RoutingEdits
