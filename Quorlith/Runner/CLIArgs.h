#pragma once

// Launch, ReadRule and FollowUp are wire records, declared with the runner's other records.
#include "Quorlith/Wire/RunnerRecords.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

// How one job becomes the command line, standard input and environment of a local AI command-line
// tool, its configuration (Claude Code's settings and MCP servers, the read guard of read-only jobs),
// and the small readers of what such a tool prints. Pure functions of their arguments; only the folder
// makers, the read guard and the hand-over of configuration files touch the file system, and those
// write only into the user's private folders (see JobConfig.cpp).

// Which tools a job may use: everything, reading only, or none (it only answers).
enum class Toolset { full, read, none };

namespace CLIArgs {

// What the computer-control tools add to a tool's command line.
struct ComputerLaunch {
    bool computer = false;
    std::optional<QStringList> args;
    std::optional<QMap<QString, QString>> env;
    std::optional<QString> why;

    static ComputerLaunch fromJson(const QJsonValue& json);
    friend bool operator==(const ComputerLaunch&, const ComputerLaunch&) = default;
};

// The toolset of a job's word ("full", "read", "none"); nothing for any other word.
[[nodiscard]] std::optional<Toolset> toolsetFromWord(const std::optional<QString>& word);

// --- Permission modes ---------------------------------------------------------------------------------

// "recon" 0, "clearance" 1, "command" 2, "full_ops" 3; nothing for any other text.
[[nodiscard]] std::optional<int> modeRank(const QString& mode);
// The flags that set the mode for the tool; nothing for a tool outside the table.
[[nodiscard]] std::optional<QStringList> modeFlags(const QString& engine, const QString& mode);

struct Effective {
    std::optional<Launch> launch;
    bool lowered = false;
};
// The launch a job runs with on a computer whose highest mode is `cap`. It fails closed: a launch
// without a mode, or with one outside the four, counts as the highest mode; a cap outside the four
// counts as "command"; a cleared job on a "clearance" computer may go up to "command". The mode flags
// always come from this computer's table for the resulting mode (never from the service), and of the
// effort flags only the tool's effort settings pass. Without a launch the tool's own flags hold (they
// act at the "command" level), unless this computer allows less: then a launch of its mode is made.
[[nodiscard]] Effective effectiveMode(const std::optional<Launch>& launch, const QString& engine, const QString& cap,
                                      bool cleared);

// The effort values passed to a tool.
[[nodiscard]] const QStringList& effortLevels();
// The engines that can take the computer tools.
[[nodiscard]] const QStringList& computerEngines();

// --- Folders -----------------------------------------------------------------------------------------

// The quick-chat folder "quorlith-chat" inside `base` (the user's private folder), made and checked
// private; nothing when that cannot be done safely.
[[nodiscard]] std::optional<QString> makeQuickChatFolder(const QString& base);
// The owner's own MCP servers for jobs: "quorlith/job-mcp.json" in the configuration folder
// ($XDG_CONFIG_HOME, else ".config" under `home`).
[[nodiscard]] QString jobMCPFile(const QString& home);
// The MCP configuration text of a job: that file's text when it is an object with an "mcpServers"
// object, else the empty form {"mcpServers":{}}.
[[nodiscard]] QString jobMCPConfig(const QString& home);
// The servers of a configuration text (an empty object for anything else).
[[nodiscard]] QJsonObject mcpServers(const QString& config);
// The servers of both, the extra's winning on a name, as compact JSON with sorted keys.
[[nodiscard]] QString mergeMCPConfig(const QString& base, const QString& extra);

// --- Claude Code's configuration and the read guard ----------------------------------------------

// Claude Code's settings text: the channel plugins switched off.
[[nodiscard]] QString pluginSettings();
// The fixed middle of Claude Code's arguments: settings, MCP servers (the text; handOverConfig puts
// it into a private file before the tool starts), no browser, no session kept.
[[nodiscard]] QStringList claudeBaseArgs(const QString& mcpConfig);
// The tools of a full Claude Code job (the shell commands are this platform's reading commands).
[[nodiscard]] const QStringList& fullTools();
// The commands a read-only job may run when the job names none, for this platform.
[[nodiscard]] const QStringList& defaultReadCommands();
// The command words the read guard always refuses, for this platform.
[[nodiscard]] const QStringList& defaultGuardWords();
// What a read-only Claude Code job may do, from the job's read rule and read list checked against this
// computer's read table: a read rule's arguments are taken only when this computer's own read rule
// could have written every one of them, and only the prefixes of the read list that are read commands
// here (ReadCommands) count; otherwise this computer's own read rule, of the read list's good prefixes
// or the default read commands, runs.
struct ReadPlan {
    QStringList args;      // the read-rule arguments of the command line
    QStringList commands;  // the command prefixes the read guard lets through
    QStringList notes;     // for the job's log: what of the job's rule was not used, and why
};
[[nodiscard]] ReadPlan readPlan(const std::optional<QStringList>& ruleArgs, const std::optional<QStringList>& readAllow);
// The read-rule arguments of a read-only Claude Code job (readPlan's).
[[nodiscard]] QStringList readRuleArgs(const std::optional<QStringList>& ruleArgs, const std::optional<QStringList>& readAllow);
// The notes of readPlan for a job of the engine and toolset (none where no read rule is used).
[[nodiscard]] QStringList readNotes(const QString& engine, Toolset toolset, const std::optional<ReadRule>& readRule,
                                    const std::optional<QStringList>& readAllow);
// "Bash(<prefix>:*)" for each prefix.
[[nodiscard]] QStringList bashPatterns(const QStringList& prefixes);
// One deny entry as a guard word ("Bash(rm -rf:*)" → "rm -rf"); nothing when it is dropped.
[[nodiscard]] std::optional<QString> guardWord(const QString& entry);
[[nodiscard]] QStringList guardWords(const QStringList& deny);
// The read guard: a shell script that Claude Code runs before each shell command of a read-only job,
// with the planned call as JSON on its standard input. It lets a line run (exit status 0) only when
// every command in it starts with one of the `allowed` prefixes, written plainly (no quote, escape or
// expansion in its first word), with none of that command's writing words; it refuses (exit status 2,
// the reason on standard error) a line it cannot read or that is too long to check, one that writes
// to a file, one that runs a command inside a command, one whose commands start with a refused word
// (the platform's and the `deny` entries), one with a command outside the prefixes, and one that uses
// shell features whose outcome it cannot see.
[[nodiscard]] QString readGuardScript(const QStringList& allowed, const QStringList& deny);
// Writes the guard into the private folder (owner-only, never through a link) and gives Claude Code's
// settings text with it as the hook; nothing when it could not be written, and then the job must not
// run.
[[nodiscard]] std::optional<QString> readGuardSettings(const QStringList& allowed, const QStringList& deny, const QString& folder);

// Moves each MCP configuration text of a finished Claude Code command line into a file only the owner
// can read, in the private folder, and names that file instead: the servers of a configuration may
// carry keys, and any local user can read a process's arguments. Nothing when a file could not be
// written.
[[nodiscard]] std::optional<QStringList> handOverConfig(QStringList arguments, const QString& folder);
// Writes a prompt into "prompt.txt" in the private folder, readable by the owner alone (0600); its path,
// or nothing when it could not be written safely.
[[nodiscard]] std::optional<QString> writePromptFile(const QString& prompt, const QString& folder);

// --- Command lines -----------------------------------------------------------------------------------

struct Built {
    QStringList arguments;
    std::optional<QString> input;  // the text for the tool's standard input
    // A read-only Claude Code job whose read guard could not be written: it must not run.
    bool unguarded = false;
    // A prompt that goes in a file (Grok CLI) and could not be written there: the job must not run
    // rather than put the prompt on its command line, where any local user can read it.
    bool unwritten = false;
    // A job field this computer does not put on a command line (a model name that is not one): the
    // sentence the job fails with; nothing runs.
    std::optional<QString> refused;
};
// Whether a model name is one: a letter or digit, then up to 127 of letters, digits and "._:/@+-".
[[nodiscard]] bool isModelName(const QString& model);
// Whether an argument names, alone or as "--flag=value", a flag that widens what a tool may do or
// see: its MCP servers, settings, folders, permission mode, sandbox, tools or approvals.
[[nodiscard]] bool widensPermissions(const QString& argument);
// Every flag this computer puts on a command line for the engine (empty for an engine outside the
// five).
[[nodiscard]] const QStringList& ownFlags(const QString& engine);
// The first argument of a finished command line that reads as a flag and is not one of ownFlags (a
// Muse Code prompt after its "--" is not read); nothing when there is none.
[[nodiscard]] std::optional<QString> strayFlag(const QString& engine, const QStringList& arguments);
// The sentence a job fails with when its command line holds a stray flag.
[[nodiscard]] QString strayFlagSentence();
// The argument list of one of the five tools; nothing for any other engine id. `folders` holds the
// working folder first. `configFolder` is the run's private folder, where a read-only Claude Code job's
// read guard is written.
[[nodiscard]] std::optional<Built> buildArguments(const QString& engine, const QString& prompt,
                                                  const std::optional<QString>& model, Toolset toolset,
                                                  const QStringList& folders, const QString& runFolder,
                                                  const QString& mcpConfig, const std::optional<ReadRule>& readRule,
                                                  const std::optional<QStringList>& readAllow,
                                                  const std::optional<QString>& configFolder = std::nullopt);
[[nodiscard]] QStringList applyLaunch(const std::optional<Launch>& launch, QStringList arguments, const QString& engine);
[[nodiscard]] QStringList applyPermissionMode(QStringList arguments, const QString& engine, Toolset toolset);
[[nodiscard]] QStringList mergeComputerArgs(QStringList arguments, const QString& engine,
                                            const std::optional<ComputerLaunch>& computer);
[[nodiscard]] QStringList applyEffort(QStringList arguments, const QString& engine, const std::optional<QString>& effort);
[[nodiscard]] QStringList quickChatArgs(const QString& engine, const std::optional<QString>& effort);
[[nodiscard]] QStringList insertQuickChatArgs(QStringList arguments, const QString& engine,
                                              const std::optional<QString>& effort);
[[nodiscard]] QString quickChatNote(const QString& engine);
[[nodiscard]] QMap<QString, QString> compactWindowEnvironment(const std::optional<qint64>& window);
[[nodiscard]] QString promptWithFollowUps(const QString& prompt, const std::optional<QList<FollowUp>>& followUps);

// --- Readers of what tools print ---------------------------------------------------------------------

struct GrokOutput {
    QString answer;
    std::optional<QString> sessionId;
    std::optional<QString> error;
};
[[nodiscard]] GrokOutput parseGrokOutput(const QString& standardOutput, const QString& standardError, int status);

struct ResultLines {
    QString text;
    std::optional<QString> error;
};
[[nodiscard]] std::optional<ResultLines> parseResultLines(const QString& output);

// The first "https://" link of a text, without ".", "," and ")" at either end.
[[nodiscard]] std::optional<QString> firstLink(const QString& text);
// The first one-time sign-in code ("ABCD-12345") of a text.
[[nodiscard]] std::optional<QString> deviceCode(const QString& text);
// The protected folder a shell command reads, by name.
[[nodiscard]] std::optional<QString> protectedFolderName(const QString& command);
// The sentence for a shell command that timed out waiting to read a protected folder.
[[nodiscard]] std::optional<QString> privacyHelp(const std::optional<QString>& command, const std::optional<QString>& result);
// The sentence of privacyHelp for a folder name.
[[nodiscard]] QString privacySentence(const QString& folder);
// The provider workspace id of a key's fields ("workspace"), when it has that form.
[[nodiscard]] std::optional<QString> workspaceID(const QMap<QString, QString>& fields);

}
