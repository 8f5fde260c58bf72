// The chat screen's turns: what is asked, sent, queued, tried again and followed up.
#include "Quorlith/ChatScreen/AskView.h"
#include "Quorlith/ChatScreen/LiveWorkParts.h"
#include "Quorlith/ChatScreen/ChatScreenLog.h"

#include "Quorlith/Platform/ExternalLink.h"

#include "Quorlith/BotFace/UiKit.h"
#include "Quorlith/ChatScreen/AgentConversationView.h"
#include "Quorlith/ChatScreen/ChatBotHeader.h"
#include "Quorlith/ChatScreen/ChatHeaderIcon.h"
#include "Quorlith/ChatScreen/ChatSearchSheet.h"
#include "Quorlith/ChatScreen/ChatSync.h"
#include "Quorlith/ChatScreen/ChatTimelineView.h"
#include "Quorlith/ChatScreen/Composer.h"
#include "Quorlith/ChatScreen/ComposerAttachments.h"
#include "Quorlith/ChatScreen/ComposerField.h"
#include "Quorlith/ChatScreen/ConnectAICard.h"
#include "Quorlith/ChatScreen/EmptyAsk.h"
#include "Quorlith/ChatScreen/EngineUnavailableCard.h"
#include "Quorlith/ChatScreen/LiveSignals.h"
#include "Quorlith/ChatScreen/QueuedTurnsStrip.h"
#include "Quorlith/ChatScreen/ReopenLastChat.h"
#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/QLIconButton.h"
#include "Quorlith/Navigation/Navigator.h"
#include "Quorlith/Platform/Haptics.h"
#include "Quorlith/Platform/Notices.h"
#include "Quorlith/Service/ServerFeatures.h"
#include "Quorlith/Stores/AccountSession.h"
#include "Quorlith/Stores/AppContext.h"
#include "Quorlith/Stores/AppModel.h"
#include "Quorlith/Stores/Chat/AskStore.h"
#include "Quorlith/Stores/Chat/ChatDrafts.h"
#include "Quorlith/Stores/Chat/ChatModes.h"
#include "Quorlith/Stores/Chat/ChatTimelineModel.h"
#include "Quorlith/Stores/Chat/LiveTextBook.h"
#include "Quorlith/Stores/Chat/ServerChats.h"
#include "Quorlith/Stores/Models/ModelCatalogStore.h"
#include "Quorlith/Stores/Models/ModelStore.h"
#include "Quorlith/Views/NeedsServer.h"
#include "Quorlith/Voice/Dictation.h"
#include "Quorlith/Wire/ServerText.h"

#include "Quorlith/Views/QLTipPopover.h"
#include "Quorlith/Views/QLTips.h"

#include <QApplication>
#include <QLoggingCategory>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QRandomGenerator>
#include <QStackedWidget>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

// --- Turns ------------------------------------------------------------------------------------------

void AskView::askLater(const QString& words) {
    [](QPointer<AskView> self, QString words) -> QCoro::Task<> {
        if (!self) co_return;
        try {
            co_await self->ask(std::move(words));
        } catch (...) {
            // The store shows its own failures in the rows.
        }
    }(this, words);
}

QCoro::Task<> AskView::ask(QString words) {
    // 1. A message that only switches the model changes it and sends nothing.
    if (const std::optional<bool> onlySwitch = switchIn(words)) {
        if (*onlySwitch) {
            composer_->setDraft(QString());
            co_return;
        }
    }
    // 2, 3. No AI, or an engine that cannot run: a card, and the draft stays.
    if (models_.loaded() && !models_.hasConnectedAI()) {
        askedWithoutAI_ = true;
        refreshCards();
        co_return;
    }
    if (models_.blockedPickedEngine()) {
        askedUnavailable_ = true;
        refreshCards();
        co_return;
    }
    // 4. The composer empties at once.
    const QList<AskTurnBody::File> files = files_->files();
    composer_->setDraft(QString());
    files_->clear();
    composer_->setEditing(false);
    guardDraft(words);
    // 5. Behind a running reply the turn waits.
    if (store_.isBusy(selectedAgentID_)) {
        // The waiting turn comes into the strip on the queueing spring.
        composer_->strip()->arriveNextOn(QLMotion::spring(0.25, 1.0));
        store_.enqueueTurn(words, files, selectedAgentID_);
        composer_->strip()->arriveNextOn(std::nullopt);
        bumpSent();
        co_return;
    }
    co_await sendTurn(std::move(words), files);
}

