#pragma once

#include "Quorlith/BotFace/UiKit.h"
#include "Quorlith/Computers/ConnectMacSheet.h"
#include "Quorlith/Computers/DeskNeeds.h"
#include "Quorlith/Platform/Permissions.h"
#include "Quorlith/Platform/Preferences.h"
#include "Quorlith/Platform/SecretStore.h"
#include "Quorlith/Runner/MacRunner.h"
#include "Quorlith/Service/Keychain.h"
#include "Quorlith/Service/Session.h"
#include "Quorlith/Service/TokenStore.h"
#include "Quorlith/Shell/ScreenRegistry.h"
#include "Quorlith/Shell/WindowController.h"
#include "Quorlith/Stores/AppContext.h"
#include "Quorlith/Stores/Computers/DeskModel.h"
#include "Quorlith/Stores/Computers/EngineScan.h"
#include "tests/Runner/RunnerTestSupport.h"
#include "tests/support/Await.h"
#include "tests/support/FakeService.h"
#include "tests/support/FakeSignIn.h"
#include "tests/support/ScriptedOwnerCheck.h"

#include <QTest>
#include <memory>

// The desktop's answers as a test sets them.
class ScriptedPermissions final : public Permissions {
public:
    bool screen = false;
    bool input = false;
    bool files = false;
    bool settings = true;
    QStringList opened;

    [[nodiscard]] bool screenCapture() const override { return screen; }
    [[nodiscard]] bool accessibility() const override { return input; }
    [[nodiscard]] bool filesReadable() const override { return files; }
    [[nodiscard]] bool canOpenSettings() const override { return settings; }
    bool openSettings(const QString& anchor) override {
        opened.append(anchor);
        return settings;
    }
};

// What the This Mac screens are built on in a test: a context over a FakeService with the desktop's
// answers scripted, one window controller, one engine search, and on request a signed-in account.
// This computer's keys are cleared first, so each test starts unconnected and never asked.
class DeskScreensWorld final {
public:
    // `connectedAs`: this computer was connected under that name before the application started (its
    // name and id in the preferences, its machine token in the keyring).
    // `ownedBy`: the account written down as the one that made that connection.
    explicit DeskScreensWorld(std::optional<QString> connectedAs = std::nullopt, std::optional<QString> ownedBy = std::nullopt)
        : service_(std::make_unique<FakeService>()), signIn_(std::make_unique<FakeSignIn>(*service_)) {
        RunnerTest::useQuietShell();
        AppContext::Parts parts;
        parts.standard = Preferences::openStandard();
        for (const QString& key : {DeskModel::machineKey, DeskModel::machineIDKey, DeskModel::pausedKey, DeskModel::foldersKey,
                                   DeskModel::appsKey, DeskModel::modeCapKey, DeskModel::accountKey, DeskModel::businessKey,
                                   ConnectMacSheet::askedKey})
            parts.standard->remove(key);
        auto secrets = std::make_unique<MemorySecretStore>();
        if (connectedAs) {
            parts.standard->setString(DeskModel::machineKey, *connectedAs);
            parts.standard->setString(DeskModel::machineIDKey, QStringLiteral("machine-1"));
            if (ownedBy) parts.standard->setString(DeskModel::accountKey, *ownedBy);
            (void)await(secrets->write(Keychain::service, DeskModel::tokenItem, QByteArrayLiteral("qlm_test")));
        }
        parts.secrets = std::move(secrets);
        parts.owner = std::make_unique<ScriptedOwnerCheck>();
        parts.serviceBase = service_->base();
        parts.signIn = signIn_->config();
        auto permissions = std::make_unique<ScriptedPermissions>();
        permissions_ = permissions.get();
        parts.permissions = std::move(permissions);
        context_ = std::make_unique<AppContext>(std::move(parts));
        kit_ = std::make_unique<UiKit>(context_->faces(), UiKit::Options{{}, {}, false});
        window_ = std::make_unique<WindowController>(*context_, ScreenParts{*kit_, screens_});
        scan_ = std::make_unique<EngineScan>();
    }
    ~DeskScreensWorld() {
        scan_.reset();
        window_.reset();
        context_.reset();
        kit_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    [[nodiscard]] FakeService& service() { return *service_; }
    [[nodiscard]] AppContext& context() { return *context_; }
    [[nodiscard]] UiKit& kit() { return *kit_; }
    [[nodiscard]] ScreenRegistry& screens() { return screens_; }
    [[nodiscard]] DeskModel& desk() { return context_->deskModel(); }
    [[nodiscard]] ScriptedPermissions& permissions() { return *permissions_; }
    [[nodiscard]] WindowController& window() { return *window_; }
    [[nodiscard]] EngineScan& scan() { return *scan_; }
    [[nodiscard]] DeskNeeds needs() { return DeskNeeds{desk(), *scan_, *window_}; }

    // Saves a sign-in and waits for its account session.
    bool signIn(const QString& email = QStringLiteral("ada@example.com")) {
        const WorkOSTokens tokens = signIn_->issue(3600, email);
        if (!await(context_->tokens().save(tokens)).ok()) return false;
        if (!await(context_->session().restore()).ok()) return false;
        return QTest::qWaitFor([this] { return context_->account() != nullptr; }, QLTest::waitMs);
    }

private:
    std::unique_ptr<FakeService> service_;
    std::unique_ptr<FakeSignIn> signIn_;
    ScriptedPermissions* permissions_ = nullptr;
    std::unique_ptr<AppContext> context_;
    std::unique_ptr<UiKit> kit_;
    ScreenRegistry screens_;
    std::unique_ptr<WindowController> window_;
    std::unique_ptr<EngineScan> scan_;
};
