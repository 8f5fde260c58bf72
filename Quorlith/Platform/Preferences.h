#pragma once

#include <QByteArray>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <optional>

class QSettings;
class QThreadPool;

// A preferences store by key: the user-defaults of this application. Values live in an INI file in
// the user's configuration folder, readable by the user alone (the file 0600, its folder 0700: it holds
// drafts and names). Safe to use from any thread; `changed` and `writeFailed` are emitted on the thread
// that wrote. A write is read back at once; the file is synced on a writer thread of the store's own
// (the sync waits for the disk, which on a busy machine takes a second or more), in the order of the
// writes. A write made on the store's own thread returns before its sync, and a failed sync comes as
// `writeFailed` on that thread; a write made on any other thread syncs there and returns its outcome.
// A caller that writes often (per keystroke) coalesces its writes.
class Preferences final : public QObject {
    Q_OBJECT
public:
    explicit Preferences(const QString& filePath, QObject* parent = nullptr);
    ~Preferences() override;

    // The standard store of the application, in the user's configuration folder.
    [[nodiscard]] static std::unique_ptr<Preferences> openStandard();
    // The store most areas keep their keys in, when it is not the standard store: with "-QLTestPrefs"
    // among the arguments, the suite "com.kovsolutions.quorlith.uitest-prefs", wiped and seeded from the
    // standard store each time it is opened (the application opens it once, at launch). Null means the
    // standard store serves (no test suite asked for, or it cannot be made).
    [[nodiscard]] static std::unique_ptr<Preferences> openAppSuite(const Preferences& standard,
                                                                   const QStringList& arguments);

    [[nodiscard]] std::optional<QString> string(const QString& key) const;
    [[nodiscard]] std::optional<QByteArray> data(const QString& key) const;
    [[nodiscard]] std::optional<bool> flag(const QString& key) const;
    [[nodiscard]] std::optional<qint64> integer(const QString& key) const;
    [[nodiscard]] std::optional<double> number(const QString& key) const;
    [[nodiscard]] bool contains(const QString& key) const;
    // Every stored key that begins with `prefix` (for families of keys cleared together).
    [[nodiscard]] QStringList keys(const QString& prefix) const;

    // Each returns whether the value reached the file (true as well when nothing changed; on the
    // store's own thread, whether it was taken: its sync follows). A failure is logged and announced
    // (`writeFailed`); the value stays in memory for the rest of the run.
    bool setString(const QString& key, const QString& value);
    bool setData(const QString& key, const QByteArray& value);
    bool setFlag(const QString& key, bool value);
    bool setInteger(const QString& key, qint64 value);
    bool setNumber(const QString& key, double value);
    bool remove(const QString& key);

    [[nodiscard]] QString filePath() const;
    // Returns once every write made so far has been synced (or has failed).
    void waitForWrites() const;

Q_SIGNALS:
    void changed(const QString& key);
    // A write of `key` could not be synced to the file.
    void writeFailed(const QString& key);

private:
    [[nodiscard]] QVariant raw(const QString& key) const;
    bool write(const QString& key, const QVariant& value);
    // Writes every value held to the file; returns the keys written since the last sync when it
    // could not.
    QStringList sync();

    QString filePath_;
    // Guards the settings object and the keys waiting; held for no file work, so a read never waits
    // on the disk.
    mutable QMutex mutex_;
    // The values, shared with every settings object on the same file in this process; the file
    // itself is written by `sync` alone.
    std::unique_ptr<QSettings> settings_;
    QStringList waiting_;        // keys written since the last sync
    bool syncAsked_ = false;     // a sync is queued on the writer
    bool unsynced_ = false;      // the last sync failed: the file lacks values held in memory
    // One sync at a time.
    QMutex fileMutex_;
    std::unique_ptr<QThreadPool> writer_;
};
