/*
 * Maps each place to its stored word, titles, symbol, shortcut and router tab, mostly by switches
 * over the enumerator. The functions keep no state of their own apart from the fixed list in
 * all(), which fromRawValue searches; title alone also reads the model. A new place needs an entry
 * in that list and in the switches that have no default.
 */
#include "Quorlith/Navigation/MacPlace.h"

#include "Quorlith/Stores/AppModel.h"

namespace MacPlaces {

const std::array<MacPlace, count>& all() {
    static const std::array<MacPlace, count> places{MacPlace::chat,   MacPlace::home,        MacPlace::inbox,
                                                    MacPlace::mind,   MacPlace::leads,       MacPlace::agents,
                                                    MacPlace::automations, MacPlace::computer, MacPlace::connectors,
                                                    MacPlace::settings};
    return places;
}

QString rawValue(MacPlace place) {
    switch (place) {
    case MacPlace::chat: return QStringLiteral("chat");
    case MacPlace::home: return QStringLiteral("home");
    case MacPlace::inbox: return QStringLiteral("inbox");
    case MacPlace::mind: return QStringLiteral("mind");
    case MacPlace::leads: return QStringLiteral("leads");
    case MacPlace::agents: return QStringLiteral("agents");
    case MacPlace::automations: return QStringLiteral("automations");
    case MacPlace::computer: return QStringLiteral("computer");
    case MacPlace::connectors: return QStringLiteral("connectors");
    case MacPlace::settings: return QStringLiteral("settings");
    }
    return {};
}

// The match is exact, case included: "inbox" is found, "Inbox" is not. Comparing against rawValue
// keeps the two directions in step without a second table.
std::optional<MacPlace> fromRawValue(QStringView raw) {
    for (MacPlace place : all())
        if (raw == rawValue(place)) return place;
    return std::nullopt;
}

QString title(MacPlace place, const AppModel& model) {
    switch (place) {
    case MacPlace::chat:
        // The chat place carries the main agent's display name; while the model has no main agent,
        // its main bot name stands in.
        if (const auto main = model.mainAgent()) return model.displayName(*main);
        return model.mainBotName();
    case MacPlace::agents: return QStringLiteral("Bots");
    default: return menuTitle(place);
    }
}

QString menuTitle(MacPlace place) {
    switch (place) {
    case MacPlace::chat: return QStringLiteral("Chat");
    case MacPlace::agents: return QStringLiteral("Bots");
    default: {
        QString raw = rawValue(place);
        // Capitalises the stored word, so "inbox" becomes "Inbox". Indexing the first character
        // relies on rawValue giving a non-empty word, which it does for each named place.
        raw[0] = raw[0].toUpper();
        return raw;
    }
    }
}

QString symbol(MacPlace place) {
    switch (place) {
    case MacPlace::chat: return QStringLiteral("bubble.left.and.bubble.right");
    case MacPlace::home: return QStringLiteral("house");
    case MacPlace::inbox: return QStringLiteral("tray");
    case MacPlace::mind: return QStringLiteral("point.3.connected.trianglepath.dotted");
    case MacPlace::leads: return QStringLiteral("person.crop.rectangle.stack");
    case MacPlace::agents: return QStringLiteral("ql.bot");
    case MacPlace::automations: return QStringLiteral("clock.arrow.circlepath");
    case MacPlace::computer: return QStringLiteral("desktopcomputer");
    case MacPlace::connectors: return QStringLiteral("square.grid.2x2");
    case MacPlace::settings: return QStringLiteral("gearshape");
    }
    return {};
}

std::optional<int> shortcut(MacPlace place) {
    // The number comes from the enumerator's value, not from the order in all(), so reordering the
    // enum moves the shortcuts. Value 0 gets 1 and value 8 gets 9; value 9 would need two digits
    // and gets none.
    const int position = int(place) + 1;
    if (position > 9) return std::nullopt;
    return position;
}

QKeySequence keySequence(MacPlace place) {
    const auto digit = shortcut(place);
    if (!digit) return {};
    // Qt's digit keys are consecutive, so adding 1 to 9 to Key_0 lands on Key_1 to Key_9. On
    // macOS, Qt::CTRL stands for the Command key.
    return QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_0 + *digit));
}

// Five places have a tab, and placeFor maps each of those tabs back to the same place, so the two
// switches must change together. The others, such as leads and settings, give no tab.
std::optional<Router::TabID> tabFor(MacPlace place) {
    switch (place) {
    case MacPlace::chat: return Router::TabID::ops;
    case MacPlace::home: return Router::TabID::home;
    case MacPlace::inbox: return Router::TabID::inbox;
    case MacPlace::mind: return Router::TabID::mind;
    case MacPlace::agents: return Router::TabID::agents;
    default: return std::nullopt;
    }
}

MacPlace placeFor(Router::TabID tab) {
    switch (tab) {
    case Router::TabID::ops: return MacPlace::chat;
    case Router::TabID::home: return MacPlace::home;
    case Router::TabID::inbox: return MacPlace::inbox;
    case Router::TabID::mind: return MacPlace::mind;
    case Router::TabID::agents: return MacPlace::agents;
    }
    // Reached only by a value outside the named tabs, which falls back to chat.
    return MacPlace::chat;
}

}
