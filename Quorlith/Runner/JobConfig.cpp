// The configuration a job's AI command-line tool gets besides its command line: the owner's MCP
// servers, Claude Code's settings, the read rule of a read-only job and its read guard.

#include "Quorlith/Runner/CLIArgs.h"

#include "Quorlith/Platform/PrivateFolder.h"
#include "Quorlith/Runner/ReadCommands.h"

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

// Used whenever the owner's file is absent or unusable, so the tool still gets a well-formed
// configuration, with no servers in it.
const QString emptyMCP = QStringLiteral("{\"mcpServers\":{}}");

// Only the members, without the braces around them, so that the plain settings and the read
// guard's settings can both wrap the same list.
QString pluginEntries() {
    return QStringLiteral("\"telegram@claude-plugins-official\":false,\"discord@claude-plugins-official\":false,"
                          "\"imessage@claude-plugins-official\":false");
}

QStringList lines(std::initializer_list<const char*> items) {
    QStringList list;
    for (const char* item : items) list << QString::fromLatin1(item);
    return list;
}

// Writes a new file that only the owner can read (0600) or read and run (0700), never through a link
// and never into a file someone else made: an old file of the name is removed first, then the name is
// made afresh.
bool writeOwnerFile(const QString& path, const QByteArray& bytes, mode_t mode) {
    const QByteArray name = QFile::encodeName(path);
    // A name that is not there is fine. Any other failure ends here, since the exclusive open
    // below would refuse a name that still exists.
    if (::unlink(name.constData()) != 0 && errno != ENOENT) return false;
    // O_EXCL makes the open fail when the name has come back since the unlink, even as a link, so
    // the bytes go only into a file made by this call.
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0) return false;
    qsizetype done = 0;
    // write may take fewer bytes than it was given, so the loop goes on from what is done and
    // repeats a call that a signal broke off. Any other error leaves done short, which the size
    // test below turns into a failure.
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += n;
    }
    // The umask can take bits away from the mode given to open, so the exact mode is set again on
    // the open file.
    const bool ok = done == bytes.size() && ::fchmod(fd, mode) == 0;
    // close stands first in the test so that the descriptor is released on failure too. An
    // incomplete file is then removed, so no half-written script or configuration is left under
    // the name.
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
    // Inside single quotes the shell treats nothing as special but the closing quote, so that is
    // the one character that cannot be wrapped. "/tmp/a b/x.sh" becomes '/tmp/a b/x.sh'.
    if (path.contains(QLatin1Char('\''))) return std::nullopt;
    return QLatin1Char('\'') + path + QLatin1Char('\'');
}

// A text as a JSON string literal, quotes included.
QString jsonString(const QString& text) {
    // The text is wrapped in an array of one so that Qt does the escaping, and the first and last
    // byte, the array's brackets, are then cut off.
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

}

QString jobMCPFile(const QString& home) {
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is ignored like an empty one, as the XDG standard asks. With the
    // home "/home/me" the file is then /home/me/.config/quorlith/job-mcp.json.
    if (base.isEmpty() || !QDir::isAbsolutePath(base)) base = QDir::cleanPath(home) + QStringLiteral("/.config");
    return QDir::cleanPath(base) + QStringLiteral("/quorlith/job-mcp.json");
}

// Gives the file's own text, other keys included, once it parses as an object whose "mcpServers"
// is an object. A file that cannot be opened, parsed or decoded counts as one without servers.
QString jobMCPConfig(const QString& home) {
    QFile file(jobMCPFile(home));
    if (!file.open(QIODevice::ReadOnly)) return emptyMCP;
    const QByteArray bytes = file.readAll();
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    if (!document.isObject() || !document.object().value(QStringLiteral("mcpServers")).isObject()) return emptyMCP;
    QStringDecoder decode(QStringDecoder::Utf8);
    const QString text = decode(bytes);
    // The decoder works while its result is turned into a QString, so its error state means
    // something only after that line.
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
    // insert replaces the value of an equal key, so a server in extra wins over one of the same
    // name in base. Keys other than "mcpServers" are dropped from both, since only the servers are
    // written back.
    for (auto it = added.begin(); it != added.end(); ++it) servers.insert(it.key(), it.value());
    // Qt writes an object's keys sorted.
    return QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("mcpServers"), servers}}).toJson(QJsonDocument::Compact));
}

