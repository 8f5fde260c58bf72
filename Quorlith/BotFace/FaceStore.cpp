#include "Quorlith/BotFace/FaceStore.h"

#include "Quorlith/Platform/Preferences.h"

#include <QSettings>
#include <QVariantMap>

const QString FaceStore::preferenceKey = QStringLiteral("quorlith.faces.v1");

namespace {

template <typename Map>
QHash<QString, QString> textsOnly(const Map& map) {
    QHash<QString, QString> codes;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        // One value that is not a text (a number, a date, a nested dictionary) voids the whole store.
        if (it.value().typeId() != QMetaType::QString) return {};
        codes.insert(it.key(), it.value().toString());
    }
    return codes;
}

}  // namespace

FaceStore::FaceStore(const Preferences& preferences, QObject* parent)
    : QObject(parent), codes_(readCodes(preferences)) {}

QHash<QString, QString> FaceStore::readCodes(const Preferences& preferences) {
    // Preferences offers typed readers for single values only; a dictionary is read from the same
    // settings file (QSettings objects on one file share their data within the process).
    const QSettings settings(preferences.filePath(), QSettings::IniFormat);
    const QVariant stored = settings.value(preferenceKey);
    if (stored.typeId() == QMetaType::QVariantMap) return textsOnly(stored.toMap());
    if (stored.typeId() == QMetaType::QVariantHash) return textsOnly(stored.toHash());
    return {};
}

void FaceStore::setCodes(const QHash<QString, QString>& codes) {
    if (codes == codes_) return;
    codes_ = codes;
    Q_EMIT changed();
}
