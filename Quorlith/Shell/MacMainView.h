#pragma once

#include "Quorlith/Shell/MacPlace.h"

#include <QWidget>
#include <functional>
#include <optional>

class AppModel;
class AskStore;
class ServerChats;
class DeskStatus;
class MacSidebar;
class QDialog;
class QSplitter;
class QStackedWidget;
class Session;

// What the command palette can ask of the main view.
struct PaletteActions {
    std::function<void(MacPlace)> go;      // closes the palette, then shows the place
    std::function<void()> newChat;         // closes it, shows the chat, posts "quorlith.newChat" 0.15 s later
    std::function<void()> searchChats;     // the same with "quorlith.searchChats"
};
// Makes the palette sheet over `parent`; the main view opens it window-modal and deletes it when it
// closes. Set once at start by the application (none: "quorlith.mac.palette" only records the wish).
using PaletteMaker = std::function<QDialog*(AppModel& model, PaletteActions actions, QWidget* parent)>;
// Makes the screen of a place; a place without one shows its title and an empty state.
using ScreenMaker = std::function<QWidget*(QWidget* parent)>;

// The signed-in window's content: the sidebar on the left, the chosen place's screen on the right. It
// remembers the place ("quorlith.mac.place"), keeps the router's tab in step with it, follows
// "quorlith.mac.go", "quorlith.mac.palette" and "-QLPlace", hosts the command palette, and refreshes
// the app model each time it is shown.
class MacMainView final : public QWidget {
    Q_OBJECT
public:
    MacMainView(Session& session, AppModel& model, Router& router, DeskStatus& desk, QWidget* parent = nullptr);
    ~MacMainView() override;

    static void setPaletteMaker(PaletteMaker maker);
    // The chat store and chat list the sidebar works on (none: the application's shared ones).
    static void setChatStores(AskStore* chat, ServerChats* chats);
    // Each area registers its place's screen once at start.
    static void setScreenMaker(MacPlace place, ScreenMaker maker);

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

    Session& session_;
    AppModel& model_;
    Router& router_;
    DeskStatus& desk_;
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
