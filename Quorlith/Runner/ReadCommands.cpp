#include "Quorlith/Runner/ReadCommands.h"

#include <QRegularExpression>

namespace ReadCommands {

namespace {

// The words that make a command write. None of them may hold a double quote, a backslash or a single
// quote: they are written into the guard's awk program as string literals inside a shell's single
// quotes.
const char* const findWrites = "^-(delete|exec|execdir|ok|okdir|fprint|fprint0|fprintf|fls)$";
// "-o FILE" in any cluster of short options, "--output" and "--compress-program" (which runs a
// program) in any abbreviation.
const char* const sortWrites = "^-[^-]*o|^--(o|c)";
// "-s"/"--set", and a bare date ("MMDDhhmm[[CC]YY][.ss]") that sets the clock.
const char* const dateWrites = "^-[^-]*s|^--s|^[0-9.]+$";
// Any name to set, "-F"/"--file" and "-b"/"--boot".
const char* const hostnameWrites = "^[^-]|^-[^-]*[Fb]|^--(fi|b)";
// "name=value", "-w", "-p", "-f", "--write", "--load", "--system".
const char* const sysctlWrites = "=|^-[^-]*[wpf]|^--(w|l|s)";
// "-C"/"--compile" writes a compiled magic file.
const char* const fileWrites = "^-[^-]*C|^--c";

Command plain(const char* prefix) { return Command{QString::fromLatin1(prefix), QString()}; }
Command writing(const char* prefix, const char* writes) { return Command{QString::fromLatin1(prefix), QString::fromLatin1(writes)}; }

QList<Command> defaultCommands() {
    return {
#if defined(Q_OS_MACOS)
        plain("ps"), plain("top -l 1"), plain("uname"), plain("sw_vers"), writing("sysctl -n", sysctlWrites),
        writing("hostname", hostnameWrites), plain("uptime"), writing("date", dateWrites), plain("whoami"), plain("pwd"),
        plain("df"), plain("du"), plain("ls"), plain("wc"), plain("head"), plain("tail"), plain("cut"), plain("grep"),
        writing("memory_pressure", "^-[^-]*[lS]"), plain("pmset -g"), plain("vm_stat"), plain("diskutil list"),
        plain("diskutil info"), plain("system_profiler"),
#else
        plain("ps"), plain("top -bn1"), plain("uname"), plain("cat /etc/os-release"), writing("sysctl -n", sysctlWrites),
        writing("hostname", hostnameWrites), plain("uptime"), writing("date", dateWrites), plain("whoami"), plain("pwd"),
        plain("df"), plain("du"), plain("ls"), plain("wc"), plain("head"), plain("tail"), plain("cut"), plain("grep"),
        plain("free"), plain("lsblk"), plain("lscpu"),
#endif
    };
}

// Further readers a job's read list may name.
QList<Command> furtherCommands() {
    return {writing("find", findWrites), plain("cat"),  plain("stat"), writing("file", fileWrites), writing("sort", sortWrites),
            plain("which"),              plain("id"),   plain("nproc"), plain("diff")};
}

QString commandName(const QString& prefix) { return prefix.section(QLatin1Char(' '), 0, 0); }

bool startsWith(const QStringList& words, const QStringList& start) {
    if (start.size() > words.size()) return false;
    for (qsizetype i = 0; i < start.size(); ++i)
        if (words.at(i) != start.at(i)) return false;
    return true;
}

// The guard proper. It fails closed: whatever it does not understand refuses the line. Quotes and
// escapes are resolved as the shell resolves them, so a word is checked as the command will see it;
// what the shell would compute instead ("$", backquotes, globs where a name could become a writing
// word, braces, parentheses, "<") refuses. A "#" is read as a word, never as a comment, so every word
// the shell could run is checked.
const char* const guardBody = R"~(
{ line = line $0; lines++ }
function verdict(v) { print v; exit }
function starts(p,   pw, m, j) {
  m = split(p, pw, " ")
  if (m > nw) return 0
  for (j = 1; j <= m; j++) if (w[j] != pw[j]) return 0
  return 1
}
function endword() {
  if (!inword) return
  nw++; w[nw] = word; sp[nw] = special; gl[nw] = glob
  word = ""; inword = 0; special = 0; glob = 0
}
function endcommand(   j, ok, re) {
  if (nw == 0) return
  if (sp[1]) verdict("unlisted")
  for (j = 1; j <= nd; j++) if (starts(deny[j])) verdict("changes")
  ok = 0
  for (j = 1; j <= na; j++) if (starts(allow[j])) ok = 1
  if (!ok) verdict("unlisted")
  re = writes[w[1]]
  if (re != "") for (j = 2; j <= nw; j++) {
    if (gl[j]) verdict("unchecked")
    if (w[j] ~ re) verdict("changes")
  }
  nw = 0
}
END {
  if (lines != 1) verdict("unread")
  n = length(line); s = ""
  for (i = 1; i <= n; i++) {
    c = substr(line, i, 1)
    if (c != "\\") { s = s c; continue }
    i++; c = substr(line, i, 1)
    if (c == "n") s = s "\n"
    else if (c == "t") s = s "\t"
    else if (c == "\"" || c == "\\" || c == "/") s = s c
    else verdict("unread")
  }
  n = length(s); nw = 0; word = ""; inword = 0; special = 0; glob = 0; q = ""
  for (i = 1; i <= n; i++) {
    c = substr(s, i, 1)
    if (q == sq) { if (c == sq) q = ""; else word = word c; continue }
    if (c == "`") verdict("nested")
    if (c == "$") { if (substr(s, i + 1, 1) == "(") verdict("nested"); verdict("unchecked") }
    if (q == "\"") {
      if (c == "\"") { q = ""; continue }
      if (c == "\\") {
        d = substr(s, i + 1, 1)
        if (d == "\n") { i++; continue }
        if (d == "$" || d == "`" || d == "\"" || d == "\\") { word = word d; i++; continue }
      }
      word = word c; continue
    }
    if (c == sq || c == "\"") { q = c; inword = 1; special = 1; continue }
    if (c == "\\") {
      if (i == n) verdict("unread")
      i++; d = substr(s, i, 1)
      if (d == "\n") continue
      word = word d; inword = 1; special = 1; continue
    }
    if (c == ">") verdict("writes")
    if (c == "<" || c == "(" || c == ")" || c == "{" || c == "}") verdict("unchecked")
    if (c == " " || c == "\t") { endword(); continue }
    if (c == "\n" || c == ";" || c == "&" || c == "|") { endword(); endcommand(); continue }
    if (c == "*" || c == "?" || c == "[") glob = 1
    word = word c; inword = 1
  }
  if (q != "") verdict("unread")
  endword(); endcommand()
  verdict("ok")
})~";

QString literal(const QString& text) { return QLatin1Char('"') + text + QLatin1Char('"'); }

}

