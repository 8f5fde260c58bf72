#include "Quorlith/Service/Session.h"

#include "Quorlith/Platform/ContinuousTimer.h"
#include "Quorlith/Platform/Notices.h"
#include "Quorlith/Platform/Preferences.h"
#include "Quorlith/Platform/WebAuthSession.h"
#include "Quorlith/Service/Keychain.h"
#include "Quorlith/Service/ServerFeatures.h"
#include "Quorlith/Service/SnapshotCache.h"
#include "Quorlith/Service/TokenStore.h"
#include "Quorlith/Service/YourNameStore.h"

#include <QLoggingCategory>
#include <QPointer>

Q_LOGGING_CATEGORY(lcSession, "com.kovsolutions.quorlith.session")

namespace {

const QString businessKey = QStringLiteral("quorlith.business.v1");

// The sentence for a sign-in that failed: the error's own when it has one, nothing when the person
// closed the page.
std::optional<QString> sentenceFor(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const WebAuthCancelled&) {
        return std::nullopt;
    } catch (const AuthError& failure) {
        return failure.text();
    } catch (const APIError& failure) {
        return failure.text();
    } catch (const TransportError& failure) {
        return failure.text();
    } catch (...) {
    }
    return QStringLiteral("Sign-in did not finish. Try again.");
}

}

Session::Session(Parts parts, QObject* parent)
    : QObject(parent),
      tokens_(parts.tokens),
      api_(std::move(parts.api)),
      config_(std::move(parts.config)),
      notices_(parts.notices),
      preferences_(parts.preferences),
      names_(parts.names),
      snapshots_(parts.snapshots),
      retryTimer_(new ContinuousTimer(this)),
      retryIntervalMs_(parts.keyringRetryMs) {
    connect(retryTimer_, &ContinuousTimer::timeout, this, [this] {
        if (phase_ != Phase::signedOut) return;
        [](QPointer<Session> self) -> QCoro::Task<> { co_await self->restore(); }(this);
    });
    // The service (a 401) or the sign-in service (a refused renewal) says the session is over; it
    // matters only while signed in.
    connect(&notices_, &Notices::posted, this, [this](const QString& name) {
        if (name != NoticeName::unauthorized || phase_ != Phase::signedIn || ending_) return;
        ending_ = true;  // a burst of 401s ends the session once
        [](QPointer<Session> self) -> QCoro::Task<> {
            try {
                co_await self->signOutUnauthorized();
            } catch (...) {
            }
            if (self) self->ending_ = false;
        }(this);
    });
}

Session::~Session() = default;

void Session::setPhase(Phase phase) {
    if (phase_ == phase) return;
    phase_ = phase;
    Q_EMIT changed();
}

void Session::setEmail(const QString& email) {
    if (email_ == email) return;
    email_ = email;
    Q_EMIT changed();
}

void Session::setMessage(std::optional<QString> message) {
    if (message_ == message) return;
    message_ = std::move(message);
    Q_EMIT changed();
}

void Session::setBusy(bool busy) {
    if (busy_ == busy) return;
    busy_ = busy;
    Q_EMIT changed();
}

QCoro::Task<> Session::restore() {
    QPointer<Session> self(this);
    tokens_.setOnExpired([notices = QPointer<Notices>(&notices_)] {
        // The token store has already cleared the sign-in; the session hears it like any 401.
        if (!notices) return;
        QMetaObject::invokeMethod(notices, [notices] { if (notices) notices->post(NoticeName::unauthorized); },
                                  Qt::QueuedConnection);
    });
    const std::optional<WorkOSTokens> tokens = co_await tokens_.loadSaved();
    if (!self) co_return;
    if (tokens) {
        retryTimer_->stop();
        setEmail(tokens->email);
        if (tokens->firstName) names_.storeFirstName(*tokens->firstName);
        else fetchFirstName();
        setPhase(Phase::signedIn);
        co_return;
    }
    setPhase(Phase::signedOut);
    if (tokens_.removalPending()) {
        // Signed out on purpose, though the keyring kept the item: not a sign-in to restore.
        setMessage(keyringKept);
    } else if (tokens_.unreadable()) {
        setMessage(keychainNotice);
        retryTimer_->start(retryIntervalMs_);
    }
}

std::optional<QString> Session::withKeyringNotice(std::optional<QString> message) const {
    if (!tokens_.removalPending()) return message;
    return message ? *message + QLatin1Char(' ') + keyringKept : keyringKept;
}

void Session::fetchFirstName() {
    [](QPointer<TokenStore> tokens) -> QCoro::Task<> {
        if (tokens) co_await tokens->firstName();
    }(&tokens_);
}

