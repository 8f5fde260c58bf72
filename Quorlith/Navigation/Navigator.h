#pragma once

#include "Quorlith/Navigation/Route.h"

#include <QObject>
#include <functional>

class AccountSession;
class AppContext;
class QDialog;
class QWidget;
class Router;
class UiKit;

// What a screen reaches its window through: the process and the signed-in account it shows, the
// window's navigation state, and the way to every other area's page or sheet, asked for by route.
// The window controller is the one implementation; a screen never includes another area to open its
// screens.
class Navigator : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    [[nodiscard]] virtual AppContext& context() const = 0;
    // The signed-in account's session, or null (signed out, or between two accounts).
    [[nodiscard]] virtual AccountSession* account() const = 0;
    [[nodiscard]] virtual UiKit& kit() const = 0;
    [[nodiscard]] virtual Router& router() = 0;

    // Shows the route in the window: a place becomes the window's place; a page or sheet is presented
    // over the window.
    virtual void open(const Route& route) = 0;
    // The route's page, for the caller to push on its own stack. Never null: a route whose screen is
    // not in this build gives the page that says so.
    [[nodiscard]] virtual QWidget* page(const Route& route, QWidget* parent) = 0;
    // The route's sheet over `host`, window-modal, deleted when it closes and closed with the account.
    // `done` hears the sheet's result (the new bot's id, ...) when it has one. Null while signed out.
    virtual QDialog* present(const Route& route, QWidget* host, std::function<void(const QString& result)> done = {}) = 0;
    // Opens a sheet made by the caller over `host`, with the same rules as `present`.
    virtual void presentSheet(QDialog* sheet, QWidget* host) = 0;

Q_SIGNALS:
    // The account session was replaced or closed: what a screen holds of the old one must go.
    void accountChanged(AccountSession* account);
};
