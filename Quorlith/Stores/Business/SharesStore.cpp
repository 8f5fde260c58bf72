/*
 * Loads the sharing page's view, sends actions on single shares and creates new ones. An action
 * goes out first and then awaits a load, so the view comes from the service's answer and is not
 * edited locally. Creating is static and stores nothing.
 */
#include "Quorlith/Stores/Business/SharesStore.h"

#include <QPointer>

namespace {
// Stands in where something other than a Failure is thrown and there is no text to show.
const QString fallback = QStringLiteral("The server could not do that right now. Try again.");
}

SharesStore::SharesStore(API api, QObject* parent) : QObject(parent), api_(std::move(api)) {}

QString SharesStore::sharePath(const QString& id) { return sharesPath + QLatin1Char('/') + API::encodePathSegment(id); }

QCoro::Task<> SharesStore::load() {
    QPointer<SharesStore> self(this);
    API api = api_;
    const quint64 read = reads_.leave();
    std::optional<QLSharesView> answer;
    std::optional<QString> failed;
    try {
        answer = co_await api.get<QLSharesView>(sharesPath, timeout);
    } catch (const Failure& failure) {
        failed = failure.text();
    } catch (...) {
        failed = fallback;
    }
    if (!self || !self->api_.open() || !self->reads_.land(read)) co_return;
    if (answer) {
        // View and error are set directly and announced by one signal, so listeners do not see the
        // new view beside an old error. A failed load leaves the view as it was.
        self->view_ = std::move(answer);
        self->error_.reset();
        Q_EMIT self->changed();
    } else {
        self->setError(failed);
    }
}

QCoro::Task<> SharesStore::act(QString shareId, QString action) {
    QPointer<SharesStore> self(this);
    API api = api_;
    std::optional<QString> failed;
    // Built before the request: a braced list inside an awaited expression miscompiles with GCC 12.
    QJsonObject body;
    body.insert(QStringLiteral("action"), action);
    const QString method = QStringLiteral("POST");
    const QString path = sharePath(shareId);
    try {
        co_await api.request<JSONValue>(method, path, QJsonValue(body), timeout);
    } catch (const Failure& failure) {
        failed = failure.text();
    } catch (...) {
        failed = fallback;
    }
    if (!self || !self->api_.open()) co_return;
    self->setError(failed);
    // Awaited, so the task returned by act() ends when the reload has ended. Nothing touches self
    // afterwards, so no further test is needed.
    co_await self->load();
}

// The new share reaches view() with the next load, which the caller has to start.
QCoro::Task<QLShare> SharesStore::create(API api, NewSharePayload payload) {
    const QString method = QStringLiteral("POST");
    const QJsonValue body(payload.toJson());
    co_return co_await api.request<QLShare>(method, sharesPath, body, timeout);
}

// The same sentence twice in a row gives one signal.
void SharesStore::setError(std::optional<QString> error) {
    if (error_ == error) return;
    error_ = std::move(error);
    Q_EMIT changed();
}

#include "moc_SharesStore.cpp"