const QList<Command>& table() {
    static const QList<Command> commands = defaultCommands() + furtherCommands();
    return commands;
}

const QStringList& defaults() {
    static const QStringList prefixes = [] {
        QStringList made;
        for (const Command& command : defaultCommands()) made << command.prefix;
        return made;
    }();
    return prefixes;
}

std::optional<QStringList> prefixWords(const QString& prefix) {
    static const QRegularExpression form(QStringLiteral("^[A-Za-z0-9._/-]+( [A-Za-z0-9._/-]+)*$"));
    if (prefix.size() > 80 || !form.match(prefix).hasMatch()) return std::nullopt;
    return prefix.split(QLatin1Char(' '));
}

bool isReadPrefix(const QString& prefix) {
    // The table's words and writing words, made once.
    struct Made {
        QStringList words;
        std::optional<QRegularExpression> writes;
    };
    static const QList<Made> made = [] {
        QList<Made> list;
        for (const Command& command : table())
            list.append({command.prefix.split(QLatin1Char(' ')),
                         command.writes.isEmpty() ? std::nullopt : std::optional<QRegularExpression>(QRegularExpression(command.writes))});
        return list;
    }();
    const std::optional<QStringList> words = prefixWords(prefix);
    if (!words) return false;
    for (const Made& command : made) {
        if (!startsWith(*words, command.words)) continue;
        if (!command.writes) return true;
        for (qsizetype i = 1; i < words->size(); ++i)
            if (command.writes->match(words->at(i)).hasMatch()) return false;
        return true;
    }
    return false;
}

QString denyWords(const QString& entry) {
    QString kept;
    for (const QChar c : entry) {
        const bool plain = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
                           (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || QStringLiteral("._/- ").contains(c);
        if (plain) kept += c;
    }
    return kept.split(QLatin1Char(' '), Qt::SkipEmptyParts).join(QLatin1Char(' '));
}

QString guardProgram(const QStringList& allowed, const QStringList& deny) {
    QString program = QStringLiteral("BEGIN {\n  sq = sprintf(\"%c\", 39)\n");
    // Moving into a folder and printing words change nothing, and the tools write lines with them.
    for (const QString& prefix : QStringList{QStringLiteral("cd"), QStringLiteral("echo")} + allowed)
        if (prefixWords(prefix)) program += QStringLiteral("  allow[++na] = ") + literal(prefix) + QLatin1Char('\n');
    for (const QString& entry : deny) {
        const QString words = denyWords(entry);
        if (!words.isEmpty()) program += QStringLiteral("  deny[++nd] = ") + literal(words) + QLatin1Char('\n');
    }
    for (const Command& command : table())
        if (!command.writes.isEmpty())
            program += QStringLiteral("  writes[") + literal(commandName(command.prefix)) + QStringLiteral("] = ") +
                       literal(command.writes) + QLatin1Char('\n');
    return program + QLatin1Char('}') + QString::fromLatin1(guardBody);
}

}
