/*
 * Works out, from one bot's record, what its figures say: two tiles, a schedule line and a
 * tripped-guard line. The functions keep no state between calls and touch no widgets. A figure
 * that cannot be shown leaves the tile's value unset, so the placeholder stands in, and tints stay
 * symbolic until color() resolves them.
 */
#include "Quorlith/Bots/AgentFigures.h"

#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Wire/LocaleText.h"

#include <QGuiApplication>
#include <QPalette>

#include <cmath>

namespace AgentFigures {

QColor color(Tint tint) {
    switch (tint) {
    case Tint::green: return Color::positive();
    case Tint::orange: return Color::caution();
    case Tint::red: return Color::red();
    case Tint::secondary: return Color::secondary();
    // Blue leaves the switch because its shade depends on the palette read below.
    case Tint::blue: break;
    }
    // The system blue, lighter in the dark appearance.
    const bool dark = QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
    return dark ? QColor(0x0A, 0x84, 0xFF) : QColor(0x00, 0x7A, 0xFF);
}

Tile confirmations(const Agent& agent) {
    Tile tile;
    tile.placeholder = QStringLiteral("Not tracked");
    tile.title = QStringLiteral("Confirmed today");
    tile.tint = Tint::green;
    if (agent.verifiedRecorded == false) {
        tile.note = QStringLiteral("This bot does not log confirmations yet");
        return tile;
    }
    // The fraction is cut off, not rounded: 3.9 shows as "3". Without a count the value stays
    // unset and the placeholder shows.
    if (agent.verifiedToday) tile.value = QString::number(qint64(std::trunc(*agent.verifiedToday)));
    tile.note = QStringLiteral("Read back from the records");
    return tile;
}

Tile spend(const Agent& agent, const QLocale& locale) {
    Tile tile;
    tile.placeholder = QStringLiteral("No spend yet");
    tile.title = QStringLiteral("Spent this month");
    if (agent.spendKnown == true && agent.spentMonthUsd) tile.value = LocaleText::usd(*agent.spentMonthUsd, locale);
    tile.note = agent.budgetMonthlyUsd ? QStringLiteral("Budget ") + LocaleText::usd(*agent.budgetMonthlyUsd, locale, 0)
                                       : QStringLiteral("No budget set");
    tile.tint = Tint::blue;
    // The colour follows the spend the service reports, whether or not it calls it known.
    if (agent.budgetMonthlyUsd && *agent.budgetMonthlyUsd > 0 && agent.spentMonthUsd) {
        // The check for a budget above zero keeps this division valid. Both limits are exclusive:
        // 75 of 100 gives 0.75 and orange, 90 of 100 is still orange, 95 is red.
        const double ratio = *agent.spentMonthUsd / *agent.budgetMonthlyUsd;
        tile.tint = ratio > 0.9 ? Tint::red : ratio > 0.7 ? Tint::orange : Tint::blue;
    }
    return tile;
}

std::optional<QString> scheduleLine(const Agent& agent) {
    if (agent.schedule) return agent.schedule;
    if (agent.guard_ && agent.guard_->text) return agent.guard_->text;
    return std::nullopt;
}

std::optional<QString> trippedLine(const Agent& agent) {
    if (agent.guard_ && agent.guard_->tripped) return agent.guard_->tripped;
    return std::nullopt;
}

}  // namespace AgentFigures
