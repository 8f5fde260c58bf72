// The demo's view of the cards that were answered: which card, which action with which values, and
// the line that records it, in the order they came.

#include "CardRoutes.h"

#include "Http.h"
#include "Router.h"
#include "Workspace.h"

#include <QJsonArray>

#include <algorithm>

QJsonObject cardAnswerRecord(const QString& surfaceId, const QJsonObject& body, const QString& line, qint64 seq) {
    return {{QStringLiteral("surfaceId"), surfaceId},
            {QStringLiteral("messageId"), body.value(QStringLiteral("messageId"))},
            {QStringLiteral("name"), body.value(QStringLiteral("name"))},
            {QStringLiteral("sourceComponentId"), body.value(QStringLiteral("sourceComponentId"))},
            {QStringLiteral("context"), body.value(QStringLiteral("context"))},
            {QStringLiteral("timestamp"), body.value(QStringLiteral("timestamp"))},
            {QStringLiteral("line"), line},
            {QStringLiteral("seq"), seq}};
}

void addCardRoutes(Router& router, Services&) {
    // Only with the admin key: every stored card answer of the workspace, oldest first.
    router.add("GET", QStringLiteral("/standin/card-answers"), Guard::Admin, [](Call& call) {
        QList<QJsonObject> rows;
        for (auto it = call.workspace->cardAnswers.cbegin(); it != call.workspace->cardAnswers.cend(); ++it) {
            QJsonObject row = it->value(QStringLiteral("record")).toObject();
            row.insert(QStringLiteral("clientId"), it.key());
            rows.append(row);
        }
        std::sort(rows.begin(), rows.end(), [](const QJsonObject& a, const QJsonObject& b) {
            return a.value(QStringLiteral("seq")).toInteger() < b.value(QStringLiteral("seq")).toInteger();
        });
        QJsonArray answers;
        for (const QJsonObject& row : std::as_const(rows)) answers.append(row);
        Http::sendJson(call.res, 200, QJsonObject{{QStringLiteral("answers"), answers}});
    });
}
