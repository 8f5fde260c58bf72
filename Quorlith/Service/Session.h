#pragma once

#include "Quorlith/Service/API.h"
#include "Quorlith/Service/SignInClient.h"

#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>
#include <optional>

class ContinuousTimer;
class Notices;
class Preferences;
class SnapshotCache;
class TokenStore;
class WebAuthSession;
class YourNameStore;

// The application's one sign-in session: whether the user is signed in, as whom, what went wrong
// last, and whether a sign-in runs. Restores the saved sign-in at launch (retrying while the keychain
// cannot be read), signs in through the hosted page, and ends the session on sign-out, on account
// deletion and when the service says it is over ("quorlith.unauthorized").
class Session final : public QObject {
    Q_OBJECT
public:
    enum class Phase { loading, signedOut, signedIn };

    // What the session works with; every one outlives it (the context owns them all).
    struct Parts {
        TokenStore& tokens;
        API api;                   // signed-out: checks new tokens against the service
        SignInConfig config;
        Notices& notices;
        Preferences& preferences;  // the app suite: the chosen business and the service's features
                                   // are forgotten on every end of the session
        YourNameStore& names;
        SnapshotCache& snapshots;  // emptied when the account leaves
        // The wait before restoring again after the keyring could not be read, on the clock that goes
        // on counting while the computer sleeps.
        int keyringRetryMs = 10000;
    };
    explicit Session(Parts parts, QObject* parent = nullptr);
    ~Session() override;

    [[nodiscard]] Phase phase() const { return phase_; }
    [[nodiscard]] const QString& email() const { return email_; }
    [[nodiscard]] const std::optional<QString>& message() const { return message_; }
    [[nodiscard]] bool busy() const { return busy_; }

    // Loads the saved sign-in. Never throws.
    QCoro::Task<> restore();
    // Runs the hosted sign-in in `web` (every caller passes the provider "authkit"). The outcome is
    // in phase, email and message. Never throws.
    QCoro::Task<> signIn(WebAuthSession* web, QString provider);
    // Ends the session on this computer. Never throws.
    QCoro::Task<> signOut();
    // Signs out with the deletion notice; `date` is already formatted for the user.
    QCoro::Task<> signOutForDeletion(std::optional<QString> date);

    static inline const QString keychainNotice = QStringLiteral(
        "quorlith could not open your saved sign-in just now. It tries again on its own; nothing was removed.");
    static inline const QString sessionEnded = QStringLiteral("Your session ended. Sign in again.");
    // Signed out, but the keyring kept the saved sign-in (the next start stays signed out and tries
    // to remove it again).
    static inline const QString keyringKept = QStringLiteral("Could not remove the sign-in from the keyring.");

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<> signOutUnauthorized();
    QCoro::Task<> forgetAccount();
    // `message`, followed by the keyring's notice while the keyring holds a signed-out sign-in.
    [[nodiscard]] std::optional<QString> withKeyringNotice(std::optional<QString> message) const;
    void endedSignedOut();
    void fetchFirstName();
    void setPhase(Phase phase);
    void setEmail(const QString& email);
    void setMessage(std::optional<QString> message);
    void setBusy(bool busy);

    TokenStore& tokens_;
    API api_;
    SignInConfig config_;
    Notices& notices_;
    Preferences& preferences_;
    YourNameStore& names_;
    SnapshotCache& snapshots_;
    Phase phase_ = Phase::loading;
    QString email_;
    std::optional<QString> message_;
    bool busy_ = false;
    bool ending_ = false;
    ContinuousTimer* retryTimer_ = nullptr;
    int retryIntervalMs_;
};
