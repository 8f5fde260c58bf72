#pragma once

#include "Quorlith/Wire/EngineRecords.h"
#include "Quorlith/Wire/Json.h"

#include <QString>
#include <QDateTime>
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

// The computers of the sessions list (its other members, the sessions themselves, are not read here).
// A missing or null "machines" is an empty list; one that is not a list fails the answer.
struct SessionsMachines {
    QList<SessionMachineRow> machines;  // the rows that decoded, in order

    static SessionsMachines fromJson(const QJsonValue& json);
};

// One credential issued for a computer: without `install` a machine token, with it an install code
// ("waiting", "expired", ...).
struct MachineTokenRow {
    QString id;
    QString machine;
    std::optional<QString> hint;
    std::optional<QString> createdAt;
    std::optional<QString> lastUsedAt;
    std::optional<QString> revokedAt;
    std::optional<bool> live;
    std::optional<QString> install;

    static MachineTokenRow fromJson(const QJsonValue& json);
    friend bool operator==(const MachineTokenRow&, const MachineTokenRow&) = default;
};

// The token list: machine tokens and install codes.
struct MachineTokens {
    QList<MachineTokenRow> machines;  // the rows that decoded, in order

    static MachineTokens fromJson(const QJsonValue& json);
};

// The answer of connecting this computer: the machine made for it and its token (each empty when
// missing).
struct MachineCreated {
    QString id;
    QString machine;
    QString token;

    static MachineCreated fromJson(const QJsonValue& json);
};

// A computer's status as its row shows it.
struct MachineStatus {
    enum class Kind { offline, working, online, onlineWithoutAI, waitingForInstall, installExpired, lastSeen };
    Kind kind = Kind::offline;
    std::optional<QString> seenAt;  // lastSeen only

    [[nodiscard]] QString words(const QDateTime& now = QDateTime::currentDateTimeUtc()) const;
    // The status symbol's name.
    [[nodiscard]] QString symbol() const;
    // Working and online draw the platform icon in the primary colour.
    [[nodiscard]] bool bright() const { return kind == Kind::working || kind == Kind::online; }
    friend bool operator==(const MachineStatus&, const MachineStatus&) = default;
};

// Names and times compared as texts: canonically equivalent texts are equal, others are ordered by the
// Unicode scalar values of their composed (NFC) forms, so upper-case ASCII sorts before lower-case.
[[nodiscard]] bool sameMachineText(const QString& a, const QString& b);
[[nodiscard]] bool machineTextBefore(const QString& a, const QString& b);

// One computer as the screens show it, merged by name from the sessions, token and machine lists.
struct KnownMachine {
    QString name;
    std::optional<SessionMachineRow> agent;
    std::optional<WorldMachine> world;
    QList<MachineTokenRow> tokens;        // machine tokens, not revoked
    std::optional<QString> install;       // the install state of its install codes
    QList<MachineTokenRow> installCodes;  // install codes, not revoked
    bool isHomeBase = false;
    bool isDefault = false;

    friend bool operator==(const KnownMachine&, const KnownMachine&) = default;

    // The machine list's word wins over the sessions list's.
    [[nodiscard]] bool isOnline() const;
    [[nodiscard]] std::optional<QString> lastSeen() const;
    [[nodiscard]] QList<WorldMachineEngine> signedInEngines() const;
    [[nodiscard]] QString symbol() const;
    [[nodiscard]] std::optional<QString> platformName() const;
    // `hasOwnAI`: whether the workspace has an AI of its own; absent when the caller cannot tell.
    [[nodiscard]] MachineStatus status(std::optional<bool> hasOwnAI) const;
    // Online first, then the later last-seen text, then by name (upper case before lower case).
    [[nodiscard]] bool comesBefore(const KnownMachine& other) const;
};

// The computers' records hash over all their fields, nested records and lists included, as they compare.
[[nodiscard]] size_t qHash(const WorldMachineEngine& engine, size_t seed = 0) noexcept;
[[nodiscard]] size_t qHash(const WorldMachine& machine, size_t seed = 0) noexcept;
[[nodiscard]] size_t qHash(const SessionMachineRow& row, size_t seed = 0) noexcept;
[[nodiscard]] size_t qHash(const MachineTokenRow& row, size_t seed = 0) noexcept;
[[nodiscard]] size_t qHash(const KnownMachine& machine, size_t seed = 0) noexcept;
