#pragma once

#include "Quorlith/Platform/SecretStore.h"
#include "Quorlith/Service/Keychain.h"
#include "Quorlith/Stores/Approvals/ApprovalActions.h"
#include "Quorlith/Stores/Approvals/ApprovalDevice.h"
#include "Quorlith/Stores/Approvals/ApprovalSigner.h"
#include "Quorlith/Stores/Chat/ChatClock.h"
#include "tests/support/Await.h"
#include "tests/support/FakeService.h"
#include "tests/support/FixedTokens.h"
#include "tests/support/ScriptedOwnerCheck.h"
#include "tests/support/TestNet.h"

#include <QJsonDocument>
#include <QJsonObject>

// The approval operations over a real local server: short time limits so a timeout is quick (an answer
// that should time out is held, never late; two seconds are ample for one that should not), the real
// clock for the short wait before a repeat, secrets in memory and an owner who confirms.
struct ApprovalWorld {
    FakeService service;
    TestNet net;
    FixedTokens tokens;
    API api = net.api(service.base(), &tokens);
    MemorySecretStore secrets;
    ScriptedOwnerCheck owner{OwnerCheck::Result::confirmed};
    SystemChatClock clock;
    ApprovalDevice device{secrets, QStringLiteral("owner@example.com")};
    ApprovalSigner signer{api, secrets, owner, device, QStringLiteral("owner@example.com")};
    ApprovalActions actions{api, signer, clock, ApprovalTiming{2, 2, 50}};

    // A stored key: the device id and the secret (protected, as registration keeps it).
    void storeKey(const QString& deviceId, const QByteArray& secret) {
        await(Keychain::save(&secrets, deviceId.toUtf8(), ApprovalSigner::deviceIdItem));
        await(Keychain::save(&secrets, secret, ApprovalSigner::secretItem, &owner));
    }
    [[nodiscard]] bool holds(const QString& item) const {
        return secrets.items().contains(Keychain::service + QLatin1Char('/') + item);
    }
};

inline QJsonObject jsonOf(const QByteArray& body) { return QJsonDocument::fromJson(body).object(); }
inline QByteArray bytesOf(const QJsonObject& json) { return QJsonDocument(json).toJson(QJsonDocument::Compact); }

// An approval as the service lists it, with extra members merged in.
inline QJsonObject approvalJson(const QString& id, const QJsonObject& extra = {}) {
    QJsonObject json{{QStringLiteral("id"), id},
                     {QStringLiteral("agentId"), QStringLiteral("finance")},
                     {QStringLiteral("actionClass"), QStringLiteral("payment.send")},
                     {QStringLiteral("title"), QStringLiteral("Pay the invoice")},
                     {QStringLiteral("detail"), QStringLiteral("Invoice 12")},
                     {QStringLiteral("dangerous"), false},
                     {QStringLiteral("createdAt"), QStringLiteral("2026-03-01T09:00:00Z")},
                     {QStringLiteral("status"), QStringLiteral("pending")}};
    for (auto it = extra.begin(); it != extra.end(); ++it) json.insert(it.key(), it.value());
    return json;
}
inline Approval approvalOf(const QString& id, const QJsonObject& extra = {}) { return Approval::fromJson(approvalJson(id, extra)); }