QCoro::Task<> Session::signIn(WebAuthSession* web, QString provider) {
    QPointer<Session> self(this);
    QPointer<WebAuthSession> page(web);
    const SignInConfig config = config_;  // the coroutine must not reach into `this` after it is gone
    const std::optional<QString> clientID = config.clientID ? config.clientID() : std::nullopt;
    if (!clientID) {
        setMessage(AuthError::notConfigured().text());
        co_return;
    }
    setBusy(true);
    setMessage(std::nullopt);

    std::exception_ptr failure;
    std::optional<WorkOSTokens> fresh;
    try {
        if (!page) throw WebAuthCancelled();
        const SignIn::PKCE pkce = SignIn::makePKCE();
        const QUrl authorize = SignIn::authorizeURL(config.authorizeURL, *clientID, provider, pkce);
        // Only this attempt's answer ends the wait: another page's "kov:" address is ignored. Made
        // before the co_await: a capturing lambda inside a co_await expression is miscompiled.
        std::function<bool(const QUrl&)> ownAnswer = [state = pkce.state](const QUrl& url) {
            return SignIn::isCallbackFor(url, state);
        };
        const QUrl callback = co_await page->authenticate(authorize, SignIn::callbackScheme, std::move(ownAnswer));
        if (!self) co_return;
        const QString code = SignIn::parseSignInCallback(callback, pkce.state);
        QMap<QString, QString> body;
        body.insert(QStringLiteral("client_id"), *clientID);
        body.insert(QStringLiteral("grant_type"), QStringLiteral("authorization_code"));
        body.insert(QStringLiteral("code"), code);
        body.insert(QStringLiteral("code_verifier"), pkce.verifier);
        fresh = co_await SignIn::postJSON(config.network, config.authenticateURL, std::move(body), config.postTimeout);
        if (!self) co_return;

        // The new tokens count only once the workspace service accepts them.
        const int status = co_await self->api_.getWithToken(QStringLiteral("/api/world/state"), fresh->accessToken);
        if (!self) co_return;
        if (status == 401 || status == 403) throw AuthError::notStaff();
        if (status < 200 || status > 299) throw AuthError::unavailable(QStringLiteral("Sign-in failed (%1).").arg(status));

        co_await self->tokens_.save(*fresh);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return;
    if (failure) {
        // A sign-in that did not finish leaves nothing behind, not even in memory.
        if (fresh) self->tokens_.discardUnsaved(*fresh);
        // The window's sentence stays general; the log says plainly where it went wrong.
        try {
            std::rethrow_exception(failure);
        } catch (const KeychainFailure& refused) {
            qCWarning(lcSession) << "the keyring refused to keep the sign-in:" << refused.text() << refused.detail();
        } catch (const WebAuthCancelled&) {
        } catch (const TransportError& unreachable) {
            qCWarning(lcSession).noquote() << "sign-in did not finish: the service could not be reached:" << unreachable.detail();
        } catch (const Failure& other) {
            qCWarning(lcSession).noquote() << "sign-in did not finish:" << other.text();
        } catch (...) {
            qCWarning(lcSession) << "sign-in did not finish: an unexpected error";
        }
        if (const auto sentence = sentenceFor(failure)) self->setMessage(sentence);
        self->setBusy(false);
        co_return;
    }
    self->retryTimer_->stop();
    self->setEmail(fresh->email);
    self->setPhase(Phase::signedIn);
    self->setBusy(false);
}

QCoro::Task<> Session::forgetAccount() {
    QPointer<Session> self(this);
    // The next account on this computer must not send the previous one's business.
    preferences_.remove(businessKey);
    co_await tokens_.clear();
    if (!self) co_return;
    snapshots_.clear();
}

void Session::endedSignedOut() {
    setPhase(Phase::signedOut);
    // After the phase changed: the account's requests are closed by now, so none of its answers can
    // record the features again. The next account learns the service's features for itself.
    ServerFeatures::forget(preferences_);
    // Told after the phase changed, so a cache that clears itself sees the session as it now is.
    notices_.post(NoticeName::accountChanged);
}

QCoro::Task<> Session::signOut() {
    QPointer<Session> self(this);
    co_await forgetAccount();
    if (!self) co_return;
    setEmail(QString());
    if (tokens_.removalPending()) setMessage(keyringKept);
    endedSignedOut();
}

QCoro::Task<> Session::signOutForDeletion(std::optional<QString> date) {
    QPointer<Session> self(this);
    co_await signOut();
    if (!self) co_return;
    if (date) setMessage(withKeyringNotice(QStringLiteral("Your account will be deleted on ") + *date + QStringLiteral(". Sign in before then to stop it.")));
    else setMessage(withKeyringNotice(QStringLiteral("Your account is set to be deleted.")));
}

QCoro::Task<> Session::signOutUnauthorized() {
    QPointer<Session> self(this);
    co_await forgetAccount();
    if (!self) co_return;
    setMessage(withKeyringNotice(sessionEnded));
    endedSignedOut();
}

#include "moc_Session.cpp"
