#include "Quorlith/Platform/Fence.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <seccomp.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace Fence {

namespace {

// What reaches the desktop's session bus, the keyring, the accessibility bus (through which a program
// could work the application's own controls) and the owner's key agents. None of them is on the allow
// list; they are named again here so that a caller's own pairs cannot bring them in either.
const QStringList socketVariables{
    QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("DBUS_SESSION_BUS_PID"), QStringLiteral("DBUS_SESSION_BUS_WINDOWID"),
    QStringLiteral("DBUS_STARTER_ADDRESS"),     QStringLiteral("DBUS_STARTER_BUS_TYPE"), QStringLiteral("AT_SPI_BUS_ADDRESS"),
    QStringLiteral("GNOME_KEYRING_CONTROL"),    QStringLiteral("GNOME_KEYRING_PID"),     QStringLiteral("SSH_AUTH_SOCK"),
    QStringLiteral("SSH_AGENT_PID"),            QStringLiteral("GPG_AGENT_INFO"),        QStringLiteral("XDG_RUNTIME_DIR"),
};
const QStringList displayVariables{QStringLiteral("DISPLAY"), QStringLiteral("XAUTHORITY"), QStringLiteral("WAYLAND_DISPLAY")};

// The environment a program may inherit: what a command-line tool needs to find itself, speak the
// owner's language and reach its service through the owner's proxy.
const QStringList allowedNames{
    QStringLiteral("PATH"),         QStringLiteral("HOME"),           QStringLiteral("USER"),
    QStringLiteral("LOGNAME"),      QStringLiteral("SHELL"),          QStringLiteral("LANG"),
    QStringLiteral("LANGUAGE"),     QStringLiteral("TERM"),           QStringLiteral("TZ"),
    QStringLiteral("NO_COLOR"),     QStringLiteral("XDG_CONFIG_HOME"), QStringLiteral("XDG_DATA_HOME"),
    QStringLiteral("XDG_CACHE_HOME"), QStringLiteral("XDG_STATE_HOME"), QStringLiteral("SSL_CERT_FILE"),
    QStringLiteral("SSL_CERT_DIR"), QStringLiteral("NODE_EXTRA_CA_CERTS"), QStringLiteral("REQUESTS_CA_BUNDLE"),
    QStringLiteral("CURL_CA_BUNDLE"), QStringLiteral("http_proxy"),   QStringLiteral("https_proxy"),
    QStringLiteral("ftp_proxy"),    QStringLiteral("all_proxy"),      QStringLiteral("no_proxy"),
    QStringLiteral("HTTP_PROXY"),   QStringLiteral("HTTPS_PROXY"),    QStringLiteral("FTP_PROXY"),
    QStringLiteral("ALL_PROXY"),    QStringLiteral("NO_PROXY"),
};
// Families of variables: the locale's, and the tools' own (their keys, settings and model choices).
const QStringList allowedPrefixes{
    QStringLiteral("LC_"),     QStringLiteral("ANTHROPIC_"), QStringLiteral("CLAUDE_"), QStringLiteral("OPENAI_"),
    QStringLiteral("CODEX_"),  QStringLiteral("GEMINI_"),    QStringLiteral("GOOGLE_"), QStringLiteral("XAI_"),
    QStringLiteral("GROK_"),   QStringLiteral("MUSE_"),      QStringLiteral("NVM_"),    QStringLiteral("VOLTA_"),
    QStringLiteral("npm_config_"), QStringLiteral("NPM_CONFIG_"),
};

const QString x11Sockets = QStringLiteral("/tmp/.X11-unix");
constexpr auto probeLimit = std::chrono::seconds(2);
// The filter goes to bubblewrap on this descriptor (ProcessGroup::Launch::filter).
constexpr int filterFd = 3;

bool within(const QString& path, const QString& folder) {
    return path == folder || path.startsWith(folder + QLatin1Char('/'));
}

// The absolute, clean form of each path that exists (folders, or files too), with the target of a link
// in its place; the root itself and duplicates left out.
QStringList existing(const QStringList& paths, bool files) {
    QStringList found;
    for (const QString& path : paths) {
        if (path.isEmpty() || !QDir::isAbsolutePath(path)) continue;
        const QFileInfo info(QDir::cleanPath(path));
        if (!info.exists() || (!files && !info.isDir())) continue;
        const QString real = info.canonicalFilePath();
        if (real.isEmpty() || real == QLatin1String("/") || found.contains(real)) continue;
        found << real;
    }
    return found;
}

// The places hidden from every run, with the targets of links among them hidden as well: a link's target
// holds what the link's name does.
QStringList withTargets(const QStringList& folders) {
    QStringList all;
    for (const QString& folder : folders) {
        if (folder.isEmpty() || !QDir::isAbsolutePath(folder)) continue;
        const QString clean = QDir::cleanPath(folder);
        const QFileInfo info(clean);
        if (!info.isDir()) continue;
        if (!info.isSymLink() && clean != QLatin1String("/") && !all.contains(clean)) all << clean;
        const QString real = info.canonicalFilePath();
        if (!real.isEmpty() && real != QLatin1String("/") && !all.contains(real)) all << real;
    }
    return all;
}

std::mutex knownLock;
std::optional<bool> lastKnown;  // guarded by knownLock

}

