#include "Quorlith/Stores/Account/AccountStore.h"

#include "Quorlith/Platform/PrivateFolder.h"

#include <QFile>
#include <QFuture>
#include <QPointer>
#include <QPromise>
#include <QSaveFile>
#include <QThreadPool>
#include <memory>
#include <qcoro/qcorofuture.h>

namespace {

// Writes the bytes atomically with owner-only access; false when anything failed. Runs on a worker.
bool writePrivately(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) return false;
    return QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

QFuture<bool> writeOffThread(QString path, QByteArray bytes) {
    auto promise = std::make_shared<QPromise<bool>>();
    QFuture<bool> future = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, path = std::move(path), bytes = std::move(bytes)] {
        promise->addResult(writePrivately(path, bytes));
        promise->finish();
    });
    return future;
}

}  // namespace

AccountStore::AccountStore(API api, QObject* parent) : QObject(parent), api_(std::move(api)) {}

QCoro::Task<> AccountStore::load() {
    QPointer<AccountStore> self(this);
    API api = api_;
    const quint64 read = reads_.leave();
    std::optional<DeletionState> answer;
    std::optional<QString> failed;
    try {
        answer = co_await api.get<DeletionState>(deletionPath, timeout);
    } catch (const Failure& failure) {
        failed = failure.text();
    } catch (...) {
        failed = QString();
    }
    if (!self || !self->api_.open() || !self->reads_.land(read)) co_return;
    if (answer) {
        self->state_ = std::move(answer);
        self->problem_.reset();
        Q_EMIT self->changed();
    } else {
        // A failure without words still replaces the line (with nothing).
        self->setProblem(failed->isEmpty() ? std::nullopt : failed);
    }
}

QCoro::Task<> AccountStore::keep() {
    if (cancelling_) co_return;
    QPointer<AccountStore> self(this);
    API api = api_;
    cancelling_ = true;
    Q_EMIT changed();
    std::optional<QString> failed;
    try {
        const QString method = QStringLiteral("DELETE");
        co_await api.request<JSONValue>(method, deletionPath, std::nullopt, timeout);
    } catch (const Failure& failure) {
        failed = failure.text();
    } catch (...) {
        failed = QString();
    }
    if (!self) co_return;
    if (failed) self->setProblem(failed->isEmpty() ? std::nullopt : failed);
    else co_await self->load();
    if (!self) co_return;
    self->cancelling_ = false;
    Q_EMIT self->changed();
}

QString AccountStore::exportFileName(const QDateTime& now) {
    return QStringLiteral("quorlith-export-") + now.toUTC().date().toString(Qt::ISODate) + QStringLiteral(".json");
}

QCoro::Task<QString> AccountStore::exportDataCopy(API api) {
    const QString method = QStringLiteral("POST");
    QByteArray bytes = co_await api.requestData(method, exportPath, exportTimeout);
    // Kept where it lasts past a logout (the runtime folder is emptied then), readable by this user only.
    const std::optional<QString> folder = PrivateFolder::lastingFolder(QStringLiteral("export"));
    if (!folder) throw ExportWriteFailed();
    const QString path = *folder + QLatin1Char('/') + exportFileName(QDateTime::currentDateTimeUtc());
    const bool written = co_await writeOffThread(path, std::move(bytes));
    if (!written) throw ExportWriteFailed();
    co_return path;
}

QCoro::Task<std::optional<DeletionScheduled>> AccountStore::postDeletion(API api, DeletionAsk ask) {
    const QString method = QStringLiteral("POST");
    const QJsonValue body(ask.toJson());
    const DeletionAnswer answer = co_await api.request<DeletionAnswer>(method, deletionPath, body, timeout);
    // An answer that says it did not go through is no deletion, whatever else it carries; one that says
    // nothing of it (both keys may be missing) is.
    if (answer.ok == false) throw DeletionRefused();
    co_return answer.scheduled;
}

void AccountStore::setProblem(std::optional<QString> problem) {
    if (problem_ == problem) return;
    problem_ = std::move(problem);
    Q_EMIT changed();
}

#include "moc_AccountStore.cpp"
