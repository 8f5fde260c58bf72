#include "Quorlith/Stores/Bots/BotPageStore.h"

#include "Quorlith/Platform/Failure.h"

#include <QPointer>
#include <QPromise>
#include <qcoro/qcorofuture.h>

#include <memory>

namespace {

// The failure's own words, else the fallback.
QString failureText(std::exception_ptr error, const QString& fallback) {
    try {
        std::rethrow_exception(error);
    } catch (const Failure& failure) {
        const QString text = failure.text();
        return text.isEmpty() ? fallback : text;
    } catch (...) {
        return fallback;
    }
}

}

BotPageStore::BotPageStore(API api, QString botID, QObject* parent)
    : QObject(parent), api_(std::move(api)), botID_(std::move(botID)) {}

QString BotPageStore::path() const {
    return QStringLiteral("/api/world/bots/") + API::encodePathSegment(botID_);
}

QCoro::Task<> BotPageStore::load() {
    QPointer<BotPageStore> self(this);
    const int generation = ++generation_;
    const int savesBefore = saveAnswers_;
    const std::optional<QString> business = api_.business();
    API api = api_;
    setLoading(true);
    std::optional<BotPageView> answer;
    std::exception_ptr error;
    try {
        answer = co_await api.get<BotPageView>(path(), 20);
    } catch (...) {
        error = std::current_exception();
    }
    // Gone, superseded, or the account's requests closed: the answer belongs to nobody now.
    if (!self || generation != self->generation_ || !self->api_.open() || business != self->api_.business()) co_return;
    if (answer) {
        // A save answered since this load left brought a newer page than this answer.
        if (savesBefore == self->saveAnswers_) self->setPage(std::move(answer));
        self->setProblem(std::nullopt);
    } else {
        self->setProblem(failureText(error, loadFailed));
    }
    self->setLoading(false);
}

QCoro::Task<std::optional<QString>> BotPageStore::save(QList<BotChange> changes) {
    QPointer<BotPageStore> self(this);
    // Take a place in the line: wait for the save before this one, and let the next wait for this.
    const QFuture<void> before = lastSave_;
    auto done = std::make_shared<QPromise<void>>();
    done->start();
    lastSave_ = done->future();
    // The promise ends with this coroutine however it leaves, so the line never stalls.
    const std::unique_ptr<QPromise<void>, void (*)(QPromise<void>*)> finish(done.get(), [](QPromise<void>* promise) {
        promise->finish();
    });
    if (before.isValid() && !before.isFinished()) co_await before;
    if (!self) co_return saveFailed;

    const QJsonObject body = BotChange::patchBody(changes);
    API api = self->api_;
    const QString path = self->path();
    std::optional<BotPatchAnswer> answer;
    std::exception_ptr error;
    try {
        answer = co_await api.request<BotPatchAnswer>(QStringLiteral("PATCH"), path, QJsonValue(body), 20);
    } catch (...) {
        error = std::current_exception();
    }
    if (!answer) co_return failureText(error, saveFailed);
    if (!self || !self->api_.open()) co_return std::nullopt;  // saved; nobody left to show it
    ++self->saveAnswers_;
    if (answer->page && !answer->page->id.isEmpty()) self->setPage(std::move(answer->page));
    self->setSaid(answer->words ? std::optional<QString>(answer->words->join(QLatin1Char(' '))) : std::nullopt);
    co_return std::nullopt;
}

void BotPageStore::setPage(std::optional<BotPageView> page) {
    if (page_ == page) return;
    page_ = std::move(page);
    Q_EMIT changed();
}

void BotPageStore::setProblem(std::optional<QString> problem) {
    if (problem_ == problem) return;
    problem_ = std::move(problem);
    Q_EMIT changed();
}

void BotPageStore::setSaid(std::optional<QString> said) {
    if (said_ == said) return;
    said_ = std::move(said);
    Q_EMIT changed();
}

void BotPageStore::setLoading(bool loading) {
    if (loading_ == loading) return;
    loading_ = loading;
    Q_EMIT changed();
}
