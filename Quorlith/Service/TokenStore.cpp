#include "Quorlith/Service/TokenStore.h"

#include "Quorlith/Platform/Preferences.h"
#include "Quorlith/Platform/SecretStore.h"
#include "Quorlith/Service/APIError.h"
#include "Quorlith/Service/Keychain.h"
#include "Quorlith/Service/YourNameStore.h"
#include "Quorlith/Wire/Json.h"

#include <QDateTime>
#include <QFuture>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QPointer>
#include <QPromise>
#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotimer.h>

#include <chrono>
#include <exception>

Q_LOGGING_CATEGORY(lcTokens, "com.kovsolutions.quorlith.tokens")

namespace {

const QString sessionKey = QStringLiteral("kov.workos.session");
constexpr int loadReads = 4;
constexpr double renewalMargin = 60;          // seconds left at which a token is renewed

QString firstNameCheckedKey(const QString& email) {
    return QStringLiteral("quorlith.firstNameChecked.") + email.toLower();
}

std::optional<WorkOSTokens> decodeTokens(const QByteArray& bytes) {
    try {
        return WorkOSTokens::fromJson(Json::parse(bytes));
    } catch (const DecodingError&) {
        return std::nullopt;
    }
}

}

// One piece of work in flight (a renewal or a keychain load) that every caller awaits.
struct TokenStore::Shared {
    Shared() {
        future = promise.future();
        promise.start();
    }
    QPromise<void> promise;
    QFuture<void> future;
    std::optional<QString> token;
    std::optional<WorkOSTokens> tokens;
    std::exception_ptr error;
};

TokenStore::TokenStore(SignInConfig config, SecretStore& secrets, Preferences& preferences, YourNameStore& names,
                       QObject* parent)
    : QObject(parent), config_(std::move(config)), secrets_(&secrets), preferences_(&preferences), names_(&names) {}

TokenStore::~TokenStore() = default;

double TokenStore::now() const {
    if (clock_) return clock_();
    return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
}

QCoro::Task<std::optional<WorkOSTokens>> TokenStore::loadSaved() {
    // A copy: QCoro 0.8 moves from a non-const lvalue given to co_return.
    if (cached_) co_return std::optional<WorkOSTokens>(cached_);
    // A sign-out is removing the item right now: what a read would find is already gone.
    if (clearing_ > 0) co_return std::nullopt;
    std::shared_ptr<Shared> flight = loading_;
    if (!flight) {
        flight = std::make_shared<Shared>();
        loading_ = flight;
        [](QPointer<TokenStore> self, std::shared_ptr<Shared> flight, int generation) -> QCoro::Task<> {
            flight->tokens = co_await self->readSaved(generation);
            if (self && self->loading_ == flight) self->loading_.reset();
            flight->promise.finish();
        }(this, flight, generation_);
    }
    QPointer<TokenStore> self(this);
    co_await flight->future;
    // A sign-in saved while the read was on its way supersedes what the read found.
    if (!flight->tokens && self && self->cached_) co_return std::optional<WorkOSTokens>(self->cached_);
    co_return std::optional<WorkOSTokens>(flight->tokens);  // shared by every joiner: copied, never moved
}

QCoro::Task<std::optional<WorkOSTokens>> TokenStore::readSaved(int generation) {
    QPointer<TokenStore> self(this);
    SecretStore* const secrets = secrets_;
    const int waitMs = readRetryWaitMs_;
    if (removalPending()) {
        // Signed out, though the keychain kept the item: it is not read, only removed again.
        const bool removed = co_await Keychain::remove(secrets, sessionKey);
        if (!self) co_return std::nullopt;
        if (removed && generation == generation_) preferences_->remove(signedOutKey);
        co_return std::nullopt;
    }
    Keychain::ReadResult item;
    for (int read = 0; read < loadReads; ++read) {
        if (read > 0) co_await QCoro::sleepFor(std::chrono::milliseconds(waitMs));
        item = co_await Keychain::read(secrets, sessionKey);
        if (!self) co_return std::nullopt;
        if (!item.failed()) break;
    }
    if (generation != generation_) co_return std::nullopt;  // cleared or replaced meanwhile
    if (item.failed()) {
        qCWarning(lcTokens) << "the saved sign-in could not be read:" << item.status << item.error;
        unreadable_ = item.error.isEmpty() ? QStringLiteral("status %1").arg(item.status) : item.error;
        co_return std::nullopt;
    }
    if (!item.found()) co_return std::nullopt;
    const std::optional<WorkOSTokens> tokens = decodeTokens(item.data);
    // An unreadable or incomplete item counts as no sign-in but is left where it is.
    if (!tokens || !tokens->usable()) co_return std::nullopt;
    unreadable_.reset();
    cached_ = tokens;
    co_return tokens;
}

