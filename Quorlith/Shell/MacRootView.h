#pragma once

#include "Quorlith/Service/Session.h"

#include <QDialog>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class AppModel;
class DeskStatus;
class MacLaunchWait;
class MacMainView;
class MacSignInView;
class NameSync;
class QStackedWidget;
class Router;
class WebAuthSession;
struct WorldState;

// The first run's flow as the root view drives it. Until the first-run screens exist the hooks stay
// empty: the first run never fills the window and a pending setup is kept untouched.
struct FirstRunHooks {
    std::function<bool()> active;                 // the first run fills the window
    std::function<void()> start;                  // starts it (signed-in mode) at once
    std::function<void()> closeIfUnstarted;       // ends it while still on its first screen
    std::function<QCoro::Task<>()> moveIn;        // sends the pending setup to the workspace
    std::function<void()> clearPendingFiles;      // deletes the pending setup's copied files
    std::function<QWidget*(QWidget* parent)> makeView;
};

// The main window's content: the launch wait while the saved sign-in is read, the sign-in screen
// while signed out, and once signed in the first run or the main view. Over any of them it opens the
// name question and the connect-this-computer sheet, and after a sign-in it settles the first run.
class MacRootView final : public QWidget {
    Q_OBJECT
public:
    enum class Stage { launchWait, signIn, firstRun, main };

    MacRootView(Session& session, AppModel& model, Router& router, DeskStatus& desk, WebAuthSession& web,
                NameSync& names, QWidget* parent = nullptr);
    ~MacRootView() override;

    static void setFirstRunHooks(FirstRunHooks hooks);
    // Makes the connect-this-computer sheet; none: the wish is recorded and dropped.
    static void setConnectSheetMaker(std::function<QDialog*(QWidget* parent)> maker);

    [[nodiscard]] Stage stage() const { return stage_; }
    [[nodiscard]] QWidget* stageWidget() const;
    [[nodiscard]] MacMainView* mainView() const { return mainView_; }
    [[nodiscard]] MacLaunchWait* launchWait() const { return launchWait_; }
    [[nodiscard]] MacSignInView* signInView() const { return signIn_; }
    [[nodiscard]] bool askName() const { return askName_; }
    [[nodiscard]] bool connectMac() const { return connectMac_; }
    [[nodiscard]] QDialog* nameSheet() const { return nameSheet_; }
    // Tells the view that the first run's `active` changed.
    void firstRunChanged();

    // "Workspace set up": `established` true, or `established` absent and bots present.
    [[nodiscard]] static bool isSetUp(const WorldState& state);
    // The missing permissions' names in their fixed order, and the sentence the This Mac screens show.
    [[nodiscard]] static QStringList missingPermissionNames(bool screenRecording, bool files, bool accessibility);
    [[nodiscard]] static QString permissionsSentence(const QStringList& names);

    static inline const QString askedKey = QStringLiteral("ql.profile.asked.v1");
    static inline const QString connectAskedKey = QStringLiteral("ql.mac.connectAsked.v2");
    static inline const QString onboardedKey = QStringLiteral("quorlith.onboarded.v1");
    static inline const QString pendingSetupKey = QStringLiteral("quorlith.pendingSetup.v1");
    static constexpr int pollMs = 300;
    static constexpr int nameDelayMs = 400;
    static constexpr int connectDelayMs = 600;

Q_SIGNALS:
    void stageChanged(MacRootView::Stage stage);
    // The setup sequence ran to its end (tests).
    void setupSettled();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void onSessionChanged();
    void showStage();
    void setAskName(bool shown);
    void setConnectMac(bool shown);
    [[nodiscard]] bool firstRunActive() const;
    void startAskSequence();
    void startSetupSequence();
    static QCoro::Task<> askAfterSignIn(QPointer<MacRootView> self, quint64 run, Session::Phase phase);
    static QCoro::Task<> settleSetup(QPointer<MacRootView> self, quint64 run);

    Session& session_;
    AppModel& model_;
    Router& router_;
    DeskStatus& desk_;
    WebAuthSession& web_;
    NameSync& names_;
    Stage stage_ = Stage::launchWait;
    std::optional<Session::Phase> phase_;
    bool shownOnce_ = false;
    bool askName_ = false;
    bool connectMac_ = false;
    quint64 askRun_ = 0;
    quint64 setupRun_ = 0;
    QStackedWidget* stack_ = nullptr;
    MacLaunchWait* launchWait_ = nullptr;
    MacSignInView* signIn_ = nullptr;
    MacMainView* mainView_ = nullptr;
    QWidget* firstRunView_ = nullptr;
    QPointer<QDialog> nameSheet_;
    QPointer<QDialog> connectSheet_;
};
