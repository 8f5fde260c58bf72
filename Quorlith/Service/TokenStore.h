#pragma once

#include "Quorlith/Service/AccessTokens.h"
#include "Quorlith/Service/SignInClient.h"

#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>
#include <functional>
#include <memory>
#include <optional>

class Preferences;
class SecretStore;
class YourNameStore;

// The one holder of the signed-in user's tokens. Loads them from the keychain item
// "kov.workos.session", hands every request a valid access token and renews the pair shortly before
// it runs out. Lives on the GUI thread; its state changes only inside its own methods.
//
// Concurrency: one renewal at a time, shared by every caller that needs it (they all await the same
// result). A renewal that could not reach the sign-in service is tried again by the next call.
// `clear` bumps a generation so that a renewal or load
// still in flight can never bring a cleared sign-in back.
class TokenStore final : public QObject, public AccessTokens {
    Q_OBJECT
public:
    // The item lives in `secrets`; the first-name checks in `preferences`; names from sign-in go to
    // `names`. All three outlive the store.
    TokenStore(SignInConfig config, SecretStore& secrets, Preferences& preferences, YourNameStore& names,
               QObject* parent = nullptr);
    ~TokenStore() override;

    // The saved sign-in, read from the keychain once per process (up to four reads 0.15 s apart when
    // the keychain fails), or nothing. Never throws.
    QCoro::Task<std::optional<WorkOSTokens>> loadSaved();

    // Makes the tokens the current sign-in and writes them to the keychain. Throws KeychainFailure
    // when the write fails; the tokens stay current in memory and are written again at the next
    // token request.
    QCoro::Task<> save(WorkOSTokens tokens);

    // A valid access token, renewed when 60 s or less remain (one renewal shared by all callers);
    // nothing when no sign-in is stored or the sign-in service refused the renewal. A token whose
    // expiry cannot be read is renewed at every call. Throws APIError::network() when the renewal
    // cannot reach the sign-in service.
    QCoro::Task<std::optional<QString>> validAccessToken() override;

    // The user's first name, asking the sign-in service at most once per e-mail address when the
    // saved sign-in has none. Never throws.
    QCoro::Task<std::optional<QString>> firstName();

    // Forgets the sign-in: the keychain item, the cache, the first-name check and the stored names.
    // Any renewal or load still in flight is discarded. True when the keychain item is gone; false
    // when the keychain would not remove it: a "signed out" mark in the preferences then keeps every
    // later load (this run's and the next start's) signed out and removing the item again, until a
    // removal or a new sign-in's write succeeds. Never throws.
    QCoro::Task<bool> clear();
    // The keychain still holds a sign-in that was signed out (the mark is set).
    [[nodiscard]] bool removalPending() const;

    // Drops tokens that were made current by a save whose keychain write failed (a sign-in that did
    // not finish must leave nothing behind). Does nothing when other tokens are current.
    void discardUnsaved(const WorkOSTokens& tokens);

    // Called after the sign-in service refused a renewal and the sign-in was cleared.
    void setOnExpired(std::function<void()> onExpired) { onExpired_ = std::move(onExpired); }
    // What the keychain said when the last load spent all its reads on failures; nothing after a load
    // that found valid tokens.
    [[nodiscard]] const std::optional<QString>& unreadable() const { return unreadable_; }
    [[nodiscard]] const std::optional<WorkOSTokens>& cached() const { return cached_; }

    // The preference of the "signed out" mark.
    static inline const QString signedOutKey = QStringLiteral("quorlith.signedOut.v1");

    // Tests: the wall clock in seconds since 1970, and the wait between failed keychain reads.
    void setClock(std::function<double()> clock) { clock_ = std::move(clock); }
    void setReadRetryWait(int ms) { readRetryWaitMs_ = ms; }

private:
    struct Shared;
    QCoro::Task<std::optional<QString>> renew(WorkOSTokens tokens);
    QCoro::Task<std::optional<QString>> refresh(WorkOSTokens tokens, int generation);
    QCoro::Task<std::optional<WorkOSTokens>> readSaved(int generation);
    QCoro::Task<> write(WorkOSTokens tokens);
    void expire();
    [[nodiscard]] double now() const;

    SignInConfig config_;
    SecretStore* secrets_;
    Preferences* preferences_;
    YourNameStore* names_;
    std::optional<WorkOSTokens> cached_;
    std::optional<QString> unreadable_;
    std::function<void()> onExpired_;
    std::function<double()> clock_;
    std::shared_ptr<Shared> refreshing_;   // the renewal in flight
    std::shared_ptr<Shared> loading_;      // the keychain load in flight
    int generation_ = 0;                   // bumped by clear and by a new sign-in
    int clearing_ = 0;                     // clears still removing the keychain item
    bool unsaved_ = false;                 // cached_ holds tokens the keychain does not have yet
    int readRetryWaitMs_ = 150;
};

// The expiry of a JSON Web Token (seconds since 1970), read from its payload without checking it.
[[nodiscard]] std::optional<double> jwtExpiry(const QString& token);
[[nodiscard]] std::optional<QByteArray> base64URLDecode(const QString& text);
