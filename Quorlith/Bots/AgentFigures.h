#pragma once

#include "Quorlith/Wire/BotRecords.h"

#include <QColor>
#include <QLocale>
#include <QString>

#include <optional>

// What the figures under a bot's header say, worked out from its record alone: the two tiles
// (confirmations today, spend this month), the schedule line and the tripped-guard line.
namespace AgentFigures {

// The tint of a tile or a mark; resolved to the appearance's colour when painted.
enum class Tint { green, blue, orange, red, secondary };
[[nodiscard]] QColor color(Tint tint);

struct Tile {
    std::optional<QString> value;  // none: the placeholder shows
    QString placeholder;
    QString title;
    QString note;
    Tint tint = Tint::blue;
    friend bool operator==(const Tile&, const Tile&) = default;
};

// "Confirmed today": the whole number of confirmations, or "Not tracked" when the bot does not log them.
[[nodiscard]] Tile confirmations(const Agent& agent);
// "Spent this month": the spend in dollars when known, the budget in the note, and a colour by how much
// of the budget is gone (above 90 % red, above 70 % orange, else blue).
[[nodiscard]] Tile spend(const Agent& agent, const QLocale& locale = QLocale());
// The schedule text (also an empty one), else the guard's text, else nothing.
[[nodiscard]] std::optional<QString> scheduleLine(const Agent& agent);
// Why the guard stopped the bot, when it did.
[[nodiscard]] std::optional<QString> trippedLine(const Agent& agent);

}  // namespace AgentFigures
