#pragma once

#include "Quorlith/Wire/EngineRecords.h"
#include "Quorlith/Wire/Json.h"

#include <QString>
#include <QStringList>
#include <optional>

// The computers of the workspace, the install codes that connect a new one and its first job.

// An AI engine found on a computer. Only a missing or mistyped "provider" fails it; every other
// field is absent when it cannot be read.
struct WorldMachineEngine {
    QString provider;  // "claude-code", "codex-cli", "gemini-cli", "grok-cli", ...
    std::optional<bool> signedIn;
    std::optional<QString> health;
    std::optional<QString> version;
    std::optional<QString> signIn;  // a command line that signs the engine in on that computer
    std::optional<QList<EngineModel>> models;

    static WorldMachineEngine fromJson(const QJsonValue& json);
    // Written without its models.
    [[nodiscard]] QJsonObject toJson() const;
    friend bool operator==(const WorldMachineEngine&, const WorldMachineEngine&) = default;

    // `health` when present (even empty), else "signed_in", "expired" or "missing".
    [[nodiscard]] QString statusWord() const;
};

// One computer of the workspace, identified by its name.
struct WorldMachine {
    QString name;
    std::optional<QString> platform;  // "mac", "windows", "linux"
    bool online = false;
    std::optional<QString> lastSeenAt;
    std::optional<QString> runnerVersion;
    std::optional<bool> busy;
    std::optional<QList<WorldMachineEngine>> engines;  // one engine that fails fails the computer
    std::optional<QStringList> keys;  // provider ids of the keys held there
    std::optional<bool> enabled;
    std::optional<bool> preferred;

    static WorldMachine fromJson(const QJsonValue& json);
    [[nodiscard]] QJsonObject toJson() const;
    friend bool operator==(const WorldMachine&, const WorldMachine&) = default;
};

// The answer that lists the computers.
struct WorldMachines {
    std::optional<QList<Lenient<WorldMachine>>> machines;  // a computer that failed is an empty slot
    std::optional<QString> defaultMachine;

    static WorldMachines fromJson(const QJsonValue& json);
    // The computers that decoded, in order.
    [[nodiscard]] QList<WorldMachine> list() const;
};

// A one-time install code with the command lines that connect a new computer.
struct MachineInstallCode {
    struct Commands {
        std::optional<QString> unix;  // for a shell on a Linux server
        std::optional<QString> windows;  // for PowerShell on a Windows PC

        static Commands fromJson(const QJsonValue& json);
    };

    std::optional<QString> code;
    std::optional<QString> expiresAt;
    std::optional<QString> command;
    std::optional<Commands> commands;

    static MachineInstallCode fromJson(const QJsonValue& json);

    // The line a server is connected with: the unix line, else the plain command; nothing when that
    // is missing or empty (say serverLineMissing then).
    [[nodiscard]] std::optional<QString> serverLine() const;
    // The Windows line alone; nothing when missing or empty (say windowsLineMissing then).
    [[nodiscard]] std::optional<QString> windowsLine() const;
    [[nodiscard]] static QString serverLineMissing();
    [[nodiscard]] static QString windowsLineMissing();
};

// The answer to sending a computer its first job.
struct MachineJobStarted {
    struct Job {
        QString id;
        std::optional<QString> machine;
        std::optional<QString> state;
        std::optional<QString> title;

        static Job fromJson(const QJsonValue& json);
    };

    std::optional<Job> job;

    static MachineJobStarted fromJson(const QJsonValue& json);
};

// A computer that reports sessions of AI command-line tools (an entry of the sessions list's
// "machines"). A missing "name" or "online", or any field of the wrong type, fails it.
struct SessionMachineRow {
    QString name;
    bool online = false;
    std::optional<QString> lastSeenAt;
    std::optional<QStringList> roots;
    std::optional<QString> agentVersion;
    std::optional<QString> claudeVersion;

    static SessionMachineRow fromJson(const QJsonValue& json);
    friend bool operator==(const SessionMachineRow&, const SessionMachineRow&) = default;
};
