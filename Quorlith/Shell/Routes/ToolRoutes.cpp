#include "Quorlith/Shell/Routes/AreaRoutes.h"

#include "Quorlith/Automations/HealInline.h"
#include "Quorlith/Automations/ProcessAuditsView.h"
#include "Quorlith/Automations/ToolBeltView.h"
#include "Quorlith/Shell/ScreenRegistry.h"
#include "Quorlith/Shell/WindowController.h"
#include "Quorlith/Stores/AccountSession.h"

#include <QPointer>

void registerToolRoutes(ScreenRegistry& registry) {
    // The tool belt, pushed by the Computer screen, a bot's tools row, Mind's Skills door and the chat
    // settings.
    registry.addPage(Route::Kind::toolBelt, [](Navigator& window, const Route&, QWidget* parent) -> QWidget* {
        AccountSession* account = window.account();
        if (!account) return nullptr;
        return new ToolBeltView(window.kit(), account->toolRuns(), parent);
    });
    // The process audits ("Processes" on the automations page).
    registry.addPage(Route::Kind::processAudits, [](Navigator& window, const Route&, QWidget* parent) -> QWidget* {
        AccountSession* account = window.account();
        if (!account) return nullptr;
        return new ProcessAuditsView(account->api(), parent);
    });
    // The proposed fix of a failed job, under the job on another screen; a reconnect fix opens the
    // connectors place.
    registry.addPage(Route::Kind::fixProposal, [](Navigator& window, const Route& route, QWidget* parent) -> QWidget* {
        AccountSession* account = window.account();
        if (!account) return nullptr;
        const std::optional<QString> job = route.id.isEmpty() ? std::nullopt : std::optional<QString>(route.id);
        auto* fix = new HealInline(account->heal(), account->features(), job,
                                   [navigator = QPointer<Navigator>(&window)] {
                                       if (navigator) navigator->open(Route::to(MacPlace::connectors));
                                   },
                                   parent);
        // Its confirmation sheet closes with the account, as every sheet of the window.
        fix->present = [navigator = QPointer<Navigator>(&window), host = QPointer<QWidget>(fix)](QDialog* sheet) {
            if (navigator && host) navigator->presentSheet(sheet, host);
            else delete sheet;
        };
        return fix;
    });
}
