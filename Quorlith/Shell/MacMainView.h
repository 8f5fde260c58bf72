#pragma once

#include "Quorlith/Design/ShownWork.h"
#include "Quorlith/Navigation/MacPlace.h"
#include "Quorlith/Shell/ScreenRegistry.h"
#include "Quorlith/Shell/WindowController.h"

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

// The signed-in window's content: the sidebar on the left, the screen of the window controller's place
// on the right. It follows "quorlith.mac.go" and "quorlith.mac.palette" by asking the controller, which
// holds the place and the palette; it restores the place and refreshes the app model each time it is
// shown. It is built on one account session and dies before it; each place's screen comes from the
// context's screen registry.
class MacMainView final : public QWidget {
    Q_OBJECT
public:
    MacMainView(WindowController& window, AccountSession& account, QWidget* parent = nullptr);
    ~MacMainView() override;

    [[nodiscard]] std::optional<MacPlace> place() const { return window_.place(); }
    void setPlace(std::optional<MacPlace> place) { window_.setPlace(place); }
    // The screen shown for the current place.
    [[nodiscard]] QWidget* screen() const;
    [[nodiscard]] MacSidebar& sidebar() const { return *sidebar_; }
    [[nodiscard]] bool paletteShown() const { return window_.paletteShown(); }
    [[nodiscard]] QDialog* paletteSheet() const { return window_.paletteSheet(); }

    static inline const QString& storedPlaceKey = WindowController::storedPlaceKey;
    // Loads the text styles the sidebar and the chat screen first draw with (finds, opens and shapes
    // each font once), so that a view made later does not wait for them: the launch calls it while the
    // saved sign-in is still being read, a time it would otherwise spend waiting.
    static void loadFonts();

Q_SIGNALS:
    void placeChanged(std::optional<MacPlace> place);

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void setupContent();
    void onPlaceChanged(std::optional<MacPlace> place);
    void onNotice(const QString& name, const QVariant& object);
    void showScreen();
    void refresh();

    WindowController& window_;
    AppContext& context_;
    AccountSession& account_;
    AppModel& model_;
    std::optional<MacPlace> screenPlace_;
    bool painted_ = false;
    ShownWork refreshes_{*this, [this] { refresh(); }};
    QSplitter* split_ = nullptr;
    MacSidebar* sidebar_ = nullptr;
    QStackedWidget* detail_ = nullptr;
    QWidget* screen_ = nullptr;
};
