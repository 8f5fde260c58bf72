#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

// The AI tools' state for one run: each tool gets a home of the run's own (through the tool's own
// variable: CLAUDE_CONFIG_DIR, CODEX_HOME, GEMINI_CLI_HOME, GROK_HOME, and npm's cache through
// npm_config_cache) holding a copy of only what signs it in. Whatever a run writes there (settings,
// hooks, MCP servers, commands, packages) stays there and goes with the run; when it ends, only the
// sign-in files the tool refreshed or made are kept, and only when they are what such a file is (a
// regular file of an expected name, within a size, a JSON object).
namespace Fence {

class ToolHomes final {
public:
    // Makes the homes in the private folder ("runs/home-XXXXXX", hidden from every run but this one)
    // and copies the sign-in files in. Nothing is made when the private folder cannot be (made() is
    // false then).
    // Only the sign-in of `engine`'s tool ("claude-code", "codex-cli", ...) is copied in; every tool's
    // when it is empty (the search for tools and the sign-in checks).
    explicit ToolHomes(const QString& engine = {});
    // Removes the homes (after keepRefreshed(), when the caller did not call it).
    ~ToolHomes();
    ToolHomes(const ToolHomes&) = delete;
    ToolHomes& operator=(const ToolHomes&) = delete;

    [[nodiscard]] bool made() const { return !root_.isEmpty(); }
    // The tools' variables naming the run's homes.
    [[nodiscard]] QMap<QString, QString> environment() const;
    // The run's homes (bound writable in the fence) and, for each, the place of the owner's own
    // folder it stands in for there (a tool that ignores its variable still finds the run's copy).
    [[nodiscard]] QMap<QString, QString> standIns() const;
    // Copies back the sign-in files the run refreshed or made, checked as such. Once.
    void keepRefreshed();

    // The largest sign-in file kept.
    static constexpr qint64 credentialLimit = 1024 * 1024;
    // Whether the bytes of a file of a sign-in file's name are kept as one: within the size, a JSON object.
    [[nodiscard]] static bool looksLikeCredential(const QByteArray& bytes);

private:
    struct Copied {
        QString run;      // the file in the run's home
        QString owner;    // the owner's file it came from (or goes to)
        QByteArray bytes; // what was copied in (empty: there was none)
    };
    QString root_;
    QMap<QString, QString> environment_;
    QMap<QString, QString> standIns_;
    QList<Copied> credentials_;
    bool kept_ = false;
};

}
