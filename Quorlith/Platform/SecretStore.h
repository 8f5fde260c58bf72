#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <qcoro/qcorotask.h>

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
    // Every removal fails while set (reads and writes go on working): a keyring that will not let go.
    void failRemovals(bool fail) { failRemovals_ = fail; }
    [[nodiscard]] QHash<QString, QByteArray> items() const { return items_; }
    [[nodiscard]] int reads() const { return reads_; }

private:
    bool failing();
    QHash<QString, QByteArray> items_;  // "service/account" -> bytes
    int failures_ = 0;
    int reads_ = 0;
    bool failRemovals_ = false;
};

// The desktop's secret service (Secret Service over D-Bus) through QtKeychain, on a thread of its own.
//
// QtKeychain runs its D-Bus exchanges from the event loop of the thread its jobs live in. On the GUI
// thread the launch's read of the saved sign-in could not begin before the event loop started and
// then waited behind every layout and paint; on the secrets thread it runs while the window is being
// made. Jobs run one after another in the order they were asked for; each answer comes back to the
// thread that asked. A job asked for before the store ends still answers its caller.
class DesktopSecretStore final : public SecretStore {
public:
    QCoro::Task<Read> read(QString service, QString account) override;
    QCoro::Task<Done> write(QString service, QString account, QByteArray data) override;
    QCoro::Task<Done> remove(QString service, QString account) override;
};
