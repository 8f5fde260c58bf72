#pragma once

#include "Quorlith/Navigation/MacPlace.h"
#include "Quorlith/Navigation/Navigator.h"
#include "Quorlith/Navigation/Router.h"

#include "Quorlith/Platform/WebAuthSession.h"
#include "Quorlith/Stores/AccountSession.h"

#include <QDialog>
#include <QList>
#include <QObject>
#include <QPointer>
#include <optional>

class AppContext;
class QWidget;
class ScreenRegistry;
class UiKit;

// What the shell owns for the screens beside the context, which draws nothing: the UI kit and the
// screen registry. Made once (main.cpp; AppWorld in tests) and handed to every window.
struct ScreenParts {
    UiKit& kit;
    ScreenRegistry& screens;
};

// One per main window and per quick-ask panel: what a screen of that window reaches through. It holds
// the window's navigation (its router and the current place, remembered in "quorlith.mac.place") and
// the sheets opened over it, and hands out the context, the UI kit, the screen registry and the current
// account session; screens,
// sheets and panels receive it (or a narrower part of it) in their constructors. The views show what
// it says and ask it for changes.
class WindowController final : public Navigator {
    Q_OBJECT
public:
    WindowController(AppContext& context, ScreenParts parts, QObject* parent = nullptr);
    ~WindowController() override;

    [[nodiscard]] AppContext& context() const override { return context_; }
    // The signed-in account's session, or null (signed out, or between two accounts).
    [[nodiscard]] AccountSession* account() const override;
    [[nodiscard]] Router& router() override { return router_; }
    [[nodiscard]] ScreenRegistry& screens() const { return parts_.screens; }
    // The UI kit's process objects (appearance, motion, faces): every kit widget gets them from here.
    [[nodiscard]] UiKit& kit() const override { return parts_.kit; }
    [[nodiscard]] ScreenParts parts() const { return parts_; }

    // --- Routes
    void open(const Route& route) override;
    [[nodiscard]] QWidget* page(const Route& route, QWidget* parent) override;
    QDialog* present(const Route& route, QWidget* host, std::function<void(const QString& result)> done = {}) override;
    // The widget a route opened with `open` is presented over (the window's main view).
    void setHost(QWidget* host) { host_ = host; }

    // The window's browser sign-in, made by the main window; the connectors' sign-ins use it too (none
    // in a panel).
    void setWebAuth(WebAuthSession* web) { web_ = web; }
    [[nodiscard]] WebAuthSession* webAuth() const { return web_; }

    // The registered screen of a place, or null when the place has none.
    [[nodiscard]] QWidget* makeScreen(MacPlace place, QWidget* parent);

    // --- Navigation
    [[nodiscard]] std::optional<MacPlace> place() const { return place_; }
    // A real change is remembered, moves the router to the place's tab and is announced.
    void setPlace(std::optional<MacPlace> place);
    // The place of the "-QLPlace" launch argument, else the remembered one; an unknown word is ignored.
    void restorePlace();

    // --- Sheets
    // Opens a sheet of the signed-in account over `host`: window-modal, deleted when it closes, and
    // closed when the account session ends, so nothing of one account stays on screen for the next.
    void presentSheet(QDialog* sheet, QWidget* host) override;
    // The command palette over `host`, made by the registry's palette maker on the account's model;
    // nothing happens while signed out or when this build has no palette.
    void showPalette(QWidget* host);
    void closePalette();
    [[nodiscard]] bool paletteShown() const { return palette_ != nullptr; }
    [[nodiscard]] QDialog* paletteSheet() const { return palette_; }
    // The palette's three actions (also used by the menu commands through notices).
    void paletteGo(MacPlace place);
    void paletteNewChat();
    void paletteSearchChats();

    static inline const QString storedPlaceKey = QStringLiteral("quorlith.mac.place");
    // The chat's notices wait this long after the chat place was chosen, so its screen is on screen
    // first; a second action within the wait posts a second time.
    static constexpr int chatNoticeDelayMs = 150;

Q_SIGNALS:
    void placeChanged(std::optional<MacPlace> place);

private:
    void onAccountChanged();
    void onTabChanged();

    AppContext& context_;
    ScreenParts parts_;
    Router router_;
    std::optional<MacPlace> place_ = MacPlace::chat;
    QPointer<QDialog> palette_;
    QPointer<QWidget> host_;
    QPointer<WebAuthSession> web_;
    QList<QPointer<QDialog>> sheets_;
};
