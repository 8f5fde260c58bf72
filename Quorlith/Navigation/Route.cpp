/*
 * Turns a route's kind into a fixed text through one switch, with a case for each enumerator of
 * Route::Kind and each text spelled exactly like its enumerator. It reads nothing but its argument
 * and keeps no state.
 */
#include "Quorlith/Navigation/Route.h"

// Names the kind alone, not what the route carries: the route made by Route::to(MacPlace::inbox)
// gives "place", and a botPage route gives "botPage" whatever its id is.
QString Route::kindName(Kind kind) {
    // The switch has no default label, so a compiler that warns about unhandled enumerators can
    // point here when a kind is added. A new kind also has to go before computersList in the enum,
    // or kindCount, which is taken from that enumerator, no longer covers it.
    switch (kind) {
    case Kind::place: return QStringLiteral("place");
    case Kind::botPage: return QStringLiteral("botPage");
    case Kind::botDetail: return QStringLiteral("botDetail");
    case Kind::botChatSettings: return QStringLiteral("botChatSettings");
    case Kind::newBot: return QStringLiteral("newBot");
    case Kind::mainSpirit: return QStringLiteral("mainSpirit");
    case Kind::computerPage: return QStringLiteral("computerPage");
    case Kind::liveScreen: return QStringLiteral("liveScreen");
    case Kind::deskSession: return QStringLiteral("deskSession");
    case Kind::connectThisMac: return QStringLiteral("connectThisMac");
    case Kind::routing: return QStringLiteral("routing");
    case Kind::addYourAI: return QStringLiteral("addYourAI");
    case Kind::makerModels: return QStringLiteral("makerModels");
    case Kind::knew: return QStringLiteral("knew");
    case Kind::notes: return QStringLiteral("notes");
    case Kind::notePage: return QStringLiteral("notePage");
    case Kind::orbit: return QStringLiteral("orbit");
    case Kind::toolBelt: return QStringLiteral("toolBelt");
    case Kind::modelCatalog: return QStringLiteral("modelCatalog");
    case Kind::event: return QStringLiteral("event");
    case Kind::approvalPage: return QStringLiteral("approvalPage");
    case Kind::library: return QStringLiteral("library");
    case Kind::jobSteps: return QStringLiteral("jobSteps");
    case Kind::jobTasks: return QStringLiteral("jobTasks");
    case Kind::answerSteps: return QStringLiteral("answerSteps");
    case Kind::business: return QStringLiteral("business");
    case Kind::sharing: return QStringLiteral("sharing");
    case Kind::connectedApps: return QStringLiteral("connectedApps");
    case Kind::account: return QStringLiteral("account");
    case Kind::processAudits: return QStringLiteral("processAudits");
    case Kind::fixProposal: return QStringLiteral("fixProposal");
    case Kind::automations: return QStringLiteral("automations");
    case Kind::run: return QStringLiteral("run");
    case Kind::sessions: return QStringLiteral("sessions");
    case Kind::screenSettings: return QStringLiteral("screenSettings");
    case Kind::enrichCompany: return QStringLiteral("enrichCompany");
    case Kind::computersList: return QStringLiteral("computersList");
    }
    // Reached only by a value outside the enumerators, such as a cast of kindCount; the name is
    // then an empty string.
    return {};
}
