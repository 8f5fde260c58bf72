#pragma once

// What the message rows of a chat share, over the chat screen's leaves: a speech engine that reads
// nothing, the account's approval decisions and their shared poller, and a media saver into the
// test's own Downloads folder. Pictures of rows go under the build folder for review.

#include "Quorlith/ChatScreen/MessageRow.h"
#include "Quorlith/Platform/SecretStore.h"
#include "Quorlith/Stores/Approvals/ApprovalActions.h"
#include "Quorlith/Stores/Approvals/ApprovalDevice.h"
#include "Quorlith/Stores/Approvals/ApprovalSigner.h"
#include "Quorlith/Stores/Chat/ApprovalsPoller.h"
#include "Quorlith/Stores/Chat/MarkdownMemo.h"
#include "Quorlith/Stores/Chat/MediaSaver.h"
#include "Quorlith/Stores/Chat/Speaker.h"
#include "Quorlith/Stores/Chat/SpeechEngine.h"
#include "Quorlith/Views/ApprovalCardView.h"
#include "tests/ChatScreen/LeavesFixture.h"

#include <QTemporaryDir>
#include <memory>

// An approval card's JSON for the rows' inline approvals, with `extra` fields over the usual ones.
inline QJsonObject approvalCardJson(const QString& action, const QString& label, const QJsonObject& extra = {}) {
    QJsonObject json{{QStringLiteral("action"), action}, {QStringLiteral("label"), label},
                     {QStringLiteral("approvalId"), QStringLiteral("ap1")}, {QStringLiteral("faceId"), false}};
    for (auto it = extra.begin(); it != extra.end(); ++it) json.insert(it.key(), it.value());
    return json;
}

// Reads nothing aloud: records what it was asked and ends an utterance when the test says so.
class FakeSpeech final : public SpeechEngine {
public:
    QStringList said;
    int stops = 0;
    void say(const QString& text) override { said.append(text); }
    void stop() override { ++stops; }
    void endNaturally() { finished(); }
};

struct RowWorld : LeavesWorld {
    FakeSpeech speech;
    Speaker speaker{speech};
    MemorySecretStore secrets;
    ApprovalDevice device{secrets, QStringLiteral("ada@example.com")};
    ApprovalSigner signer{api(), secrets, owner, device, QStringLiteral("ada@example.com")};
    ApprovalActions approvals{api(), signer, clock};
    ApprovalsPoller poller{api(), clock};
    QList<QUrl> opened;
    QTemporaryDir downloads;
    QStringList revealed;  // the saved files shown in the file manager
    MediaSaver saver{network, service->base(), downloads.path(), [this](const QString& path) { revealed.append(path); }};
    MarkdownMemo markdown;

    MessageRowContext context(bool live = false) {
        MessageRowContext made{*model, router, clock, speaker, markdown};
        made.api = api();
        made.mediaSaver = &saver;
        if (live) made.live = &store->live();
        made.kit = kit.get();
        made.approvals = &approvals;
        made.poller = &poller;
        made.openURL = [this](const QUrl& url) { opened.append(url); };
        made.cardCatalogId = store->cardCatalogId();
        return made;
    }
    ApprovalCardNeeds cardNeeds() {
        return {*kit, *model, router, approvals, clock, [this](const QUrl& url) { opened.append(url); }};
    }
    std::unique_ptr<MessageRow> row(const AskThreadMessage& message, bool isLatest = true, MessageRowActions actions = {},
                                    bool live = false) {
        return std::make_unique<MessageRow>(context(live), MessageRow::Inputs{message, isLatest, std::nullopt}, std::move(actions));
    }
};

