#include "Quorlith/Runner/LegacyConnector.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

const QString agentLabel = QStringLiteral("com.kovsolutions.quorlith.connector");

// Starts the program with its output and errors thrown away and waits for its end; a program that
// cannot start is passed over.
void runQuietly(const QString& program, const QStringList& arguments) {
    const QByteArray path = QFile::encodeName(program);
    QList<QByteArray> texts;
    for (const QString& argument : arguments) texts << argument.toUtf8();
    QList<char*> argv{const_cast<char*>(path.constData())};
    for (QByteArray& text : texts) argv << text.data();
    argv << nullptr;

    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) return;
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int started = posix_spawn(&pid, path.constData(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0) return;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

}

void removeLegacyConnector() {
    removeLegacyConnector(QDir::homePath(), QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation).value(0));
}

void removeLegacyConnector(const QString& home, const QString& supportFolder, const QString& launchctl) {
    const QString agent = home + QStringLiteral("/Library/LaunchAgents/") + agentLabel + QStringLiteral(".plist");
    if (QFile::exists(agent)) {
        runQuietly(launchctl, {QStringLiteral("bootout"), QStringLiteral("gui/") + QString::number(::getuid()) + QLatin1Char('/') + agentLabel});
        QFile::remove(agent);
    }
    if (supportFolder.isEmpty()) return;
    const QString folder = supportFolder + QStringLiteral("/quorlith/");
    for (const char* name : {"connector.py", "machine-token", "connector.log"}) QFile::remove(folder + QLatin1String(name));
}
