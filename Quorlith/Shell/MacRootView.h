#pragma once

#include "Quorlith/Service/Session.h"
#include "Quorlith/Shell/ScreenRegistry.h"

#include <QDialog>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class AccountSession;
class AppContext;
class MacLaunchWait;
class MacMainView;
class MacSignInView;
class QStackedWidget;
class WebAuthSession;
class WindowController;
struct WorldState;

// The main window's content: the launch wait while the saved sign-in is read, the sign-in screen
// while signed out, and once signed in the first run or the main view. Over any of them it opens the
// name question and the connect-this-computer sheet, and after a sign-in it settles the first run.
// The signed-in layer is built on the window's current account session and rebuilt when it changes
// (sign-in, business switch); between two sessions the launch wait shows.
class MacRootView final : public QWidget {
    Q_OBJECT
public:
    enum class Stage { launchWait, signIn, firstRun, main };

    MacRootView(WindowController& window, WebAuthSession& web, QWidget* parent = nullptr);
    ~MacRootView() override;

    [[nodiscard]] Stage stage() const { return stage_; }
    [[nodiscard]] QWidget* stageWidget() const;
    [[nodiscard]] MacMainView* mainView() const { return mainView_; }
    [[nodiscard]] MacLaunchWait* launchWait() const { return launchWait_; }
    [[nodiscard]] MacSignInView* signInView() const { return signIn_; }
    // The signed-out screen a hook made in place of the sign-in screen (none without the hook).
    [[nodiscard]] QWidget* signedOutView() const { return signedOutView_; }
    [[nodiscard]] bool askName() const { return askName_; }
    // The name question is due but held back until the first run is over.
    [[nodiscard]] bool nameWaitsForFirstRun() const { return nameWaits_; }
    [[nodiscard]] bool connectMac() const { return connectMac_; }
    [[nodiscard]] QDialog* nameSheet() const { return nameSheet_; }
    // Tells the view that the first run's `active` changed.
    void firstRunChanged();

    // "Workspace set up": `established` true, or `established` absent and bots present.
    [[nodiscard]] static bool isSetUp(const WorldState& state);

    static inline const QString askedKey = QStringLiteral("ql.profile.asked.v1");
    static inline const QString onboardedKey = QStringLiteral("quorlith.onboarded.v1");
    static inline const QString pendingSetupKey = QStringLiteral("quorlith.pendingSetup.v1");
    static constexpr int pollMs = 300;
    static constexpr int nameDelayMs = 400;
    static constexpr int connectDelayMs = 600;
    // The springs (critically damped) on which the window's content cross-fades: a change of the
    // sign-in phase, and the first run opening or closing in the signed-in window.
    static constexpr double phaseResponse = 0.5;
    static constexpr double firstRunResponse = 0.3;

Q_SIGNALS:
    void stageChanged(MacRootView::Stage stage);
    // The setup sequence ran to its end (tests).
    void setupSettled();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void onSessionChanged();
    void onAccountChanged();
    [[nodiscard]] const FirstRunHooks& hooks() const;
    // Shows the stage the phase and the first run call for, cross-fading from the one before.
    void showStage();
    void setAskName(bool shown);
    void setConnectMac(bool shown);
    [[nodiscard]] bool firstRunActive() const;
    void startAskSequence();
    void startSetupSequence();
    static QCoro::Task<> askAfterSignIn(QPointer<MacRootView> self, quint64 run, Session::Phase phase);
    static QCoro::Task<> settleSetup(QPointer<MacRootView> self, quint64 run);

    WindowController& window_;
    AppContext& context_;
    Session& session_;
    WebAuthSession& web_;
    AccountSession* account_ = nullptr;  // the session the signed-in layer was built on
    Stage stage_ = Stage::launchWait;
    std::optional<Session::Phase> phase_;
    bool shownOnce_ = false;
    bool askName_ = false;
    bool nameWaits_ = false;
    bool connectMac_ = false;
    quint64 askRun_ = 0;
    quint64 setupRun_ = 0;
    QStackedWidget* stack_ = nullptr;
    MacLaunchWait* launchWait_ = nullptr;
    MacSignInView* signIn_ = nullptr;
    MacMainView* mainView_ = nullptr;
    QWidget* firstRunView_ = nullptr;
    QWidget* signedOutView_ = nullptr;
    bool firstRunWasActive_ = false;
    QPointer<QDialog> nameSheet_;
    QPointer<QDialog> connectSheet_;
};
