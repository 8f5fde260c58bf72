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
// the user's configuration folder. Safe to use from any thread; `changed` is emitted on the thread
// that wrote.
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

    void setString(const QString& key, const QString& value);
    void setData(const QString& key, const QByteArray& value);
    void setFlag(const QString& key, bool value);
    void setInteger(const QString& key, qint64 value);
    void setNumber(const QString& key, double value);
    void remove(const QString& key);

    [[nodiscard]] QString filePath() const;

Q_SIGNALS:
    void changed(const QString& key);

private:
    [[nodiscard]] QVariant raw(const QString& key) const;
    void write(const QString& key, const QVariant& value);

    mutable QMutex mutex_;
    std::unique_ptr<QSettings> settings_;
};
