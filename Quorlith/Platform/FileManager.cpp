/*
 * Sends one ShowItems call over the session bus and opens the containing folder with xdg-open
 * instead, at once when the bus is not connected or later when the reply is an error.
 */
#include "Quorlith/Platform/FileManager.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <QUrl>

void showInFileManager(const QString& path) {
    const QString folder = QFileInfo(path).absolutePath();
    // Captures the folder by value because the reply handler below runs after this function has
    // returned.
    auto openFolder = [folder] { QProcess::startDetached(QStringLiteral("xdg-open"), {folder}); };
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        openFolder();
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(path).toString()} << QString();
    // Asynchronous: a file manager that has to start first never holds up the window.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 10'000));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [openFolder](QDBusPendingCallWatcher* done) {
        // No reply within the 10,000 ms given above also arrives here as an error.
        if (done->isError()) openFolder();
        // The watcher has no parent, so it must free itself, deferred because its own signal is
        // still being delivered.
        done->deleteLater();
    });
}
