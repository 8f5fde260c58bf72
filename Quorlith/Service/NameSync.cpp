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

bool pending() { return appPreferences().flag(YourNameStore::pendingKey).value_or(false); }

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

NameSync::NameSync(API api, QObject* parent) : QObject(parent), api_(std::move(api)) {}

NameSync::~NameSync() = default;

NameSync& NameSync::shared() {
    static NameSync* sync = new NameSync(API::shared());
    return *sync;
}

QCoro::Task<> NameSync::push(QString name) {
    QPointer<NameSync> self(this);
    YourNameStore::saveOwnName(name);
    appPreferences().setFlag(YourNameStore::pendingKey, true);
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
    const std::optional<QString> stored = YourNameStore::storedOwnName();
    bool sent = false;
    try {
        co_await api_.request<NameAnswer>(QStringLiteral("PUT"), path, QJsonValue(nameBody(stored)), timeoutSeconds);
        sent = true;
    } catch (const std::exception& error) {
        qCInfo(lcNameSync) << "the name did not reach the service:" << error.what();
    }
    if (self) {
        // Only the latest name's arrival settles the mark; a newer push set it again for its own.
        if (sent && ticket == self->latest_) appPreferences().remove(YourNameStore::pendingKey);
        if (self->inFlight_ == turn) self->inFlight_.reset();
    }
    turn->promise.finish();
}

QCoro::Task<bool> NameSync::pull() {
    QPointer<NameSync> self(this);
    std::optional<NameAnswer> answer;
    try {
        answer = co_await api_.get<NameAnswer>(path, timeoutSeconds);
    } catch (const std::exception& error) {
        qCInfo(lcNameSync) << "the account's name could not be read:" << error.what();
    }
    if (!self) co_return !YourNameStore::preferredName().has_value();
    if (!answer) co_return !YourNameStore::preferredName().has_value();

    const QString own = YourNameStore::storedOwnName().value_or(QString());
    if (answer->name && !answer->name->isEmpty()) {
        appPreferences().remove(YourNameStore::pendingKey);
        if (own != *answer->name) YourNameStore::saveOwnName(*answer->name);
        co_return false;
    }
    if (pending() && !own.isEmpty()) {
        co_await push(own);
        co_return false;
    }
    if (!own.isEmpty()) YourNameStore::saveOwnName(QString());
    co_return !YourNameStore::preferredName().has_value();
}