QString pluginSettings() { return QStringLiteral("{\"enabledPlugins\":{") + pluginEntries() + QStringLiteral("}}"); }

// The strict flag holds the tool to the servers in this configuration. The text must stay directly
// after "--mcp-config", because handOverConfig takes the argument behind that flag and puts a file
// path in its place.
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

const QStringList& defaultReadCommands() { return ReadCommands::defaults(); }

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

// Makes the form that patternPrefix takes apart again: "df" becomes "Bash(df:*)".
QStringList bashPatterns(const QStringList& prefixes) {
    QStringList patterns;
    for (const QString& prefix : prefixes) patterns << QStringLiteral("Bash(") + prefix + QStringLiteral(":*)");
    return patterns;
}

namespace {

const QString readTools = QStringLiteral("Read,Glob,Grep,Bash");

// The prefix of a "Bash(<prefix>:*)" pattern; nothing for any other text.
std::optional<QString> patternPrefix(const QString& pattern) {
    if (!pattern.startsWith(QLatin1String("Bash(")) || !pattern.endsWith(QLatin1String(":*)"))) return std::nullopt;
    // Cuts the five characters of "Bash(" and the three of ":*)". "Bash(ls:*)" has 10 characters,
    // so 2 are kept from position 5, "ls".
    return pattern.mid(5, pattern.size() - 8);
}

// Whether every argument of a read rule is one this computer's own read rule could have written:
// "--permission-mode plan"; "--tools" with some of Read, Glob, Grep and Bash; "--allowed-tools" with
// Read, Glob, Grep and patterns of read commands; "--disallowed-tools" with tool names. Each flag
// once, in its own argument, with its values after it.
bool isOwnReadRule(const QStringList& args) {
    static const QRegularExpression toolName(QStringLiteral("^[A-Za-z][A-Za-z0-9_]{0,63}$"));
    static const QStringList readers{QStringLiteral("Read"), QStringLiteral("Glob"), QStringLiteral("Grep")};
    QStringList seen;
    // The body moves i itself: past the flag, then past its values, which run up to the next
    // argument that starts with a dash. A rule that begins with a bare word has that word taken as
    // a flag, and the last branch refuses it.
    for (qsizetype i = 0; i < args.size();) {
        const QString flag = args.at(i);
        // Without this, a second "--tools" could follow one that had already passed.
        if (seen.contains(flag)) return false;
        seen << flag;
        QStringList values;
        for (++i; i < args.size() && !args.at(i).startsWith(QLatin1Char('-')); ++i) values << args.at(i);
        if (flag == QLatin1String("--permission-mode")) {
            if (values != QStringList{QStringLiteral("plan")}) return false;
        } else if (flag == QLatin1String("--tools")) {
            // The tools come as one argument split at commas: "Read,Grep" passes, while
            // "Read,Write" and an empty item fail.
            if (values.size() != 1) return false;
            for (const QString& tool : values.first().split(QLatin1Char(',')))
                if (!readTools.split(QLatin1Char(',')).contains(tool)) return false;
        } else if (flag == QLatin1String("--allowed-tools")) {
            if (values.isEmpty()) return false;
            for (const QString& tool : values) {
                const std::optional<QString> prefix = patternPrefix(tool);
                // A bare "Bash" fails here although "--tools" may name it: shell commands are
                // allowed only through patterns whose prefix is a read command.
                if (!readers.contains(tool) && !(prefix && ReadCommands::isReadPrefix(*prefix))) return false;
            }
        } else if (flag == QLatin1String("--disallowed-tools")) {
            if (values.isEmpty()) return false;
            for (const QString& tool : values)
                if (!toolName.match(tool).hasMatch()) return false;
        } else {
            // One unknown flag fails the whole rule, so a flag that would give the job more rights
            // need not be known here to be refused.
            return false;
        }
    }
    return true;
}

// Bash is among the tools, but the patterns made from the commands say which of its uses are
// allowed. When every command is a read prefix, the result would itself pass isOwnReadRule.
QStringList localReadRule(const QStringList& commands) {
    return QStringList{QStringLiteral("--permission-mode"), QStringLiteral("plan"), QStringLiteral("--tools"), readTools,
                       QStringLiteral("--allowed-tools"), QStringLiteral("Read"), QStringLiteral("Glob"), QStringLiteral("Grep")} +
           bashPatterns(commands) +
           QStringList{QStringLiteral("--disallowed-tools"), QStringLiteral("Write"), QStringLiteral("Edit"),
                       QStringLiteral("MultiEdit"), QStringLiteral("NotebookEdit")};
}

}

