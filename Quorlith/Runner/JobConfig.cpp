// The configuration a job's AI command-line tool gets besides its command line: the owner's MCP
// servers, Claude Code's settings, the read rule of a read-only job and its read guard.

#include "Quorlith/Runner/CLIArgs.h"

#include "Quorlith/Platform/PrivateFolder.h"
#include "Quorlith/Runner/ComputerFiles.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QStringDecoder>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace CLIArgs {

namespace {

const QString emptyMCP = QStringLiteral("{\"mcpServers\":{}}");

QString pluginEntries() {
    return QStringLiteral("\"telegram@claude-plugins-official\":false,\"discord@claude-plugins-official\":false,"
                          "\"imessage@claude-plugins-official\":false");
}

QStringList lines(std::initializer_list<const char*> items) {
    QStringList list;
    for (const char* item : items) list << QString::fromLatin1(item);
    return list;
}

// Writes a new file that only the owner can read and run, never through a link and never into a file
// someone else made: an old file of the name is removed first, then the name is made afresh.
bool writeOwnerScript(const QString& path, const QByteArray& bytes) {
    const QByteArray name = QFile::encodeName(path);
    if (::unlink(name.constData()) != 0 && errno != ENOENT) return false;
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0700);
    if (fd < 0) return false;
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += n;
    }
    const bool ok = done == bytes.size() && ::fchmod(fd, 0700) == 0;
    if (::close(fd) != 0 || !ok) {
        ::unlink(name.constData());
        return false;
    }
    return true;
}

// The path as a word of the shell line that runs the hook: unchanged when it holds only plain
// characters, else in single quotes; nothing when it holds a single quote itself.
std::optional<QString> shellWord(const QString& path) {
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_./-]+$"));
    if (plain.match(path).hasMatch()) return path;
    if (path.contains(QLatin1Char('\''))) return std::nullopt;
    return QLatin1Char('\'') + path + QLatin1Char('\'');
}

// A text as a JSON string literal, quotes included.
QString jsonString(const QString& text) {
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

}

QString jobMCPFile(const QString& home) {
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base)) base = QDir::cleanPath(home) + QStringLiteral("/.config");
    return QDir::cleanPath(base) + QStringLiteral("/quorlith/job-mcp.json");
}

QString jobMCPConfig(const QString& home) {
    QFile file(jobMCPFile(home));
    if (!file.open(QIODevice::ReadOnly)) return emptyMCP;
    const QByteArray bytes = file.readAll();
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    if (!document.isObject() || !document.object().value(QStringLiteral("mcpServers")).isObject()) return emptyMCP;
    QStringDecoder decode(QStringDecoder::Utf8);
    const QString text = decode(bytes);
    if (decode.hasError()) return emptyMCP;
    return text;
}

QJsonObject mcpServers(const QString& config) {
    const QJsonDocument document = QJsonDocument::fromJson(config.toUtf8());
    if (!document.isObject()) return {};
    const QJsonValue servers = document.object().value(QStringLiteral("mcpServers"));
    return servers.isObject() ? servers.toObject() : QJsonObject();
}

QString mergeMCPConfig(const QString& base, const QString& extra) {
    QJsonObject servers = mcpServers(base);
    const QJsonObject added = mcpServers(extra);
    for (auto it = added.begin(); it != added.end(); ++it) servers.insert(it.key(), it.value());
    // Qt writes an object's keys sorted.
    return QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("mcpServers"), servers}}).toJson(QJsonDocument::Compact));
}

QString pluginSettings() { return QStringLiteral("{\"enabledPlugins\":{") + pluginEntries() + QStringLiteral("}}"); }

QStringList claudeBaseArgs(const QString& mcpConfig) {
    return {QStringLiteral("--settings"),   pluginSettings(),           QStringLiteral("--strict-mcp-config"),
            QStringLiteral("--mcp-config"), mcpConfig,                  QStringLiteral("--no-chrome"),
            QStringLiteral("--no-session-persistence")};
}

