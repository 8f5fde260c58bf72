/*
 * Joins a local service to an API client and builds the JSON that the service answers with. One
 * task object starts from fixed defaults; it can then be parsed into a record or wrapped in a list
 * body, so what a test serves and what it expects come from the same source.
 */
#pragma once

#include "Quorlith/Wire/TaskRecords.h"
#include "tests/support/FakeService.h"
#include "tests/support/FixedTokens.h"
#include "tests/support/TestNet.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

// The Inbox's stores over a real local server.
struct InboxNet {
    FakeService service;
    TestNet net;
    FixedTokens tokens;
    // Declared last because it is built from the service's address, the net and the tokens above.
    API api = net.api(service.base(), &tokens);
    // The body runs before the members are destroyed, so requests end while api and service still
    // exist.
    ~InboxNet() { net.endOpenRequests(); }
};

inline QByteArray bytes(const QJsonObject& json) { return QJsonDocument(json).toJson(QJsonDocument::Compact); }
inline QJsonObject objectOf(const QByteArray& body) { return QJsonDocument::fromJson(body).object(); }

// A task as the service sends it, with members replaced or added (a null value removes the member).
inline QJsonObject taskJson(const QString& id, const QJsonObject& extra = {}) {
    QJsonObject json{{"id", id},
                     {"title", QString(QStringLiteral("Task ") + id)},
                     {"notes", ""},
                     {"priority", "normal"},
                     {"state", "open"},
                     {"createdBy", "you"},
                     {"createdAt", "2026-03-01T09:00:00Z"},
                     {"log", QJsonArray()}};
    for (auto it = extra.begin(); it != extra.end(); ++it) {
        // An explicit null therefore cannot be served through extra.
        if (it.value().isNull())
            json.remove(it.key());
        else
            json.insert(it.key(), it.value());
    }
    return json;
}
inline QLTask taskOf(const QString& id, const QJsonObject& extra = {}) { return QLTask::fromJson(taskJson(id, extra)); }

inline QByteArray taskList(const QList<QJsonObject>& tasks) {
    QJsonArray array;
    for (const QJsonObject& t : tasks) array.append(t);
    return bytes(QJsonObject{{"tasks", array}});
}
