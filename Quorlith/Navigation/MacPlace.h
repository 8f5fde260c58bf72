#pragma once

#include "Quorlith/Navigation/Router.h"

#include <QKeySequence>
#include <QString>
#include <QStringView>
#include <array>
#include <optional>

class AppModel;

// The ten destinations of the main window, in their fixed order: the sidebar lists them, the main
// view shows the chosen one, the menu commands and the command palette offer them. Raw values are
// the case names and are matched exactly.
enum class MacPlace { chat, home, inbox, mind, leads, agents, automations, computer, connectors, settings };

namespace MacPlaces {

inline constexpr int count = 10;
// Every place, in case order.
[[nodiscard]] const std::array<MacPlace, count>& all();

[[nodiscard]] QString rawValue(MacPlace place);
// Exact, case-sensitive match against the ten raw values; anything else gives none.
[[nodiscard]] std::optional<MacPlace> fromRawValue(QStringView raw);

// The name in the sidebar and the palette; for the chat it is the main bot's name.
[[nodiscard]] QString title(MacPlace place, const AppModel& model);
// The name in the menu commands ("Chat", "Bots", else the raw value capitalised).
[[nodiscard]] QString menuTitle(MacPlace place);
// The glyph name ("ql.bot" for the bots, system symbol names otherwise).
[[nodiscard]] QString symbol(MacPlace place);
// The digit of the place's 1-based position for the first nine; none for settings.
[[nodiscard]] std::optional<int> shortcut(MacPlace place);
// Ctrl with that digit (empty for settings): the menu commands and the main window bind it.
[[nodiscard]] QKeySequence keySequence(MacPlace place);

// The one mapping between places and router tabs: chat - ops, home, inbox, mind, agents; the other
// five places have no tab.
[[nodiscard]] std::optional<Router::TabID> tabFor(MacPlace place);
[[nodiscard]] MacPlace placeFor(Router::TabID tab);

}
