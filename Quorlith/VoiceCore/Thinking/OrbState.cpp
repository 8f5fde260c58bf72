/*
 * Sorts a step of work into one of the orb's states by matching lower-cased text, and turns states
 * into spoken labels and stored names and back. It keeps nothing between calls, and the order of
 * the tests in the sorter decides between overlapping matches.
 */
#include "Quorlith/VoiceCore/Thinking/OrbState.h"

namespace OrbStates {

OrbState forActivity(const QString& kind, const std::optional<QString>& tool, const std::optional<QString>& detail, bool writing) {
    const QString kindName = kind.toLower();
    const QString toolName = tool.value_or(QString()).toLower();
    if (kindName == QLatin1String("search") || kindName == QLatin1String("web")) return OrbState::searching;
    if (toolName.contains(QLatin1String("search")) || toolName.contains(QLatin1String("web")) || toolName.contains(QLatin1String("browse")))
        return OrbState::searching;
    // This must follow the tool-name test above: kind "mcp" with tool "web_search" gives
    // searching, while "mcp" with "calendar" gives connecting. Past this line there is no tool
    // name, so only the detail words and the writing flag are left.
    if (kindName == QLatin1String("mcp") || !toolName.isEmpty()) return OrbState::connecting;
    const QString words = detail.value_or(QString()).toLower();
    if (words.contains(QLatin1String("search")) || words.contains(QLatin1String("looking up")) || words.contains(QLatin1String("browsing")))
        return OrbState::searching;
    return writing ? OrbState::composing : OrbState::solving;
}

QString label(OrbState state) {
    switch (state) {
    case OrbState::solving: return QStringLiteral("Thinking");
    case OrbState::searching: return QStringLiteral("Searching");
    case OrbState::listening: return QStringLiteral("Listening");
    case OrbState::connecting: return QStringLiteral("Connecting");
    case OrbState::composing: return QStringLiteral("Writing");
    }
    // Reached only by a value outside the enumerators, since the switch covers all five.
    return {};
}

QString rawValue(OrbState state) {
    switch (state) {
    case OrbState::solving: return QStringLiteral("solving");
    case OrbState::searching: return QStringLiteral("searching");
    case OrbState::listening: return QStringLiteral("listening");
    case OrbState::connecting: return QStringLiteral("connecting");
    case OrbState::composing: return QStringLiteral("composing");
    }
    return {};
}

// Compares against rawValue itself, so the two directions cannot drift apart. The match is exact
// and case-sensitive: "Solving" gives nothing. A state left out of allCases would not be found
// here.
std::optional<OrbState> fromRawValue(const QString& text) {
    for (const OrbState state : allCases)
        if (rawValue(state) == text) return state;
    return std::nullopt;
}

}  // namespace OrbStates
