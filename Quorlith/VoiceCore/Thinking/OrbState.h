#pragma once

#include <QString>

#include <array>
#include <optional>

// What a thinking orb shows a bot doing.
enum class OrbState { solving, searching, listening, connecting, composing };

namespace OrbStates {
// The state for a step of work, from its kind, its tool and words about it (each compared in lower
// case): searching for a search or web step or a tool that searches, browses or reads the web;
// connecting for a connected server's step or any other tool; searching for words that say so;
// composing while writing, else solving. Listening never comes from here: callers set it.
[[nodiscard]] OrbState forActivity(const QString& kind, const std::optional<QString>& tool, const std::optional<QString>& detail,
                                   bool writing);
// The words a screen reader hears for the state ("Thinking", "Searching", ...).
[[nodiscard]] QString label(OrbState state);
// Every state, in declaration order.
inline constexpr std::array<OrbState, 5> allCases{OrbState::solving, OrbState::searching, OrbState::listening, OrbState::connecting,
                                                  OrbState::composing};
// The state's name as text ("solving", ...), and back; nothing for a text that names no state.
[[nodiscard]] QString rawValue(OrbState state);
[[nodiscard]] std::optional<OrbState> fromRawValue(const QString& text);
}  // namespace OrbStates