// A sent rule that passes isOwnReadRule is used as it is, and readAllow is then not looked at.
// Otherwise the rule is built here from the readAllow entries that are read commands, or from the
// defaults when none remain. What was turned down is told in the notes, and commands lists the
// prefixes that stand in args.
ReadPlan readPlan(const std::optional<QStringList>& ruleArgs, const std::optional<QStringList>& readAllow) {
    ReadPlan plan;
    // An empty rule must count as none: isOwnReadRule finds nothing to refuse in it, and the job
    // would get no read flags at all.
    if (ruleArgs && !ruleArgs->isEmpty()) {
        if (isOwnReadRule(*ruleArgs)) {
            plan.args = *ruleArgs;
            // Flags and plain tool names give no prefix, so the whole list can be run through. A
            // rule without Bash patterns leaves commands empty.
            for (const QString& arg : *ruleArgs)
                if (const std::optional<QString> prefix = patternPrefix(arg)) plan.commands << *prefix;
            return plan;
        }
        plan.notes << QStringLiteral("The read rule quorlith sent for this job asks for more than reading, so this "
                                     "computer's own read rule is used.");
    }
    if (readAllow) {
        for (const QString& prefix : *readAllow)
            if (ReadCommands::isReadPrefix(prefix)) plan.commands << prefix;
        if (plan.commands.size() < readAllow->size())
            plan.notes << QStringLiteral("Some commands quorlith allowed for this job are not reading commands on this "
                                         "computer, so they are left out.");
    }
    // Reached with no list, an empty list, or one whose entries were all turned down. Only the
    // last of these has added a note, since 0 kept out of 0 is not fewer.
    if (plan.commands.isEmpty()) plan.commands = defaultReadCommands();
    plan.args = localReadRule(plan.commands);
    return plan;
}

QStringList readRuleArgs(const std::optional<QStringList>& ruleArgs, const std::optional<QStringList>& readAllow) {
    return readPlan(ruleArgs, readAllow).args;
}