QString program() {
    for (const char* path : {"/usr/bin/bwrap", "/bin/bwrap"}) {
        struct stat file{};
        struct stat folder{};
        if (::stat(path, &file) != 0 || !S_ISREG(file.st_mode) || !(file.st_mode & S_IXUSR)) continue;
        const QByteArray parent = QFileInfo(QString::fromLatin1(path)).canonicalPath().toLocal8Bit();
        if (::stat(parent.constData(), &folder) != 0) continue;
        const bool rootOwned = file.st_uid == 0 && folder.st_uid == 0;
        const bool othersWrite = (file.st_mode & (S_IWGRP | S_IWOTH)) || (folder.st_mode & (S_IWGRP | S_IWOTH));
        if (rootOwned && !othersWrite) return QString::fromLatin1(path);
    }
    return {};
}

bool probe(const QString& bwrap) {
    if (bwrap.isEmpty()) return false;
    const QByteArray filter = socketFilter();
    if (filter.isEmpty()) return false;
    const int filterFile = memoryFileOf(filter);
    if (filterFile < 0) return false;
    const QByteArray path = QFile::encodeName(bwrap);
    const QByteArray fd = QByteArray::number(filterFd);
    std::vector<QByteArray> words{path,    "--ro-bind", "/",         "/",          "--proc",      "/proc",
                                  "--dev", "/dev",      "--tmpfs",   "/tmp",       "--seccomp",   fd,
                                  "--unshare-pid",      "--die-with-parent",       "--new-session", "--", "/bin/true"};
    std::vector<char*> argv;
    for (QByteArray& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    char* noEnvironment[] = {nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (int stream = 0; stream < 3; ++stream)
        posix_spawn_file_actions_addopen(&actions, stream, "/dev/null", stream == 0 ? O_RDONLY : O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, filterFile, filterFd);
    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, path.constData(), &actions, nullptr, argv.data(), noEnvironment);
    posix_spawn_file_actions_destroy(&actions);
    ::close(filterFile);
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
    {
        std::lock_guard locker(knownLock);
        if (lastKnown == true) return true;
    }
    // A failure is not kept: bubblewrap may be installed, or a slow start pass, by the next try.
    const bool fenced = probe(program());
    std::lock_guard locker(knownLock);
    if (lastKnown != true) lastKnown = fenced;
    return *lastKnown;
}

std::optional<bool> known() {
    std::lock_guard locker(knownLock);
    return lastKnown;
}

QString unavailableSentence() {
    return QStringLiteral("This computer cannot fence the programs of its jobs (bubblewrap is missing or cannot run here), so "
                          "it runs none of them.");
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
    return withTargets(folders);
}

const QStringList& toolStateEntries() {
    static const QStringList entries{QStringLiteral(".claude"), QStringLiteral(".claude.json"), QStringLiteral(".codex"),
                                     QStringLiteral(".gemini"), QStringLiteral(".grok"),        QStringLiteral(".npm")};
    return entries;
}

bool passes(const QString& name, bool display) {
    if (socketVariables.contains(name)) return false;
    if (displayVariables.contains(name)) return display;
    if (allowedNames.contains(name)) return true;
    return std::any_of(allowedPrefixes.begin(), allowedPrefixes.end(), [&name](const QString& prefix) { return name.startsWith(prefix); });
}

QMap<QString, QString> environmentFor(QMap<QString, QString> environment, bool display) {
    for (const QString& name : socketVariables) environment.remove(name);
    if (!display)
        for (const QString& name : displayVariables) environment.remove(name);
    return environment;
}

QByteArray socketFilter() {
    static const QByteArray compiled = [] {
        // Everything is allowed but a new local socket. A program from another architecture's system
        // call table (a 32-bit call from a 64-bit program) is killed: the filter sees only this one's.
        scmp_filter_ctx context = seccomp_init(SCMP_ACT_ALLOW);
        if (!context) return QByteArray();
        bool made = seccomp_rule_add(context, SCMP_ACT_ERRNO(EACCES), SCMP_SYS(socket), 1,
                                     SCMP_A0(SCMP_CMP_MASKED_EQ, 0xFFFFFFFFu, scmp_datum_t(AF_UNIX))) == 0;
        // io_uring can open sockets without the socket call; the tools fall back to plain calls.
        made = made && seccomp_rule_add(context, SCMP_ACT_ERRNO(ENOSYS), SCMP_SYS(io_uring_setup), 0) == 0;
        QByteArray bytes;
        const int file = made ? ::memfd_create("quorlith-filter", MFD_CLOEXEC) : -1;
        if (file >= 0 && seccomp_export_bpf(context, file) == 0) {
            ::lseek(file, 0, SEEK_SET);
            char buffer[4096];
            ssize_t got = 0;
            while ((got = ::read(file, buffer, sizeof buffer)) > 0 || (got < 0 && errno == EINTR))
                if (got > 0) bytes.append(buffer, got);
        }
        if (file >= 0) ::close(file);
        seccomp_release(context);
        return bytes;
    }();
    return compiled;
}

ProcessGroup::Launch wrap(ProcessGroup::Launch launch, const Sight& sight, const QString& bwrap) {
    const QString home = QDir::homePath();
    const QStringList hidden = withTargets(hiddenFolders() + sight.hidden);
    const auto isHidden = [&hidden](const QString& path) {
        return std::any_of(hidden.begin(), hidden.end(), [&path](const QString& folder) { return within(path, folder); });
    };

    // The mounts after the read-only root, applied outer first so that a folder inside another is
    // mounted over it: a job's folder bound back inside the hidden jobs' folder, our folder hidden
    // inside a granted home. On one path, hiding comes last and wins.
    struct Mount {
        QString path;
        int order = 0;  // on one path: binds (0) before hiding (1)
        QStringList words;
    };
    std::vector<Mount> mounts;
    const auto bindMount = [&mounts](const QString& path, bool writable) {
        mounts.push_back({path, 0, {writable ? QStringLiteral("--bind") : QStringLiteral("--ro-bind"), path, path}});
    };
    mounts.push_back({QStringLiteral("/tmp"), 1, {QStringLiteral("--tmpfs"), QStringLiteral("/tmp")}});
    // A home folder under /tmp (a test's, a live system's) stays readable behind the private /tmp.
    if (within(QDir::cleanPath(home), QStringLiteral("/tmp")))
        for (const QString& folder : existing({home}, false)) bindMount(folder, false);
    for (const QString& folder : hidden) mounts.push_back({folder, 1, {QStringLiteral("--tmpfs"), folder}});

    QStringList writable;
    for (const QString& entry : toolStateEntries()) writable << home + QLatin1Char('/') + entry;
    writable << sight.kept;
    const QStringList kept = existing(writable, true);
    for (const QString& path : kept) bindMount(path, true);
    for (const QString& path : existing(sight.lent, true))
        if (!kept.contains(path)) bindMount(path, false);

    if (sight.display) {
        if (QFileInfo(x11Sockets).isDir()) bindMount(x11Sockets, false);
        // The display's cookie may lie in the runtime folder (a display manager's); it is lent read-only.
        const QString cookie = QDir::cleanPath(launch.environment.value(QStringLiteral("XAUTHORITY")));
        if (!cookie.isEmpty() && QFileInfo(cookie).isFile() && (isHidden(cookie) || within(cookie, QStringLiteral("/tmp"))))
            for (const QString& path : existing({cookie}, true)) bindMount(path, false);
    } else {
        // The X server also listens on an abstract socket, which no folder hides and the filter refuses;
        // its cookie reads empty besides.
        QStringList cookies{home + QStringLiteral("/.Xauthority")};
        const QString named = launch.environment.value(QStringLiteral("XAUTHORITY"));
        if (!named.isEmpty()) cookies << QDir::cleanPath(named);
        for (const QString& cookie : existing(cookies, true))
            if (QFileInfo(cookie).isFile() && !isHidden(cookie))
                mounts.push_back({cookie, 1, {QStringLiteral("--ro-bind"), QStringLiteral("/dev/null"), cookie}});
    }
    std::stable_sort(mounts.begin(), mounts.end(), [](const Mount& a, const Mount& b) {
        const qsizetype depthA = a.path.count(QLatin1Char('/'));
        const qsizetype depthB = b.path.count(QLatin1Char('/'));
        if (depthA != depthB) return depthA < depthB;
        if (a.path != b.path) return a.path < b.path;
        return a.order < b.order;
    });

    QStringList a{QStringLiteral("--ro-bind"), QStringLiteral("/"), QStringLiteral("/"), QStringLiteral("--proc"),
                  QStringLiteral("/proc"),     QStringLiteral("--dev"), QStringLiteral("/dev")};
    for (const Mount& mount : mounts) a << mount.words;
    if (!sight.display) {
        launch.filter = socketFilter();
        a << QStringLiteral("--seccomp") << QString::number(filterFd);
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

std::optional<ProcessGroup::Launch> prepare(ProcessGroup::Launch launch, const Sight& sight) {
    // The first program of the process tries the fence itself (a few milliseconds); later ones go by what
    // the last try found, and the runner tries again, off the GUI thread, after a failure.
    const std::optional<bool> fenced = known();
    if (fenced.value_or(available())) {
        const QString bwrap = program();
        if (!bwrap.isEmpty() && !socketFilter().isEmpty()) return wrap(std::move(launch), sight, bwrap);
    }
    if (!sight.unfencedAllowed) return std::nullopt;
    launch.environment = environmentFor(std::move(launch.environment), sight.display);
    return launch;
}

}
