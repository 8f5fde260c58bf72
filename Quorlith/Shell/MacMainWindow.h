#pragma once

#include <QMainWindow>

class AppContext;
class MacMainView;
class MacRootView;
class WindowController;
struct ScreenParts;

// The main window "main": titled "quorlith", 1240 by 820 at first, at least 880 by 600, showing the
// root view (launch wait, sign-in, first run or the main view). Closing it only hides it: the tray
// and the single-instance hand-off bring it back, and quitting goes through the quit question.
class MacMainWindow final : public QMainWindow {
    Q_OBJECT
public:
    MacMainWindow(AppContext& context, ScreenParts parts, QWidget* parent = nullptr);

    static constexpr int defaultWidth = 1240;
    static constexpr int defaultHeight = 820;
    static constexpr int minimumWidth = 880;
    static constexpr int minimumHeight = 600;

    [[nodiscard]] MacRootView& rootView() const { return *root_; }
    // The window's controller: its navigation and its way to the context and the account session.
    [[nodiscard]] WindowController& controller() const { return *controller_; }
    // The main view while the window shows it (signed in, no first run), else null.
    [[nodiscard]] MacMainView* mainView() const;

    // Shows the window, brings it to the front and asks for focus (a Wayland desktop may refuse).
    void showAndRaise();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    WindowController* controller_;
    MacRootView* root_ = nullptr;
};
