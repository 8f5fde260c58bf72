/*
 * Builds the JSON records and reply bodies that tests feed to a local server or parse straight
 * into Agent and AgentEvent. The record helpers start from fixed defaults and lay the caller's
 * extras over them through merged, so a test spells out just the members it cares about. agentOf
 * and eventOf send that same JSON through the fromJson parsers, which keeps records set directly
 * and records sent over the wire alike. detailBody wraps finished arrays into a thread reply, and
 * bodyOf reads sent bytes back for comparison.
 */
#pragma once

#include "Quorlith/Wire/BotRecords.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

// Records of a bot's detail as the service writes them, with extra members merged in.
namespace AgentDetailFixture {

// QJsonObject::insert replaces the value of a key already there, so an extra wins over a default:
// a name of "Runner" ends up in place of "Ledger".
inline QJsonObject merged(QJsonObject json, const QJsonObject& extra) {
    for (auto it = extra.begin(); it != extra.end(); ++it) json.insert(it.key(), it.value());
    return json;
}

inline QJsonObject agentJson(const QString& id, const QJsonObject& extra = {}) {
    return merged({{QStringLiteral("id"), id}, {QStringLiteral("name"), QStringLiteral("Ledger")}, {QStringLiteral("status"), QStringLiteral("on")}},
                  extra);
}
inline Agent agentOf(const QString& id, const QJsonObject& extra = {}) { return Agent::fromJson(agentJson(id, extra)); }

inline QJsonObject eventJson(const QString& id, const QJsonObject& extra = {}) {
    return merged({{QStringLiteral("id"), id},
                   {QStringLiteral("at"), QStringLiteral("2026-03-01T09:00:00Z")},
                   {QStringLiteral("agentId"), QStringLiteral("finance")},
                   {QStringLiteral("actionClass"), QStringLiteral("invoice.match")},
                   {QStringLiteral("summary"), QStringLiteral("Matched invoices")},
                   {QStringLiteral("outcome"), QStringLiteral("done")}},
                  extra);
}
inline AgentEvent eventOf(const QJsonObject& extra = {}) { return AgentEvent::fromJson(eventJson(QStringLiteral("e"), extra)); }

inline QJsonObject approvalJson(const QString& id, const QString& status, const QJsonObject& extra = {}) {
    return merged({{QStringLiteral("id"), id},
                   {QStringLiteral("agentId"), QStringLiteral("finance")},
                   {QStringLiteral("actionClass"), QStringLiteral("payment.send")},
                   {QStringLiteral("title"), QString(QStringLiteral("Pay ") + id)},
                   {QStringLiteral("detail"), QStringLiteral("Invoice")},
                   {QStringLiteral("dangerous"), false},
                   {QStringLiteral("createdAt"), QStringLiteral("2026-03-01T09:00:00Z")},
                   {QStringLiteral("status"), status}},
                  extra);
}

// A thread detail answer.
inline QByteArray detailBody(const QJsonArray& events, const QJsonArray& approvals = {}, const QJsonArray& notes = {}) {
    // The thread part is fixed: pendingApprovals stays 0 however many approvals are passed.
    const QJsonObject json{{QStringLiteral("thread"), QJsonObject{{QStringLiteral("agentId"), QStringLiteral("finance")},
                                                                  {QStringLiteral("pendingApprovals"), 0},
                                                                  {QStringLiteral("unread"), false}}},
                           {QStringLiteral("events"), events},
                           {QStringLiteral("approvals"), approvals},
                           {QStringLiteral("notes"), notes}};
    return QJsonDocument(json).toJson(QJsonDocument::Compact);
}

// Bytes that are no JSON object, empty ones included, give an empty object.
inline QJsonObject bodyOf(const QByteArray& body) { return QJsonDocument::fromJson(body).object(); }

}  // namespace AgentDetailFixture
