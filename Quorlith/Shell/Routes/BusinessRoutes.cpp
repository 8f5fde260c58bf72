#include "Quorlith/Shell/Routes/AreaRoutes.h"

#include "Quorlith/Business/BusinessPage.h"
#include "Quorlith/Business/EnrichCompanyView.h"
#include "Quorlith/Business/LeadsView.h"
#include "Quorlith/Shell/ScreenRegistry.h"
#include "Quorlith/Shell/WindowController.h"
#include "Quorlith/Stores/AccountSession.h"
#include "Quorlith/Stores/AppContext.h"

namespace {
// The pane a business route asks for first.
std::optional<BusinessPane> paneOf(const Route& route) {
    if (route.detail == QLatin1String("learn")) return BusinessPane::learn();
    if (route.detail == QLatin1String("review")) return BusinessPane::review();
    if (route.detail == QLatin1String("field") && !route.id.isEmpty()) return BusinessPane::field(route.id);
    return std::nullopt;
}
}  // namespace

void registerBusinessRoutes(ScreenRegistry& registry) {
    // The Leads place: the account's leads and enrichment; the screen makes its own lead list.
    registry.addScreen(MacPlace::leads, [](WindowController& window, QWidget* parent) -> QWidget* {
        AccountSession* account = window.account();
        if (!account) return nullptr;
        auto* view = new LeadsView(account->api(), account->features(), account->context().preferences(), parent);
        QObject::connect(view, &LeadsView::settingsRequested, view, [&window, view] {
            window.present(Route::of(Route::Kind::screenSettings, {}, QStringLiteral("leads")), view);
        });
        return view;
    });
    // The company enrichment form, for a screen outside the Leads place ("Enrich a company").
    registry.addPage(Route::Kind::enrichCompany, [](Navigator& window, const Route&, QWidget* parent) -> QWidget* {
        AccountSession* account = window.account();
        if (!account) return nullptr;
        return new EnrichCompanyView(account->api(), parent);
    });
    // The business profile's page, over the account's one business store.
    registry.addPage(Route::Kind::business, [](Navigator& window, const Route& route, QWidget* parent) -> QWidget* {
        AccountSession* account = window.account();
        if (!account) return nullptr;
        return new BusinessPage(BusinessNeeds{window.kit(), account->model(), window.router(), account->businessProfile()}, paneOf(route),
                                parent);
    });
}
