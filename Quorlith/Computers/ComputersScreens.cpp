/*
 * Wires the computer screens into the registry by handing it maker functions, which run later when
 * a window asks for a screen. Each maker first bundles the window's desk model, the shared engine
 * scan and the desk hooks into a DeskNeeds, then builds its widget from that.
 */
#include "Quorlith/Computers/ComputersScreens.h"

#include "Quorlith/Computers/ComputerView.h"
#include "Quorlith/Computers/ConnectMacSheet.h"
#include "Quorlith/Computers/DeskView.h"
#include "Quorlith/Stores/Computers/EngineScan.h"
#include "Quorlith/Stores/AppContext.h"
#include "Quorlith/Shell/ScreenRegistry.h"
#include "Quorlith/Shell/WindowController.h"

#include <memory>

ComputersScreens::ComputerScreen ComputersScreens::install(ScreenRegistry& registry, Hooks hooks) {
    // One search for the process: the registry's makers hold it, and the registry lives as long as the
    // context.
    auto scan = std::make_shared<EngineScan>();
    // DeskNeeds receives the scan as a plain reference, so something must keep it alive. Each copy
    // of this lambda owns a share of it, and the makers below and the returned one each hold a
    // copy.
    auto needs = [scan, desk = hooks.desk](WindowController& window) {
        return DeskNeeds{window.context().deskModel(), *scan, window, desk};
    };
    registry.setConnectSheet([needs](WindowController& window, QWidget* parent) -> QDialog* {
        return new ConnectMacSheet(needs(window), {}, parent);
    });
    // The Computer screen unless the caller brings its own.
    if (!hooks.computerRoot) hooks.computerRoot = ComputerView::root({});
    // The root is copied into the maker here and again below, so the default has to be filled in
    // before both.
    registry.addScreen(MacPlace::computer, [needs, root = hooks.computerRoot](WindowController& window, QWidget* parent) -> QWidget* {
        return new MacComputerPage(needs(window), root, parent);
    });
    registry.setThisMacPage([needs](WindowController& window, QWidget* parent) -> QWidget* {
        return new DeskView(needs(window), parent);
    });
    return [needs, root = hooks.computerRoot](WindowController& window, QWidget* parent) -> QWidget* {
        return root(needs(window), parent);
    };
}
