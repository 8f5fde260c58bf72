#pragma once

#include <QString>
#include <optional>

// The early events of a command-line tool's run, and how they are told from its output lines.
namespace RunnerSpeed {

enum class Event { spawned, line, initialized, thinking, text };

// "spawned", "line", "init", "thinking", "text".
[[nodiscard]] QString rawValue(Event event);
[[nodiscard]] std::optional<Event> fromRawValue(const QString& raw);

// The event of one output line (Claude Code's stream JSON in practice); nothing for a line that does
// not start with "{". `spawned` never comes from a line.
[[nodiscard]] std::optional<Event> classify(const QString& line);

}
