#include "Quorlith/Platform/Preferences.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QSettings>
#include <QStandardPaths>
#include <QThread>
#include <QThreadPool>

#include <cstdio>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcPreferences, "com.kovsolutions.quorlith.preferences")

namespace {

const QString testSuiteName = QStringLiteral("com.kovsolutions.quorlith.uitest-prefs");

constexpr mode_t preferencesFolderMode = 0700;
constexpr mode_t preferencesFileMode = 0600;

// Narrows the mode of an existing path to `mode` (nothing when it is so already or is not there).
void narrowPreferencesMode(const QString& path, mode_t mode) {
    const QByteArray native = QFile::encodeName(path);
    struct stat info {};
    if (::lstat(native.constData(), &info) != 0) return;
    if (mode == preferencesFileMode ? !S_ISREG(info.st_mode) : !S_ISDIR(info.st_mode)) return;
    if ((info.st_mode & 07777) == mode) return;
    if (::chmod(native.constData(), mode) != 0)
        qCWarning(lcPreferences).noquote() << QStringLiteral("could not make %1 private").arg(path);
}

// The folder is made (or narrowed) to the user alone before any file goes into it.
void makePreferencesFolder(const QString& folder) {
    QDir().mkpath(folder);
    narrowPreferencesMode(folder, preferencesFolderMode);
}

// The file exists with mode 0600 before the settings first write it: the settings' atomic save keeps
// the mode of the file it replaces, so it never appears with the umask's.
void makePreferencesFile(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, preferencesFileMode);
    if (fd >= 0) ::close(fd);
    narrowPreferencesMode(path, preferencesFileMode);
}

QString configFolder() {
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (base.isEmpty()) base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/quorlith");
}

QString testSuitePath() { return configFolder() + QLatin1Char('/') + testSuiteName + QStringLiteral(".ini"); }

// Keys are stored as given; QSettings would otherwise read "/" as a group separator, which is
// harmless, but "quorlith.x" style keys never contain one, so no escaping is needed.
}

Preferences::Preferences(const QString& filePath, QObject* parent)
    : QObject(parent), filePath_(filePath), writer_(std::make_unique<QThreadPool>()) {
    makePreferencesFile(filePath);
    // One writer: syncs run in the order the writes were made.
    writer_->setMaxThreadCount(1);
    writer_->setObjectName(QStringLiteral("quorlith.preferences.write"));
    settings_ = std::make_unique<QSettings>(filePath, QSettings::IniFormat);
    // The settings object takes no events: its own deferred sync would run on this thread and wait
    // for the disk here.
    settings_->moveToThread(nullptr);
}

Preferences::~Preferences() { waitForWrites(); }

void Preferences::waitForWrites() const { writer_->waitForDone(); }

std::unique_ptr<Preferences> Preferences::openStandard() {
    makePreferencesFolder(configFolder());
    return std::make_unique<Preferences>(configFolder() + QStringLiteral("/preferences.ini"));
}

std::unique_ptr<Preferences> Preferences::openAppSuite(const Preferences& standard, const QStringList& arguments) {
    if (!arguments.contains(QStringLiteral("-QLTestPrefs"))) return nullptr;
    const QString suitePath = testSuitePath();
    makePreferencesFolder(configFolder());
    QFile::remove(suitePath);
    // Seeded with a copy of the normal preferences, so a test run starts from them and never writes back
    // into them.
    standard.waitForWrites();
    if (QFile::exists(standard.filePath()) && !QFile::copy(standard.filePath(), suitePath)) return nullptr;
    return std::make_unique<Preferences>(suitePath);
}

QString Preferences::filePath() const { return filePath_; }

QStringList Preferences::keys(const QString& prefix) const {
    QMutexLocker lock(&mutex_);
    QStringList found;
    for (const QString& key : settings_->allKeys())
        if (key.startsWith(prefix)) found.append(key);
    return found;
}

QVariant Preferences::raw(const QString& key) const {
    QMutexLocker lock(&mutex_);
    return settings_->value(key);
}

