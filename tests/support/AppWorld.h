#pragma once

#include "Quorlith/BotFace/UiKit.h"
#include "Quorlith/Platform/SecretStore.h"
#include "Quorlith/Service/API.h"
#include "Quorlith/Shell/ScreenRegistry.h"
#include "Quorlith/Shell/WindowController.h"
#include "Quorlith/Stores/AccountSession.h"
#include "Quorlith/Stores/AppContext.h"
#include "tests/support/FakeService.h"
#include "tests/support/FakeSignIn.h"
#include "tests/support/ScriptedOwnerCheck.h"

#include <QString>
#include <memory>
#include <optional>

// The application as a test needs it: an AppContext over a FakeService (the service and the hosted
// sign-in on the same server), in-memory secrets and the test HOME's preferences, the shell's UI kit
// and (empty) screen registry, and on request a signed-in AccountSession. Everything dies with the
// world, the account session first.
class AppWorld final {
public:
    // `arguments`: the launch arguments the preferences see ("-QLTestPrefs").
    explicit AppWorld(QStringList arguments = {});
    ~AppWorld();
    AppWorld(const AppWorld&) = delete;
    AppWorld& operator=(const AppWorld&) = delete;

    [[nodiscard]] FakeService& service() { return *service_; }
    [[nodiscard]] FakeSignIn& signInService() { return *signIn_; }
    [[nodiscard]] AppContext& context() { return *context_; }
    [[nodiscard]] MemorySecretStore& secrets() { return *secrets_; }
    // The owner's answers (none scripted: not confirmed).
    [[nodiscard]] ScriptedOwnerCheck& owner() { return *owner_; }
    [[nodiscard]] AccountSession* account() const { return context_->account(); }
    // What the shell owns beside the context: the UI kit, the screen registry, both for a window.
    [[nodiscard]] UiKit& kit() { return *kit_; }
    [[nodiscard]] ScreenRegistry& screens() { return *screens_; }
    [[nodiscard]] ScreenParts screenParts() { return ScreenParts{*kit_, *screens_}; }

    // Saves a sign-in for `email` and restores the session from it; returns the account session made
    // for it (null when the sign-in did not take: the test fails on it).
    AccountSession* signIn(const QString& email = QStringLiteral("ada@example.com"));
    // Signs out and waits until the account session is gone.
    bool signOut();
    // Switches the business and waits for the new account session.
    AccountSession* switchBusiness(std::optional<QString> business);

    // A request routine over the context's network without a session: tests of the routines.
    [[nodiscard]] API api(AccessTokens* tokens) const;

private:
    std::unique_ptr<FakeService> service_;
    std::unique_ptr<FakeSignIn> signIn_;
    MemorySecretStore* secrets_ = nullptr;
    ScriptedOwnerCheck* owner_ = nullptr;
    std::unique_ptr<AppContext> context_;
    std::unique_ptr<UiKit> kit_;
    std::unique_ptr<ScreenRegistry> screens_;
};
