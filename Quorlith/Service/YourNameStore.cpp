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

YourNameStore::YourNameStore(Preferences& preferences, QObject* parent)
    : QObject(parent), preferences_(preferences), name_(preferences.string(ownNameKey).value_or(QString())) {}

void YourNameStore::reload() {
    const QString stored = preferences_.string(ownNameKey).value_or(QString());
    if (stored == name_) return;
    name_ = stored;
    Q_EMIT changed();
}

void YourNameStore::reloadSoon() {
    QMetaObject::invokeMethod(this, &YourNameStore::reload, Qt::QueuedConnection);
}

void YourNameStore::saveOwnName(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) preferences_.remove(ownNameKey);
    else preferences_.setString(ownNameKey, graphemePrefix(trimmed, ownNameLimit));
    reloadSoon();
}

void YourNameStore::forget() {
    preferences_.remove(firstNameKey);
    preferences_.remove(ownNameKey);
    preferences_.remove(pendingKey);
    reloadSoon();
}

void YourNameStore::storeFirstName(const QString& text) {
    if (const auto clean = cleanFirstName(text)) preferences_.setString(firstNameKey, *clean);
    else preferences_.remove(firstNameKey);
}

std::optional<QString> YourNameStore::cleanFirstName(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.contains(QLatin1Char(' '))) return std::nullopt;
    const qsizetype length = graphemeCount(trimmed);
    if (length < 2 || length > 20) return std::nullopt;
    if (!onlyNameCharacters(trimmed)) return std::nullopt;
    return trimmed;
}

std::optional<QString> YourNameStore::preferredName() const {
    if (const QString own = trimmedString(preferences_.string(ownNameKey)); !own.isEmpty()) return own;
    if (const QString first = trimmedString(preferences_.string(firstNameKey)); !first.isEmpty()) return first;
    return std::nullopt;
}

std::optional<QString> YourNameStore::storedOwnName() const {
    auto stored = preferences_.string(ownNameKey);
    if (!stored || stored->isEmpty()) return std::nullopt;
    return stored;
}

#include "moc_YourNameStore.cpp"
