/*
 * Finds the AI command-line tools on this computer and works out whether each is signed in.
 * findEngines walks a fixed table one entry at a time: findExecutable turns the command into a
 * path, and only with a path does signInState look at the sign-in. A tool that is not found drops
 * out of the list, while one whose sign-in cannot be told stays in it with an empty state.
 * Depending on the engine, that state comes from files and environment variables, from running the
 * tool, or from both.
 */
#include "Quorlith/Runner/EngineSearch.h"

#include "Quorlith/Runner/LoginShell.h"
#include "Quorlith/Wire/EngineTexts.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcessEnvironment>
#include <QSet>

#include <unistd.h>

namespace {

// The user's login shell; `/bin/sh` when none is named or it is not there.
QString loginShell() {
    // SHELL counts only as an absolute path to a runnable file, so an unset, relative or stale
    // value falls back instead of making the start fail.
    const QString shell = qEnvironmentVariable("SHELL");
    if (!shell.isEmpty() && shell.startsWith(QLatin1Char('/')) && isExecutableFile(shell)) return shell;
    return QStringLiteral("/bin/sh");
}

bool signedInByFiles(const QString& home, const QMap<QString, QString>& environment, const QString& keyVariable,
                     const QString& homeVariable, const QString& folder) {
    if (!environment.value(keyVariable).trimmed().isEmpty()) return true;
    const QString named = environment.value(homeVariable).trimmed();
    if (!named.isEmpty()) return fileHasContent(named + QStringLiteral("/auth.json"));
    return fileHasContent(home + QLatin1Char('/') + folder + QStringLiteral("/auth.json"));
}

struct Candidate {
    const char* engine;
    const char* command;
};
// The order here is the order of the list findEngines gives. The engine ids must match those
// compared in signInState; an id without a branch there, such as muse-code, gets an unknown state.
constexpr Candidate engineCandidates[] = {
    {"claude-code", "claude"}, {"codex-cli", "codex"}, {"gemini-cli", "gemini"}, {"grok-cli", "grok"}, {"muse-code", "muse"}};

}

QString cliDisplayName(const QString& engine) {
    // The tools' names come from the one table of AI names; other ids stay as written.
    static const QSet<QString> tools = {QStringLiteral("claude-code"), QStringLiteral("codex-cli"),
                                        QStringLiteral("gemini-cli"), QStringLiteral("grok-cli"),
                                        QStringLiteral("muse-code")};
    return tools.contains(engine) ? engineToolName(engine).value_or(engine) : engine;
}

QString signInCommand(const QString& engine) {
    if (engine == QLatin1String("claude-code")) return QStringLiteral("claude");
    if (engine == QLatin1String("codex-cli")) return QStringLiteral("codex login --device-auth");
    if (engine == QLatin1String("gemini-cli")) return QStringLiteral("gemini");
    if (engine == QLatin1String("grok-cli")) return QStringLiteral("grok login --device-auth");
    if (engine == QLatin1String("muse-code")) return QStringLiteral("muse");
    return engine;
}

bool fileHasContent(const QString& path) {
    const QFileInfo info(path);
    return info.exists() && info.size() > 0;
}

QMap<QString, QString> processEnvironment() {
    QMap<QString, QString> made;
    const QProcessEnvironment system = QProcessEnvironment::systemEnvironment();
    for (const QString& key : system.keys()) made.insert(key, system.value(key));
    return made;
}

bool codexSignedIn(const QString& home, const QMap<QString, QString>& environment) {
    return signedInByFiles(home, environment, QStringLiteral("CODEX_API_KEY"), QStringLiteral("CODEX_HOME"), QStringLiteral(".codex"));
}

bool grokSignedIn(const QString& home, const QMap<QString, QString>& environment) {
    return signedInByFiles(home, environment, QStringLiteral("XAI_API_KEY"), QStringLiteral("GROK_HOME"), QStringLiteral(".grok"));
}

