#pragma once

#include "Quorlith/Shell/MacMainView.h"
#include "Quorlith/Shell/ScreenRegistry.h"
#include "Quorlith/Shell/WindowController.h"
#include "tests/support/AppWorld.h"

#include <QTest>

#include <memory>

// The application's main window over the test world, as a person signs in and sees it: every screen
// registered, the window's controller hosting the main view, 1240 by 820, shown. `make()` makes the
// world, so a test can script its service before `open()` signs in.
struct MainWindowWorld {
    std::unique_ptr<AppWorld> world;
    std::unique_ptr<WindowController> window;
    std::unique_ptr<MacMainView> view;

    void make() {
        world = std::make_unique<AppWorld>();
        registerScreens(world->screens());
    }
    // Signs in and shows the window; false when either did not happen.
    [[nodiscard]] bool open() {
        if (!world->signIn()) return false;
        window = std::make_unique<WindowController>(world->context(), world->screenParts());
        view = std::make_unique<MacMainView>(*window, *world->account());
        window->setHost(view.get());
        view->resize(1240, 820);
        view->show();
        return QTest::qWaitForWindowExposed(view.get());
    }
    void close() {
        view.reset();
        window.reset();
        world.reset();
    }
};
