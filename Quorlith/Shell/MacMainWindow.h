#pragma once

#include <QMainWindow>

class AppModel;
class DeskStatus;
class MacMainView;
class MacRootView;
class Router;
class Session;

// The main window "main": titled "quorlith", 1240 by 820 at first, at least 880 by 600, showing the
// root view (launch wait, sign-in, first run or the main view). Closing it only hides it: the tray
// and the single-instance hand-off bring it back, and quitting goes through the quit question.
class MacMainWindow final : public QMainWindow {
    Q_OBJECT
public:
    MacMainWindow(Session& session, AppModel& model, Router& router, DeskStatus& desk, QWidget* parent = nullptr);

    static constexpr int defaultWidth = 1240;
    static constexpr int defaultHeight = 820;
    static constexpr int minimumWidth = 880;
    static constexpr int minimumHeight = 600;

    [[nodiscard]] MacRootView& rootView() const { return *root_; }
    // The main view while the window shows it (signed in, no first run), else null.
    [[nodiscard]] MacMainView* mainView() const;

    // Shows the window, brings it to the front and asks for focus (a Wayland desktop may refuse).
    void showAndRaise();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    MacRootView* root_ = nullptr;
};
