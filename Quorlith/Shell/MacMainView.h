#pragma once

#include "Quorlith/Shell/MacPlace.h"
#include "Quorlith/Shell/ScreenRegistry.h"

#include <QWidget>
#include <functional>
#include <optional>

class AccountSession;
class AppContext;
class AppModel;
class MacSidebar;
class QDialog;
class QSplitter;
class QStackedWidget;
class Router;
class WindowController;

// The signed-in window's content: the sidebar on the left, the chosen place's screen on the right. It
// remembers the place ("quorlith.mac.place"), keeps the router's tab in step with it, follows
// "quorlith.mac.go", "quorlith.mac.palette" and "-QLPlace", hosts the command palette, and refreshes
// the app model each time it is shown. It is built on one account session and dies before it; each
// place's screen comes from the context's screen registry.
class MacMainView final : public QWidget {
    Q_OBJECT
public:
    MacMainView(WindowController& window, AccountSession& account, QWidget* parent = nullptr);
    ~MacMainView() override;

    [[nodiscard]] std::optional<MacPlace> place() const { return place_; }
    void setPlace(std::optional<MacPlace> place);
    // The screen shown for the current place.
    [[nodiscard]] QWidget* screen() const;
    [[nodiscard]] MacSidebar& sidebar() const { return *sidebar_; }
    [[nodiscard]] bool paletteShown() const { return palette_; }
    [[nodiscard]] QDialog* paletteSheet() const { return sheet_; }

    // The palette's three actions (also used by the menu commands through notices).
    void paletteGo(MacPlace place);
    void paletteNewChat();
    void paletteSearchChats();

    static inline const QString storedPlaceKey = QStringLiteral("quorlith.mac.place");

Q_SIGNALS:
    void placeChanged(std::optional<MacPlace> place);

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void setupContent();
    void restorePlace();
    void onPlaceChanged();
    void onTabChanged();
    void onNotice(const QString& name, const QVariant& object);
    void showPalette(bool shown);
    void showScreen();

    WindowController& window_;
    AppContext& context_;
    AccountSession& account_;
    AppModel& model_;
    Router& router_;
    std::optional<MacPlace> place_ = MacPlace::chat;
    std::optional<MacPlace> screenPlace_;
    bool palette_ = false;
    bool painted_ = false;
    QDialog* sheet_ = nullptr;
    QSplitter* split_ = nullptr;
    MacSidebar* sidebar_ = nullptr;
    QStackedWidget* detail_ = nullptr;
    QWidget* screen_ = nullptr;
};
