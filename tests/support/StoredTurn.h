#pragma once

#include "tests/support/FakeService.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

// The chat tests' service answers to a posted turn.
namespace StoredTurn {

// One chat message as the service writes it.
inline QJsonObject message(const QString& id, int seq, const QString& role, const QString& body, const QString& state) {
    return {{"id", id}, {"seq", seq}, {"role", role}, {"kind", role == "user" ? "question" : "answer"},
            {"body", body}, {"state", state}, {"at", "2026-12-16T10:00:00Z"}};
}

// Its stored question and a finished reply, held until `until` is released when one is given.
inline FakeService::Response answer(const QString& words, const QString& reply, std::shared_ptr<FakeService::Hold> until = {}) {
    const QJsonObject json{{"stored", true},
                           {"cursor", 2},
                           {"userMessage", message("m1", 1, "user", words, "done")},
                           {"assistantMessage", message("m2", 2, "assistant", reply, "done")}};
    return FakeService::Response::json(QJsonDocument(json).toJson(QJsonDocument::Compact)).held(std::move(until));
}

}  // namespace StoredTurn
