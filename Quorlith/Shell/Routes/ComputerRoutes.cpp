#include "Quorlith/Shell/Routes/AreaRoutes.h"

#include "Quorlith/Computers/ComputerLiveView.h"
#include "Quorlith/Computers/ComputersScreens.h"
#include "Quorlith/Models/ModelHooks.h"
#include "Quorlith/Shell/ScreenRegistry.h"
#include "Quorlith/Shell/WindowController.h"
#include "Quorlith/Stores/AccountSession.h"

#include <QDialog>
#include <QPointer>

void registerComputerRoutes(ScreenRegistry& registry) {
    const ComputersScreens::ComputerScreen computerScreen = ComputersScreens::install(registry, {ModelHooks::desk(), {}});
    // The Computer screen pushed over another area's page.
    registry.addPage(Route::Kind::computerPage, [computerScreen](Navigator& window, const Route&, QWidget* parent) -> QWidget* {
        return computerScreen(static_cast<WindowController&>(window), parent);
    });
    // The live screen of the workspace's computers; its "Machines and runs" shows the Computer screen.
    registry.addSheet(Route::Kind::liveScreen, [](Navigator& window, const Route&, std::function<void(const QString&)>,
                                                  QWidget* parent) -> QDialog* {
        AccountSession* account = window.account();
        if (!account) return nullptr;
        QPointer<Navigator> navigator(&window);
        return ComputerLiveView::sheet(*account, [navigator](QWidget* pageParent) -> QWidget* {
            return navigator ? navigator->page(Route::of(Route::Kind::computerPage), pageParent) : nullptr;
        }, parent);
    });
}
