#pragma once

#include "Quorlith/Wire/BotRecords.h"
#include "Quorlith/Wire/ChatRecords.h"

#include <QHash>
#include <QList>
#include <QString>

// The last answers of each bot's own conversation, so a bot opened again shows its conversation
// before the service answers. Kept in memory only, by whoever outlives the conversation views of one
// account (the chat screen), so nothing of one account reaches the next.
struct AgentThreadCache {
    QHash<QString, QList<AskThreadMessage>> own;     // bot id -> its own thread
    QHash<QString, AgentThreadDetail> detail;        // bot id -> its thread detail
};
