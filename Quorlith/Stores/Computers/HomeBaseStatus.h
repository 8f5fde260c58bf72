#pragma once

#include "Quorlith/Wire/EngineRecords.h"
#include "Quorlith/Wire/Json.h"

#include <QString>
#include <optional>

// The home base as the service sees it: the computer that takes the bots' jobs, its health, its queue,
// the jobs it ran last and the engines it reports. Every member is optional; a member of the wrong type
// fails the answer, except single runs and engines, which are dropped on their own.
struct HomeBaseStatus {
    struct Health {
        std::optional<QString> machine;
        std::optional<QString> runnerVersion;
        std::optional<QString> claudeLogin;  // "ok" when signed in
        std::optional<qint64> concurrency;
        std::optional<qint64> running;

        static Health fromJson(const QJsonValue& json);
        friend bool operator==(const Health&, const Health&) = default;
    };
    struct Queue {
        std::optional<qint64> waiting;
        std::optional<qint64> running;

        static Queue fromJson(const QJsonValue& json);
        friend bool operator==(const Queue&, const Queue&) = default;
    };
    struct Run {
        QString id;
        std::optional<QString> kindWords;
        std::optional<QString> title;
        std::optional<QString> state;  // "done", "failed", "claimed", else waiting
        std::optional<double> durationMs;
        std::optional<QString> error;
        std::optional<QString> createdAt;
        std::optional<QString> finishedAt;

        static Run fromJson(const QJsonValue& json);
        friend bool operator==(const Run&, const Run&) = default;
        // The title, else the kind in words, else "A job".
        [[nodiscard]] QString shownTitle() const;
    };

    std::optional<QString> state;
    std::optional<QString> name;
    std::optional<QString> runner;
    std::optional<QString> lastSeenAt;
    std::optional<bool> online;
    std::optional<Health> health;
    std::optional<Queue> queue;
    std::optional<QList<Run>> runs;
    std::optional<QList<AIEngine>> engines;

    static HomeBaseStatus fromJson(const QJsonValue& json);
    friend bool operator==(const HomeBaseStatus&, const HomeBaseStatus&) = default;

    // The name, else the health's machine, else nothing.
    [[nodiscard]] std::optional<QString> baseName() const;
    // The name, else the health's machine, else "Computer".
    [[nodiscard]] QString title() const;
    // Answering with a signed-in Claude: the health says "ok", or an engine whose id starts with
    // "claude" is in a ready state.
    [[nodiscard]] bool signInFine() const;
    // "Signed in" for "ok", else the words with "_" as spaces, each capitalised.
    [[nodiscard]] static QString claudeLoginText(const QString& login);
};
