#include "Quorlith/Platform/LoginItem.h"

#include "Quorlith/Platform/DesktopEntry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QSaveFile>
#include <QStandardPaths>

Q_LOGGING_CATEGORY(lcLoginItem, "com.kovsolutions.quorlith.loginitem")

namespace {

const QString entryName = QStringLiteral("quorlith.desktop");
// An entry is a few hundred bytes; a larger file at our path is not one we wrote.
constexpr qint64 entryReadLimit = 64 * 1024;

QString defaultFolder() {
    QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (config.isEmpty()) config = QDir::homePath() + QStringLiteral("/.config");
    return config + QStringLiteral("/autostart");
}

// The value of `key` in the entry's [Desktop Entry] group, or empty.
QString entryValue(const QString& text, const QString& key) {
    bool inMainGroup = false;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString& raw : lines) {
        const QString line = raw.trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inMainGroup = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (!inMainGroup) continue;
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals <= 0) continue;
        if (line.left(equals).trimmed() == key) return line.mid(equals + 1).trimmed();
    }
    return {};
}

}

LoginItem::LoginItem(QString autostartFolder) : folder_(std::move(autostartFolder)) {
    if (folder_.isEmpty()) folder_ = defaultFolder();
}

QString LoginItem::entryPath() const { return folder_ + QLatin1Char('/') + entryName; }

bool LoginItem::isEnabled() const {
    QFile file(entryPath());
    if (file.size() > entryReadLimit || !file.open(QIODevice::ReadOnly)) return false;
    const QString text = QString::fromUtf8(file.readAll());
    if (entryValue(text, QStringLiteral("Hidden")) == QLatin1String("true")) return false;
    if (entryValue(text, QStringLiteral("X-GNOME-Autostart-enabled")) == QLatin1String("false")) return false;
    return true;
}

bool LoginItem::setEnabled(bool enabled, const QString& executable) {
    const QString path = entryPath();
    if (!enabled) {
        if (!QFile::exists(path)) return true;
        const bool removed = QFile::remove(path);
        if (!removed) qCWarning(lcLoginItem) << "could not remove the autostart entry" << path;
        return removed;
    }
    QString program = executable;
    if (program.isEmpty()) program = QCoreApplication::applicationFilePath();
    // A line break would end the Exec= line and start a key of its own.
    if (program.isEmpty() || program.contains(QLatin1Char('\n')) || program.contains(QLatin1Char('\r'))) return false;
    if (!QDir().mkpath(folder_)) return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    file.write(entryText(program).toUtf8());
    if (!file.commit()) {
        qCWarning(lcLoginItem) << "could not write the autostart entry" << path;
        return false;
    }
    return true;
}

bool LoginItem::launchedAsLoginItem(const QStringList& arguments) {
    // The first element is the program itself.
    for (qsizetype i = 1; i < arguments.size(); ++i)
        if (arguments.at(i) == launchArgument) return true;
    return false;
}

bool LoginItem::launchedAsLoginItem() { return launchedAsLoginItem(QCoreApplication::arguments()); }

QString LoginItem::execLine(const QString& executable) { return DesktopEntry::execLine(executable, launchArgument); }

QString LoginItem::entryText(const QString& executable) {
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=quorlith\n"
                          "Exec=%1\n"
                          "Terminal=false\n"
                          "NoDisplay=true\n"
                          "X-GNOME-Autostart-enabled=true\n")
        .arg(execLine(executable));
}
