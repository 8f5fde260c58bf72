#pragma once

#include "Quorlith/Wire/Json.h"
#include "Quorlith/Wire/MachineRecords.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

// One session of the AI command-line tool on a connected computer, as the service reports it.
struct ClaudeSessionRow {
    enum class Group { waiting, working, idle };

    QString id;
    QString machine;
    QString title;
    std::optional<QString> userTitle;
    std::optional<QString> folder;
    std::optional<QString> state;  // "waiting", "working"; anything else is idle
    std::optional<bool> live;
    std::optional<QString> source;
    std::optional<QString> lastActivityAt;
    std::optional<QString> lastText;
    std::optional<QString> waitingTool;

    static ClaudeSessionRow fromJson(const QJsonValue& json);
    friend bool operator==(const ClaudeSessionRow&, const ClaudeSessionRow&) = default;

    [[nodiscard]] Group group() const;
    // The second line: what a waiting session wants, else its last text (nothing when empty).
    [[nodiscard]] std::optional<QString> secondLine() const;
    // How the session was started, as shown ("Terminal", "Desktop app", ...), or nothing.
    [[nodiscard]] std::optional<QString> sourceLabel() const;
    // "<machine>, <source>, <relative time>", the parts that exist.
    [[nodiscard]] QString metaLine(const QDateTime& now) const;
    [[nodiscard]] QString metaLine() const { return metaLine(QDateTime::currentDateTimeUtc()); }

    // "Waiting on you, 1", "Working, 2", "Idle, 3".
    [[nodiscard]] static QString groupTitle(Group group, qsizetype count);
};

// The answer of the sessions list; computers and sessions that do not decode are left out.
struct ClaudeSessionList {
    QList<SessionMachineRow> machines;
    QList<ClaudeSessionRow> sessions;
    static ClaudeSessionList fromJson(const QJsonValue& json);
};

// The answer of a session rename: the session as stored after it.
struct ClaudeSessionRenamed {
    ClaudeSessionRow session;
    static ClaudeSessionRenamed fromJson(const QJsonValue& json);
};
