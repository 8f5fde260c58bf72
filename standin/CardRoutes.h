#pragma once

#include <QJsonObject>
#include <QString>

// What the demo notes of one stored card answer, for its admin list: the card, the action with its
// context, the line that records it, and its place in the order of messages.
QJsonObject cardAnswerRecord(const QString& surfaceId, const QJsonObject& body, const QString& line, qint64 seq);
