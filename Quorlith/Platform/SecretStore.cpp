#include "Quorlith/Platform/SecretStore.h"

#include <QLibrary>
#include <QThreadPool>
#include <qcoro/qcorosignal.h>
#include <qt6keychain/keychain.h>

namespace {

QString itemKey(const QString& service, const QString& account) { return service + QLatin1Char('/') + account; }

// Runs one QtKeychain job to its end; the caller reads it and releases it with deleteLater (we may
// still be inside its `finished` signal).
QCoro::Task<> run(QKeychain::Job* job) {
    job->setAutoDelete(false);
    job->start();
    co_await qCoro(job, &QKeychain::Job::finished);
}

}

bool MemorySecretStore::failing() {
    if (failures_ <= 0) return false;
    --failures_;
    return true;
}

QCoro::Task<SecretStore::Read> MemorySecretStore::read(QString service, QString account) {
    ++reads_;
    if (failing()) co_return Read{Outcome::failed, {}, QStringLiteral("scripted failure")};
    const auto found = items_.constFind(itemKey(service, account));
    if (found == items_.constEnd()) co_return Read{Outcome::missing, {}, {}};
    co_return Read{Outcome::ok, found.value(), {}};
}

QCoro::Task<SecretStore::Done> MemorySecretStore::write(QString service, QString account, QByteArray data) {
    if (failing()) co_return Done{Outcome::failed, QStringLiteral("scripted failure")};
    items_.insert(itemKey(service, account), data);
    co_return Done{};
}

QCoro::Task<SecretStore::Done> MemorySecretStore::remove(QString service, QString account) {
    if (failing()) co_return Done{Outcome::failed, QStringLiteral("scripted failure")};
    co_return Done{items_.remove(itemKey(service, account)) ? Outcome::ok : Outcome::missing, {}};
}

void DesktopSecretStore::preload() {
    // The library QtKeychain opens for its first job; once loaded, its own load finds it so.
    QThreadPool::globalInstance()->start([] { QLibrary(QStringLiteral("secret-1"), 0).load(); });
}

QCoro::Task<SecretStore::Read> DesktopSecretStore::read(QString service, QString account) {
    auto* job = new QKeychain::ReadPasswordJob(service);
    job->setKey(account);
    co_await run(job);
    job->deleteLater();
    if (job->error() == QKeychain::NoError) co_return Read{Outcome::ok, job->binaryData(), {}};
    if (job->error() == QKeychain::EntryNotFound) co_return Read{Outcome::missing, {}, {}};
    co_return Read{Outcome::failed, {}, job->errorString()};
}

QCoro::Task<SecretStore::Done> DesktopSecretStore::write(QString service, QString account, QByteArray data) {
    auto* job = new QKeychain::WritePasswordJob(service);
    job->setKey(account);
    job->setBinaryData(data);
    co_await run(job);
    job->deleteLater();
    if (job->error() == QKeychain::NoError) co_return Done{};
    co_return Done{Outcome::failed, job->errorString()};
}

QCoro::Task<SecretStore::Done> DesktopSecretStore::remove(QString service, QString account) {
    auto* job = new QKeychain::DeletePasswordJob(service);
    job->setKey(account);
    co_await run(job);
    job->deleteLater();
    if (job->error() == QKeychain::NoError) co_return Done{};
    if (job->error() == QKeychain::EntryNotFound) co_return Done{Outcome::missing, {}};
    co_return Done{Outcome::failed, job->errorString()};
}
