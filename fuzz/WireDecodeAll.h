#pragma once

#include "Quorlith/Wire/ApprovalRecords.h"
#include "Quorlith/Wire/BotRecords.h"
#include "Quorlith/Wire/ChatRecords.h"
#include "Quorlith/Wire/ConnectedAppRecords.h"
#include "Quorlith/Wire/ConnectorRecords.h"
#include "Quorlith/Wire/ConnectorStage.h"
#include "Quorlith/Wire/DeletionRecords.h"
#include "Quorlith/Wire/EngineRecords.h"
#include "Quorlith/Wire/EngineTexts.h"
#include "Quorlith/Wire/HomeRecords.h"
#include "Quorlith/Wire/JobRecords.h"
#include "Quorlith/Wire/Json.h"
#include "Quorlith/Wire/MachineRecords.h"
#include "Quorlith/Wire/ModelRecords.h"
#include "Quorlith/Wire/ShareRecords.h"
#include "Quorlith/Wire/UiBlocks.h"

#include <QByteArray>
#include <cstdio>
#include <cstdlib>

// Hands one input to every decoder of the wire records and the texts derived from them. A decoder
// may refuse the input (DecodingError); anything else escaping, a crash or a sanitizer report is a
// fault. Records that are written and read again must come back equal. Returns how many decoders
// took the input.
namespace WireFuzz {

namespace detail {

[[noreturn]] inline void broken(const char* what) {
    std::fprintf(stderr, "wire fuzz: %s\n", what);
    std::abort();
}

template <class T>
bool take(const QJsonValue& value, T* out = nullptr) {
    try {
        T decoded = T::fromJson(value);
        if (out) *out = std::move(decoded);
        return true;
    } catch (const DecodingError&) {
        return false;
    }
}

// Written and read back, a strict record is the same record.
template <class T>
int roundTrip(const QJsonValue& value, const char* name) {
    T record;
    if (!take<T>(value, &record)) return 0;
    T again;
    if (!take<T>(record.toJson(), &again) || !(again == record)) broken(name);
    return 1;
}

}

inline int decodeAll(const QByteArray& bytes) {
    using namespace detail;
    QJsonValue value;
    try {
        value = Json::parse(bytes);
    } catch (const DecodingError&) {
        return 0;
    }
    int taken = 0;

    taken += roundTrip<Agent>(value, "Agent");
    taken += roundTrip<AgentEvent>(value, "AgentEvent");
    taken += roundTrip<AgentThread>(value, "AgentThread");
    taken += roundTrip<AgentIdentityOverride>(value, "AgentIdentityOverride");
    taken += roundTrip<Approval>(value, "Approval");
    taken += roundTrip<ApprovalDesign>(value, "ApprovalDesign");
    taken += roundTrip<AskActionCard>(value, "AskActionCard");
    taken += roundTrip<AskReplyAction>(value, "AskReplyAction");
    taken += roundTrip<ToolStep>(value, "ToolStep");
    taken += roundTrip<ChatMedia>(value, "ChatMedia");
    taken += roundTrip<UiButton>(value, "UiButton");
    taken += roundTrip<UiBlock::Stat>(value, "UiBlock::Stat");
    taken += roundTrip<StripeMoneyLine>(value, "StripeMoneyLine");
    taken += roundTrip<BriefInsight>(value, "BriefInsight");
    taken += roundTrip<OpsTaskItem>(value, "OpsTaskItem");
    taken += roundTrip<ConnectorStatus>(value, "ConnectorStatus");
    taken += roundTrip<ModelProviderRow>(value, "ModelProviderRow");
    taken += roundTrip<ModelsView::Job>(value, "ModelsView::Job");
    taken += roundTrip<SavedEnginePick>(value, "SavedEnginePick");
    taken += roundTrip<EngineProvider>(value, "EngineProvider");

    WorldHome home;
    if (take<WorldHome>(value, &home)) {
        ++taken;
        if (home.failed.size() > 4) broken("WorldHome.failed");
        if (home.ask)
            for (const AskThreadMessage& message : home.ask->messages) {
                (void)message.showsInChat();
                if (message.ranOn) (void)message.ranOn->ranOnLine(message.title, message.body);
            }
        if (home.approvals)
            for (const Approval& approval : *home.approvals)
                (void)(approval.needsBiometric() + approval.awaitsDecision() +
                       (approval.design ? approval.design->progressWord().size() : 0));
    }
    AskThreadMessage message;
    if (take<AskThreadMessage>(value, &message)) {
        ++taken;
        (void)message.showsInChat();
        (void)fallbackNotice(message.jobId, message.body, message.clientId);
        if (message.ranOn) (void)message.ranOn->modelAndRoute();
    }
    taken += take<AskThreadView>(value);
    taken += take<AskTurnStarted>(value);
    taken += take<UiBlock>(value);
    taken += take<AgentThreadDetail>(value);
    taken += take<AgentIdentityView>(value);
    taken += take<WorldState>(value);
    taken += take<Brief>(value);
    taken += take<HomeJobLive>(value);
    taken += take<OpsTasksView>(value);
    taken += take<SchedulesView>(value);
    taken += take<ApprovalChallenge>(value);
    taken += take<OAuthTicket>(value);
    taken += take<MachineInstallCode>(value);
    taken += take<MachineJobStarted>(value);
    taken += take<ModelsView>(value);
    taken += take<ModelProvidersView>(value);
    taken += take<AIEngine>(value);
    taken += take<LenientList<Approval>>(value);
    taken += take<LenientList<ConnectorStatus>>(value);
    taken += take<ConnectedAIApps>(value);
    taken += take<ConnectedAIInfo>(value);
    taken += take<QLSharesView>(value);
    taken += take<QLShare>(value);
    taken += take<DeletionAnswer>(value);
    DeletionState deletion;
    if (take<DeletionState>(value, &deletion)) {
        ++taken;
        (void)dueDayText(deletion.scheduled ? deletion.scheduled->dueAt : std::nullopt);
    }
    ConnectorStatus connector;
    if (take<ConnectorStatus>(value, &connector)) (void)connectorStageWords(connector);
    taken += take<LenientList<AgentThread>>(value);

    EngineModel model;
    if (take<EngineModel>(value, &model)) {
        ++taken;
        (void)prettyModelName(model.id);
        (void)enginePickLabel(model.id);
    }
    EngineChoice engine;
    if (take<EngineChoice>(value, &engine)) {
        ++taken;
        (void)(engine.makerName() + engine.productName() + engine.logoKey() + engine.subscriptionLine().value_or(QString()));
        if (!engine.modelInfo.isEmpty() && (!engine.models || engine.models->size() != engine.modelInfo.size()))
            broken("EngineChoice.models");
        (void)EngineChoice::fromJson(engine.toJson());
    }
    EnginesCatalog catalog;
    if (take<EnginesCatalog>(value, &catalog)) {
        ++taken;
        for (const EngineProvider& provider : catalog.providerList()) (void)provider.providerRow();
        if (catalog.engineList().size() > catalog.engines.size()) broken("EnginesCatalog.engineList");
    }
    WorldMachines machines;
    if (take<WorldMachines>(value, &machines)) {
        ++taken;
        for (const WorldMachine& machine : machines.list())
            if (machine.engines)
                for (const WorldMachineEngine& e : *machine.engines) (void)e.statusWord();
    }
    if (value.isString()) {
        (void)enginePickLabel(value.toString());
        (void)prettyModelName(value.toString());
    }
    return taken;
}

}
