#include "Quorlith/Shell/Routes/AreaRoutes.h"

#include "Quorlith/Computers/ComputerLiveView.h"
#include "Quorlith/Computers/ComputerView.h"
#include "Quorlith/Computers/ComputersListSection.h"
#include "Quorlith/Computers/ConnectMacSheet.h"
#include "Quorlith/Computers/DeskSessionView.h"
#include "Quorlith/Computers/DeskView.h"
#include "Quorlith/Computers/MacComputerPage.h"
#include "Quorlith/Shell/ScreenRegistry.h"
#include "Quorlith/Shell/WindowController.h"
#include "Quorlith/Stores/AccountSession.h"
#include "Quorlith/Stores/AppContext.h"
#include "Quorlith/Stores/Computers/EngineScan.h"

#include <QDialog>
#include <QPointer>

#include <memory>

namespace {

// The live screen's "Machines and runs": the Computer screen, asked of the window by route.
ComputerLiveView::MachinesPage machinesByRoute(Navigator& window) {
    return [navigator = QPointer<Navigator>(&window)](QWidget* parent) -> QWidget* {
        return navigator ? navigator->page(Route::of(Route::Kind::computerPage), parent) : nullptr;
    };
}

}

void registerComputerRoutes(ScreenRegistry& registry) {
    // The computers as a section of another screen's list (the Computer screen's settings sheet).
    registry.addPage(Route::Kind::computersList, [](Navigator& window, const Route&, QWidget* parent) -> QWidget* {
        AccountSession* account = window.account();
        if (!account) return nullptr;
        return new ComputersListSection(account->api(), window, parent);
    });

    // One search for the process: the registry's makers hold it, and the registry lives as long as the
    // context.
    auto scan = std::make_shared<EngineScan>();
    auto needs = [scan](Navigator& window) {
        QPointer<Navigator> navigator(&window);
        return DeskNeeds{window.context().deskModel(), *scan, window, [navigator](QWidget* parent, HomeBaseLoader* loader) -> QWidget* {
                             return navigator ? makeRunningNow(*navigator, parent, loader) : nullptr;
                         },
                         [navigator](QWidget* parent) -> QWidget* { return navigator ? makeRoutines(*navigator, parent) : nullptr; }};
    };

    // The Computer place: the Computer screen with its "This Mac" button.
    registry.addScreen(MacPlace::computer, [needs](WindowController& window, QWidget* parent) -> QWidget* {
        return new MacComputerPage(needs(window), parent);
    });
    // The Computer screen pushed over another area's page (the live screen's "Machines and runs").
    registry.addPage(Route::Kind::computerPage, [needs](Navigator& window, const Route&, QWidget* parent) -> QWidget* {
        return new ComputerView(needs(window), parent);
    });
    // The settings window's "This Mac" page.
    registry.setThisMacPage([needs](WindowController& window, QWidget* parent) -> QWidget* {
        return new DeskView(needs(window), parent);
    });

    // The connect-this-computer sheet: the root view opens it on "quorlith.connectThisMac" and after a
    // sign-in; any screen may ask for it by route.
    registry.addSheet(Route::Kind::connectThisMac, [needs](Navigator& window, const Route&, std::function<void(const QString&)>,
                                                           QWidget* parent) -> QDialog* {
        return new ConnectMacSheet(needs(window), {}, parent);
    });

    // The live screen of the workspace's computers.
    registry.addSheet(Route::Kind::liveScreen, [](Navigator& window, const Route&, std::function<void(const QString&)>,
                                                  QWidget* parent) -> QDialog* {
        AccountSession* account = window.account();
        if (!account) return nullptr;
        return ComputerLiveView::sheet(*account, machinesByRoute(window), &window.kit(), parent);
    });

    // The bot's own desktop on the server: `id` the bot's key, `detail` its name.
    registry.addSheet(Route::Kind::deskSession, [](Navigator& window, const Route& route, std::function<void(const QString&)>,
                                                   QWidget* parent) -> QDialog* {
        AccountSession* account = window.account();
        if (!account) return nullptr;
        return DeskSessionView::sheet(*account, route.id, route.detail, &window.kit(), parent);
    });
}