// The reading commands are this platform's: what each one tells is the same as on the other systems
// (processes, memory, disks, the system's version), through the commands this system has.
const QStringList& fullTools() {
    static const QStringList tools = lines({
        "Read", "Glob", "Grep", "Edit", "Write", "WebSearch", "WebFetch",
#if defined(Q_OS_MACOS)
        "Bash(df:*)", "Bash(du:*)", "Bash(ls:*)", "Bash(sw_vers:*)", "Bash(uptime:*)", "Bash(vm_stat:*)",
        "Bash(diskutil list:*)", "Bash(diskutil info:*)", "Bash(system_profiler:*)", "Bash(date:*)", "Bash(pwd:*)",
        "Bash(whoami:*)", "Bash(sysctl -n:*)", "Bash(hostname:*)", "Bash(ps:*)", "Bash(top -l 1:*)", "Bash(uname:*)",
        "Bash(memory_pressure:*)", "Bash(pmset -g:*)", "Bash(head:*)", "Bash(wc:*)", "Bash(cut:*)",
#else
        "Bash(df:*)", "Bash(du:*)", "Bash(ls:*)", "Bash(cat /etc/os-release:*)", "Bash(uptime:*)", "Bash(free:*)",
        "Bash(lsblk:*)", "Bash(lscpu:*)", "Bash(date:*)", "Bash(pwd:*)", "Bash(whoami:*)", "Bash(sysctl -n:*)",
        "Bash(hostname:*)", "Bash(ps:*)", "Bash(top -bn1:*)", "Bash(uname:*)", "Bash(head:*)", "Bash(wc:*)",
        "Bash(cut:*)",
#endif
    });
    return tools;
}

const QStringList& defaultReadCommands() {
    static const QStringList commands = lines({
#if defined(Q_OS_MACOS)
        "ps", "top -l 1", "uname", "sw_vers", "sysctl -n", "hostname", "uptime", "date", "whoami", "pwd", "df", "du",
        "ls", "wc", "head", "tail", "cut", "grep", "memory_pressure", "pmset -g", "vm_stat", "diskutil list",
        "diskutil info", "system_profiler",
#else
        "ps", "top -bn1", "uname", "cat /etc/os-release", "sysctl -n", "hostname", "uptime", "date", "whoami", "pwd",
        "df", "du", "ls", "wc", "head", "tail", "cut", "grep", "free", "lsblk", "lscpu",
#endif
    });
    return commands;
}

const QStringList& defaultGuardWords() {
    static const QStringList words = lines({
        "rm", "mv", "cp", "tee", "touch", "mkdir", "rmdir", "chmod", "chown", "ln", "dd", "truncate", "install", "kill",
        "killall", "pkill", "launchctl", "defaults", "osascript", "open", "curl", "wget", "git", "npm", "pip", "brew",
        "sudo", "sed", "awk", "perl", "python", "python3", "ruby", "node", "sh", "bash", "zsh", "xargs", "tmutil",
        "diskutil erase", "sort -o", "uniq",
#if !defined(Q_OS_MACOS)
        // What changes this system where the words above name another system's tools.
        "systemctl", "xdg-open", "gsettings", "dconf", "apt", "apt-get", "dpkg", "crontab", "shred", "mkfs", "wipefs",
        "pkexec",
#endif
    });
    return words;
}

QStringList bashPatterns(const QStringList& prefixes) {
    QStringList patterns;
    for (const QString& prefix : prefixes) patterns << QStringLiteral("Bash(") + prefix + QStringLiteral(":*)");
    return patterns;
}

QStringList readRuleArgs(const std::optional<QStringList>& ruleArgs, const std::optional<QStringList>& readAllow) {
    if (ruleArgs && !ruleArgs->isEmpty()) return *ruleArgs;
    const QStringList& allowed = readAllow && !readAllow->isEmpty() ? *readAllow : defaultReadCommands();
    return QStringList{QStringLiteral("--permission-mode"), QStringLiteral("plan"),   QStringLiteral("--tools"),
                       QStringLiteral("Read,Glob,Grep,Bash"), QStringLiteral("--allowed-tools"), QStringLiteral("Read"),
                       QStringLiteral("Glob"), QStringLiteral("Grep")} +
           bashPatterns(allowed) +
           QStringList{QStringLiteral("--disallowed-tools"), QStringLiteral("Write"), QStringLiteral("Edit"),
                       QStringLiteral("MultiEdit"), QStringLiteral("NotebookEdit")};
}

std::optional<QString> guardWord(const QString& entry) {
    if (entry.startsWith(QLatin1String("Bash("))) {
        QString word = entry.mid(5);
        if (word.endsWith(QLatin1Char(')'))) word.chop(1);
        if (word.endsWith(QLatin1String(":*"))) word.chop(2);
        qsizetype start = 0;
        qsizetype end = word.size();
        const auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
        while (start < end && blank(word.at(start))) ++start;
        while (end > start && blank(word.at(end - 1))) --end;
        word = word.mid(start, end - start);
        if (word.isEmpty()) return std::nullopt;
        return word;
    }
    static const QRegularExpression plain(QStringLiteral("^[a-z][a-z0-9_.-]*( [a-z0-9_.-]+)*$"));
    if (plain.match(entry).hasMatch()) return entry;
    return std::nullopt;
}

QStringList guardWords(const QStringList& deny) {
    QStringList words;
    for (const QString& entry : deny)
        if (const std::optional<QString> word = guardWord(entry)) words << *word;
    return words;
}

