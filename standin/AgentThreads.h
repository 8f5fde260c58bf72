#pragma once

#include <QJsonObject>
#include <QString>

struct Workspace;

// One bot's thread summary as the bots list and the bot's own thread both show it: its newest event,
// how many approvals wait on it, and whether its thread has a message newer than the owner's last visit.
QJsonObject agentThreadSummary(const Workspace& ws, const QString& agentId);
