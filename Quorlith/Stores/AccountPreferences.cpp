/*
 * Builds preference keys per business and removes keys by family.
 */
#include "Quorlith/Stores/AccountPreferences.h"

#include "Quorlith/Platform/Preferences.h"

#include <QUrl>

namespace AccountPreferences {

QString forBusiness(const QString& base, const std::optional<QString>& business) {
    if (!business || business->isEmpty()) return base;
    // Base "x" and id "a/b" give "x.a%2Fb".
    return base + QLatin1Char('.') + QString::fromLatin1(QUrl::toPercentEncoding(*business));
}

bool forget(Preferences& preferences, const QStringList& families) {
    bool written = true;
    // remove() stands left of &&, so a failed removal does not stop the later ones.
    for (const QString& family : families)
        for (const QString& key : preferences.keys(family)) written = preferences.remove(key) && written;
    return written;
}

}