QString escapeForGrep(const QString& word) {
    static const QString special = QStringLiteral(".[]{}()*+?^$|\\");
    QString escaped;
    for (const QChar c : word) {
        if (special.contains(c)) escaped += QLatin1Char('\\');
        escaped += c;
    }
    return escaped;
}

QString readGuardScript(const QStringList& deny) {
    QStringList words;
    for (QString word : defaultGuardWords() + guardWords(deny)) {
        word.remove(QLatin1Char('\''));
        // A line break would end the pattern in the middle.
        word.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
        words << escapeForGrep(word);
    }
    // It fails closed: a call whose command cannot be read, or is too long to check whole, is refused.
    // The command is the JSON string of "command" (escapes kept, so a quote inside it cannot end it);
    // its escaped line breaks and tabs count as white space, and any character other than a letter,
    // a digit, "_" or "-" stands between words, so "/bin/rm", "a;rm" and "\nrm" are all caught.
    const QStringList script{
        QStringLiteral("#!/bin/sh"),
        QStringLiteral("# quorlith read job guard (stress test Nov 20): refuse a shell line that writes"),
        QStringLiteral("input=$(cat)"),
        QStringLiteral(R"~(cmd=$(printf '%s' "$input" | /usr/bin/sed -n 's/.*"command"[[:space:]]*:[[:space:]]*"\(\([^"\\]\|\\.\)*\)".*/\1/p'))~"),
        QStringLiteral(R"~([ -z "$cmd" ] && { echo "quorlith read job: the command could not be read, so it was not run." >&2; exit 2; })~"),
        QStringLiteral(R"~([ "${#cmd}" -gt 4000 ] && { echo "quorlith read job: this line is too long to check, so it was not run." >&2; exit 2; })~"),
        QStringLiteral(R"~(case "$cmd" in)~"),
        QStringLiteral(R"~(  *'>'*) echo "quorlith read job: this line writes to a file, so it was not run." >&2; exit 2 ;;)~"),
        QStringLiteral(R"~(  *'$('*|*'`'*) echo "quorlith read job: a command inside a command was not run." >&2; exit 2 ;;)~"),
        QStringLiteral("esac"),
        QStringLiteral(R"~(words=$(printf '%s' "$cmd" | /usr/bin/sed 's/\\[nrt]/ /g'))~"),
        QStringLiteral(R"~(if printf '%s\n' "$words" | /usr/bin/grep -Eq '(^|[^A-Za-z0-9_-])()~") + words.join(QLatin1Char('|')) +
            QStringLiteral(R"~()([^A-Za-z0-9_-]|$)'; then)~"),
        QStringLiteral(R"~(  echo "quorlith read job: this line can change the computer, so it was not run." >&2; exit 2)~"),
        QStringLiteral("fi"),
        QStringLiteral("exit 0"),
    };
    return script.join(QLatin1Char('\n'));
}

std::optional<QString> readGuardSettings(const QStringList& deny, const QString& folder) {
    if (!PrivateFolder::isPrivateFolder(folder)) return std::nullopt;
    const QString path = QDir::cleanPath(folder) + QStringLiteral("/quorlith-read-guard.sh");
    const std::optional<QString> word = shellWord(path);
    if (!word) return std::nullopt;
    if (!writeOwnerScript(path, readGuardScript(deny).toUtf8())) return std::nullopt;
    return QStringLiteral("{\"enabledPlugins\":{") + pluginEntries() +
           QStringLiteral("},\"hooks\":{\"PreToolUse\":[{\"matcher\":\"Bash\",\"hooks\":[{\"type\":\"command\",\"command\":") +
           jsonString(*word) + QStringLiteral("}]}]}}");
}

std::optional<QStringList> handOverConfig(QStringList arguments, const QString& folder) {
    if (!PrivateFolder::isPrivateFolder(folder)) {
        if (!arguments.contains(QStringLiteral("--mcp-config"))) return arguments;
        return std::nullopt;
    }
    int files = 0;
    for (qsizetype i = 0; i + 1 < arguments.size(); ++i) {
        if (arguments.at(i) != QLatin1String("--mcp-config")) continue;
        ++files;
        const QString path = QDir::cleanPath(folder) + QStringLiteral("/mcp") +
                             (files > 1 ? QStringLiteral("-") + QString::number(files) : QString()) + QStringLiteral(".json");
        if (!ComputerFiles::writePrivateFile(path, arguments.at(i + 1).toUtf8())) return std::nullopt;
        arguments[i + 1] = path;
        ++i;
    }
    return arguments;
}

std::optional<QString> writePromptFile(const QString& prompt, const QString& folder) {
    if (!PrivateFolder::isPrivateFolder(folder)) return std::nullopt;
    const QString path = QDir::cleanPath(folder) + QStringLiteral("/prompt.txt");
    if (!ComputerFiles::writePrivateFile(path, prompt.toUtf8())) return std::nullopt;
    return path;
}

}