// The parameters are values, not references, because the coroutine can be suspended at co_await
// after the caller's temporaries are gone.
QCoro::Task<std::optional<QString>> findExecutable(QString name, bool unfenced) {
    for (const QString& folder : LoginShell::toolSearchPath()) {
        const QString path = folder + QLatin1Char('/') + name;
        if (isExecutableFile(path)) co_return path;
    }
    // Tools that only the user's shell start-up files put on PATH. The name is one of this file's own
    // command names, never outside text.
    LoginShell::Result result;
    // The name goes into the shell line unquoted, so it must be a plain word: a space or a
    // semicolon in it would become shell syntax.
    const QStringList arguments{QStringLiteral("-l"), QStringLiteral("-c"), QStringLiteral("command -v ") + name};
    try {
        Fence::Sight sight;
        sight.unfencedAllowed = unfenced;
        sight.shellStartup = true;
        result = co_await LoginShell::run(loginShell(), arguments, std::nullopt, std::nullopt, 10, {}, nullptr, nullptr, sight);
    } catch (const LoginShell::Failure&) {
        // A failed shell run counts as not found, so findEngines goes on to the next tool.
        co_return std::nullopt;
    }
    QStringList lines;
    for (const QString& line : result.standardOutput.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty()) lines << trimmed;
    }
    // Start-up files may print text of their own before the answer, so the lines are tried from
    // the last one up. With "Welcome" and then "/opt/bin/codex", the path is taken at once. An
    // alias, which command -v prints as a definition and not a path, fails the slash test.
    for (auto it = lines.crbegin(); it != lines.crend(); ++it)
        if (it->startsWith(QLatin1Char('/')) && isExecutableFile(*it)) co_return *it;
    co_return std::nullopt;
}

QCoro::Task<std::optional<bool>> signInState(QString engine, QString path, bool unfenced) {
    Fence::Sight sight;
    sight.unfencedAllowed = unfenced;
    const QString home = QDir::homePath();
    if (engine == QLatin1String("claude-code")) {
        const QStringList arguments{QStringLiteral("auth"), QStringLiteral("status"), QStringLiteral("--json")};
        try {
            const LoginShell::Result result = co_await LoginShell::run(path, arguments, std::nullopt, std::nullopt, 15, {}, nullptr, nullptr, sight);
            // The exit status is not looked at: a boolean in the output is the answer, so a tool
            // that prints false is reported as signed out and not as unknown.
            if (const std::optional<bool> signedIn = claudeSignInStatus(result.standardOutput)) co_return signedIn;
        } catch (const LoginShell::Failure&) {
        }
        co_return std::nullopt;
    }
    if (engine == QLatin1String("codex-cli")) {
        // Stored credentials settle it without starting a process. Only when they show nothing is
        // the tool asked, and then its exit status decides: 0 is true, another status is false,
        // and a failed run gives nothing.
        if (codexSignedIn(home, processEnvironment())) co_return true;
        const QStringList arguments{QStringLiteral("login"), QStringLiteral("status")};
        try {
            const LoginShell::Result result = co_await LoginShell::run(path, arguments, std::nullopt, std::nullopt, 15, {}, nullptr, nullptr, sight);
            co_return result.status == 0;
        } catch (const LoginShell::Failure&) {
        }
        co_return std::nullopt;
    }
    if (engine == QLatin1String("gemini-cli")) {
        // Only a positive sign can be read here, so a missing file and variable give nothing
        // rather than false.
        if (QFileInfo::exists(home + QStringLiteral("/.gemini/oauth_creds.json"))) co_return true;
        if (qEnvironmentVariableIsSet("GEMINI_API_KEY")) co_return true;
        co_return std::nullopt;
    }
    // No process is started, so the path is not used and the answer is true or false, never
    // nothing.
    if (engine == QLatin1String("grok-cli")) co_return grokSignedIn(home, processEnvironment());
    co_return std::nullopt;
}

std::optional<bool> claudeSignInStatus(const QString& output) {
    const QJsonDocument document = QJsonDocument::fromJson(output.toUtf8());
    const QJsonValue loggedIn = document.object().value(QStringLiteral("loggedIn"));
    // Output that is not JSON reaches this test without an error, because object() of such a
    // document is empty. A "loggedIn" that holds the text "true" is not a boolean and gives
    // nothing.
    if (document.isObject() && loggedIn.isBool()) return loggedIn.toBool();
    return std::nullopt;
}

QCoro::Task<QList<Engine>> findEngines(bool unfenced) {
    QList<Engine> found;
    for (const Candidate& candidate : engineCandidates) {
        const std::optional<QString> path = co_await findExecutable(QString::fromLatin1(candidate.command), unfenced);
        if (!path) continue;
        const QString engine = QString::fromLatin1(candidate.engine);
        const std::optional<bool> signedIn = co_await signInState(engine, *path, unfenced);
        found.append(Engine{engine, *path, signedIn});
    }
    co_return found;
}

bool isExecutableFile(const QString& path) {
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable();
}