QCoro::Task<> TokenStore::write(WorkOSTokens tokens) {
    QPointer<TokenStore> self(this);
    const int generation = generation_;
    cached_ = tokens;
    if (tokens.firstName) names_->storeFirstName(*tokens.firstName);
    try {
        co_await Keychain::save(secrets_, Json::serialize(tokens.toJson()), sessionKey);
    } catch (const KeychainFailure&) {
        // Refresh tokens rotate: the keychain now holds a spent one. Keep the new pair in memory and
        // write it again at the next token request, so the next launch still finds a working sign-in.
        if (self && generation == self->generation_ && self->cached_ == tokens) self->unsaved_ = true;
        throw;
    }
    if (!self || generation != self->generation_) co_return;
    // The item now holds this sign-in: an older one that would not go is replaced by it.
    self->preferences_->remove(signedOutKey);
    if (self->cached_ == tokens) self->unsaved_ = false;
}

QCoro::Task<> TokenStore::save(WorkOSTokens tokens) {
    // A new sign-in: whatever was in flight for the previous one must not land on top of it.
    ++generation_;
    refreshing_.reset();
    loading_.reset();
    co_await write(std::move(tokens));
}

void TokenStore::discardUnsaved(const WorkOSTokens& tokens) {
    if (!unsaved_ || cached_ != tokens) return;
    ++generation_;
    cached_.reset();
    unsaved_ = false;
}

QCoro::Task<std::optional<QString>> TokenStore::validAccessToken() {
    QPointer<TokenStore> self(this);
    if (unsaved_ && cached_) {
        unsaved_ = false;
        try {
            co_await write(*cached_);
        } catch (const KeychainFailure&) {
        }
        if (!self) co_return std::nullopt;
    }
    const std::optional<WorkOSTokens> tokens = co_await loadSaved();
    if (!self || !tokens) co_return std::nullopt;

    const double moment = now();
    const std::optional<double> expiry = jwtExpiry(tokens->accessToken);
    // A token whose expiry cannot be read is renewed at every call: nothing tells when it runs out.
    if (expiry && *expiry - renewalMargin > moment) co_return tokens->accessToken;
    co_return co_await renew(*tokens);
}

QCoro::Task<std::optional<QString>> TokenStore::renew(WorkOSTokens tokens) {
    // The test and the store of `refreshing_` happen with no suspension between them, so any number
    // of callers share exactly one renewal and all receive its result.
    std::shared_ptr<Shared> flight = refreshing_;
    if (!flight) {
        flight = std::make_shared<Shared>();
        refreshing_ = flight;
        [](QPointer<TokenStore> self, std::shared_ptr<Shared> flight, WorkOSTokens tokens, int generation) -> QCoro::Task<> {
            try {
                flight->token = co_await self->refresh(std::move(tokens), generation);
            } catch (...) {
                flight->error = std::current_exception();
            }
            // A cleared sign-in's renewal lands nowhere; after a failed one the next call renews again.
            if (self && self->refreshing_ == flight) self->refreshing_.reset();
            flight->promise.finish();
        }(this, flight, std::move(tokens), generation_);
    }
    co_await flight->future;
    if (flight->error) std::rethrow_exception(flight->error);
    co_return std::optional<QString>(flight->token);  // shared by every joiner: copied, never moved
}

