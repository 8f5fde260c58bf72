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

// A preferences store by key: the user-defaults of this application. Values live in an INI file in
// the user's configuration folder, readable by the user alone (the file 0600, its folder 0700: it holds
// drafts and names). Safe to use from any thread; `changed` and `writeFailed` are emitted on the thread
// that wrote. Every write is synced to the file at once: a caller that writes often (per keystroke)
// coalesces its writes and may make them from a worker thread.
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

    // Each returns whether the value reached the file (true as well when nothing changed). A failure is
    // logged and announced (`writeFailed`); the value stays in memory for the rest of the run.
    bool setString(const QString& key, const QString& value);
    bool setData(const QString& key, const QByteArray& value);
    bool setFlag(const QString& key, bool value);
    bool setInteger(const QString& key, qint64 value);
    bool setNumber(const QString& key, double value);
    bool remove(const QString& key);

    [[nodiscard]] QString filePath() const;

Q_SIGNALS:
    void changed(const QString& key);
    // A write of `key` could not be synced to the file.
    void writeFailed(const QString& key);

private:
    [[nodiscard]] QVariant raw(const QString& key) const;
    bool write(const QString& key, const QVariant& value);

    mutable QMutex mutex_;
    std::unique_ptr<QSettings> settings_;
    bool unsynced_ = false;  // the last sync failed: the file lacks values held in memory
};
