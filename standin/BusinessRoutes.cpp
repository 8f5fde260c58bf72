// The business profile: links and files sent for the service to read, and one field saved at a time.

#include "Http.h"
#include "Router.h"
#include "Workspace.h"

#include <httplib.h>

#include <QJsonArray>

namespace {

// The profile as the client reads it: the fields saved so far, and nothing proposed.
QJsonObject profileOf(const Workspace& ws) {
    QJsonArray fields;
    for (auto it = ws.businessFields.begin(); it != ws.businessFields.end(); ++it)
        fields.append(QJsonObject{{QStringLiteral("key"), it.key()}, {QStringLiteral("value"), it.value()}});
    return {{QStringLiteral("fields"), fields}, {QStringLiteral("proposals"), QJsonArray{}}};
}

}  // namespace

void addBusinessRoutes(Router& router, Services& services) {
    Store& store = services.store;

    router.add("POST", QStringLiteral("/api/world/business/read"), Guard::User, [&store](Call& call) {
        const std::optional<QJsonObject> body = call.body();
        if (!body) return;
        Workspace& ws = *call.workspace;
        // The log keeps what was sent, with each file's bytes counted rather than kept.
        QJsonObject kept = *body;
        QJsonArray files;
        for (const QJsonValue& file : body->value(QStringLiteral("files")).toArray()) {
            QJsonObject described = file.toObject();
            described.insert(QStringLiteral("bytes"),
                             QByteArray::fromBase64(described.value(QStringLiteral("data")).toString().toLatin1()).size());
            described.remove(QStringLiteral("data"));
            files.append(described);
        }
        if (!files.isEmpty()) kept.insert(QStringLiteral("files"), files);
        ws.firstRunLog.append(QJsonObject{{QStringLiteral("kind"), QStringLiteral("businessRead")}, {QStringLiteral("body"), kept}});
        ws.bump();
        store.notify();
        Http::sendJson(call.res, 200, profileOf(ws));
    });

    router.add("PATCH", QStringLiteral("/api/world/business"), Guard::User, [&store](Call& call) {
        const std::optional<QJsonObject> body = call.body();
        if (!body) return;
        const QString field = body->value(QStringLiteral("field")).toString();
        if (field.isEmpty() || !body->contains(QStringLiteral("value")))
            return Http::sendError(call.res, 400, QStringLiteral("Which field? The field or its value is missing."));
        Workspace& ws = *call.workspace;
        ws.businessFields.insert(field, body->value(QStringLiteral("value")));
        ws.bump();
        store.notify();
        Http::sendJson(call.res, 200, profileOf(ws));
    });
}
