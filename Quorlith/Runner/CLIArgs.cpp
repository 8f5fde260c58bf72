/*
 * Builds, limits and checks the command lines of the AI tools, and reads back what the tools
 * print. buildArguments() makes the base line for an engine and a toolset; the launch, computer,
 * effort and quick-chat functions each take such a list and return a changed copy. effectiveMode()
 * clamps a requested mode to this computer's, applyPermissionMode() forces a read job back to a
 * reading mode, and strayFlag() names the first flag outside the engine's own list. Apart from
 * constant tables nothing is kept between calls, so the order in which a caller applies them
 * decides the final line.
 */
#include "Quorlith/Runner/CLIArgs.h"

#include "Quorlith/Platform/PrivateFolder.h"
#include "Quorlith/Wire/Json.h"
#include "Quorlith/Wire/ServerText.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

#include <algorithm>
#include <iterator>

namespace CLIArgs {

namespace {

const QString modeRecon = QStringLiteral("recon");
const QString modeClearance = QStringLiteral("clearance");
const QString modeCommand = QStringLiteral("command");
const QString modeFullOps = QStringLiteral("full_ops");

const QString claude = QStringLiteral("claude-code");
const QString codex = QStringLiteral("codex-cli");
const QString gemini = QStringLiteral("gemini-cli");
const QString grok = QStringLiteral("grok-cli");
const QString muse = QStringLiteral("muse-code");

// Grok CLI's prompt file; the flags of a Grok CLI line go before it.
const QString promptFileFlag = QStringLiteral("--prompt-file");

// The engines buildArguments() has a branch for; any other name gets no command line at all.
const QStringList& claudeAndOthers() {
    static const QStringList engines{claude, codex, gemini, grok, muse};
    return engines;
}

// Removes every argument that starts with one of the texts.
void dropStarting(QStringList& arguments, std::initializer_list<const char*> starts) {
    // Matches by prefix, so "--dangerously" also removes
    // "--dangerously-bypass-approvals-and-sandbox". Only the matching argument goes, not the one
    // after it, so this suits flags that carry no separate value.
    arguments.removeIf([starts](const QString& argument) {
        return std::any_of(starts.begin(), starts.end(), [&argument](const char* start) { return argument.startsWith(QLatin1String(start)); });
    });
}

QStringList pair(const char* flag, const char* value) {
    return {QString::fromLatin1(flag), QString::fromLatin1(value)};
}

// Inserts `items` just before the first `marker` (appended when there is none).
QStringList insertBefore(QStringList arguments, const QString& marker, const QStringList& items) {
    const qsizetype at = arguments.indexOf(marker);
    if (at < 0) return arguments + items;
    // Adding i keeps the items in their order: two items put before a marker at 3 land at 3 and 4,
    // and the marker moves to 5.
    for (qsizetype i = 0; i < items.size(); ++i) arguments.insert(at + i, items.at(i));
    return arguments;
}

// Inserts before a last "-" (the prompt read from standard input), else at the end.
QStringList insertBeforeLastDash(QStringList arguments, const QStringList& items) {
    // Only a "-" in the last place counts as the prompt marker; the same text earlier on the line
    // could be the value of some flag.
    if (!arguments.isEmpty() && arguments.last() == QLatin1String("-")) {
        const qsizetype at = arguments.size() - 1;
        for (qsizetype i = 0; i < items.size(); ++i) arguments.insert(at + i, items.at(i));
        return arguments;
    }
    return arguments + items;
}

// The tool's own effort setting, and only that: "--effort <level>" for Claude Code, "--reasoning-effort
// <level>" for Grok CLI, "-c model_reasoning_effort=<level>" (or "--reasoning-effort") for Codex, each
// with one of the effort levels. Anything else of the service's effort list is dropped, so no
// permission flag or other setting can ride in on it.
QStringList effortOnly(const QStringList& effortArgs, const QString& engine) {
    static const QString effortKey = QStringLiteral("model_reasoning_effort=");
    QStringList kept;
    // Looks at neighbours as flag and value, so a flag at the very end without a value is dropped.
    // A kept pair moves on by two, anything else by one: in {"-x", "--effort", "high"} the pair is
    // still found at index 1.
    for (qsizetype i = 0; i + 1 < effortArgs.size(); ++i) {
        const QString& flag = effortArgs.at(i);
        const QString& value = effortArgs.at(i + 1);
        bool ok = false;
        // Both the engine and the level must fit. For Codex, "-c model_reasoning_effort=high" is
        // kept because "high" follows the key, while "-c" with any other key is dropped together
        // with its value.
        if (flag == QLatin1String("--effort")) ok = engine == claude && effortLevels().contains(value);
        else if (flag == QLatin1String("--reasoning-effort")) ok = (engine == grok || engine == codex) && effortLevels().contains(value);
        else if (flag == QLatin1String("-c"))
            ok = engine == codex && value.startsWith(effortKey) && effortLevels().contains(value.mid(effortKey.size()));
        if (ok) {
            kept << flag << value;
            ++i;
        }
    }
    return kept;
}

// Trims the two ends of the whole text; the lines inside keep their own spaces.
QString trimmedLines(const QString& text) { return text.trimmed(); }

}

ComputerLaunch ComputerLaunch::fromJson(const QJsonValue& json) {
    const JsonReader read(json);
    ComputerLaunch launch;
    // mergeComputerArgs() uses `args` only when this is true, so a launch with arguments but
    // without it changes no command line.
    launch.computer = read.boolean(QStringLiteral("computer"));
    launch.args = read.optStrings(QStringLiteral("args"));
    launch.env = read.optStringMap(QStringLiteral("env"));
    launch.why = read.optString(QStringLiteral("why"));
    return launch;
}

// Words are compared exactly, so "Full" or an unknown word gives nothing. The caller then has to
// choose, and no toolset is granted by default.
std::optional<Toolset> toolsetFromWord(const std::optional<QString>& word) {
    if (!word) return std::nullopt;
    if (*word == QLatin1String("full")) return Toolset::full;
    if (*word == QLatin1String("read")) return Toolset::read;
    if (*word == QLatin1String("none")) return Toolset::none;
    return std::nullopt;
}

// Gives the order effectiveMode() compares by: a higher number may do more. An empty result also
// serves as the test for a mode this computer does not know, so a new mode needs a rank here and a
// row in modeFlags() for each engine.
std::optional<int> modeRank(const QString& mode) {
    if (mode == modeRecon) return 0;
    if (mode == modeClearance) return 1;
    if (mode == modeCommand) return 2;
    if (mode == modeFullOps) return 3;
    return std::nullopt;
}

// Looks up this computer's own flags for a mode; an unknown engine or mode gives nothing, which
// the callers here turn into an empty list. For Codex, Muse Code and Grok CLI the two lowest modes
// share the same flags, so there they differ in rank but not on the command line. Codex's highest
// mode is a single flag without a value, which applyLaunch() has to allow for.
std::optional<QStringList> modeFlags(const QString& engine, const QString& mode) {
    static const QMap<QString, QMap<QString, QStringList>> table{
        {claude,
         {{modeRecon, pair("--permission-mode", "plan")},
          {modeClearance, pair("--permission-mode", "default")},
          {modeCommand, pair("--permission-mode", "acceptEdits")},
          {modeFullOps, pair("--permission-mode", "bypassPermissions")}}},
        {codex,
         {{modeRecon, pair("--sandbox", "read-only")},
          {modeClearance, pair("--sandbox", "read-only")},
          {modeCommand, pair("--sandbox", "workspace-write")},
          {modeFullOps, {QStringLiteral("--dangerously-bypass-approvals-and-sandbox")}}}},
        {gemini,
         {{modeRecon, pair("--approval-mode", "plan")},
          {modeClearance, pair("--approval-mode", "default")},
          {modeCommand, pair("--approval-mode", "auto_edit")},
          {modeFullOps, pair("--approval-mode", "yolo")}}},
        {muse,
         {{modeRecon, pair("--approval-mode", "untrusted")},
          {modeClearance, pair("--approval-mode", "untrusted")},
          {modeCommand, pair("--approval-mode", "on-request")},
          {modeFullOps, pair("--approval-mode", "never")}}},
        {grok,
         {{modeRecon, pair("--permission-mode", "plan")},
          {modeClearance, pair("--permission-mode", "plan")},
          {modeCommand, pair("--permission-mode", "acceptEdits")},
          {modeFullOps, pair("--permission-mode", "bypassPermissions")}}},
    };
    const auto row = table.constFind(engine);
    if (row == table.constEnd()) return std::nullopt;
    const auto cell = row->constFind(mode);
    if (cell == row->constEnd()) return std::nullopt;
    return *cell;
}

// Takes the lower of the mode asked for and this computer's ceiling. With the cap "clearance" and
// a launch asking for "full_ops", rank 1 is below 3: the result is "clearance", lowered and
// read-only. With `cleared` set, the ceiling becomes "command" (rank 2), so the result is
// "command", still lowered, and read-only only if the launch asked for that.
Effective effectiveMode(const std::optional<Launch>& launch, const QString& engine, const QString& cap, bool cleared) {
    // An unknown cap counts as "command". From here on the ceiling is a known mode, which is what
    // makes dereferencing its rank below valid.
    QString ceiling = modeRank(cap) ? cap : modeCommand;
    // Only "clearance" is lifted, and only by one step; a cap of "recon" stays as it is even when
    // the job was cleared.
    if (cleared && ceiling == modeClearance) ceiling = modeCommand;
    if (!launch) {
        // Without a launch a tool runs with its own flags for the toolset, which act at the "command"
        // level; below that this computer's mode is put in their place.
        if (*modeRank(ceiling) >= *modeRank(modeCommand)) return {};
        Launch made;
        made.mode = ceiling;
        made.modeArgs = modeFlags(engine, ceiling).value_or(QStringList());
        made.readOnly = true;
        return {made, true};
    }
    // A launch that names no mode, or one this computer does not know, asks for nothing beyond the tool's
    // own flags for the toolset, which act at the "command" level: below that this computer's mode
    // still holds, and it never brings a higher mode than that.
    const QString asked = launch->mode && modeRank(*launch->mode) ? *launch->mode : modeCommand;
    // Strictly lower: a launch that asks for exactly the ceiling is not reported as lowered.
    const bool lowered = *modeRank(ceiling) < *modeRank(asked);
    const QString mode = lowered ? ceiling : asked;

    Launch made;
    // Carried along because applyLaunch() compares it with the engine before it lets any effort
    // flag through.
    made.provider = launch->provider;
    made.mode = mode;
    // Looked up from the mode; the launch's own mode flags are not copied.
    made.modeArgs = modeFlags(engine, mode).value_or(QStringList());
    made.effortArgs = effortOnly(launch->effortArgs, engine);
    // A reading mode always makes a read job, whatever the service says, and the service's ask for a read
    // job always stands: lowering a launch to this computer's mode only ever narrows what it may do, so
    // it never turns a job the service asked to run read-only into one that writes.
    made.readOnly = mode == modeRecon || mode == modeClearance || launch->readOnly == true;
    return {made, lowered};
}

// The one list that effortOnly(), applyEffort() and quickChatArgs() check a level against before
// it reaches a command line. The comparison is exact, so "High" is not a level.
const QStringList& effortLevels() {
    static const QStringList levels{QStringLiteral("low"), QStringLiteral("medium"), QStringLiteral("high"),
                                    QStringLiteral("xhigh"), QStringLiteral("max")};
    return levels;
}

// Muse Code is not in this list, so mergeComputerArgs() hands its line back unchanged.
const QStringList& computerEngines() {
    static const QStringList engines{claude, codex, gemini, grok};
    return engines;
}

// Checks the base first, so nothing is created inside a folder that fails the check, then checks
// the new folder by itself as well.
std::optional<QString> makeQuickChatFolder(const QString& base) {
    if (!PrivateFolder::isPrivateFolder(base)) return std::nullopt;
    const QString folder = QDir::cleanPath(base) + QStringLiteral("/quorlith-chat");
    // mkdir() also fails when the folder exists from an earlier chat, so its result is not used;
    // the check after it decides.
    QDir().mkdir(folder);
    if (!PrivateFolder::isPrivateFolder(folder)) return std::nullopt;
    return folder;
}


// Has three outcomes: nothing for an unknown engine, a result with only `refused` set for a bad
// model name, or a command line. Where the prompt goes depends on the engine: into `input` for
// Claude Code, Codex and Gemini CLI, into a file for Grok CLI, onto the line for Muse Code. A
// missing read guard or prompt file does not stop the build; the caller learns of it through
// `unguarded` or `unwritten`.
std::optional<Built> buildArguments(const QString& engine, const QString& prompt, const std::optional<QString>& model,
                                    Toolset toolset, const QStringList& folders, const QString& runFolder,
                                    const QString& mcpConfig, const std::optional<ReadRule>& readRule,
                                    const std::optional<QStringList>& readAllow, const std::optional<QString>& configFolder) {
    const bool useModel = model && !model->isEmpty();
    // The first folder and the others are passed in different ways. With /a, /b and /c, `first` is
    // /a and `extra` holds /b and /c; with no folder or one, `extra` is empty.
    const QStringList extra = folders.mid(1);
    const QString first = folders.isEmpty() ? runFolder : folders.first();
    Built built;
    if (!claudeAndOthers().contains(engine)) return std::nullopt;
    // The model goes on the command line as an argument of its own; a name that is not one (a flag,
    // a line break, a path of words) never does.
    if (useModel && !isModelName(*model)) {
        built.refused = QStringLiteral("The model this job names is not a valid model name, so nothing ran. Pick the model "
                                       "again in quorlith, then send the job again.");
        return built;
    }
    QStringList& a = built.arguments;
    if (engine == claude) {
        a << QStringLiteral("-p") << QStringLiteral("--output-format") << QStringLiteral("stream-json")
          << QStringLiteral("--verbose") << QStringLiteral("--include-partial-messages") << claudeBaseArgs(mcpConfig);
        switch (toolset) {
        case Toolset::full:
            a << pair("--permission-mode", "acceptEdits") << QStringLiteral("--allowed-tools") << fullTools();
            for (const QString& folder : extra) a << QStringLiteral("--add-dir") << folder;
            // With no folders given, the folder above the run folder is added. Cleaning the path
            // first matters: "/x/run/" becomes "/x/run", whose path() is "/x", while with the
            // trailing slash it would be "/x/run" itself.
            if (folders.isEmpty()) a << QStringLiteral("--add-dir") << QFileInfo(QDir::cleanPath(runFolder)).path();
            break;
        case Toolset::read: {
            const QStringList deny = readRule && readRule->deny ? *readRule->deny : QStringList();
            const ReadPlan plan = readPlan(readRule ? readRule->args : std::nullopt, readAllow);
            const std::optional<QString> settings = configFolder ? readGuardSettings(plan.commands, deny, *configFolder) : std::nullopt;
            // The guard takes the place of the value that follows "--settings" among the base
            // arguments, so that flag must be on the line with a value whenever guard settings
            // were made. Without them the base value stays and the result is marked unguarded.
            const qsizetype at = a.indexOf(QStringLiteral("--settings"));
            if (settings) a[at + 1] = *settings;
            else built.unguarded = true;
            a << plan.args;
            for (const QString& folder : extra) a << QStringLiteral("--add-dir") << folder;
            break;
        }
        case Toolset::none: a << QStringLiteral("--tools") << QString(); break;
        }
        if (useModel) a << QStringLiteral("--model") << *model;
        built.input = prompt;
    } else if (engine == codex) {
        // In this branch and the ones below, `read` and `none` give the same line; only `full`
        // changes the mode flag.
        a << QStringLiteral("exec") << QStringLiteral("--skip-git-repo-check") << QStringLiteral("--sandbox")
          << (toolset == Toolset::full ? QStringLiteral("workspace-write") : QStringLiteral("read-only"))
          << QStringLiteral("-C") << first;
        if (useModel) a << QStringLiteral("-m") << *model;
        // Stands for the prompt on standard input and has to stay last: insertBeforeLastDash()
        // recognises it only there, and would append behind anything that followed it.
        a << QStringLiteral("-");
        built.input = prompt;
    } else if (engine == gemini) {
        a << QStringLiteral("-o") << QStringLiteral("text") << QStringLiteral("--approval-mode")
          << (toolset == Toolset::full ? QStringLiteral("auto_edit") : QStringLiteral("plan"));
        for (const QString& folder : extra) a << QStringLiteral("--include-directories") << folder;
        if (useModel) a << QStringLiteral("-m") << *model;
        // Without "-p" and with its input piped, Gemini CLI runs once, headless, on what it reads there.
        built.input = prompt;
    } else if (engine == muse) {
        a << QStringLiteral("exec") << QStringLiteral("--json") << QStringLiteral("--approval-mode")
          << (toolset == Toolset::full ? QStringLiteral("on-request") : QStringLiteral("untrusted"));
        if (useModel) a << QStringLiteral("-m") << *model;
        // Muse Code takes its prompt only as an argument, so it stays readable on the command line
        // (see the README). The prompt is the last argument; "--" keeps one that begins with "-" from
        // reading as a flag.
        a << QStringLiteral("--") << prompt;
    } else if (engine == grok) {
        a << QStringLiteral("--output-format") << QStringLiteral("json") << QStringLiteral("--permission-mode")
          << (toolset == Toolset::full ? QStringLiteral("acceptEdits") : QStringLiteral("plan")) << QStringLiteral("--cwd")
          << first;
        if (useModel) a << QStringLiteral("-m") << *model;
        // Grok CLI reads no prompt on its input; it takes it from a file, which is the owner's alone.
        const std::optional<QString> file = configFolder ? writePromptFile(prompt, *configFolder) : std::nullopt;
        // The prompt file goes last, and applyEffort() and mergeComputerArgs() later insert their
        // flags before it. Without a config folder, or when the file could not be written, the
        // line carries no prompt and `unwritten` says so.
        if (file) a << promptFileFlag << *file;
        else built.unwritten = true;
    } else {
        return std::nullopt;
    }
    return built;
}

// Works in two stages. First every element of the launch is checked, and one that does not fit
// leaves the whole line unchanged, not just without that element. Then the flags are put together
// from the mode's name and the filtered effort pairs, so the text of the launch's mode flags is
// never copied to the line.
QStringList applyLaunch(const std::optional<Launch>& launch, QStringList arguments, const QString& engine) {
    if (!launch) return arguments;
    // Instructions written for another tool bring it no effort setting; the mode is this computer's
    // own and holds for whichever tool runs the job.
    const bool forThisTool = !launch->provider || *launch->provider == engine;
    static const QStringList accepted{QStringLiteral("--permission-mode"), QStringLiteral("--sandbox"),
                                      QStringLiteral("--approval-mode"),
                                      QStringLiteral("--dangerously-bypass-approvals-and-sandbox"),
                                      QStringLiteral("--effort"), QStringLiteral("--reasoning-effort"), QStringLiteral("-c")};
    // One to sixty plain characters: "workspace-write" and "model_reasoning_effort=high" fit,
    // while a value with a space, a slash or a quote makes the whole launch ignored.
    static const QRegularExpression value(QStringLiteral("^[A-Za-z0-9_=.-]{1,60}$"));
    const QStringList all = launch->modeArgs + launch->effortArgs;
    for (qsizetype i = 0; i < all.size(); ++i) {
        const QString& element = all.at(i);
        // An element is either a known flag or a plain value, and the list must begin with a flag,
        // since a value in front would belong to none.
        if (element.startsWith(QLatin1Char('-'))) {
            if (!accepted.contains(element)) return arguments;
            // "-c" sets any setting of Codex; only the effort may be set so.
            if (element == QLatin1String("-c") &&
                (i + 1 >= all.size() || !all.at(i + 1).startsWith(QLatin1String("model_reasoning_effort="))))
                return arguments;
        } else if (i == 0 || !value.match(element).hasMatch()) {
            return arguments;
        }
    }
    // The permission flags are this computer's own for the launch's mode (the runner has clamped the
    // mode to this computer's highest one), never the service's; of the effort flags only the tool's
    // effort setting passes.
    const QStringList modeArgs =
        launch->modeArgs.isEmpty() || !launch->mode ? QStringList() : modeFlags(engine, *launch->mode).value_or(QStringList());
    const QStringList effortArgs = forThisTool ? effortOnly(launch->effortArgs, engine) : QStringList();
    // The pair already on the line goes before the new one is added, or the line would name two
    // modes. For Codex in "command" mode, {"exec", "--sandbox", "read-only", "-"} first loses the
    // sandbox pair and then becomes {"exec", "--sandbox", "workspace-write", "-"}.
    if (!modeArgs.isEmpty()) {
        for (const QString& flag : {QStringLiteral("--permission-mode"), QStringLiteral("--sandbox"), QStringLiteral("--approval-mode")}) {
            // Codex's bypass flag replaces the sandbox setting without naming it, so it counts as
            // "--sandbox" here; otherwise the old pair would stay beside it.
            const bool named = modeArgs.contains(flag) ||
                               (flag == QLatin1String("--sandbox") &&
                                modeArgs.contains(QStringLiteral("--dangerously-bypass-approvals-and-sandbox")));
            if (!named) continue;
            const qsizetype at = arguments.indexOf(flag);
            if (at >= 0 && at + 1 < arguments.size()) arguments.remove(at, 2);
        }
    }
    const QStringList added = modeArgs + effortArgs;
    if (engine == codex) return insertBeforeLastDash(arguments, added);
    // Muse Code's prompt follows its "--", and flags after that would only be words of the prompt.
    if (engine == muse) return insertBefore(arguments, QStringLiteral("--"), added);
    return arguments + added;
}

// Works in two steps: for every toolset it removes flags joined to their value by "=", and for a
// read job it then also forces the engine's reading mode. An engine without a branch below gets
// only the first step.
QStringList applyPermissionMode(QStringList arguments, const QString& engine, Toolset toolset) {
    // Muse Code's prompt, after its "--", is the owner's words: none of it is read as a flag.
    const qsizetype marker = engine == muse ? arguments.indexOf(QStringLiteral("--")) : -1;
    // Keeps the "--" with the prompt, and both are joined on again at each return. {"exec", "--",
    // "--yolo"} is split after "exec", so the prompt "--yolo" survives the removals below.
    const QStringList prompt = marker >= 0 ? arguments.mid(marker) : QStringList();
    QStringList a = marker >= 0 ? arguments.mid(0, marker) : arguments;
    // This computer writes each of these flags with its value in an argument of its own, never as
    // "--flag=value": that form can only have come from elsewhere, in any mode.
    a.removeIf([](const QString& argument) { return argument.contains(QLatin1Char('=')) && widensPermissions(argument); });
    // The other toolsets stop here: "--sandbox=x" is gone for them, but "--sandbox" with its value
    // in the next argument stays as it was.
    if (toolset != Toolset::read) return a + prompt;
    // Rewrites the value after every occurrence, so the outcome does not depend on which of
    // several equal flags the tool obeys. The return value tells the caller whether the flag still
    // has to be added.
    const auto setEvery = [&a](const QString& flag, const QString& to) {
        bool any = false;
        for (qsizetype i = 0; i + 1 < a.size(); ++i)
            if (a.at(i) == flag) {
                a[i + 1] = to;
                any = true;
            }
        return any;
    };
    // Sets the first pair's value and removes every later pair; whether a pair was there.
    const auto keepFirst = [&a](const QString& flag, const QString& to) {
        bool first = true;
        // The index stays put after a removal, because the next arguments move into its place. For
        // "read-only", {"--sandbox", "a", "--sandbox", "b"} ends as {"--sandbox", "read-only"}.
        for (qsizetype i = 0; i + 1 < a.size();) {
            if (a.at(i) != flag) {
                ++i;
                continue;
            }
            if (first) {
                a[i + 1] = to;
                first = false;
                i += 2;
            } else {
                a.remove(i, 2);
            }
        }
        return !first;
    };
    // A read-only job keeps the tool's reading mode whatever else is on the line: every way past
    // the tool's approvals goes, and its mode flag reads the reading mode (added when missing).
    if (engine == claude) {
        dropStarting(a, {"--dangerously", "--allow-dangerously"});
        if (!setEvery(QStringLiteral("--permission-mode"), QStringLiteral("plan"))) a << pair("--permission-mode", "plan");
    } else if (engine == codex) {
        dropStarting(a, {"--dangerously", "--allow-dangerously", "--full-auto", "--yolo"});
        if (!keepFirst(QStringLiteral("--sandbox"), QStringLiteral("read-only")))
            a = insertBeforeLastDash(a, pair("--sandbox", "read-only"));
    } else if (engine == gemini) {
        dropStarting(a, {"--yolo", "--dangerously", "--allow-dangerously"});
        // Compared as a whole argument; given to dropStarting(), "-y" would take every argument
        // that merely begins with it.
        a.removeAll(QStringLiteral("-y"));
        if (!keepFirst(QStringLiteral("--approval-mode"), QStringLiteral("plan"))) a = pair("--approval-mode", "plan") + a;
    } else if (engine == muse) {
        dropStarting(a, {"--yolo", "--dangerously", "--allow-dangerously", "--full-auto"});
        if (!setEvery(QStringLiteral("--approval-mode"), QStringLiteral("untrusted"))) a << pair("--approval-mode", "untrusted");
    } else if (engine == grok) {
        dropStarting(a, {"--dangerously", "--allow-dangerously"});
        if (!setEvery(QStringLiteral("--permission-mode"), QStringLiteral("plan")))
            a = insertBefore(a, promptFileFlag, pair("--permission-mode", "plan"));
    }
    return a + prompt;
}

// The first character must be a letter or a digit, so a name cannot read as a flag; up to 127 more
// may follow. "org/model:tag" fits, while "-m", "my model" and an empty name do not.
bool isModelName(const QString& model) {
    static const QRegularExpression name(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9._:/@+-]{0,127}$"));
    return name.match(model).hasMatch();
}

// Compares beginnings, so "--sandbox" and "--sandbox=x" both match. It is therefore true for flags
// buildArguments() writes itself, such as "--add-dir"; applyPermissionMode() tells those apart by
// also asking for a "=".
bool widensPermissions(const QString& argument) {
    static const char* const starts[] = {"--mcp-config", "--settings",     "--add-dir",       "--permission-mode",
                                         "--dangerously", "--allow-dangerously", "--tools",   "--allowed-tools",
                                         "--yolo",       "--sandbox",      "--approval-mode", "--full-auto"};
    return std::any_of(std::begin(starts), std::end(starts),
                       [&argument](const char* start) { return argument.startsWith(QLatin1String(start)); });
}

// The flags strayFlag() accepts for each engine. A flag newly added by buildArguments(),
// quickChatArgs() or the mode and effort functions needs an entry here too, or strayFlag() will
// report it. An unknown engine has an empty list, so every argument with a leading dash counts as
// stray.
const QStringList& ownFlags(const QString& engine) {
    static const QMap<QString, QStringList> table{
        {claude,
         {"-p", "--output-format", "--verbose", "--include-partial-messages", "--settings", "--strict-mcp-config",
          "--mcp-config", "--no-chrome", "--no-session-persistence", "--permission-mode", "--allowed-tools",
          "--disallowed-tools", "--add-dir", "--tools", "--model", "--effort", "--setting-sources", "--disable-slash-commands"}},
        {codex,
         {"--skip-git-repo-check", "--sandbox", "-C", "-m", "-", "-c", "--dangerously-bypass-approvals-and-sandbox",
          "--reasoning-effort"}},
        {gemini, {"-o", "--approval-mode", "--include-directories", "-m", "-e"}},
        {muse, {"--json", "--approval-mode", "-m", "--"}},
        {grok, {"--output-format", "--permission-mode", "--cwd", "-m", promptFileFlag, "--reasoning-effort"}},
    };
    static const QStringList none;
    const auto row = table.constFind(engine);
    return row == table.constEnd() ? none : *row;
}

// Looks at each argument by itself, without knowing which are values, so a value that begins with
// "-" is reported as well unless it is in the list. The comparison is exact: "--model=x" is stray
// for Claude Code although "--model" is known.
std::optional<QString> strayFlag(const QString& engine, const QStringList& arguments) {
    const QStringList& own = ownFlags(engine);
    // Muse Code's prompt is its last argument, after "--".
    const bool prompt = engine == muse && arguments.size() >= 2 && arguments.at(arguments.size() - 2) == QLatin1String("--");
    // Leaves out only the last argument, and only when "--" stands right before it. For {"exec",
    // "--", "-x"} the end is 2, so the prompt "-x" is not taken for a flag.
    const qsizetype end = prompt ? arguments.size() - 1 : arguments.size();
    for (qsizetype i = 0; i < end; ++i) {
        const QString& argument = arguments.at(i);
        if (argument.startsWith(QLatin1Char('-')) && !own.contains(argument)) return argument;
    }
    return std::nullopt;
}

QString strayFlagSentence() {
    return QStringLiteral("This job's command line held a setting this computer does not give its AI tools, so nothing ran.");
}

QStringList readNotes(const QString& engine, Toolset toolset, const std::optional<ReadRule>& readRule,
                      const std::optional<QStringList>& readAllow) {
    if (engine != claude || toolset != Toolset::read) return {};
    // Builds the same plan as the read branch of buildArguments(), so it must be given the same
    // rule and allow list for the notes to fit the command line.
    return readPlan(readRule ? readRule->args : std::nullopt, readAllow).notes;
}

// Adds the launch's extra arguments where each engine can take them: before the "-" for Codex,
// before the prompt file for Grok CLI, at the end for Gemini CLI. For Claude Code they are merged
// one by one with flags already on the line.
QStringList mergeComputerArgs(QStringList arguments, const QString& engine, const std::optional<ComputerLaunch>& computer) {
    if (!computer || !computer->computer || !computer->args || computer->args->isEmpty() ||
        !computerEngines().contains(engine))
        return arguments;
    const QStringList& extra = *computer->args;
    if (engine == codex) return insertBefore(arguments, QStringLiteral("-"), extra);
    if (engine == gemini) return arguments + extra;
    if (engine == grok) return insertBefore(arguments, promptFileFlag, extra);
    // Collects what has nothing on the line to merge with; it is appended at the end in its
    // original order.
    QStringList aside;
    for (qsizetype i = 0; i < extra.size();) {
        const QString& element = extra.at(i);
        // A second configuration is merged into the value already on the line, so the flag is not
        // repeated. Both arguments are used up, hence the step of two.
        if (element == QLatin1String("--mcp-config") && i + 1 < extra.size()) {
            const qsizetype at = arguments.indexOf(element);
            if (at >= 0 && at + 1 < arguments.size()) arguments[at + 1] = mergeMCPConfig(arguments.at(at + 1), extra.at(i + 1));
            else aside << element << extra.at(i + 1);
            i += 2;
        } else if (element == QLatin1String("--allowed-tools") && i + 1 < extra.size()) {
            // The new value goes directly behind the flag and the old ones stay behind it: adding
            // B to {"--allowed-tools", "A"} gives {"--allowed-tools", "B", "A"}.
            const qsizetype at = arguments.indexOf(element);
            if (at >= 0) arguments.insert(at + 1, extra.at(i + 1));
            else aside << element << extra.at(i + 1);
            i += 2;
        } else {
            aside << element;
            ++i;
        }
    }
    return arguments + aside;
}

// Fills in a level only where the line has none, so an effort set earlier, for example by
// applyLaunch(), wins. An unknown level changes nothing, and neither does any level for Gemini CLI
// or Muse Code.
QStringList applyEffort(QStringList arguments, const QString& engine, const std::optional<QString>& effort) {
    if (!effort || !effortLevels().contains(*effort)) return arguments;
    if (engine == claude) {
        if (!arguments.contains(QStringLiteral("--effort"))) arguments << QStringLiteral("--effort") << *effort;
    } else if (engine == codex) {
        // Searches for the key with any level behind it, since "-c" alone may carry another
        // setting. When the key is missing, {"exec", "-"} with "high" becomes {"exec", "-c",
        // "model_reasoning_effort=high", "-"}.
        const bool set = std::any_of(arguments.begin(), arguments.end(), [](const QString& a) {
            return a.startsWith(QLatin1String("model_reasoning_effort="));
        });
        if (!set)
            arguments = insertBeforeLastDash(arguments, {QStringLiteral("-c"), QStringLiteral("model_reasoning_effort=") + *effort});
    } else if (engine == grok) {
        if (!arguments.contains(QStringLiteral("--reasoning-effort")))
            arguments = insertBefore(arguments, promptFileFlag, {QStringLiteral("--reasoning-effort"), *effort});
    }
    return arguments;
}

// Only Codex and Grok CLI carry the effort here; for Claude Code and Gemini CLI it is ignored. The
// list is empty for Muse Code, and for Grok CLI without a known level, which callers must expect.
QStringList quickChatArgs(const QString& engine, const std::optional<QString>& effort) {
    const std::optional<QString> level = effort && effortLevels().contains(*effort) ? effort : std::nullopt;
    if (engine == claude)
        return {QStringLiteral("--setting-sources"), QStringLiteral("project,local"), QStringLiteral("--disable-slash-commands")};
    if (engine == codex) {
        // A limit of zero bytes keeps Codex from loading project instructions, which is what
        // quickChatNote() tells the owner.
        QStringList args{QStringLiteral("-c"), QStringLiteral("project_doc_max_bytes=0")};
        if (level) args << QStringLiteral("-c") << QStringLiteral("model_reasoning_effort=") + *level;
        return args;
    }
    if (engine == gemini) return {QStringLiteral("-e"), QStringLiteral("none")};
    if (engine == grok && level) return {QStringLiteral("--reasoning-effort"), *level};
    return {};
}

QStringList insertQuickChatArgs(QStringList arguments, const QString& engine, const std::optional<QString>& effort) {
    const QStringList quick = quickChatArgs(engine, effort);
    // Muse Code leaves here, so nothing is ever appended behind the "--" of its prompt.
    if (quick.isEmpty()) return arguments;
    if (engine == codex && !arguments.isEmpty() && arguments.last() == QLatin1String("-"))
        return insertBeforeLastDash(arguments, quick);
    // Grok CLI's flags have to stand before the prompt file, so it alone passes on to the
    // insertion below; the others can take theirs at the end.
    if (engine != grok) return arguments + quick;
    return insertBefore(arguments, promptFileFlag, quick);
}

QString quickChatNote(const QString& engine) {
    if (engine == claude) return QStringLiteral("quick chat: your personal Claude Code setup is skipped");
    if (engine == codex) return QStringLiteral("quick chat: project files are skipped; your global Codex instructions still load");
    if (engine == gemini)
        return QStringLiteral("quick chat: project files and extras are skipped; your global Gemini instructions still load");
    if (engine == grok) return QStringLiteral("quick chat: project files are skipped; your global Grok settings still load");
    return QStringLiteral("quick chat, no tools");
}

QMap<QString, QString> compactWindowEnvironment(const std::optional<qint64>& window) {
    // A missing or out-of-range size becomes 400000 and is not moved to the nearest limit: 50000
    // gives 400000, while 100000 and 2000000 are kept.
    const qint64 n = window && *window >= 100000 && *window <= 2000000 ? *window : 400000;
    return {{QStringLiteral("CLAUDE_CODE_AUTO_COMPACT_WINDOW"), QString::number(n)}};
}

// Appends each follow-up as a "- " line in the given order, under one heading. Blank ones are
// skipped, and when none has any text the prompt comes back unchanged, without the heading.
QString promptWithFollowUps(const QString& prompt, const std::optional<QList<FollowUp>>& followUps) {
    QStringList lines;
    if (followUps)
        for (const FollowUp& followUp : *followUps) {
            const QString text = followUp.text.trimmed();
            if (!text.isEmpty()) lines << QStringLiteral("- ") + text;
        }
    if (lines.isEmpty()) return prompt;
    return prompt + QStringLiteral("\n\nThe owner added, in order:\n") + lines.join(QLatin1Char('\n'));
}

// Reads the output line by line as JSON objects, collects the answer and then decides on at most
// one error. The order decides: signed out, plan used up, any other failure, and last an empty
// answer. An answer and an error can both be set, when the tool wrote some text before it failed.
GrokOutput parseGrokOutput(const QString& standardOutput, const QString& standardError, int status) {
    static const QRegularExpression signedOut(
        QStringLiteral("\\b401\\b|unauthori[sz]ed|not (?:logged|signed) in|log ?in (?:again|required)|please (?:run|use) "
                       "[\\w-]+ login|re-?authenticate|authentication (?:failed|required|error)|(?:token|credentials?|"
                       "session) (?:has )?expired|invalid (?:api key|token|credentials)"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression usedUp(
        QStringLiteral("\\b402\\b|payment required|usage (?:balance )?exhausted|usage limit|out of (?:credits|usage)|"
                       "insufficient (?:credits|quota|balance)|quota exceeded|\\b429\\b|rate.?limit"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    static const QRegularExpression errorPrefix(QStringLiteral("^Error:\\s*"), QRegularExpression::CaseInsensitiveOption);

    GrokOutput out;
    QStringList pieces;
    std::optional<QString> errorMessage;
    bool anyObject = false;
    const QString trimmed = trimmedLines(standardOutput);
    for (const QString& line : trimmed.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QJsonDocument document = QJsonDocument::fromJson(line.toUtf8());
        // Lines that are not JSON objects are passed over, so a notice printed between the objects
        // does not end up in the answer.
        if (!document.isObject()) continue;
        anyObject = true;
        const QJsonObject object = document.object();
        // Tested before the text keys, so an error object that also has a "text" adds nothing to
        // the answer. With several error objects the last message is kept.
        if (object.value(QStringLiteral("type")) == QLatin1String("error")) {
            const QJsonValue message = object.value(QStringLiteral("message"));
            errorMessage = message.isString() ? message.toString() : QStringLiteral("an error");
        } else if (object.value(QStringLiteral("text")).isString()) {
            pieces << object.value(QStringLiteral("text")).toString();
        } else if (object.value(QStringLiteral("type")) == QLatin1String("text") && object.value(QStringLiteral("data")).isString()) {
            pieces << object.value(QStringLiteral("data")).toString();
        }
        if (object.value(QStringLiteral("sessionId")).isString()) out.sessionId = object.value(QStringLiteral("sessionId")).toString();
    }
    // The pieces are fragments of one text and are joined without a separator: "Hel" and "lo" give
    // "Hello". Raw output serves as the answer only when no line was an object; objects without
    // text leave the answer empty, which is then reported.
    out.answer = anyObject ? pieces.join(QString()).trimmed() : trimmed;

    QString source;
    // An error object counts even when the exit status is 0. Without one, a failed run is judged
    // by both streams, with standard error first so that the shortened detail begins with it.
    if (errorMessage) source = *errorMessage;
    else if (status != 0) source = standardError + QLatin1Char('\n') + standardOutput;
    source = source.trimmed();
    if (!source.isEmpty() || status != 0) {
        QString detail = source;
        // Spaces are joined first, so the detail is one line, then a leading "Error:" goes, and
        // the cut to 160 comes last so that neither uses up its length.
        detail.replace(spaces, QStringLiteral(" "));
        detail.remove(errorPrefix);
        detail = graphemePrefix(detail, 160);
        // Searches the whole source, not the shortened detail, so a telling phrase further on
        // still counts. A text that fits both patterns, such as one with 401 and 429, reads as
        // signed out.
        if (signedOut.match(source).hasMatch()) {
            out.error = QStringLiteral("Grok CLI is signed out on this computer. Run `grok login --device-auth` there, then ask again.");
        } else if (usedUp.match(source).hasMatch()) {
            out.error = QStringLiteral("Grok CLI has used up its plan's usage on this computer for now (") + detail +
                        QStringLiteral("). Nothing was switched to another AI. Try again later, or pick another AI for this chat.");
        } else {
            QString inner;
            // Status 2 with "Error: bad  flag" on standard error gives "exit 2: bad flag"; without
            // any output it is just "exit 2".
            if (status != 0) {
                inner = QStringLiteral("exit ") + QString::number(status);
                if (!detail.isEmpty()) inner += QStringLiteral(": ") + detail;
            } else {
                inner = detail.isEmpty() ? QStringLiteral("no answer") : detail;
            }
            out.error = QStringLiteral("Grok CLI stopped with an error on this computer (") + inner + QStringLiteral(").");
        }
    } else if (out.answer.isEmpty()) {
        out.error = QStringLiteral("Grok CLI answered nothing.");
    }
    return out;
}

// Reads one JSON object per line and gives nothing when no line is one, so the caller can tell
// plain output from an object without a known key. Text found on any line wins over an error from
// any other; the error is returned only when there was no text.
std::optional<ResultLines> parseResultLines(const QString& output) {
    const QStringList lines = output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (lines.isEmpty()) return std::nullopt;
    bool anyObject = false;
    std::optional<QString> text;
    std::optional<QString> error;
    for (const QString& line : lines) {
        const QJsonDocument document = QJsonDocument::fromJson(line.toUtf8());
        if (!document.isObject()) continue;
        anyObject = true;
        const QJsonObject object = document.object();
        // The order of the keys decides within one object, and a later line replaces an earlier
        // one: {"text":"a"} followed by {"result":"b","text":"c"} gives "b". An empty string is
        // passed over and the next key is tried.
        for (const char* key : {"result", "output", "text", "message", "content", "answer"}) {
            const QJsonValue value = object.value(QLatin1String(key));
            if (value.isString() && !value.toString().isEmpty()) {
                text = value.toString();
                break;
            }
        }
        // Accepts the error both as a plain string and as an object with a "message"; any other
        // form leaves an earlier error in place.
        const QJsonValue failed = object.value(QStringLiteral("error"));
        if (failed.isString() && !failed.toString().isEmpty()) error = failed.toString();
        else if (failed.isObject() && failed.toObject().value(QStringLiteral("message")).isString())
            error = failed.toObject().value(QStringLiteral("message")).toString();
    }
    if (!anyObject) return std::nullopt;
    if (text) return ResultLines{*text, std::nullopt};
    return ResultLines{QString(), error};
}

// Takes the first https link, ended by white space, a quote or an angle bracket. Punctuation of
// the sentence around it is cut from the end, so a link followed by ")." loses both signs.
std::optional<QString> firstLink(const QString& text) {
    static const QRegularExpression link(QStringLiteral("https://[^\\s\"'<>]+"));
    const QRegularExpressionMatch match = link.match(text);
    if (!match.hasMatch()) return std::nullopt;
    QString found = match.captured(0);
    const auto trimmable = [](QChar c) { return c == QLatin1Char('.') || c == QLatin1Char(',') || c == QLatin1Char(')'); };
    while (!found.isEmpty() && trimmable(found.back())) found.chop(1);
    while (!found.isEmpty() && trimmable(found.front())) found.remove(0, 1);
    if (found.isEmpty()) return std::nullopt;
    return found;
}

std::optional<QString> deviceCode(const QString& text) {
    // Two groups of four or five capitals or digits joined by a hyphen: "AB12-CD34" fits,
    // "ab12-cd34" and "ABC-DEFG" do not.
    static const QRegularExpression code(QStringLiteral("\\b[A-Z0-9]{4,5}-[A-Z0-9]{4,5}\\b"));
    const QRegularExpressionMatch match = code.match(text);
    if (!match.hasMatch()) return std::nullopt;
    return match.captured(0);
}

// Searches the text of the command without resolving any path, so nothing on the disk is touched.
// The folders are tried in the order of the list, not of the command: "ls ~/Music ~/Desktop" gives
// "Desktop".
std::optional<QString> protectedFolderName(const QString& command) {
    // The home folder's user folders on this system; they hold what a person keeps private.
    static const QStringList names{QStringLiteral("Desktop"), QStringLiteral("Documents"), QStringLiteral("Downloads"),
                                   QStringLiteral("Pictures"), QStringLiteral("Videos"), QStringLiteral("Music")};
    // Matches the home folder standing alone, as in "ls ~" or "ls $HOME/", but not "~/src", where
    // more of a path follows.
    static const QRegularExpression bareHome(QStringLiteral("(^|\\s)(~|\\$HOME|\\$\\{HOME\\})/?(\\s|$)"));
    const QString home = QDir::homePath();
    for (const QString& name : names) {
        const QString tail = QLatin1Char('/') + name;
        for (const QString& start : {QStringLiteral("~"), QStringLiteral("$HOME"), QStringLiteral("${HOME}"), home}) {
            if (command.contains(start + tail)) return name;
        }
        static const QRegularExpression underHomes(QStringLiteral("/home/[^/\\s]+/([A-Za-z]+)"));
        // Goes through every /home path in the command, so a folder of another user's home counts
        // too.
        for (auto it = underHomes.globalMatch(command); it.hasNext();) {
            if (it.next().captured(1) == name) return name;
        }
    }
    // Tried only after all the names, so a command that names one of the folders gets that more
    // exact answer.
    if (command.contains(QStringLiteral("~/*")) || command.contains(QStringLiteral("~/.")) || bareHome.match(command).hasMatch())
        return QStringLiteral("your home folder");
    return std::nullopt;
}

QString privacySentence(const QString& folder) {
    return QStringLiteral("Reading ") + folder +
           QStringLiteral(" timed out on this computer. Check that quorlith may read it (the folder's permissions, or "
                          "the desktop's settings for file access) and try again.");
}

std::optional<QString> privacyHelp(const std::optional<QString>& command, const std::optional<QString>& result) {
    // A quick way out: only a result that speaks of a timeout, in any case of letters, makes the
    // command worth searching.
    if (!command || !result || !result->contains(QStringLiteral("timed out"), Qt::CaseInsensitive)) return std::nullopt;
    const std::optional<QString> folder = protectedFolderName(*command);
    if (!folder) return std::nullopt;
    return privacySentence(*folder);
}

std::optional<QString> workspaceID(const QMap<QString, QString>& fields) {
    const QString value = fields.value(QStringLiteral("workspace")).trimmed();
    // The prefix has 7 characters, so 13 to 71 in all leaves 6 to 64 for the part behind it. A
    // missing field reads as empty text and already fails the prefix test.
    if (!value.startsWith(QLatin1String("wrkspc_")) || value.size() < 13 || value.size() > 71) return std::nullopt;
    // Starts behind the prefix, whose underscore would not pass as a letter or a number.
    for (qsizetype i = 7; i < value.size(); ++i)
        if (!value.at(i).isLetterOrNumber()) return std::nullopt;
    return value;
}

}