// Gives the command words the guard is to refuse. "Bash(git push:*)" becomes "git push"; an entry
// without "Bash(" must already be lower-case words parted by single spaces, so a tool name such as
// "Write" gives nothing.
std::optional<QString> guardWord(const QString& entry) {
    if (entry.startsWith(QLatin1String("Bash("))) {
        QString word = entry.mid(5);
        // The bracket has to go first, because ":*" is at the end only once it is off. Both are
        // optional, so "Bash(rm" gives "rm" as well.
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

// The script cuts the command out of the hook's input, gives it to awk and turns the one-word
// verdict into an exit status. For Claude Code, 0 from such a hook lets the call go on, and 2
// blocks it and shows the tool the text on standard error. The default words stand in front of the
// job's own, so a job can add refusals but not take one away. The awk program sits in single
// quotes, so guardProgram must return text that can stand there.
QString readGuardScript(const QStringList& allowed, const QStringList& deny) {
    // It fails closed: a call whose command cannot be read, or is too long to check whole, is refused,
    // and so is anything the awk program does not answer "ok" to. The command is the JSON string of
    // "command" (escapes kept, so a quote inside it cannot end it); the program resolves them.
    const QStringList script{
        QStringLiteral("#!/bin/sh"),
        QStringLiteral("# quorlith read job guard: a shell line runs only when every command in it is a read command of the job"),
        QStringLiteral("input=$(cat)"),
        QStringLiteral(R"~(cmd=$(printf '%s' "$input" | /usr/bin/sed -n 's/.*"command"[[:space:]]*:[[:space:]]*"\(\([^"\\]\|\\.\)*\)".*/\1/p'))~"),
        QStringLiteral(R"~([ -z "$cmd" ] && { echo "quorlith read job: the command could not be read, so it was not run." >&2; exit 2; })~"),
        QStringLiteral(R"~([ "${#cmd}" -gt 4000 ] && { echo "quorlith read job: this line is too long to check, so it was not run." >&2; exit 2; })~"),
        QStringLiteral("verdict=$(printf '%s\\n' \"$cmd\" | /usr/bin/awk '") + ReadCommands::guardProgram(allowed, defaultGuardWords() + guardWords(deny)) +
            QStringLiteral("')"),
        QStringLiteral(R"~(case "$verdict" in)~"),
        QStringLiteral("  ok) exit 0 ;;"),
        QStringLiteral(R"~(  writes) echo "quorlith read job: this line writes to a file, so it was not run." >&2 ;;)~"),
        QStringLiteral(R"~(  nested) echo "quorlith read job: a command inside a command was not run." >&2 ;;)~"),
        QStringLiteral(R"~(  changes) echo "quorlith read job: this line can change the computer, so it was not run." >&2 ;;)~"),
        QStringLiteral(R"~(  unlisted) echo "quorlith read job: this line runs a command that is not on this job's read list, so it was not run." >&2 ;;)~"),
        QStringLiteral(R"~(  unchecked) echo "quorlith read job: this line uses shell features that cannot be checked, so it was not run." >&2 ;;)~"),
        QStringLiteral(R"~(  *) echo "quorlith read job: the command could not be read, so it was not run." >&2 ;;)~"),
        QStringLiteral("esac"),
        QStringLiteral("exit 2"),
    };
    // Each verdict but "ok" falls out of the case to the last line, so a new verdict is refused
    // until it gets an exit of its own.
    return script.join(QLatin1Char('\n'));
}

// Settings are returned only once the script they name is on disk. Nothing means that no guard is
// in place, so the caller must not take it for settings without a hook.
std::optional<QString> readGuardSettings(const QStringList& allowed, const QStringList& deny, const QString& folder) {
    if (!PrivateFolder::isPrivateFolder(folder)) return std::nullopt;
    const QString path = QDir::cleanPath(folder) + QStringLiteral("/quorlith-read-guard.sh");
    // Worked out before the file is written, so a path that cannot be quoted leaves no script
    // behind.
    const std::optional<QString> word = shellWord(path);
    if (!word) return std::nullopt;
    if (!writeOwnerFile(path, readGuardScript(allowed, deny).toUtf8(), 0700)) return std::nullopt;
    // The path is wrapped twice, for its two readers: shellWord for the shell that runs the hook,
    // then jsonString for the settings parser. Swapping them would put the shell's quotes outside
    // the JSON text.
    return QStringLiteral("{\"enabledPlugins\":{") + pluginEntries() +
           QStringLiteral("},\"hooks\":{\"PreToolUse\":[{\"matcher\":\"Bash\",\"hooks\":[{\"type\":\"command\",\"command\":") +
           jsonString(*word) + QStringLiteral("}]}]}}");
}

// Moves each MCP configuration into a file and puts the file's path in its place, so the text,
// which can hold servers' keys, does not show in the process list.
std::optional<QStringList> handOverConfig(QStringList arguments, const QString& folder) {
    if (!PrivateFolder::isPrivateFolder(folder)) {
        // Without a private folder, arguments that carry no configuration can go on unchanged.
        // With one the answer is nothing, rather than a command line that still holds the text.
        if (!arguments.contains(QStringLiteral("--mcp-config"))) return arguments;
        return std::nullopt;
    }
    int files = 0;
    for (qsizetype i = 0; i + 1 < arguments.size(); ++i) {
        if (arguments.at(i) != QLatin1String("--mcp-config")) continue;
        ++files;
        // The first file is mcp.json and the next mcp-2.json, so a second configuration does not
        // overwrite the first.
        const QString path = QDir::cleanPath(folder) + QStringLiteral("/mcp") +
                             (files > 1 ? QStringLiteral("-") + QString::number(files) : QString()) + QStringLiteral(".json");
        if (!writeOwnerFile(path, arguments.at(i + 1).toUtf8(), 0600)) return std::nullopt;
        arguments[i + 1] = path;
        // Steps over the path just put in, so that a value is never read as a flag.
        ++i;
    }
    return arguments;
}

// The name is fixed and writeOwnerFile removes an old file first, so a folder holds one prompt at
// a time and a second call replaces the first.
std::optional<QString> writePromptFile(const QString& prompt, const QString& folder) {
    if (!PrivateFolder::isPrivateFolder(folder)) return std::nullopt;
    const QString path = QDir::cleanPath(folder) + QStringLiteral("/prompt.txt");
    if (!writeOwnerFile(path, prompt.toUtf8(), 0600)) return std::nullopt;
    return path;
}

}
