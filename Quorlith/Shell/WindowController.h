#pragma once

#include "Quorlith/Shell/MacPlace.h"
#include "Quorlith/Shell/Router.h"

#include "Quorlith/Shell/AccountSession.h"

#include <QObject>
#include <QPointer>

class AppContext;
class QWidget;
class ScreenRegistry;

// One per main window and per quick-ask panel: what a screen of that window reaches through. It holds
// the window's navigation (its router) and hands out the context and the current account session;
// screens, sheets and panels receive it (or a narrower part of it) in their constructors.
class WindowController final : public QObject {
    Q_OBJECT
public:
    explicit WindowController(AppContext& context, QObject* parent = nullptr);
    ~WindowController() override;

    [[nodiscard]] AppContext& context() const { return context_; }
    // The signed-in account's session, or null (signed out, or between two accounts).
    [[nodiscard]] AccountSession* account() const;
    [[nodiscard]] Router& router() { return router_; }
    [[nodiscard]] ScreenRegistry& screens() const;

    // The registered screen of a place, or null when the place has none.
    [[nodiscard]] QWidget* makeScreen(MacPlace place, QWidget* parent);

Q_SIGNALS:
    // The account session was replaced or closed: what a screen holds of the old one must go.
    void accountChanged(AccountSession* account);

private:
    AppContext& context_;
    Router router_;
};
