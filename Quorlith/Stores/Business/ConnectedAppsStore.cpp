/*
 * Reads the connected apps and the address they are given, and sends mode changes and revokes,
 * each followed by a fresh load when the service accepts it. A load publishes in two steps, list
 * first and address second, and checks before each that its answer may still be stored. Requests
 * run on a copy of the API and reach the store through a QPointer, since the store can be deleted
 * while a request waits.
 */
#include "Quorlith/Stores/Business/ConnectedAppsStore.h"

#include "Quorlith/Wire/ServerText.h"

#include <QPointer>

namespace {
// The failure's own text wins; one without text gets the caller's fallback sentence.
QString sentence(const Failure& failure, const QString& fallback) {
    const QString text = failure.text();
    return text.isEmpty() ? fallback : text;
}
}  // namespace

ConnectedAppsStore::ConnectedAppsStore(API api, QObject* parent)
    : QObject(parent), api_(std::move(api)), serverURL_(trustedServiceLink(std::nullopt)) {}

QString ConnectedAppsStore::appPath(const QString& id) { return appsPath + QLatin1Char('/') + API::encodePathSegment(id); }

QCoro::Task<> ConnectedAppsStore::load() {
    QPointer<ConnectedAppsStore> self(this);
    API api = api_;
    const quint64 read = reads_.leave();
    ConnectedAIApps answer;
    try {
        answer = co_await api.get<ConnectedAIApps>(appsPath, timeout);
    } catch (const Failure& failure) {
        // A failure has to land just as an answer does, so one from an overtaken load does not put
        // its sentence over a newer result.
        if (self && self->reads_.land(read)) self->setProblem(sentence(failure, QStringLiteral("Connected apps did not load.")));
        co_return;
    } catch (...) {
        if (self && self->reads_.land(read)) self->setProblem(QStringLiteral("Connected apps did not load."));
        co_return;
    }
    if (!self || !self->api_.open() || !self->reads_.land(read)) co_return;
    self->data_ = std::move(answer);
    // Announced before the address is asked for, so a slow or failed second request does not hold
    // back the list.
    Q_EMIT self->changed();
    std::optional<QString> served;
    try {
        served = (co_await api.get<ConnectedAIInfo>(infoPath, timeout)).serverUrl;
    } catch (...) {
        // An address that did not come counts as none: the built-in one stands.
    }
    // This load's list has already landed, so the question here is whether it still stands: after
    // a later load's list, the address and the problem are left to that load.
    if (!self || !self->api_.open() || !self->reads_.standing(read)) co_return;
    self->serverURL_ = trustedServiceLink(served);
    self->problem_.reset();
    Q_EMIT self->changed();
}

QCoro::Task<> ConnectedAppsStore::changeMode(QString appId, QString mode) {
    QPointer<ConnectedAppsStore> self(this);
    API api = api_;
    setBusy(appId, true);
    std::optional<QString> failed;
    // Built before the request: a braced list inside an awaited expression miscompiles with GCC 12.
    QJsonObject body;
    body.insert(QStringLiteral("mode"), mode);
    const QString method = QStringLiteral("PATCH");
    const QString path = appPath(appId);
    try {
        co_await api.request<JSONValue>(method, path, QJsonValue(body), timeout);
    } catch (const Failure& failure) {
        failed = sentence(failure, QStringLiteral("That did not change."));
    } catch (...) {
        failed = QStringLiteral("That did not change.");
    }
    if (!self) co_return;
    // A failure is not followed by a load, because a load that succeeds clears problem_ and would
    // wipe the sentence just set.
    if (failed) self->setProblem(failed);
    else co_await self->load();
    // Cleared after the reload, so the app stays busy until the load has ended; self is tested
    // again because that load waits too.
    if (self) self->setBusy(appId, false);
}

QCoro::Task<> ConnectedAppsStore::revoke(QString appId) {
    QPointer<ConnectedAppsStore> self(this);
    API api = api_;
    setBusy(appId, true);
    std::optional<QString> failed;
    const QString method = QStringLiteral("POST");
    const QString path = appPath(appId) + QStringLiteral("/revoke");
    try {
        co_await api.request<JSONValue>(method, path, QJsonValue(QJsonObject()), timeout);
    } catch (const Failure& failure) {
        failed = sentence(failure, QStringLiteral("That did not revoke. Try again."));
    } catch (...) {
        failed = QStringLiteral("That did not revoke. Try again.");
    }
    if (!self) co_return;
    if (failed) self->setProblem(failed);
    else co_await self->load();
    if (self) self->setBusy(appId, false);
}

void ConnectedAppsStore::setBusy(const QString& appId, bool busy) {
    // Marking an app already in the set, or clearing one that is not, ends here without a signal.
    if (busy ? busy_.contains(appId) : !busy_.contains(appId)) return;
    if (busy) busy_.insert(appId);
    else busy_.remove(appId);
    Q_EMIT changed();
}

void ConnectedAppsStore::setProblem(std::optional<QString> problem) {
    if (problem_ == problem) return;
    problem_ = std::move(problem);
    Q_EMIT changed();
}

#include "moc_ConnectedAppsStore.cpp"
