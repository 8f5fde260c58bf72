#include "Quorlith/Platform/SecretStore.h"

#include <QFuture>
#include <QCoreApplication>
#include <QMetaObject>
#include <QPromise>
#include <QThread>
#include <qcoro/qcorofuture.h>
#include <qt6keychain/keychain.h>

#include <memory>

namespace {

QString itemKey(const QString& service, const QString& account) { return service + QLatin1Char('/') + account; }

enum class JobKind { read, write, remove };

// One job's answer, filled on the secrets thread and read by the coroutine that awaits it once the
// promise has finished (the future's own lock orders the two).
struct Answer {
    Answer() {
        future = promise.future();
        promise.start();
    }
    QPromise<void> promise;
    QFuture<void> future;
    QKeychain::Error error = QKeychain::OtherError;
    QString errorString = QStringLiteral("the secret service did not answer");
    QByteArray data;
};

// Runs on the secrets thread: the job is made there, so QtKeychain's exchanges with the secret service
// run on that thread's event loop. A job still waiting when the thread ends goes with `home`.
void startJob(QObject* home, std::shared_ptr<Answer> answer, JobKind kind, QString service, QString account, QByteArray data) {
    QKeychain::Job* job = nullptr;
    switch (kind) {
    case JobKind::read:
        job = new QKeychain::ReadPasswordJob(service, home);
        break;
    case JobKind::write: {
        auto* write = new QKeychain::WritePasswordJob(service, home);
        write->setBinaryData(data);
        job = write;
        break;
    }
    case JobKind::remove:
        job = new QKeychain::DeletePasswordJob(service, home);
        break;
    }
    job->setKey(account);
    job->setAutoDelete(true);  // released on the secrets thread after `finished`
    QObject::connect(job, &QKeychain::Job::finished, job, [answer](QKeychain::Job* done) {
        answer->error = done->error();
        answer->errorString = done->errorString();
        if (const auto* read = qobject_cast<const QKeychain::ReadPasswordJob*>(done)) answer->data = read->binaryData();
        answer->promise.finish();
    });
    job->start();
}

// The secrets thread and an object living there to start jobs from. QtKeychain keeps one job queue
// for the whole process, bound to the thread of the first job it ever ran, so this thread is one per
// process too: made with the first job, ended (and waited for) when the application object ends.
QObject* secretsHome() {
    static QThread* const thread = [] {
        auto* made = new QThread;
        made->setObjectName(QStringLiteral("secrets"));
        made->start();
        qAddPostRoutine([] {
            thread->quit();
            thread->wait();
        });
        return made;
    }();
    static QObject* const home = [] {
        auto* made = new QObject;
        made->moveToThread(thread);
        // Released on its own thread as the thread ends, with any job still waiting.
        QObject::connect(thread, &QThread::finished, made, &QObject::deleteLater);
        return made;
    }();
    return home;
}

// Hands one job to the secrets thread; its answer is awaited on the calling thread.
std::shared_ptr<Answer> startOnSecretsThread(JobKind kind, QString service, QString account, QByteArray data) {
    auto answer = std::make_shared<Answer>();
    QObject* const home = secretsHome();
    QMetaObject::invokeMethod(
        home,
        [home, answer, kind, service = std::move(service), account = std::move(account), data = std::move(data)] {
            startJob(home, answer, kind, service, account, data);
        },
        Qt::QueuedConnection);
    return answer;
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
    if (failRemovals_ || failing()) co_return Done{Outcome::failed, QStringLiteral("scripted failure")};
    co_return Done{items_.remove(itemKey(service, account)) ? Outcome::ok : Outcome::missing, {}};
}

QCoro::Task<SecretStore::Read> DesktopSecretStore::read(QString service, QString account) {
    const std::shared_ptr<Answer> answer = startOnSecretsThread(JobKind::read, std::move(service), std::move(account), {});
    co_await answer->future;
    if (answer->error == QKeychain::NoError) co_return Read{Outcome::ok, answer->data, {}};
    if (answer->error == QKeychain::EntryNotFound) co_return Read{Outcome::missing, {}, {}};
    co_return Read{Outcome::failed, {}, answer->errorString};
}

QCoro::Task<SecretStore::Done> DesktopSecretStore::write(QString service, QString account, QByteArray data) {
    const std::shared_ptr<Answer> answer = startOnSecretsThread(JobKind::write, std::move(service), std::move(account), std::move(data));
    co_await answer->future;
    if (answer->error == QKeychain::NoError) co_return Done{};
    co_return Done{Outcome::failed, answer->errorString};
}

QCoro::Task<SecretStore::Done> DesktopSecretStore::remove(QString service, QString account) {
    const std::shared_ptr<Answer> answer = startOnSecretsThread(JobKind::remove, std::move(service), std::move(account), {});
    co_await answer->future;
    if (answer->error == QKeychain::NoError) co_return Done{};
    if (answer->error == QKeychain::EntryNotFound) co_return Done{Outcome::missing, {}};
    co_return Done{Outcome::failed, answer->errorString};
}