QCoro::Task<std::optional<QString>> TokenStore::refresh(WorkOSTokens tokens, int generation) {
    QPointer<TokenStore> self(this);
    const std::optional<QString> clientID = config_.clientID ? config_.clientID() : std::nullopt;
    if (!clientID) co_return std::nullopt;
    const QUrl endpoint = config_.authenticateURL;
    const double timeout = config_.postTimeout;
    QNetworkAccessManager* const network = config_.network;

    bool refused = false;
    std::optional<WorkOSTokens> fresh;
    try {
        fresh = co_await SignIn::refresh(network, endpoint, *clientID, tokens, timeout);
    } catch (const AuthError& error) {
        if (error.kind() != AuthError::Kind::rejected) {
            qCInfo(lcTokens).noquote() << "renewal failed:" << error.text();
            throw APIError::network();
        }
        refused = true;
    }
    // Signed out (or signed in anew) while the answer was on its way: it belongs to nobody now.
    if (!self || generation != self->generation_) co_return std::nullopt;

    if (refused) {
        // Another process (or an earlier run) may have saved a newer pair meanwhile; try that once.
        const Keychain::ReadResult stored = co_await Keychain::read(self->secrets_, sessionKey);
        if (!self || generation != self->generation_) co_return std::nullopt;
        std::optional<WorkOSTokens> newer = stored.found() ? decodeTokens(stored.data) : std::nullopt;
        if (newer && !newer->refreshToken.isEmpty() && newer->refreshToken != tokens.refreshToken) {
            self->cached_ = newer;
            try {
                fresh = co_await SignIn::refresh(network, endpoint, *clientID, *newer, timeout);
            } catch (const Failure&) {
            }
            if (!self || generation != self->generation_) co_return std::nullopt;
        }
        if (!fresh) {
            co_await self->clear();
            if (self) self->expire();
            co_return std::nullopt;
        }
    }

    try {
        co_await self->write(*fresh);
    } catch (const KeychainFailure&) {
    }
    co_return fresh->accessToken;
}

void TokenStore::expire() {
    if (onExpired_) onExpired_();
}

QCoro::Task<std::optional<QString>> TokenStore::firstName() {
    QPointer<TokenStore> self(this);
    const std::optional<WorkOSTokens> tokens = co_await loadSaved();
    if (!self || !tokens) co_return std::nullopt;
    if (tokens->firstName) co_return tokens->firstName;

    const QString checkedKey = firstNameCheckedKey(tokens->email);
    if (self->preferences_->flag(checkedKey).value_or(false)) co_return std::nullopt;
    // Set before asking: an account without a first name costs one renewal per address, no more.
    self->preferences_->setFlag(checkedKey, true);
    try {
        co_await renew(*tokens);
    } catch (...) {
    }
    if (!self) co_return std::nullopt;
    const std::optional<WorkOSTokens> again = co_await self->loadSaved();
    co_return again ? again->firstName : std::nullopt;
}

bool TokenStore::removalPending() const { return preferences_->flag(signedOutKey).value_or(false); }

QCoro::Task<bool> TokenStore::clear() {
    QPointer<TokenStore> self(this);
    // The three outlive the store; held here because the store may be gone after a wait.
    SecretStore* const secrets = secrets_;
    Preferences* const preferences = preferences_;
    YourNameStore* const names = names_;
    std::optional<QString> email;
    if (cached_) email = cached_->email;
    // Everything in flight belongs to the sign-in being cleared: it may finish, but it lands nowhere.
    ++generation_;
    cached_.reset();
    refreshing_.reset();
    loading_.reset();
    unsaved_ = false;
    ++clearing_;

    if (!email) {
        const Keychain::ReadResult stored = co_await Keychain::read(secrets, sessionKey);
        if (stored.found())
            if (const auto tokens = decodeTokens(stored.data); tokens && tokens->usable()) email = tokens->email;
    }
    if (email) preferences->remove(firstNameCheckedKey(*email));
    const bool removed = co_await Keychain::remove(secrets, sessionKey);
    // Set before anything can load again: the next load (or start) obeys the mark, not the item.
    if (removed) preferences->remove(signedOutKey);
    else preferences->setFlag(signedOutKey, true);
    names->forget();
    if (self) --self->clearing_;
    co_return removed;
}

std::optional<QByteArray> base64URLDecode(const QString& text) {
    QByteArray encoded = text.toLatin1();
    if (QString::fromLatin1(encoded) != text) return std::nullopt;
    encoded.replace('-', '+').replace('_', '/');
    while (encoded.size() % 4 != 0) encoded.append('=');
    auto decoded = QByteArray::fromBase64Encoding(encoded, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return std::nullopt;
    return *decoded;
}

std::optional<double> jwtExpiry(const QString& token) {
    const QStringList pieces = token.split(QLatin1Char('.'), Qt::SkipEmptyParts);
    if (pieces.size() < 2) return std::nullopt;
    const std::optional<QByteArray> payload = base64URLDecode(pieces.at(1));
    if (!payload) return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(*payload, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
    const QJsonValue exp = document.object().value(QLatin1String("exp"));
    if (!exp.isDouble()) return std::nullopt;
    return exp.toDouble();
}

#include "moc_TokenStore.cpp"
