#include "Quorlith/Service/YourNameStore.h"

#include "Quorlith/Platform/Preferences.h"
#include "Quorlith/Wire/ServerText.h"

#include <QMetaObject>
#include <QTextBoundaryFinder>

namespace {

constexpr int ownNameLimit = 30;

// Each grapheme's base character must be a letter of any script, "-" or "'"; combining marks belong
// to their grapheme.
bool onlyNameCharacters(const QString& text) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    while (start < text.size()) {
        const qsizetype end = finder.toNextBoundary();
        if (end <= start) return false;
        const char32_t base = QStringView(text).mid(start, end - start).toUcs4().value(0);
        const bool letter = QChar::isLetter(base) || base == U'-' || base == U'\'';
        if (!letter) return false;
        start = end;
    }
    return true;
}

QString trimmedString(const std::optional<QString>& text) { return text ? text->trimmed() : QString(); }

}

YourNameStore::YourNameStore() : name_(appPreferences().string(ownNameKey).value_or(QString())) {}

YourNameStore& YourNameStore::shared() {
    static YourNameStore* store = new YourNameStore;
    return *store;
}

void YourNameStore::reload() {
    const QString stored = appPreferences().string(ownNameKey).value_or(QString());
    if (stored == name_) return;
    name_ = stored;
    Q_EMIT changed();
}

void YourNameStore::reloadSoon() {
    QMetaObject::invokeMethod(&shared(), &YourNameStore::reload, Qt::QueuedConnection);
}

void YourNameStore::saveOwnName(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) appPreferences().remove(ownNameKey);
    else appPreferences().setString(ownNameKey, graphemePrefix(trimmed, ownNameLimit));
    reloadSoon();
}

void YourNameStore::forget() {
    appPreferences().remove(firstNameKey);
    appPreferences().remove(ownNameKey);
    appPreferences().remove(pendingKey);
    reloadSoon();
}

void YourNameStore::storeFirstName(const QString& text) {
    if (const auto clean = cleanFirstName(text)) appPreferences().setString(firstNameKey, *clean);
    else appPreferences().remove(firstNameKey);
}

std::optional<QString> YourNameStore::cleanFirstName(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.contains(QLatin1Char(' '))) return std::nullopt;
    const qsizetype length = graphemeCount(trimmed);
    if (length < 2 || length > 20) return std::nullopt;
    if (!onlyNameCharacters(trimmed)) return std::nullopt;
    return trimmed;
}

std::optional<QString> YourNameStore::preferredName() {
    if (const QString own = trimmedString(appPreferences().string(ownNameKey)); !own.isEmpty()) return own;
    if (const QString first = trimmedString(appPreferences().string(firstNameKey)); !first.isEmpty()) return first;
    return std::nullopt;
}

std::optional<QString> YourNameStore::storedOwnName() {
    auto stored = appPreferences().string(ownNameKey);
    if (!stored || stored->isEmpty()) return std::nullopt;
    return stored;
}
