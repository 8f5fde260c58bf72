#pragma once

#include <QWidget>
#include <functional>
#include <optional>

class FirstRunStore;
class FirstRunView;
class Preferences;
class QNetworkAccessManager;
class QStackedWidget;
class Session;
class UiKit;

struct WelcomeFlowNeeds {
    UiKit& kit;
    FirstRunStore& store;
    Session& session;
    Preferences& standard;  // the onboarded flag
    QNetworkAccessManager* network = nullptr;
    std::function<void()> signIn;  // starts the hosted sign-in
    // The sign-in screen as the sign-up stage: `saving` names the bot the person asked to keep (none:
    // plain sign-in); `back` reopens the first run.
    std::function<QWidget*(QWidget* parent, std::optional<QString> saving, std::function<void()> back)> makeSignUp;
};

// The window's first screen while signed out. Its first-run stage starts the signed-out first run and
// shows it with "Sign in"; "Later" and "Save my bot" move on to the sign-up stage (the sign-in
// screen, which names the bot when the person asked to keep it, with a way back). A session that
// ended with a message, or a first run already over on this computer, opens on the sign-up stage.
class WelcomeFlow final : public QWidget {
    Q_OBJECT
public:
    enum class Stage { firstRun, signUp };
    explicit WelcomeFlow(WelcomeFlowNeeds needs, QWidget* parent = nullptr);

    [[nodiscard]] Stage stage() const { return stage_; }
    [[nodiscard]] FirstRunView* firstRunView() const { return firstRun_; }
    [[nodiscard]] QWidget* signUpView() const { return signUp_; }

    void showFirstRun();
    void showSignUp(bool saving);

private:
    void setCurrent(QWidget* widget, Stage stage);

    WelcomeFlowNeeds needs_;
    Stage stage_ = Stage::firstRun;
    QStackedWidget* stack_;
    FirstRunView* firstRun_ = nullptr;
    QWidget* signUp_ = nullptr;
};
