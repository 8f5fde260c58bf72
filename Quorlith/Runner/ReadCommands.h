#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The shell commands a read-only job may run on this computer, and the words that would make one of
// them write. The list is this computer's own: the prefixes a job brings (its read list, the patterns
// of its read rule) count only when they start with one of these commands and carry none of its
// writing words, and the read guard lets a shell line through only when every command in it passes
// the same test (see JobConfig.cpp).
namespace ReadCommands {

struct Command {
    // The words a command line starts with ("sysctl -n"): one command, or a command and what keeps
    // it reading.
    QString prefix;
    // An extended regular expression over one later word of the command line, quotes and escapes
    // resolved: a match is a word that makes the command write or run something ("-delete" of find,
    // "-o" of sort, a new name for hostname). Empty when no word does. A command with such words
    // also refuses a word the shell would expand to file names, as a name could be one of them.
    QString writes;
};

// This platform's read commands: the default ones first, then further readers a job may name.
[[nodiscard]] const QList<Command>& table();
// The prefixes of the default ones: what a read-only job may run when its read list names none.
[[nodiscard]] const QStringList& defaults();

// The words of a prefix when it has the form of one: words of letters, digits and "._/-" parted by
// single spaces, at most 80 characters; nothing otherwise.
[[nodiscard]] std::optional<QStringList> prefixWords(const QString& prefix);

// Whether a prefix is one this computer runs for a read-only job: it has the form of one, starts
// with a command of the table and none of its later words writes.
[[nodiscard]] bool isReadPrefix(const QString& prefix);

// The word of a deny entry as the read guard compares it: letters, digits, "._/-" and single spaces
// kept, anything else left out; empty when nothing is left.
[[nodiscard]] QString denyWords(const QString& entry);

// The awk program of the read guard. It reads the JSON string of the planned shell line (escapes as
// JSON writes them) and prints one word: "ok", or why the line must not run ("writes", "nested",
// "changes", "unlisted", "unchecked", "unread"). `allowed` are the job's checked prefixes ("cd" and
// "echo" always pass too), `deny` the words the guard refuses at the start of a command.
[[nodiscard]] QString guardProgram(const QStringList& allowed, const QStringList& deny);

}
