#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>

// The AI command-line tools installed on this computer: where each is, whether it is signed in, and the
// two texts that name a tool and the command that signs it in. Nothing is cached: each search looks
// afresh (the runner keeps its own copy).

// One AI command-line tool found here.
struct Engine {
    QString provider;               // "claude-code", "codex-cli", "gemini-cli", "grok-cli", "muse-code"
    QString path;                   // the absolute path of its executable
    std::optional<bool> signedIn;   // nothing when this computer cannot tell
    friend bool operator==(const Engine&, const Engine&) = default;
};

// "Claude Code", "Codex", "Gemini CLI", "Grok CLI", "Muse Code"; any other id itself.
[[nodiscard]] QString cliDisplayName(const QString& engine);
// The command the owner runs in a terminal to sign the tool in; any other id itself.
[[nodiscard]] QString signInCommand(const QString& engine);

// The absolute path of an executable command: the tool folders first, then the user's login shell
// (10 seconds at most); nothing when neither finds it. `unfenced`: the owner lets programs run where no
// fence can be made (Fence::Sight::unfencedAllowed).
QCoro::Task<std::optional<QString>> findExecutable(QString name, bool unfenced = false);
// Whether the tool is signed in: true, false, or nothing when it cannot be told.
QCoro::Task<std::optional<bool>> signInState(QString engine, QString path, bool unfenced = false);
// What Claude Code's "auth status --json" printed (its standard output, which the process runner keeps
// within its capture's cap): its "loggedIn", or nothing when it prints none.
[[nodiscard]] std::optional<bool> claudeSignInStatus(const QString& output);
// The tools found now, in a fixed order, each with its sign-in state.
QCoro::Task<QList<Engine>> findEngines(bool unfenced = false);

// Codex's and Grok's stored sign-in, read from the key variable, the home variable's "auth.json" or
// the default "auth.json"; no process is started.
[[nodiscard]] bool codexSignedIn(const QString& home, const QMap<QString, QString>& environment);
[[nodiscard]] bool grokSignedIn(const QString& home, const QMap<QString, QString>& environment);
// Whether the path is a file this user may run (a link is followed).
[[nodiscard]] bool isExecutableFile(const QString& path);
// Whether the file's size can be read and is above 0.
[[nodiscard]] bool fileHasContent(const QString& path);
// This process's environment as a map.
[[nodiscard]] QMap<QString, QString> processEnvironment();
