#include "Quorlith/Platform/Fence.h"


#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QCoreApplication>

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
#include <iterator>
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
// Families of variables every program gets: the locale's, the node version managers', npm's settings
// (less its tokens and passwords).
const QStringList allowedPrefixes{QStringLiteral("LC_"), QStringLiteral("NVM_"), QStringLiteral("VOLTA_"),
                                  QStringLiteral("npm_config_"), QStringLiteral("NPM_CONFIG_")};
// Each tool's own families (its keys, settings and model choices): only that tool gets them, so no
// tool holds another maker's key.
const QMap<QString, QStringList> toolPrefixes{
    {QStringLiteral("claude-code"), {QStringLiteral("ANTHROPIC_"), QStringLiteral("CLAUDE_")}},
    {QStringLiteral("codex-cli"), {QStringLiteral("OPENAI_"), QStringLiteral("CODEX_")}},
    {QStringLiteral("gemini-cli"), {QStringLiteral("GEMINI_"), QStringLiteral("GOOGLE_")}},
    {QStringLiteral("grok-cli"), {QStringLiteral("XAI_"), QStringLiteral("GROK_")}},
    {QStringLiteral("muse-code"), {QStringLiteral("MUSE_")}},
};
const QStringList proxyNames{QStringLiteral("http_proxy"), QStringLiteral("https_proxy"), QStringLiteral("ftp_proxy"),
                             QStringLiteral("all_proxy"),  QStringLiteral("HTTP_PROXY"),  QStringLiteral("HTTPS_PROXY"),
                             QStringLiteral("FTP_PROXY"),  QStringLiteral("ALL_PROXY")};

// npm's settings that hold a publish token or a password ("npm_config__authToken",
// "npm_config_//registry.example/:_password").
bool npmSecret(const QString& name) {
    const QString lower = name.toLower();
    if (!lower.startsWith(QLatin1String("npm_config_"))) return false;
    return lower.contains(QLatin1String("auth")) || lower.contains(QLatin1String("token")) ||
           lower.contains(QLatin1String("password")) || lower.contains(QLatin1String("_pass")) ||
           lower.contains(QLatin1String("otp")) || lower.endsWith(QLatin1String("keyfile")) ||
           lower.endsWith(QLatin1String("certfile"));
}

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

const QStringList& secretStores() {
    static const QStringList stores{
        // Keys and the owner's sign-ins to other services.
        QStringLiteral(".ssh"), QStringLiteral(".gnupg"), QStringLiteral(".pki"), QStringLiteral(".aws"),
        QStringLiteral(".azure"), QStringLiteral(".config/gcloud"), QStringLiteral(".oci"), QStringLiteral(".kube"),
        QStringLiteral(".docker/config.json"), QStringLiteral(".netrc"), QStringLiteral(".git-credentials"),
        QStringLiteral(".config/git/credentials"), QStringLiteral(".config/gh"), QStringLiteral(".config/hub"),
        QStringLiteral(".npmrc"), QStringLiteral(".yarnrc"), QStringLiteral(".pypirc"), QStringLiteral(".gem/credentials"),
        QStringLiteral(".cargo/credentials"), QStringLiteral(".cargo/credentials.toml"), QStringLiteral(".terraform.d"),
        QStringLiteral(".vault-token"), QStringLiteral(".pgpass"), QStringLiteral(".my.cnf"), QStringLiteral(".s3cfg"),
        QStringLiteral(".config/rclone"), QStringLiteral(".Xauthority"), QStringLiteral(".ICEauthority"),
        // Password stores and key rings.
        QStringLiteral(".password-store"), QStringLiteral(".local/share/keyrings"), QStringLiteral(".local/share/kwalletd"),
        QStringLiteral(".config/Bitwarden"), QStringLiteral(".config/1Password"), QStringLiteral(".1password"),
        QStringLiteral(".config/op"), QStringLiteral(".config/keepassxc"), QStringLiteral(".local/share/keepassxc"),
        // Browser profiles (cookies, saved passwords) and chat apps' token stores.
        QStringLiteral(".mozilla"), QStringLiteral(".thunderbird"), QStringLiteral(".config/google-chrome"),
        QStringLiteral(".config/chromium"), QStringLiteral(".config/BraveSoftware"), QStringLiteral(".config/microsoft-edge"),
        QStringLiteral(".config/vivaldi"), QStringLiteral(".config/opera"), QStringLiteral(".var/app"), QStringLiteral("snap"),
        QStringLiteral(".config/Slack"), QStringLiteral(".config/discord"), QStringLiteral(".config/Signal"),
        QStringLiteral(".config/Element"), QStringLiteral(".config/teams-for-linux"), QStringLiteral(".config/Microsoft"),
        QStringLiteral(".config/skypeforlinux"), QStringLiteral(".local/share/TelegramDesktop"),
        // Shell and tool histories (and the pattern "*_history" in every lent folder).
        QStringLiteral(".bash_history"), QStringLiteral(".zsh_history"), QStringLiteral(".python_history"),
        QStringLiteral(".node_repl_history"), QStringLiteral(".psql_history"), QStringLiteral(".mysql_history"),
        QStringLiteral(".sqlite_history"), QStringLiteral(".lesshst"), QStringLiteral(".local/share/fish/fish_history"),
        QStringLiteral(".local/share/recently-used.xbel"),
    };
    return stores;
}

