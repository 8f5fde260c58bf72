#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <qcoro/qcorotask.h>
#include <memory>

// Where secrets are kept: the desktop's secret service in the application, memory in tests. Items are
// keyed by (service, account) and hold bytes. Every call is asynchronous and never blocks the GUI thread.
class SecretStore {
public:
    enum class Outcome { ok, missing, failed };
    struct Read {
        Outcome outcome = Outcome::missing;
        QByteArray data;
        QString error;  // what the backend said when it failed (never the secret)
    };
    struct Done {
        Outcome outcome = Outcome::ok;
        QString error;
    };

    virtual ~SecretStore() = default;
    virtual QCoro::Task<Read> read(QString service, QString account) = 0;
    virtual QCoro::Task<Done> write(QString service, QString account, QByteArray data) = 0;
    virtual QCoro::Task<Done> remove(QString service, QString account) = 0;
};

// Secrets held in memory only (tests). A failure can be scripted for the next calls.
class MemorySecretStore final : public SecretStore {
public:
    QCoro::Task<Read> read(QString service, QString account) override;
    QCoro::Task<Done> write(QString service, QString account, QByteArray data) override;
    QCoro::Task<Done> remove(QString service, QString account) override;

    // The next `count` calls of any kind fail.
    void failNext(int count) { failures_ = count; }
    [[nodiscard]] QHash<QString, QByteArray> items() const { return items_; }
    [[nodiscard]] int reads() const { return reads_; }

private:
    bool failing();
    QHash<QString, QByteArray> items_;  // "service/account" -> bytes
    int failures_ = 0;
    int reads_ = 0;
};

// The desktop's secret service (Secret Service over D-Bus) through QtKeychain.
class DesktopSecretStore final : public SecretStore {
public:
    // Loads the secret service's client library on a worker thread and returns at once, so that the
    // launch's first read does not spend its time loading it on the GUI thread.
    static void preload();

    QCoro::Task<Read> read(QString service, QString account) override;
    QCoro::Task<Done> write(QString service, QString account, QByteArray data) override;
    QCoro::Task<Done> remove(QString service, QString account) override;
};
