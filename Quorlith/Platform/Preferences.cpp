#include "Quorlith/Platform/Preferences.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>

namespace {

const QString testSuiteName = QStringLiteral("com.kovsolutions.quorlith.uitest-prefs");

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
    : QObject(parent), settings_(std::make_unique<QSettings>(filePath, QSettings::IniFormat)) {}

Preferences::~Preferences() = default;

std::unique_ptr<Preferences> Preferences::openStandard() {
    QDir().mkpath(configFolder());
    return std::make_unique<Preferences>(configFolder() + QStringLiteral("/preferences.ini"));
}

std::unique_ptr<Preferences> Preferences::openAppSuite(const Preferences& standard, const QStringList& arguments) {
    if (!arguments.contains(QStringLiteral("-QLTestPrefs"))) return nullptr;
    const QString suitePath = testSuitePath();
    QFile::remove(suitePath);
    // Seeded with a copy of the normal preferences, so a test run starts from them and never writes back
    // into them.
    if (QFile::exists(standard.filePath()) && !QFile::copy(standard.filePath(), suitePath)) return nullptr;
    return std::make_unique<Preferences>(suitePath);
}

QString Preferences::filePath() const { return settings_->fileName(); }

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

void Preferences::write(const QString& key, const QVariant& value) {
    {
        QMutexLocker lock(&mutex_);
        if (value.isValid()) {
            if (settings_->contains(key) && settings_->value(key) == value) return;
            settings_->setValue(key, value);
        } else {
            if (!settings_->contains(key)) return;
            settings_->remove(key);
        }
        settings_->sync();
    }
    Q_EMIT changed(key);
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

void Preferences::setString(const QString& key, const QString& value) { write(key, value); }
void Preferences::setData(const QString& key, const QByteArray& value) { write(key, value); }
void Preferences::setFlag(const QString& key, bool value) {
    write(key, value ? QStringLiteral("true") : QStringLiteral("false"));
}
void Preferences::setInteger(const QString& key, qint64 value) { write(key, QString::number(value)); }
void Preferences::setNumber(const QString& key, double value) {
    write(key, QString::number(value, 'g', 17));
}
void Preferences::remove(const QString& key) { write(key, QVariant()); }

#include "moc_Preferences.cpp"
