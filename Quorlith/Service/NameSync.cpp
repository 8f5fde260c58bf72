#include "Quorlith/Service/NameSync.h"

#include "Quorlith/Platform/Preferences.h"
#include "Quorlith/Service/YourNameStore.h"
#include "Quorlith/Wire/Json.h"

#include <QFuture>
#include <QLoggingCategory>
#include <QPointer>
#include <QPromise>
#include <qcoro/qcorofuture.h>

Q_LOGGING_CATEGORY(lcNameSync, "com.kovsolutions.quorlith.namesync")

namespace {

const QString path = QStringLiteral("/api/world/account/name");
constexpr double timeoutSeconds = 20;

// The account's name as the service keeps it; a missing key or null is no name.
struct NameAnswer {
    std::optional<QString> name;
    static NameAnswer fromJson(const QJsonValue& value) {
        const JsonReader reader(value);
        return {reader.optString(QStringLiteral("name"))};
    }
};

// The body of a push: the key is left out when there is no name, giving {}.
QJsonObject nameBody(const std::optional<QString>& name) {
    QJsonObject body;
    if (name && !name->isEmpty()) body.insert(QStringLiteral("name"), *name);
    return body;
}

bool pending(YourNameStore* names) { return names->preferences().flag(YourNameStore::pendingKey).value_or(false); }

}

// One PUT on its way; the next push waits for it.
struct NameSync::Turn {
    Turn() {
        future = promise.future();
        promise.start();
    }
    QPromise<void> promise;
    QFuture<void> future;
};

NameSync::NameSync(API api, YourNameStore& names, QObject* parent)
    : QObject(parent), api_(std::move(api)), names_(&names) {}

NameSync::~NameSync() = default;

QCoro::Task<> NameSync::push(QString name) {
    QPointer<NameSync> self(this);
    // Both outlive the wait even when this object does not (the name store is the context's).
    API api = api_;
    YourNameStore* const names = names_;
    names->saveOwnName(name);
    names->preferences().setFlag(YourNameStore::pendingKey, true);
    const quint64 ticket = ++latest_;

    while (inFlight_) {
        const QFuture<void> ahead = inFlight_->future;
        co_await ahead;
        if (!self) co_return;
    }
    // A newer push came in while this one waited: it will send the latest name.
    if (ticket != latest_) co_return;

    auto turn = std::make_shared<Turn>();
    inFlight_ = turn;
    // Read when sending, so what goes out is what the name store kept last.
    const std::optional<QString> stored = names->storedOwnName();
    bool sent = false;
    try {
        co_await api.request<NameAnswer>(QStringLiteral("PUT"), path, QJsonValue(nameBody(stored)), timeoutSeconds);
        sent = true;
    } catch (const std::exception& error) {
        qCInfo(lcNameSync) << "the name did not reach the service:" << error.what();
    }
    if (self) {
        // Only the latest name's arrival settles the mark; a newer push set it again for its own.
        if (sent && ticket == self->latest_) names->preferences().remove(YourNameStore::pendingKey);
        if (self->inFlight_ == turn) self->inFlight_.reset();
    }
    turn->promise.finish();
}

QCoro::Task<bool> NameSync::pull() {
    QPointer<NameSync> self(this);
    API api = api_;
    YourNameStore* const names = names_;
    std::optional<NameAnswer> answer;
    try {
        answer = co_await api.get<NameAnswer>(path, timeoutSeconds);
    } catch (const std::exception& error) {
        qCInfo(lcNameSync) << "the account's name could not be read:" << error.what();
    }
    if (!self) co_return !names->preferredName().has_value();
    if (!answer) co_return !names->preferredName().has_value();

    const QString own = names->storedOwnName().value_or(QString());
    if (answer->name && !answer->name->isEmpty()) {
        names->preferences().remove(YourNameStore::pendingKey);
        if (own != *answer->name) names->saveOwnName(*answer->name);
        co_return false;
    }
    if (pending(names) && !own.isEmpty()) {
        co_await self->push(own);
        co_return false;
    }
    if (!own.isEmpty()) names->saveOwnName(QString());
    co_return !names->preferredName().has_value();
}

#include "moc_NameSync.cpp"
