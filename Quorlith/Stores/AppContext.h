#pragma once

#include "Quorlith/Platform/OwnerCheck.h"
#include "Quorlith/Platform/Permissions.h"
#include "Quorlith/Platform/Preferences.h"
#include "Quorlith/Platform/SecretStore.h"
#include "Quorlith/Service/API.h"
#include "Quorlith/Service/SignInClient.h"

#include "Quorlith/Stores/AccountSession.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <qcoro/qcorotask.h>
#include <memory>
#include <optional>

class DeskModel;
class DeskStatus;
class FaceStore;
class FirstRunStore;
class LaunchGate;
class Notices;
class QNetworkAccessManager;
class Session;
class SnapshotCache;
class SpeechRecognizer;
class TokenStore;
class YourNameStore;

// What lives as long as the process: preferences, secrets, notices, the network, the service's
// configuration, the token store and the session state, the launch gate and snapshots, this
// computer's status, the faces' codes, and the current account session (or none). Built once in
// main.cpp (in tests by AppWorld) and passed down; nothing else is global. It draws nothing: the UI
// kit and the screen registry belong to the shell, which hands them to the screens.
//
// The account session follows the session state: made when the session becomes signed in; on
// sign-out, an unauthorized end and a business switch it is closed (its requests aborted, its runner
// stopped; awaited) and then destroyed, so nothing of one account reaches the next.
class AppContext final : public QObject {
    Q_OBJECT
public:
    struct Parts {
        std::unique_ptr<Preferences> standard;
        std::unique_ptr<Preferences> appSuite;  // null: the standard store serves
        std::unique_ptr<SecretStore> secrets;
        std::unique_ptr<OwnerCheck> owner;      // the device owner's confirmation
        QUrl serviceBase;
        SignInConfig signIn;                    // its network is set to the context's
        std::unique_ptr<Permissions> permissions;  // null: the desktop's own answers
    };
    explicit AppContext(Parts parts, QObject* parent = nullptr);
    ~AppContext() override;

    // The application's parts: the configured service, the desktop's preferences and secret service,
    // and "-QLTestPrefs" among `arguments` for the test suite of preferences. The owner's check is the
    // caller's to add (the shell's password dialog).
    [[nodiscard]] static Parts applicationParts(const QStringList& arguments);

    // The standard store (this computer's connection, the quick-ask key, ...).
    [[nodiscard]] Preferences& standardPreferences() const { return *standard_; }
    // The store most areas keep their keys in (the test suite under "-QLTestPrefs").
    [[nodiscard]] Preferences& preferences() const { return appSuite_ ? *appSuite_ : *standard_; }
    [[nodiscard]] SecretStore& secrets() const { return *secrets_; }
    [[nodiscard]] OwnerCheck& ownerCheck() const { return *owner_; }
    // The faces' codes (from the app suite): the app model keeps them, the UI kit draws with them.
    [[nodiscard]] FaceStore& faces() const { return *faces_; }
    [[nodiscard]] Notices& notices() const { return *notices_; }
    [[nodiscard]] QNetworkAccessManager& network() const { return *network_; }
    [[nodiscard]] const QUrl& serviceBase() const { return serviceBase_; }
    [[nodiscard]] SnapshotCache& snapshots() const { return *snapshots_; }
    [[nodiscard]] LaunchGate& launchGate() const { return *launchGate_; }
    [[nodiscard]] YourNameStore& yourName() const { return *yourName_; }
    [[nodiscard]] TokenStore& tokens() const { return *tokens_; }
    [[nodiscard]] Session& session() const { return *session_; }
    [[nodiscard]] DeskStatus& desk() const { return *desk_; }
    // This computer as one of the bots' machines: its connection, grants and pause switch outlive the
    // account sessions; it drives the runner of the current one.
    [[nodiscard]] DeskModel& deskModel() const { return *deskModel_; }
    [[nodiscard]] Permissions& permissions() const { return *permissions_; }
    // The first run: it begins before there is an account, so it lives as long as the process; its
    // signed-in requests go through the current account's request routine.
    [[nodiscard]] FirstRunStore& firstRun() const { return *firstRun_; }

    // The offline speech recogniser every dictation shares (its model stays loaded once a dictation
    // has used it), or null when the system has no model for it.
    [[nodiscard]] SpeechRecognizer* speech() const { return speech_.get(); }

    // The links of a request routine made here (no business, no scope): the sign-in check.
    [[nodiscard]] API::Links links() const;

    // The signed-in account's session, or null.
    [[nodiscard]] AccountSession* account() const { return account_; }
    // The business chosen in the preferences, or nothing.
    [[nodiscard]] std::optional<QString> business() const;
    // Closes the account session, keeps the new choice and opens a session for it (while signed in).
    QCoro::Task<> switchBusiness(std::optional<QString> business);
    // Closes the current account session (awaited) and destroys it; nothing when there is none.
    QCoro::Task<> closeAccount();

    // Where the chosen business is kept (the app suite).
    static inline const QString businessKey = QStringLiteral("quorlith.business.v1");

Q_SIGNALS:
    // A new account session is in place, or (null) the old one is closing: let go of it now.
    void accountChanged(AccountSession* account);

private:
    void onSessionChanged();
    void openAccount();
    void freshCookies();

    std::unique_ptr<Preferences> standard_;
    std::unique_ptr<Preferences> appSuite_;
    std::unique_ptr<SecretStore> secrets_;
    std::unique_ptr<OwnerCheck> owner_;
    std::unique_ptr<FaceStore> faces_;
    std::unique_ptr<Notices> notices_;
    std::unique_ptr<QNetworkAccessManager> network_;
    QUrl serviceBase_;
    std::unique_ptr<SnapshotCache> snapshots_;
    std::unique_ptr<LaunchGate> launchGate_;
    std::unique_ptr<YourNameStore> yourName_;
    std::unique_ptr<TokenStore> tokens_;
    std::unique_ptr<Session> session_;
    std::unique_ptr<DeskStatus> desk_;
    std::unique_ptr<Permissions> permissions_;
    std::unique_ptr<DeskModel> deskModel_;
    std::unique_ptr<FirstRunStore> firstRun_;
    std::unique_ptr<SpeechRecognizer> speech_;
    AccountSession* account_ = nullptr;
};
