#pragma once

#include "Quorlith/Design/QLSheetCard.h"
#include "Quorlith/Navigation/Navigator.h"
#include "Quorlith/Navigation/Router.h"

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QVariant>
#include <QWidget>

// A window as a screen under test sees it: the account and kit of the test's world, and every route
// the screen opens, pages for or presents, kept in order. A route's page is a plain widget named
// "route.<kind>" that carries the route's id and detail, so a test can find what was pushed.
class RouteRecorder final : public Navigator {
public:
    RouteRecorder(AppContext& context, UiKit& kit, AccountSession* account) : context_(context), kit_(kit), account_(account) {}

    [[nodiscard]] AppContext& context() const override { return context_; }
    [[nodiscard]] AccountSession* account() const override { return account_; }
    [[nodiscard]] UiKit& kit() const override { return kit_; }
    [[nodiscard]] Router& router() override { return router_; }

    void open(const Route& route) override { opened.append(route); }
    [[nodiscard]] QWidget* page(const Route& route, QWidget* parent) override {
        paged.append(route);
        auto* made = new QWidget(parent);
        made->setObjectName(QStringLiteral("route.") + Route::kindName(route.kind));
        made->setProperty("routeId", route.id);
        made->setProperty("routeDetail", route.detail);
        made->setWindowTitle(Route::kindName(route.kind));
        return made;
    }
    QDialog* present(const Route& route, QWidget*, std::function<void(const QString&)>) override {
        presented.append(route);
        return nullptr;
    }
    // Shown as the window shows it, through the sheet handling.
    void presentSheet(QDialog* sheet, QWidget* host) override {
        sheets.append(sheet);
        QLSheetCard::present(*sheet, host);
    }

    QList<Route> opened;
    QList<Route> paged;
    QList<Route> presented;
    QList<QPointer<QDialog>> sheets;

private:
    AppContext& context_;
    UiKit& kit_;
    AccountSession* account_;
    Router router_;
};
