#include "Quorlith/Platform/Fence.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <fcntl.h>
#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace Fence {

namespace {

// What reaches the desktop's session bus, the keyring and the accessibility bus (through which a
// program could work the application's own controls).
const QStringList sessionBusVariables{
    QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("DBUS_SESSION_BUS_PID"), QStringLiteral("DBUS_SESSION_BUS_WINDOWID"),
    QStringLiteral("DBUS_STARTER_ADDRESS"),     QStringLiteral("DBUS_STARTER_BUS_TYPE"), QStringLiteral("AT_SPI_BUS_ADDRESS"),
    QStringLiteral("GNOME_KEYRING_CONTROL"),    QStringLiteral("GNOME_KEYRING_PID"),
};
const QStringList displayVariables{QStringLiteral("DISPLAY"), QStringLiteral("XAUTHORITY"), QStringLiteral("WAYLAND_DISPLAY")};
const QString x11Sockets = QStringLiteral("/tmp/.X11-unix");

constexpr auto probeLimit = std::chrono::seconds(2);

bool isFolder(const QString& path) {
    const QFileInfo info(path);
    return info.isDir() && !info.isSymLink();
}

bool within(const QString& path, const QString& folder) {
    return path == folder || path.startsWith(folder + QLatin1Char('/'));
}

QStringList existingFolders(const QStringList& paths) {
    QStringList found;
    for (const QString& path : paths) {
        if (path.isEmpty()) continue;
        const QString clean = QDir::cleanPath(path);
        if (QDir::isAbsolutePath(clean) && clean != QLatin1String("/") && isFolder(clean) && !found.contains(clean)) found << clean;
    }
    // Outer folders first: a folder inside another is then made in the outer one's tmpfs.
    std::sort(found.begin(), found.end(), [](const QString& a, const QString& b) { return a.size() < b.size(); });
    return found;
}

}

QString program() {
    // The system's own first: a program of that name in a folder of the user's PATH comes after it.
    const QString system = QStandardPaths::findExecutable(QStringLiteral("bwrap"), {QStringLiteral("/usr/bin"), QStringLiteral("/bin")});
    return system.isEmpty() ? QStandardPaths::findExecutable(QStringLiteral("bwrap")) : system;
}

bool probe(const QString& bwrap) {
    if (bwrap.isEmpty()) return false;
    const QByteArray path = QFile::encodeName(bwrap);
    std::vector<QByteArray> words{path,
                                  "--dev-bind",
                                  "/",
                                  "/",
                                  "--tmpfs",
                                  "/tmp",
                                  "--unshare-pid",
                                  "--die-with-parent",
                                  "--new-session",
                                  "--",
                                  "/bin/true"};
    std::vector<char*> argv;
    for (QByteArray& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    char* noEnvironment[] = {nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (int fd = 0; fd < 3; ++fd) posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, path.constData(), &actions, nullptr, argv.data(), noEnvironment);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return false;

    const auto deadline = std::chrono::steady_clock::now() + probeLimit;
    int status = 0;
    while (true) {
        const pid_t got = ::waitpid(pid, &status, WNOHANG);
        if (got == pid) break;
        if (got < 0 && errno != EINTR) return false;
        if (std::chrono::steady_clock::now() >= deadline) {
            ::kill(pid, SIGKILL);
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool available() {
    static std::once_flag once;
    static bool fenced = false;
    std::call_once(once, [] { fenced = probe(program()); });
    return fenced;
}

QStringList hiddenFolders() {
    QStringList folders{QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation)};
    for (const auto location : {QStandardPaths::GenericConfigLocation, QStandardPaths::GenericDataLocation,
                                QStandardPaths::GenericCacheLocation}) {
        const QString base = QStandardPaths::writableLocation(location);
        if (!base.isEmpty()) folders << base + QStringLiteral("/quorlith");
    }
    for (const auto location : {QStandardPaths::AppConfigLocation, QStandardPaths::AppDataLocation,
                                QStandardPaths::AppLocalDataLocation, QStandardPaths::CacheLocation})
        folders << QStandardPaths::writableLocation(location);
    return existingFolders(folders);
}

QMap<QString, QString> environmentFor(QMap<QString, QString> environment, bool display) {
    for (const QString& name : sessionBusVariables) environment.remove(name);
    if (!display)
        for (const QString& name : displayVariables) environment.remove(name);
    return environment;
}

ProcessGroup::Launch wrap(ProcessGroup::Launch launch, const Sight& sight, const QString& bwrap) {
    const QStringList hidden = existingFolders(hiddenFolders() + sight.hidden);
    QStringList a{QStringLiteral("--dev-bind"), QStringLiteral("/"), QStringLiteral("/")};
    for (const QString& folder : hidden) a << QStringLiteral("--tmpfs") << folder;
    const auto isHidden = [&hidden](const QString& path) {
        return std::any_of(hidden.begin(), hidden.end(), [&path](const QString& folder) { return within(path, folder); });
    };
    for (const QString& folder : existingFolders(sight.kept))
        if (isHidden(folder)) a << QStringLiteral("--bind") << folder << folder;
    if (sight.display) {
        // The display's cookie may lie in the runtime folder (a display manager's); it is lent read-only.
        const QString cookie = QDir::cleanPath(launch.environment.value(QStringLiteral("XAUTHORITY")));
        if (!cookie.isEmpty() && QFileInfo(cookie).isFile() && isHidden(cookie)) a << QStringLiteral("--ro-bind") << cookie << cookie;
    } else {
        if (isFolder(x11Sockets)) a << QStringLiteral("--tmpfs") << x11Sockets;
        // The X server also listens on an abstract socket, which no folder hides: its cookie is blanked.
        QStringList cookies{QDir::homePath() + QStringLiteral("/.Xauthority")};
        const QString named = launch.environment.value(QStringLiteral("XAUTHORITY"));
        if (!named.isEmpty()) cookies << QDir::cleanPath(named);
        cookies.removeDuplicates();
        for (const QString& cookie : std::as_const(cookies))
            if (QFileInfo(cookie).isFile() && !isHidden(cookie)) a << QStringLiteral("--ro-bind") << QStringLiteral("/dev/null") << cookie;
    }
    a << QStringLiteral("--unshare-pid") << QStringLiteral("--die-with-parent") << QStringLiteral("--new-session");
    if (launch.workingDirectory) a << QStringLiteral("--chdir") << *launch.workingDirectory;
    a << QStringLiteral("--") << launch.program << launch.arguments;

    launch.environment = environmentFor(std::move(launch.environment), sight.display);
    launch.program = bwrap;
    launch.arguments = a;
    launch.fenced = true;
    return launch;
}

ProcessGroup::Launch prepare(ProcessGroup::Launch launch, const Sight& sight) {
    if (available()) return wrap(std::move(launch), sight, program());
    launch.environment = environmentFor(std::move(launch.environment), sight.display);
    return launch;
}

}
