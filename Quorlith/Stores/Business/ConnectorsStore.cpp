/*
 * Loads the connector list into the store, and offers two static requests that leave the store
 * untouched: their answers and exceptions go straight to the caller. A caller that changes a
 * connector through them sees it in the list after the next load.
 */
#include "Quorlith/Stores/Business/ConnectorsStore.h"

#include <QPointer>

ConnectorsStore::ConnectorsStore(API api, QObject* parent) : QObject(parent), api_(std::move(api)) {}

QString ConnectorsStore::connectorPath(const QString& id) { return listPath + QLatin1Char('/') + API::encodePathSegment(id); }

QString ConnectorsStore::ticketPath(const QString& id) { return connectorPath(id) + QStringLiteral("/oauth/ticket"); }

QCoro::Task<> ConnectorsStore::load() {
    QPointer<ConnectorsStore> self(this);
    API api = api_;
    const quint64 read = reads_.leave();
    std::optional<LenientList<ConnectorStatus>> answer;
    std::optional<QString> failed;
    try {
        answer = co_await api.get<LenientList<ConnectorStatus>>(listPath, timeout);
    } catch (const Failure& failure) {
        failed = failure.text();
    } catch (...) {
        failed = QStringLiteral("The server could not do that right now. Try again.");
    }
    // Deleted store, closed session, overtaken load: in these cases neither the answer nor the
    // failure is stored.
    if (!self || !self->api_.open() || !self->reads_.land(read)) co_return;
    if (answer) {
        self->connectors_ = std::move(answer->items);
        self->error_.reset();
    } else {
        self->error_ = failed;
    }
    // Set after a failure too, so a screen can tell "not loaded yet" from "loaded with an error".
    self->loaded_ = true;
    Q_EMIT self->changed();
}

QCoro::Task<OAuthTicket> ConnectorsStore::requestTicket(API api, QString id) {
    const QString method = QStringLiteral("POST");
    const QString path = ticketPath(id);
    co_return co_await api.request<OAuthTicket>(method, path, QJsonValue(QJsonObject()), timeout);
}

QCoro::Task<ConnectorStatus> ConnectorsStore::checkKeys(API api, QString id, QMap<QString, QString> values) {
    QJsonValue body(ConnectBody{std::move(values)}.toJson());
    // The parameter lives in the coroutine frame until the answer comes, and a moved-from map has
    // no promised content; clearing it leaves the frame's map empty during the wait.
    values.clear();
    const QString method = QStringLiteral("POST");
    const QString path = connectorPath(id);
    co_return co_await api.request<ConnectorStatus>(method, path, std::move(body), keyCheckTimeout);
}

#include "moc_ConnectorsStore.cpp"
