#pragma once

#include "Quorlith/Wire/ChatRecords.h"

#include <QList>
#include <QString>
#include <QUuid>
#include <optional>

// A turn the user sent while a reply was running: it waits, is offered as a follow-up, and goes out
// with the other waiting turns of its bot when the reply ends.
struct QueuedTurn {
    QUuid id;                       // also the follow-up's client id
    QString words;                  // trimmed; empty for a turn of files only
    QList<AskTurnBody::File> files;
    std::optional<QString> agentId; // absent for the chat's main conversation

    // Equal ids, words and number of files: what the strip needs to tell that a turn changed.
    friend bool operator==(const QueuedTurn& a, const QueuedTurn& b) {
        return a.id == b.id && a.words == b.words && a.files.size() == b.files.size();
    }
    // The client id as the service reads it: the upper-case 36-character form.
    [[nodiscard]] QString clientId() const { return id.toString(QUuid::WithoutBraces).toUpper(); }
    // Whether the turn waits for this bot (both absent, or equal).
    [[nodiscard]] bool isFor(const std::optional<QString>& agent) const { return agentId == agent; }
};

inline size_t qHash(const QueuedTurn& turn, size_t seed = 0) { return qHash(turn.id, seed); }
