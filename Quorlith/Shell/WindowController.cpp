#include "Quorlith/Shell/WindowController.h"

#include "Quorlith/Shell/AppContext.h"
#include "Quorlith/Shell/ScreenRegistry.h"

WindowController::WindowController(AppContext& context, QObject* parent) : QObject(parent), context_(context) {
    connect(&context_, &AppContext::accountChanged, this, &WindowController::accountChanged);
}

WindowController::~WindowController() = default;

AccountSession* WindowController::account() const { return context_.account(); }

ScreenRegistry& WindowController::screens() const { return context_.screens(); }

QWidget* WindowController::makeScreen(MacPlace place, QWidget* parent) {
    return context_.screens().makeScreen(place, *this, parent);
}
