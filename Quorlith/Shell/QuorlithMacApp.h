#pragma once

#include "Quorlith/Platform/LoginItem.h"

#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>

class AppModel;
class DeskStatus;
class MacMainWindow;
class Router;
class Session;
class SingleInstance;

// The application: the four process-wide models, the main window, the launch work and the one way to
// quit. Every quit path (menu, tray, Ctrl+Q, the session manager) calls requestQuit(); closing the
// main window never quits.
class QuorlithMacApp final : public QObject {
    Q_OBJECT
public:
    QuorlithMacApp(Session& session, AppModel& model, Router& router, DeskStatus& desk, QObject* parent = nullptr);
    ~QuorlithMacApp() override;

    [[nodiscard]] Session& session() const { return session_; }
    [[nodiscard]] AppModel& model() const { return model_; }
    [[nodiscard]] Router& router() const { return router_; }
    [[nodiscard]] DeskStatus& desk() const { return desk_; }
    [[nodiscard]] MacMainWindow& mainWindow() const { return *window_; }

    // The work after start: the main window shows (unless this is a login-item start, which keeps
    // every window hidden and leaves the tray), the session is restored.
    void didFinishLaunching(bool asLoginItem);
    // "Open quorlith": shows the main window and brings it to the front.
    void showMainWindow();

    // Quits, after asking while this computer runs a job. On "Quit" the job is stopped (its process
    // tree ended and the job reported as not finished) before the process exits; the wait for that
    // is bounded.
    void requestQuit();
    // The question, for the quit path and tests: "Keep Running" is the default (Return) button.
    [[nodiscard]] static QMessageBox* makeQuitQuestion(QWidget* parent);
    // Longest wait for a stopped job to settle before exiting anyway.
    static constexpr int stopWaitMs = 3000;

    // True when started by the desktop's autostart entry.
    [[nodiscard]] static bool launchedAsLoginItem(const QStringList& arguments);
    static inline const QString quickAskArgument = QStringLiteral("--quick-ask");

    // What ends the process once quitting is settled (QCoreApplication::quit; tests record it).
    void setQuitAction(std::function<void()> action) { quitAction_ = std::move(action); }

    // The question while it is open (tests).
    [[nodiscard]] QMessageBox* quitQuestion() const { return question_; }

Q_SIGNALS:
    // "--quick-ask" reached this instance (from a second start): the quick-ask panel shows itself.
    void quickAskRequested();
    // About to exit (after the question, and after a running job was stopped).
    void quitting();

private:
    void quitNow();

    Session& session_;
    AppModel& model_;
    Router& router_;
    DeskStatus& desk_;
    MacMainWindow* window_ = nullptr;
    QPointer<QMessageBox> question_;
    bool quitting_ = false;
    std::function<void()> quitAction_;
};