namespace {

// Every place that counts as a home folder: ours (as named and as it really is) and the folders of
// everybody's homes.
QStringList homes() {
    const QString home = QDir::cleanPath(QDir::homePath());
    QStringList found{home};
    const QString real = QFileInfo(home).canonicalFilePath();
    if (!real.isEmpty() && !found.contains(real)) found << real;
    for (const QString& folder : {QStringLiteral("/home"), QStringLiteral("/root"), QStringLiteral("/var/home")})
        if (QFileInfo(folder).isDir() && !found.contains(folder)) found << folder;
    return found;
}

bool isSecret(const QString& path) {
    const QString home = QDir::cleanPath(QDir::homePath());
    const QString real = QFileInfo(home).canonicalFilePath();
    for (const QString& store : secretStores())
        for (const QString& base : {home, real})
            if (!base.isEmpty() && within(path, base + QLatin1Char('/') + store)) return true;
    return QFileInfo(path).fileName().endsWith(QLatin1String("_history"));
}

// Whether the path is reached without a link below the home folder's own place (a link above it, as
// /home -> /var/home, is the system's): each name is opened without following links.
bool reachedWithoutLinks(const QString& clean) {
    const QString home = QDir::cleanPath(QDir::homePath());
    QString start = QStringLiteral("/");
    QString rest = clean.mid(1);
    if (within(clean, home) && clean != home) {
        start = QFileInfo(home).canonicalFilePath();
        if (start.isEmpty()) return false;
        rest = clean.mid(home.size() + 1);
    }
    int fd = ::open(QFile::encodeName(start).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    for (const QString& name : rest.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        const int next = ::openat(fd, QFile::encodeName(name).constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
        ::close(fd);
        if (next < 0) return false;
        fd = next;
        struct stat info{};
        if (::fstat(fd, &info) != 0 || S_ISLNK(info.st_mode)) {
            ::close(fd);
            return false;
        }
    }
    ::close(fd);
    return true;
}

}

std::optional<QString> grantRefused(const QString& path) {
    if (path.isEmpty() || !QDir::isAbsolutePath(path)) return QStringLiteral("it is not a full path");
    const QString clean = QDir::cleanPath(path);
    if (clean == QLatin1String("/")) return QStringLiteral("it is the whole computer");
    for (const QString& home : homes())
        if (within(home, clean)) return QStringLiteral("it is a home folder or holds one");
    if (isSecret(clean)) return QStringLiteral("it holds keys or passwords");
    // A folder that is not there is not bound either, and needs no word.
    struct stat entry{};
    if (::lstat(QFile::encodeName(clean).constData(), &entry) != 0) return std::nullopt;
    if (!reachedWithoutLinks(clean)) return QStringLiteral("it now leads somewhere else through a link");
    return std::nullopt;
}

bool passes(const QString& name, bool display, const QString& engine) {
    if (socketVariables.contains(name)) return false;
    if (displayVariables.contains(name)) return display;
    if (npmSecret(name)) return false;
    if (allowedNames.contains(name)) return true;
    const auto startsWith = [&name](const QStringList& prefixes) {
        return std::any_of(prefixes.begin(), prefixes.end(), [&name](const QString& prefix) { return name.startsWith(prefix); });
    };
    if (startsWith(allowedPrefixes)) return true;
    if (engine.isEmpty()) {
        for (const QStringList& prefixes : toolPrefixes)
            if (startsWith(prefixes)) return true;
        return false;
    }
    return startsWith(toolPrefixes.value(engine));
}

QString passedValue(const QString& name, const QString& value) {
    // npm's own proxy settings ("npm_config_https_proxy") are a proxy's address as well.
    const QString lower = name.toLower();
    const bool npmProxy = lower == QLatin1String("npm_config_proxy") || lower == QLatin1String("npm_config_https_proxy");
    if (!proxyNames.contains(name) && !npmProxy) return value;
    // "scheme://user:password@host:port" goes as "scheme://host:port".
    const qsizetype scheme = value.indexOf(QLatin1String("://"));
    const qsizetype from = scheme < 0 ? 0 : scheme + 3;
    const qsizetype slash = value.indexOf(QLatin1Char('/'), from);
    const qsizetype at = value.lastIndexOf(QLatin1Char('@'), slash < 0 ? -1 : slash);
    if (at < from) return value;
    return value.left(from) + value.mid(at + 1);
}

QMap<QString, QString> environmentFor(QMap<QString, QString> environment, bool display) {
    for (const QString& name : socketVariables) environment.remove(name);
    if (!display)
        for (const QString& name : displayVariables) environment.remove(name);
    return environment;
}

namespace {

QByteArray compileFilter(bool refuseLocalSockets) {
    // Everything is allowed but what is refused here. A program from another architecture's system
    // call table (a 32-bit call from a 64-bit program) is killed: the filter sees only this one's.
    scmp_filter_ctx context = seccomp_init(SCMP_ACT_ALLOW);
    if (!context) return QByteArray();
    bool made = true;
    if (refuseLocalSockets)
        made = seccomp_rule_add(context, SCMP_ACT_ERRNO(EACCES), SCMP_SYS(socket), 1,
                                SCMP_A0(SCMP_CMP_MASKED_EQ, 0xFFFFFFFFu, scmp_datum_t(AF_UNIX))) == 0;
    // A datagram pair can send to any datagram socket by its name (the journal's among them); stream
    // pairs, which tools use for their children's pipes, stay.
    for (const int type : {SOCK_DGRAM, SOCK_SEQPACKET})
        made = made && seccomp_rule_add(context, SCMP_ACT_ERRNO(EACCES), SCMP_SYS(socketpair), 2,
                                        SCMP_A0(SCMP_CMP_MASKED_EQ, 0xFFFFFFFFu, scmp_datum_t(AF_UNIX)),
                                        SCMP_A1(SCMP_CMP_MASKED_EQ, 0xFu, scmp_datum_t(type))) == 0;
    // The kernel's key rings: the session's keys of the owner stay out of reach.
    for (const int call : {SCMP_SYS(keyctl), SCMP_SYS(add_key), SCMP_SYS(request_key)})
        made = made && seccomp_rule_add(context, SCMP_ACT_ERRNO(EACCES), call, 0) == 0;
    // io_uring can open sockets without the socket call; the tools fall back to plain calls.
    for (const int call : {SCMP_SYS(io_uring_setup), SCMP_SYS(io_uring_enter), SCMP_SYS(io_uring_register)})
        made = made && seccomp_rule_add(context, SCMP_ACT_ERRNO(ENOSYS), call, 0) == 0;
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
}

// Why something is lent to a run: the one table of what a job sees of the home folder and the
// hidden places. Anything not lent here is behind the hidden home or an empty tmpfs.
enum class Lent {
    granted,     // a folder the owner granted (read-write for a full job): the job's work
    ownFolder,   // the job's own working folder and the folders it shares with the application
    runHome,     // the run's own tool homes: the tools' sign-in copies and whatever they write
    program,     // the program the run starts, wherever it lies (/tmp and the home included)
    install,     // the program's resolved target, its package, and the node modules it or a lent script finds
    pathFolder,  // a PATH folder under the home (~/.local/bin) and its prefix's libraries
    gitConfig,   // ~/.gitconfig: who commits, and how
    display,     // the X11 sockets and the display's cookie, to a run with the display
    shell,       // the home folder but its secret stores, to the search for tools
};
struct LendRow {
    Lent what;
    bool writable;   // read-write; else read-only
    const char* why;
};
constexpr LendRow lendTable[] = {
    {Lent::granted, false, "granted folder (read-write only when the caller keeps it: a full job)"},
    {Lent::ownFolder, true, "the job's own folder and the run's shared folders"},
    {Lent::runHome, true, "the run's own tool homes, discarded with the run but for refreshed sign-in files"},
    {Lent::program, false, "the program itself"},
    {Lent::install, false, "the program's target, its package, and the node modules it or a lent script finds"},
    {Lent::pathFolder, false, "a PATH folder of the home and its prefix's libraries"},
    {Lent::gitConfig, false, "git's identity and settings"},
    {Lent::display, false, "the display's sockets and cookie"},
    {Lent::shell, false, "the home folder, but for the secret stores, to the search for tools (the owner's own shell)"},
};
static_assert(std::size(lendTable) == 9, "one row for each kind of lending");


bool writableKind(Lent what) {
    for (const LendRow& row : lendTable)
        if (row.what == what) return row.writable;
    return false;
}

// A folder that holds a package of the program: the nearest folder above its target with a
// package.json, not above the home folder; else the target's own folder.
QString installOf(const QString& target) {
    const QString home = QDir::cleanPath(QDir::homePath());
    QDir folder = QFileInfo(target).dir();
    for (int level = 0; level < 8; ++level) {
        const QString path = QDir::cleanPath(folder.absolutePath());
        if (path == QLatin1String("/") || within(home, path)) break;
        if (QFileInfo(path + QStringLiteral("/package.json")).isFile()) return path;
        if (!folder.cdUp()) break;
    }
    return QFileInfo(target).absolutePath();
}

}

QByteArray socketFilter() {
    static const QByteArray compiled = compileFilter(true);
    return compiled;
}

QByteArray displayFilter() {
    static const QByteArray compiled = compileFilter(false);
    return compiled;
}

ProcessGroup::Launch wrap(ProcessGroup::Launch launch, const Sight& sight, const QString& bwrap) {
    const QString home = QDir::cleanPath(QDir::homePath());
    const QStringList hidden = withTargets(hiddenFolders() + sight.hidden);
    const QStringList homeFolders = homes();
    const auto isHidden = [&hidden, &homeFolders](const QString& path) {
        const auto in = [&path](const QString& folder) { return within(path, folder); };
        return std::any_of(hidden.begin(), hidden.end(), in) || std::any_of(homeFolders.begin(), homeFolders.end(), in) ||
               within(path, QStringLiteral("/tmp"));
    };

    // The mounts after the read-only root, applied outer first so that a folder inside another is
    // mounted over it: a job's folder bound back inside the hidden home, our folder hidden inside a
    // granted folder. On one path, hiding comes last and wins.
    struct Mount {
        QString path;
        int order = 0;  // on one path: binds (0) before hiding (1)
        QStringList words;
    };
    std::vector<Mount> mounts;
    mounts.push_back({QStringLiteral("/tmp"), 1, {QStringLiteral("--tmpfs"), QStringLiteral("/tmp")}});
    // Every home is hidden; ours stays a scratch folder of the run's own, gone with it (but to the search
    // for tools, which sees it read-only).
    const QString realHome = QFileInfo(home).canonicalFilePath();
    for (const QString& folder : homeFolders)
        if (!sight.shellStartup || (folder != home && folder != realHome)) mounts.push_back({folder, 1, {QStringLiteral("--tmpfs"), folder}});
    for (const QString& folder : hidden) mounts.push_back({folder, 1, {QStringLiteral("--tmpfs"), folder}});

    // What is lent (lendTable): each path once, read-write winning over read-only.
    struct Lend {
        QString source;
        QString path;
        Lent what;
        bool writable;
    };
    std::vector<Lend> lends;
    const auto lend = [&lends](const QString& source, const QString& path, Lent what, bool writable) {
        for (Lend& earlier : lends)
            if (earlier.path == path) {
                earlier.writable = earlier.writable || writable;
                return;
            }
        lends.push_back({source, path, what, writable});
    };
    // Granted and own folders, bound as they were named: one reached through a link, or a home, a folder
    // holding one, the root or a secret store, is not bound at all.
    const auto asGranted = [&](const QStringList& paths, bool writable) {
        for (const QString& path : paths)
            if (!grantRefused(path)) lend(QDir::cleanPath(path), QDir::cleanPath(path), Lent::granted, writable);
    };
    asGranted(sight.kept, true);
    asGranted(sight.lent, false);
    // The run's own tool homes (FenceHomes.h), at their own place and at the place of the owner's folder
    // they stand for.
    for (auto it = sight.homes.begin(); it != sight.homes.end(); ++it) {
        lend(it.key(), it.key(), Lent::runHome, writableKind(Lent::runHome));
        // (Not where the home is lent read-only: no place could be made for them there.)
        if (!sight.shellStartup) lend(it.key(), it.value(), Lent::runHome, writableKind(Lent::runHome));
    }
    // The program and its install, wherever they lie.
    const QString program = QDir::cleanPath(launch.program);
    const QString target = QFileInfo(program).canonicalFilePath();
    if (isHidden(program)) lend(program, program, Lent::program, writableKind(Lent::program));
    if (!target.isEmpty() && target != program && isHidden(target)) lend(target, target, Lent::install, writableKind(Lent::install));
    if (!target.isEmpty()) {
        const QString install = installOf(target);
        if (isHidden(install) && !grantRefused(install)) lend(install, install, Lent::install, writableKind(Lent::install));
    }
    // The node modules a script finds (each "node_modules" above it, as node looks for them): for the
    // program and for each file lent (a script a program is handed).
    const auto lendModules = [&](const QString& file) {
        QDir folder = QFileInfo(file).dir();
        for (int level = 0; level < 32; ++level) {
            const QString modules = QDir::cleanPath(folder.absolutePath()) + QStringLiteral("/node_modules");
            if (QFileInfo(modules).isDir() && isHidden(modules) && !grantRefused(modules))
                lend(modules, modules, Lent::install, writableKind(Lent::install));
            if (folder.isRoot() || !folder.cdUp()) break;
        }
    };
    if (!target.isEmpty()) lendModules(target);
    for (const QString& path : sight.lent)
        if (QFileInfo(path).isFile() && !grantRefused(path)) lendModules(QFileInfo(path).canonicalFilePath());
    // The PATH folders under a home, and a prefix's libraries (~/.nvm/versions/node/v20/{bin,lib}).
    for (const QString& entry : launch.environment.value(QStringLiteral("PATH")).split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        const QString clean = QDir::cleanPath(entry);
        if (!QDir::isAbsolutePath(clean) || !QFileInfo(clean).isDir() || !isHidden(clean) || grantRefused(clean)) continue;
        lend(clean, clean, Lent::pathFolder, writableKind(Lent::pathFolder));
        if (QFileInfo(clean).fileName() != QLatin1String("bin")) continue;
        const QString prefix = QFileInfo(clean).absolutePath();
        if (prefix == home || within(home, prefix)) continue;
        for (const char* library : {"lib", "lib64", "libexec"}) {
            const QString folder = prefix + QLatin1Char('/') + QLatin1String(library);
            if (QFileInfo(folder).isDir() && !grantRefused(folder)) lend(folder, folder, Lent::pathFolder, writableKind(Lent::pathFolder));
        }
    }
    // The search for tools runs only the owner's login shell with a command of ours: it reads the home
    // folder as the shell's start-up files expect (their PATH folders, version managers and dotfiles),
    // but for the secret stores, covered below as everywhere.
    if (sight.shellStartup) lend(home, home, Lent::shell, writableKind(Lent::shell));
    const QString gitConfig = home + QStringLiteral("/.gitconfig");
    if (QFileInfo(gitConfig).isFile() && !QFileInfo(gitConfig).isSymLink()) lend(gitConfig, gitConfig, Lent::gitConfig, writableKind(Lent::gitConfig));

    if (sight.display) {
        if (QFileInfo(x11Sockets).isDir()) lend(x11Sockets, x11Sockets, Lent::display, writableKind(Lent::display));
        // The display's cookie may lie in the runtime folder (a display manager's) or the home; it is
        // lent read-only.
        const QString cookie = QDir::cleanPath(launch.environment.value(QStringLiteral("XAUTHORITY")));
        if (!cookie.isEmpty() && QFileInfo(cookie).isFile() && isHidden(cookie))
            for (const QString& path : existing({cookie}, true)) lend(path, cookie, Lent::display, writableKind(Lent::display));
    }

    // What lies inside a folder lent read-write is there already: a read-only bind over it would take
    // writing away from the job (a tool installed inside a granted folder).
    const auto insideWritable = [&lends](const Lend& item) {
        return std::any_of(lends.begin(), lends.end(), [&item](const Lend& other) {
            return other.writable && other.path != item.path && within(item.path, other.path) && other.source == other.path;
        });
    };
    lends.erase(std::remove_if(lends.begin(), lends.end(), [&](const Lend& item) {
                    return !item.writable && item.what != Lent::granted && insideWritable(item);
                }),
                lends.end());
    for (const Lend& item : lends) {
        if (!QFileInfo::exists(item.source)) continue;
        mounts.push_back({item.path, 0, {item.writable ? QStringLiteral("--bind") : QStringLiteral("--ro-bind"), item.source, item.path}});
    }
    // No secret store is lent, even inside a lent folder: each is covered by an empty one.
    const auto cover = [&mounts](const QString& path) {
        const QFileInfo info(path);
        if (info.isDir() && !info.isSymLink()) mounts.push_back({path, 1, {QStringLiteral("--tmpfs"), path}});
        else mounts.push_back({path, 1, {QStringLiteral("--ro-bind"), QStringLiteral("/dev/null"), path}});
    };
    for (const QString& store : secretStores()) {
        const QString path = home + QLatin1Char('/') + store;
        struct stat info{};
        if (::lstat(QFile::encodeName(path).constData(), &info) != 0) continue;
        const bool inside = std::any_of(lends.begin(), lends.end(), [&path](const Lend& item) {
            return within(path, item.path) && path != item.path;
        });
        if (inside && !(sight.display && store == QLatin1String(".Xauthority"))) cover(path);
    }
    for (const Lend& item : lends) {
        if (!QFileInfo(item.source).isDir()) continue;
        const QStringList histories = QDir(item.source).entryList({QStringLiteral("*_history")},
                                                                 QDir::Files | QDir::Hidden | QDir::System);
        for (const QString& name : histories) cover(item.path + QLatin1Char('/') + name);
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
    launch.filter = sight.display ? displayFilter() : socketFilter();
    a << QStringLiteral("--seccomp") << QString::number(filterFd);
    // Shared memory apart, for a run with the display too: the screen tools (ImageMagick's import,
    // xdotool) fall back from the X server's shared images to plain requests.
    a << QStringLiteral("--unshare-ipc");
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
    // The fence goes by what the last try found; a failure is tried again by the runner, on the pool,
    // never here. Only the process's very first program, before any try, tries (a few milliseconds).
    const std::optional<bool> fenced = known();
    if (fenced ? *fenced : available()) {
        const QString bwrap = program();
        if (!bwrap.isEmpty() && !socketFilter().isEmpty() && !displayFilter().isEmpty()) return wrap(std::move(launch), sight, bwrap);
    }
    if (!sight.unfencedAllowed) return std::nullopt;
    launch.environment = environmentFor(std::move(launch.environment), sight.display);
    // Without the fence's PID namespace, the start helper holds the program's tree and ends it when the
    // application ends (a helper missing from a developer's build leaves the program as it is).
    const QString helper = startHelper();
    if (!helper.isEmpty()) {
        launch.arguments.prepend(launch.program);
        launch.arguments.prepend(QString::number(::getpid()));
        launch.program = helper;
    }
    return launch;
}

QString startHelper() {
    const QCoreApplication* app = QCoreApplication::instance();
    if (!app) return {};
    const QString path = QCoreApplication::applicationDirPath() + QStringLiteral("/quorlith-start");
    struct stat file{};
    if (::stat(QFile::encodeName(path).constData(), &file) != 0 || !S_ISREG(file.st_mode) || !(file.st_mode & S_IXUSR)) return {};
    if (file.st_uid != ::getuid() && file.st_uid != 0) return {};
    if (file.st_mode & (S_IWGRP | S_IWOTH)) return {};
    return path;
}

}
