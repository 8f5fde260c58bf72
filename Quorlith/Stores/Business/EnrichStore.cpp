/*
 * Runs enrichment requests for one screen and keeps the request it last sent, so that a paid
 * lookup can repeat it with a source added. State changes go through setters that signal when the
 * value differs, so one run signals several times and listeners see the steps between.
 */
#include "Quorlith/Stores/Business/EnrichStore.h"

#include <QPointer>
#include <QUrl>

namespace {
constexpr double latestTimeout = 20;
constexpr double enrichTimeout = 75;
}  // namespace

EnrichStore::EnrichStore(API api, QObject* parent) : QObject(parent), api_(std::move(api)) {}

// The colon is not among the characters left as they are, so "lead:42" is sent as "lead%3A42"; "&"
// and "=" become "%26" and "%3D".
QString EnrichStore::latestPath(const QString& subject) {
    return QStringLiteral("/api/world/enrich?subject=") +
           QString::fromLatin1(QUrl::toPercentEncoding(subject, QByteArrayLiteral("@!$'()*,;/?")));
}

void EnrichStore::startFrom(QLEnrichRequest request) {
    // Fills last_ while it still equals a default request; once enrich() has stored a request, a
    // later call changes nothing.
    if (last_ == QLEnrichRequest{}) setLast(request.cleaned());
}

QCoro::Task<> EnrichStore::loadLatest(QString subject) {
    if (result_) co_return;
    QPointer<EnrichStore> self(this);
    API api = api_;
    const QString path = latestPath(subject);
    try {
        QLEnrichLatest answer = co_await api.get<QLEnrichLatest>(path, latestTimeout);
        if (!self || !self->api_.open()) co_return;
        // An answer without an enrichment is no failure: the screen keeps what it has.
        if (answer.enrichment) self->setResult(std::move(answer.enrichment));
    } catch (...) {
        // Silent: the page stays as it opened and its run row still works.
    }
}

QCoro::Task<> EnrichStore::enrich(QLEnrichRequest request) {
    const QLEnrichRequest cleaned = request.cleaned();
    // Refused before last_ and running_ are touched, so an empty request does not replace the one
    // a paid lookup would repeat.
    if (cleaned.isEmpty()) {
        setError(emptyRequestWords);
        co_return;
    }
    QPointer<EnrichStore> self(this);
    setLast(cleaned);
    setRunning(true);
    setError(std::nullopt);
    API api = api_;
    const QString method = QStringLiteral("POST");
    const QString path = enrichPath;
    std::optional<QLEnrichment> answer;
    std::optional<QString> failed;
    try {
        answer = co_await api.request<QLEnrichment>(method, path, QJsonValue(cleaned.toJson()), enrichTimeout);
    } catch (const Failure& failure) {
        failed = failure.text();
    } catch (...) {
        failed = QStringLiteral("The server could not do that right now. Try again.");
    }
    if (!self || !self->api_.open()) co_return;
    // A failed run keeps the earlier result on show beside the error. The outcome is set before
    // running_ drops, so listeners do not see a finished run without it.
    if (answer) self->setResult(std::move(answer));
    else self->setError(failed);
    self->setRunning(false);
}

QCoro::Task<> EnrichStore::runPaid(QLPaidOffer offer) {
    QLEnrichRequest request = last_;
    // Replaces the paid list instead of adding to it: enrich() stores what it sends in last_, so
    // after a lookup with source A, an offer for B sends B alone.
    request.paid = QStringList{offer.source};
    co_await enrich(std::move(request));
}

void EnrichStore::setResult(std::optional<QLEnrichment> result) {
    if (result_ == result) return;
    result_ = std::move(result);
    Q_EMIT changed();
}

void EnrichStore::setRunning(bool running) {
    if (running_ == running) return;
    running_ = running;
    Q_EMIT changed();
}

void EnrichStore::setError(std::optional<QString> error) {
    if (error_ == error) return;
    error_ = std::move(error);
    Q_EMIT changed();
}

void EnrichStore::setLast(QLEnrichRequest last) {
    if (last_ == last) return;
    last_ = std::move(last);
    Q_EMIT changed();
}

#include "moc_EnrichStore.cpp"
