#pragma once

#include "Quorlith/Wire/ChatRecords.h"

#include <QJsonObject>
#include <QString>
#include <optional>

// The chat store's own wire records: the bodies of the new-chat, follow-up and stop requests, the
// follow-up's answer and the data of the answer stream's events. Keys are the field names.
namespace AskWire {

// The body of a new chat: always the empty object.
struct NewChat {
    [[nodiscard]] QJsonObject toJson() const { return {}; }
};

// The body of a stop: the service's id of the reply (never one of the store's own "local-" rows).
struct StopBody {
    QString answerId;
    [[nodiscard]] QJsonObject toJson() const;
};

// The body of a follow-up to a running reply; "attachments" left out when there are none.
struct FollowUpBody {
    QString replyId;
    QString message;
    QString clientId;
    std::optional<QList<AskTurnBody::File>> attachments;
    [[nodiscard]] QJsonObject toJson() const;
};

// The answer of a follow-up.
struct Took {
    std::optional<bool> accepted;
    std::optional<AskThreadMessage> userMessage;  // a present but malformed message fails the answer
    static Took fromJson(const QJsonValue& json);
};

// "delta": the next piece of the reply's text.
struct D {
    QString text;
    static D fromJson(const QJsonValue& json);
};

// "reset": the reply's whole text so far, replacing what the client holds.
struct B {
    QString body;
    static B fromJson(const QJsonValue& json);
};

// "done": the reply's final state and text, each may be absent.
struct F {
    std::optional<QString> state;
    std::optional<QString> body;
    static F fromJson(const QJsonValue& json);
};

// Time-outs of the chat's requests, in seconds. Tests shrink them to reach a time-out quickly.
struct Timeouts {
    double read = 20;       // thread reads, chat list, modes, rename, stop
    double send = 30;       // a turn, a card answer
    double newChat = 15;
    double followUp = 15;
};

}