bool Preferences::write(const QString& key, const QVariant& value) {
    bool askSync = false;
    {
        QMutexLocker lock(&mutex_);
        // Nothing to do, unless an earlier write never reached the file.
        if (value.isValid()) {
            if (!unsynced_ && settings_->contains(key) && settings_->value(key) == value) return true;
            settings_->setValue(key, value);
        } else {
            if (!unsynced_ && !settings_->contains(key)) return true;
            settings_->remove(key);
        }
        if (!waiting_.contains(key)) waiting_.append(key);
        askSync = !syncAsked_;
        syncAsked_ = true;
    }
    Q_EMIT changed(key);
    if (QThread::currentThread() != thread()) {
        // A worker's write: synced here, and its outcome told.
        const QStringList failed = sync();
        for (const QString& failedKey : failed) Q_EMIT writeFailed(failedKey);
        return !failed.contains(key);
    }
    if (askSync)
        writer_->start([this] {
            const QStringList failed = sync();
            // Told on the store's thread; the store waits for its writer before it goes.
            if (!failed.isEmpty())
                QMetaObject::invokeMethod(this, [this, failed] {
                    for (const QString& failedKey : failed) Q_EMIT writeFailed(failedKey);
                }, Qt::QueuedConnection);
        });
    return true;
}

QStringList Preferences::sync() {
    QMutexLocker file(&fileMutex_);
    QStringList keys;
    QList<std::pair<QString, QVariant>> values;
    {
        QMutexLocker lock(&mutex_);
        keys = std::exchange(waiting_, {});
        syncAsked_ = false;
        if (keys.isEmpty()) return {};
        const QStringList all = settings_->allKeys();
        values.reserve(all.size());
        for (const QString& key : all) values.append({key, settings_->value(key)});
    }
    // Every value is written to a file of its own, synced, and put in the file's place: settings
    // objects on one file share one lock, which their sync holds while the disk takes the file, and
    // the window reads through it.
    const QString writing = filePath_ + QStringLiteral(".writing");
    QFile::remove(writing);
    makePreferencesFile(writing);
    QSettings::Status status = QSettings::NoError;
    {
        QSettings out(writing, QSettings::IniFormat);
        out.clear();
        for (const auto& [key, value] : values) out.setValue(key, value);
        out.sync();
        status = out.status();
    }
    if (status == QSettings::NoError &&
        ::rename(QFile::encodeName(writing).constData(), QFile::encodeName(filePath_).constData()) != 0)
        status = QSettings::AccessError;
    if (status != QSettings::NoError) QFile::remove(writing);
    {
        QMutexLocker lock(&mutex_);
        unsynced_ = status != QSettings::NoError;
    }
    if (status == QSettings::NoError) {
        narrowPreferencesMode(filePath_, preferencesFileMode);
        return {};
    }
    for (const QString& key : keys)
        qCWarning(lcPreferences).noquote() << QStringLiteral("could not write %1 to %2 (%3)")
                                                  .arg(key, filePath_, status == QSettings::AccessError ? QStringLiteral("access") : QStringLiteral("format"));
    return keys;
}

std::optional<QString> Preferences::string(const QString& key) const {
    const QVariant value = raw(key);
    if (!value.isValid() || value.typeId() == QMetaType::QByteArray) return std::nullopt;
    return value.toString();
}

std::optional<QByteArray> Preferences::data(const QString& key) const {
    const QVariant value = raw(key);
    if (!value.isValid()) return std::nullopt;
    return value.toByteArray();
}

std::optional<bool> Preferences::flag(const QString& key) const {
    const QVariant value = raw(key);
    if (!value.isValid()) return std::nullopt;
    // INI files give back texts: "true"/"false" written by setFlag, or numbers.
    const QString text = value.toString();
    if (text == QLatin1String("true")) return true;
    if (text == QLatin1String("false")) return false;
    bool ok = false;
    const double n = text.toDouble(&ok);
    if (ok) return n != 0;
    return std::nullopt;
}

std::optional<qint64> Preferences::integer(const QString& key) const {
    const QVariant value = raw(key);
    if (!value.isValid()) return std::nullopt;
    bool ok = false;
    const qint64 n = value.toString().toLongLong(&ok);
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

std::optional<double> Preferences::number(const QString& key) const {
    const QVariant value = raw(key);
    if (!value.isValid()) return std::nullopt;
    bool ok = false;
    const double n = value.toString().toDouble(&ok);
    return ok ? std::optional<double>(n) : std::nullopt;
}

bool Preferences::contains(const QString& key) const {
    QMutexLocker lock(&mutex_);
    return settings_->contains(key);
}

bool Preferences::setString(const QString& key, const QString& value) { return write(key, value); }
bool Preferences::setData(const QString& key, const QByteArray& value) { return write(key, value); }
bool Preferences::setFlag(const QString& key, bool value) {
    return write(key, value ? QStringLiteral("true") : QStringLiteral("false"));
}
bool Preferences::setInteger(const QString& key, qint64 value) { return write(key, QString::number(value)); }
bool Preferences::setNumber(const QString& key, double value) {
    return write(key, QString::number(value, 'g', 17));
}
bool Preferences::remove(const QString& key) { return write(key, QVariant()); }

#include "moc_Preferences.cpp"
