#pragma once

#include "Quorlith/Platform/LoginItem.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>

class AccountSession;
class AppContext;
class ComputerIndicator;
class DeskStatus;
class MacMainWindow;
class MacSettingsWindow;
class MacUpdater;
class QLConfirmSheet;
class QuickAsk;
class Session;
class SingleInstance;
struct ScreenParts;

// The application: the main window over the context, quick ask, the updater, the settings window, the
// indicator of computer control (one per account session, over its watch), the launch work and the one
// way to quit. Every quit path (menu, tray, Ctrl+Q, the session manager) calls requestQuit(); closing the
// main window never quits.
class QuorlithMacApp final : public QObject {
    Q_OBJECT
public:
    QuorlithMacApp(AppContext& context, ScreenParts parts, QObject* parent = nullptr);
    ~QuorlithMacApp() override;

    [[nodiscard]] AppContext& context() const { return context_; }
    [[nodiscard]] Session& session() const;
    [[nodiscard]] DeskStatus& desk() const { return desk_; }
    [[nodiscard]] MacMainWindow& mainWindow() const { return *window_; }
    [[nodiscard]] QuickAsk& quickAsk() const { return *quickAsk_; }
    [[nodiscard]] MacUpdater& updater() const { return *updater_; }
    // The floating panel while a bot controls this computer, for the current account; null while
    // signed out.
    [[nodiscard]] ComputerIndicator* indicator() const { return indicator_.get(); }
    // Shows the one settings window (made when none is open).
    void openSettings();

    // The work after start: the main window shows (unless this is a login-item start, which keeps
    // every window hidden and leaves the tray), the session is restored.
    void didFinishLaunching(bool asLoginItem);
    // "Open quorlith": shows the main window and brings it to the front.
    void showMainWindow();

    // Quits, after asking while this computer runs a job. On "Quit" the job is stopped (its process
    // tree ended and the job reported as not finished) before the process exits; the wait for that
    // is bounded.
    void requestQuit();
    // Before a desktop logout while a job runs. When the desktop lets us ask, the logout is cancelled
    // (false; `doneAsking` has run) and the quit question opens, answered later as requestQuit's.
    // Without asking, the job is stopped (its report sent) and the logout goes on (true).
    bool answerLogout(bool mayAsk, const std::function<void()>& doneAsking = {});
    // Quits the same way, then starts this program again (not when the person keeps it running).
    void relaunch();
    // The question, for the quit path and tests: "Keep Running" is the default (Return) button.
    [[nodiscard]] static QLConfirmSheet* makeQuitQuestion(QWidget* parent);
    // Longest wait for a stopped job to settle before exiting anyway.
    static constexpr int stopWaitMs = 3000;

    // True when started by the desktop's autostart entry.
    [[nodiscard]] static bool launchedAsLoginItem(const QStringList& arguments);
    static inline const QString quickAskArgument = QStringLiteral("--quick-ask");

    // What ends the process once quitting is settled (QCoreApplication::quit; tests record it).
    void setQuitAction(std::function<void()> action) { quitAction_ = std::move(action); }

    // The question while it is open (tests).
    [[nodiscard]] QLConfirmSheet* quitQuestion() const;

Q_SIGNALS:
    // "--quick-ask" reached this instance (from a second start): the quick-ask panel shows itself.
    void quickAskRequested();
    // About to exit (after the question, and after a running job was stopped).
    void quitting();

private:
    void quitNow();
    void followAccount(AccountSession* account);

    AppContext& context_;
    DeskStatus& desk_;
    MacMainWindow* window_ = nullptr;
    QuickAsk* quickAsk_ = nullptr;
    MacUpdater* updater_ = nullptr;
    QPointer<MacSettingsWindow> settings_;
    QPointer<QLConfirmSheet> question_;
    bool quitting_ = false;
    bool relaunch_ = false;
    std::function<void()> quitAction_;
    std::unique_ptr<ComputerIndicator> indicator_;
};
