#pragma once

#include <QString>
#include <optional>

// How freely the bots may act in a chat, from the most careful: plan, ask, auto, bypass. The raw
// values are exact and case-sensitive; each mode has a built-in word that the service's ids echo.
enum class PermissionMode { ask, autoMode, plan, bypass };

namespace PermissionModes {
// The cases in declaration order.
inline constexpr PermissionMode all[] = {PermissionMode::ask, PermissionMode::autoMode, PermissionMode::plan,
                                         PermissionMode::bypass};
// The order of the mode menu.
inline constexpr PermissionMode menuOrder[] = {PermissionMode::plan, PermissionMode::ask, PermissionMode::autoMode,
                                               PermissionMode::bypass};

[[nodiscard]] QString toString(PermissionMode mode);  // "ask", "auto", "plan", "bypass"
[[nodiscard]] std::optional<PermissionMode> fromString(const QString& raw);
// "clearance", "command", "recon", "full ops".
[[nodiscard]] QString builtInWord(PermissionMode mode);
[[nodiscard]] QString builtInSentence(PermissionMode mode);
// The mode a service id names: "recon"/"plan", "clearance"/"ask", "command"/"auto", "full_ops"/"bypass".
[[nodiscard]] std::optional<PermissionMode> fromServerId(const QString& id);
}
