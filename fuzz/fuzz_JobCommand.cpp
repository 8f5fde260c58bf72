#include "Quorlith/Platform/Fence.h"
#include "Quorlith/Runner/CLIArgs.h"
#include "Quorlith/Runner/ReadCommands.h"
#include "Quorlith/Wire/Json.h"
#include "Quorlith/Wire/RunnerRecords.h"

#include <QByteArray>
#include <QRegularExpression>
#include <QSet>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

// A libFuzzer target over what the service sends for a job and the command line made of it. An input
// is a claimed job as JSON (decoded as the runner decodes a claim), or, when it is not JSON, lines
// that stand for a job's read rule, read list and model. The job's command line is then built as a
// run builds it, for each of the five tools, each toolset and the highest modes below "full_ops",
// and checked: no flag outside this computer's table, none of its folder, server or settings flags
// with a value this computer did not write, no mode above the computer's highest one, no
// model argument that is not a model name, no prefix the read guard lets through that is not a read
// command here, and a guard program that the shell's quoting cannot break out of. The line is then put
// in the fence as a run puts it: nothing of the job reaches the fence's own options (everything before
// "--" is the same whatever the job), and whether the job only reads follows its mode alone.
namespace {

[[noreturn]] void broken(const char* what, const QString& engine, const QStringList& arguments) {
    std::fprintf(stderr, "job command fuzz: %s (%s): %s\n", what, qPrintable(engine), qPrintable(arguments.join(QLatin1String(" | "))));
    std::abort();
}

const QStringList engines{QStringLiteral("claude-code"), QStringLiteral("codex-cli"), QStringLiteral("gemini-cli"),
                          QStringLiteral("grok-cli"), QStringLiteral("muse-code")};
const QStringList modes{QStringLiteral("recon"), QStringLiteral("clearance"), QStringLiteral("command"), QStringLiteral("full_ops")};

// The mode flags and their values that a computer whose highest mode is `ceiling` may give the tool.
QSet<QString> modeValuesUpTo(const QString& engine, const QString& ceiling) {
    QSet<QString> values;
    for (const QString& mode : modes) {
        const QStringList flags = CLIArgs::modeFlags(engine, mode).value_or(QStringList());
        values.insert(flags.join(QLatin1Char(' ')));
        if (mode == ceiling) break;
    }
    return values;
}

// The fence's options of a run with `arguments`, up to and with the "--" that ends them.
QStringList fenceOptions(const QStringList& arguments) {
    ProcessGroup::Launch launch;
    launch.program = QStringLiteral("/usr/local/bin/tool");
    launch.arguments = arguments;
    launch.workingDirectory = QStringLiteral("/w/work");
    Fence::Sight sight;
    sight.kept << QStringLiteral("/w/work");
    const ProcessGroup::Launch fenced = Fence::wrap(launch, sight, QStringLiteral("/usr/bin/bwrap"));
    const qsizetype end = fenced.arguments.indexOf(QStringLiteral("--"));
    if (end < 0) broken("a fence without its end of options", launch.program, fenced.arguments);
    if (fenced.arguments.mid(end + 2) != arguments) broken("the job's line changed in the fence", launch.program, fenced.arguments);
    return fenced.arguments.first(end + 1);
}

void checkFence(const QString& engine, const QStringList& arguments) {
    static const QStringList reference = fenceOptions({QStringLiteral("--version")});
    if (fenceOptions(arguments) != reference) broken("a job's field in the fence's options", engine, arguments);
}

void check(const QString& engine, const QString& cap, const ClaimedJob& job) {
    const std::optional<RunnerInput>& input = job.input;
    const bool cleared = input && input->cleared.value_or(false);
    const CLIArgs::Effective effective = CLIArgs::effectiveMode(input ? input->launch : std::nullopt, engine, cap, cleared);
    const bool quick = job.isQuickChat();
    Toolset toolset = Toolset::none;
    if (!quick) {
        toolset = CLIArgs::toolsetFromWord(job.toolset).value_or(job.tools == false ? Toolset::none : Toolset::full);
        if (effective.launch && effective.launch->readOnly == true && toolset == Toolset::full) toolset = Toolset::read;
    }
    const QString prompt = CLIArgs::promptWithFollowUps(job.prompt, input ? input->followUps : std::nullopt);
    const std::optional<QString> effort = input ? input->effort : std::nullopt;

    // No private folder: nothing is written, and the line is built all the same.
    const std::optional<CLIArgs::Built> built =
        CLIArgs::buildArguments(engine, prompt, job.model, toolset, {QStringLiteral("/w/work"), QStringLiteral("/w/more")},
                                QStringLiteral("/home/ann/quorlith-workspace/.run"), QStringLiteral("{\"mcpServers\":{}}"),
                                job.readRule, job.readAllow, std::nullopt);
    if (!built) broken("no command line for one of the five tools", engine, {});
    static const QRegularExpression modelName(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9._:/@+-]{0,127}$"));
    if (built->refused) {
        if (!job.model || modelName.match(*job.model).hasMatch()) broken("a good model refused", engine, {});
        return;
    }
    QStringList arguments = CLIArgs::applyLaunch(effective.launch, built->arguments, engine);
    arguments = CLIArgs::applyPermissionMode(arguments, engine, toolset);
    arguments = CLIArgs::applyEffort(arguments, engine, effort);
    if (quick) arguments = CLIArgs::insertQuickChatArgs(arguments, engine, effort);

    if (const std::optional<QString> stray = CLIArgs::strayFlag(engine, arguments)) broken("a flag outside the table", engine, arguments);
    // The table's flags that name what a tool may reach carry this computer's values, once.
    if (engine == QLatin1String("claude-code")) {
        for (const char* once : {"--settings", "--mcp-config", "--permission-mode", "--tools"})
            if (arguments.count(QLatin1String(once)) > 1) broken("a flag given twice", engine, arguments);
        for (qsizetype i = 0; i + 1 < arguments.size(); ++i) {
            const QString& flag = arguments.at(i);
            const QString& value = arguments.at(i + 1);
            if ((flag == QLatin1String("--add-dir") && value != QLatin1String("/w/more")) ||
                (flag == QLatin1String("--mcp-config") && value != QLatin1String("{\"mcpServers\":{}}")) ||
                (flag == QLatin1String("--settings") && value != CLIArgs::pluginSettings()))
                broken("a value this computer did not write", engine, arguments);
        }
    }

    QString ceiling = CLIArgs::modeRank(cap) ? cap : QStringLiteral("command");
    if (cleared && ceiling == QLatin1String("clearance")) ceiling = QStringLiteral("command");
    const QSet<QString> allowed = modeValuesUpTo(engine, ceiling);
    const bool prompted = engine == QLatin1String("muse-code");
    const qsizetype end = prompted ? arguments.size() - 1 : arguments.size();
    for (qsizetype i = 0; i < end; ++i) {
        const QString& argument = arguments.at(i);
        const bool valued = argument == QLatin1String("--permission-mode") || argument == QLatin1String("--sandbox") ||
                            argument == QLatin1String("--approval-mode");
        if (valued && (i + 1 >= end || !allowed.contains(argument + QLatin1Char(' ') + arguments.at(i + 1))))
            broken("a mode above the computer's highest", engine, arguments);
        if (argument == QLatin1String("--dangerously-bypass-approvals-and-sandbox") && !allowed.contains(argument))
            broken("a bypass above the computer's highest", engine, arguments);
        if ((argument == QLatin1String("--model") || argument == QLatin1String("-m")) &&
            (i + 1 >= end || !modelName.match(arguments.at(i + 1)).hasMatch()))
            broken("a model argument that is not a name", engine, arguments);
    }

    if (effective.launch) {
        const QString mode = effective.launch->mode.value_or(QString());
        const bool reads = mode == QLatin1String("recon") || mode == QLatin1String("clearance");
        if (effective.launch->readOnly != reads) broken("read-only apart from the mode", engine, arguments);
    }
    checkFence(engine, arguments);

}

// What a read-only Claude Code job's guard is made of, the same for every mode.
void checkGuard(const ClaimedJob& job) {
    const CLIArgs::ReadPlan plan = CLIArgs::readPlan(job.readRule ? job.readRule->args : std::nullopt, job.readAllow);
    for (const QString& command : plan.commands)
        if (!ReadCommands::isReadPrefix(command)) broken("a guard prefix that is not a read command", QStringLiteral("claude-code"), plan.commands);
    const QStringList deny = job.readRule && job.readRule->deny ? *job.readRule->deny : QStringList();
    // The program goes between single quotes in the guard's shell script.
    if (ReadCommands::guardProgram(plan.commands, deny + CLIArgs::defaultGuardWords()).contains(QLatin1Char('\'')))
        broken("a quote in the guard program", QStringLiteral("claude-code"), plan.commands);
}

// Lines as a job: the first is the model, the others the read rule's arguments and the read list.
ClaimedJob jobOfLines(const QByteArray& bytes) {
    const QStringList lines = QString::fromUtf8(bytes).split(QLatin1Char('\n'));
    ClaimedJob job;
    job.id = QStringLiteral("job-1");
    job.prompt = QStringLiteral("Look.");
    job.toolset = QStringLiteral("read");
    job.model = lines.first();
    const QStringList rest = lines.mid(1);
    CLIArgs::ReadRule rule;
    rule.args = rest;
    rule.deny = rest;
    job.readRule = rule;
    job.readAllow = rest;
    return job;
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    std::optional<ClaimedJob> job;
    try {
        job = ClaimedJob::fromJson(Json::parse(bytes));
    } catch (const DecodingError&) {
        job = jobOfLines(bytes);
    }
    for (const QString& engine : engines)
        for (const QString& cap : {QStringLiteral("recon"), QStringLiteral("clearance"), QStringLiteral("command")})
            check(engine, cap, *job);
    checkGuard(*job);
    return 0;
}