QCoro::Task<> AskView::sendTurn(QString words, QList<AskTurnBody::File> files) {
    QPointer<AskView> self(this);
    AskStore::Turn turn;
    turn.words = std::move(words);
    turn.files = std::move(files);
    if (selectedAgentID_)
        if (const std::optional<Agent> agent = model_.agent(*selectedAgentID_)) {
            turn.agentId = agent->id;
            turn.agentName = model_.displayName(*agent);
        }
    turn.mode = modes_.modeToSend(draftKey());
    if (const std::optional<EngineModel> info = models_.selectedModelInfo(); info && info->efforts && !info->efforts->isEmpty()) {
        turn.effort = modes_.efforts().contains(info->id) ? std::optional<QString>(modes_.efforts().value(info->id))
                                                          : info->defaultEffort;
    }
    const std::optional<EngineChoice> engine = models_.selectedEngine();
    store_.setNextPick(engine && modes_.picks().contains(engine->id) ? std::optional<QString>(modes_.picks().value(engine->id))
                                                                     : std::nullopt);
    turn.engine = models_.handPickedEngineID();
    turn.model = models_.handPickedModel();
    turn.machine = computer();
    // The store drops an empty turn or one that comes while a post runs; either way it counts.
    QCoro::Task<bool> posting = store_.send(std::move(turn));
    bumpSent();
    try {
        co_await std::move(posting);
    } catch (...) {
        // A failed post shows as its failed row.
    }
    if (!self) co_return;
}

void AskView::sendQueuedNow(const QueuedTurn& turn) {
    // While another post runs the turn stays in the queue and goes out with the others.
    if (store_.sending()) return;
    store_.removeQueuedTurn(turn.id);
    [](QPointer<AskView> self, QString words, QList<AskTurnBody::File> files) -> QCoro::Task<> {
        if (!self) co_return;
        co_await self->sendTurn(std::move(words), std::move(files));
    }(this, turn.words, turn.files);
}

void AskView::tryAgain(const AskThreadMessage& reply) {
    const QList<AskThreadMessage>& messages = store_.messages();
    for (qsizetype i = messages.size() - 1; i >= 0; --i) {
        const AskThreadMessage& message = messages.at(i);
        if (message.role != QLatin1String("user") || message.seq >= reply.seq) continue;
        // The question goes out as if typed again: through the same checks (a model switch, no AI, an
        // engine that cannot run), with the composer's files, and the composer empties.
        askLater(message.body);
        return;
    }
}

void AskView::retrySend(const AskThreadMessage& message) {
    bumpSent();
    [](QPointer<AskStore> store, QString id) -> QCoro::Task<> {
        if (!store) co_return;
        try {
            co_await store->retry(std::move(id));
        } catch (...) {
            // The store shows its own failures.
        }
    }(&store_, message.id);
}

void AskView::suggestFollowUp(const std::optional<QString>& oldId, const std::optional<QString>& newId) {
    if (!oldId || newId) return;
    if (selectedAgentID_ || composer_->editing() || !store_.queued().isEmpty()) return;
    if (!composer_->draft().trimmed().isEmpty()) return;
    const QList<AskThreadMessage>& messages = store_.messages();
    if (messages.isEmpty()) return;
    const AskThreadMessage& last = messages.last();
    if (last.role == QLatin1String("user") || last.state != QLatin1String("done")) return;
    for (const AskReplyAction& action : last.actions) {
        if (action.kind != QLatin1String("ask")) continue;
        const QString text = action.path && !action.path->isEmpty() ? *action.path : action.label;
        const QString suggested = firstPersonText(text, model_.mainDisplayName());
        if (!suggested.isEmpty()) composer_->setDraft(suggested);
        return;
    }
}

void AskView::bumpSent() {
    ++sent_;
    kit_.haptics().impact(Haptics::Impact::Medium, 1.0);
    // A bot's own conversation follows the store's turn with its bot itself.
    if (!conversation_) timeline_->followSend();
}

void AskView::guardDraft(const QString& sentWords) {
    // The field may put the sent words back as the send runs; they are cleared again while they are
    // still exactly what was sent.
    const QString sent = sentWords.trimmed();
    QPointer<Composer> composer(composer_);
    for (int ms : guardTimesMs) {
        QTimer::singleShot(ms, composer_, [composer, sent] {
            if (composer && composer->draft().trimmed() == sent && !sent.isEmpty()) composer->setDraft(QString());
        });
    }
}

