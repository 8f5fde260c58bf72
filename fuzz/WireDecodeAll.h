/*
 * Offers one input to a long list of wire decoders and checks what must hold for the records they
 * accept. decodeAll() parses the bytes once and passes the same JSON value to the decoders it
 * names itself, then to those in decodeWork(). Small templates turn each attempt into a 0 or 1 for
 * the total, and some also write the record out and read it back. Accepted records then go through
 * the functions that derive texts from them, whose results are mostly thrown away because only a
 * failure inside them matters. The code here keeps nothing between calls, so inputs can follow one
 * another in one process.
 */
#pragma once

#include "Quorlith/Wire/ApprovalRecords.h"
#include "Quorlith/Wire/AskWire.h"
#include "Quorlith/Wire/AuditRecords.h"
#include "Quorlith/Wire/AutomationTrigger.h"
#include "Quorlith/Wire/BotDocRecords.h"
#include "Quorlith/Wire/BotPageRecords.h"
#include "Quorlith/Wire/BotRecords.h"
#include "Quorlith/Wire/BusinessProfileRecords.h"
#include "Quorlith/Wire/BusinessRecords.h"
#include "Quorlith/Wire/BusinessSources.h"
#include "Quorlith/Wire/CardActionRecords.h"
#include "Quorlith/Wire/ChatRecords.h"
#include "Quorlith/Wire/ConnectedAppRecords.h"
#include "Quorlith/Wire/ConnectorRecords.h"
#include "Quorlith/Wire/ConnectorStage.h"
#include "Quorlith/Wire/DashboardRecords.h"
#include "Quorlith/Wire/DeletionRecords.h"
#include "Quorlith/Wire/EngineRecords.h"
#include "Quorlith/Wire/EngineTexts.h"
#include "Quorlith/Wire/EnrichRecords.h"
#include "Quorlith/Wire/FirstRunRecords.h"
#include "Quorlith/Wire/FirstRunTexts.h"
#include "Quorlith/Wire/HealRecords.h"
#include "Quorlith/Wire/HomeRecords.h"
#include "Quorlith/Wire/HomeStartRecords.h"
#include "Quorlith/Wire/JobRecords.h"
#include "Quorlith/Wire/Json.h"
#include "Quorlith/Wire/LinkText.h"
#include "Quorlith/Wire/MachineRecords.h"
#include "Quorlith/Wire/MindBrain.h"
#include "Quorlith/Wire/ModelCatalogView.h"
#include "Quorlith/Wire/ModelRecords.h"
#include "Quorlith/Wire/OrbitCompact.h"
#include "Quorlith/Wire/OrbitGraph.h"
#include "Quorlith/Wire/RepeatJobRecords.h"
#include "Quorlith/Wire/RoutingRecords.h"
#include "Quorlith/Wire/RunnerRecords.h"
#include "Quorlith/Wire/SavedJobRecords.h"
#include "Quorlith/Wire/ServerChat.h"
#include "Quorlith/Wire/ServerModes.h"
#include "Quorlith/Wire/ShareRecords.h"
#include "Quorlith/Wire/SpiritRecords.h"
#include "Quorlith/Wire/TaskRecords.h"
#include "Quorlith/Wire/ToolRecords.h"
#include "Quorlith/Wire/UiBlocks.h"
#include "Quorlith/Wire/WorkspaceDoc.h"

#include <QByteArray>
#include <cstdio>
#include <cstdlib>

// Hands one input to every decoder of the wire records and the texts derived from them. A decoder
// may refuse the input (DecodingError); anything else escaping, a crash or a sanitizer report is a
// fault. Records that are written and read again must come back equal. Returns how many decoders
// took the input.
namespace WireFuzz {

namespace detail {

// Aborts rather than throws, so no handler further up can mistake a broken check for a refused
// input. The message goes out first because nothing runs after the abort.
[[noreturn]] inline void broken(const char* what) {
    std::fprintf(stderr, "wire fuzz: %s\n", what);
    std::abort();
}

// Tries one decoder and reports whether it accepted the value; the bool adds to the totals as 0 or
// 1. With no `out` the record is dropped, and T must then be named by the caller, since nothing is
// left to deduce it from.
template <class T>
bool take(const QJsonValue& value, T* out = nullptr) {
    try {
        T decoded = T::fromJson(value);
        // Reached only once fromJson has returned, so after a refusal `*out` still holds what the
        // caller put there.
        if (out) *out = std::move(decoded);
        // Stays inside the try block because fromJson is the call that may refuse; an exception of
        // another type is not caught here and leaves take().
        return true;
    } catch (const DecodingError&) {
        return false;
    }
}

// Written and read back, a strict record is the same record.
template <class T>
int roundTrip(const QJsonValue& value, const char* name) {
    // T needs a default constructor, toJson() and operator==, as the record is filled in through
    // take().
    T record;
    // A refusal of the first read is an ordinary outcome and counts as zero. Only a record that
    // was accepted owes the checks below.
    if (!take<T>(value, &record)) return 0;
    T again;
    // The second read comes first in the condition, so `again` is compared only when it was really
    // filled. A refusal of the record's own output and a difference after rereading both abort
    // under the same name.
    if (!take<T>(record.toJson(), &again) || !(again == record)) broken(name);
    return 1;
}

// Written and read back, a record without an equality still reads.
template <class T>
int rereads(const QJsonValue& value, const char* name) {
    T record;
    if (!take<T>(value, &record)) return 0;
    // Weaker than roundTrip(): a field lost in writing goes unnoticed here as long as the second
    // read still accepts the result. A type that gains an equality can move to roundTrip() for the
    // stricter check.
    if (!take<T>(record.toJson())) broken(name);
    return 1;
}

// The records of the work pages, the first run, the bots' pages, Mind, automations and the runner.
inline int decodeWork(const QJsonValue& value) {
    // The decoders below do not depend on one another: a refusal by one does not stop the next,
    // and a value that several accept is counted once for each.
    int taken = 0;
    taken += roundTrip<BusinessSource>(value, "BusinessSource");
    taken += roundTrip<QLTile>(value, "QLTile");
    taken += roundTrip<QLDashTemplate>(value, "QLDashTemplate");
    taken += roundTrip<QLCatalogTile>(value, "QLCatalogTile");
    taken += rereads<QLDashboardView>(value, "QLDashboardView");
    taken += roundTrip<QLLogEntry>(value, "QLLogEntry");
    taken += roundTrip<QLTask>(value, "QLTask");
    taken += rereads<QLTaskList>(value, "QLTaskList");
    taken += roundTrip<QLTaskRunStep>(value, "QLTaskRunStep");
    taken += roundTrip<QLTaskRun>(value, "QLTaskRun");
    taken += roundTrip<QLTaskApproval>(value, "QLTaskApproval");
    taken += roundTrip<QLTaskDetail>(value, "QLTaskDetail");
    taken += roundTrip<QLBeltCost>(value, "QLBeltCost");
    taken += roundTrip<QLBeltTool>(value, "QLBeltTool");
    taken += rereads<QLBeltList>(value, "QLBeltList");
    taken += rereads<QLBeltRun>(value, "QLBeltRun");
    taken += roundTrip<ToolRunRecord>(value, "ToolRunRecord");
    taken += roundTrip<QLSpirit>(value, "QLSpirit");
    taken += roundTrip<QLMemoryFact>(value, "QLMemoryFact");
    taken += roundTrip<QLMemoryView>(value, "QLMemoryView");
    taken += roundTrip<FirstRunDraft>(value, "FirstRunDraft");
    taken += roundTrip<FirstRunArrival>(value, "FirstRunArrival");
    taken += roundTrip<ServerChat>(value, "ServerChat");
    taken += roundTrip<QLSavedStep>(value, "QLSavedStep");
    taken += roundTrip<QLStepResult>(value, "QLStepResult");
    taken += roundTrip<QLSavedRun>(value, "QLSavedRun");
    taken += roundTrip<QLSavedJob>(value, "QLSavedJob");
    taken += rereads<QLSavedList>(value, "QLSavedList");
    taken += roundTrip<RoutingTarget>(value, "RoutingTarget");
    taken += roundTrip<RoutingRule>(value, "RoutingRule");
    taken += roundTrip<RoutingComputerRule>(value, "RoutingComputerRule");
    taken += rereads<RoutingRules>(value, "RoutingRules");
    taken += roundTrip<QLHealFix>(value, "QLHealFix");
    taken += roundTrip<QLHealProposal>(value, "QLHealProposal");
    taken += rereads<QLHealList>(value, "QLHealList");
    taken += roundTrip<QLEnrichField>(value, "QLEnrichField");
    taken += roundTrip<QLAuditQuestion>(value, "QLAuditQuestion");
    taken += roundTrip<QLAuditAnswer>(value, "QLAuditAnswer");
    taken += roundTrip<QLChecklistSection>(value, "QLChecklistSection");
    taken += roundTrip<QLAudit>(value, "QLAudit");
    taken += roundTrip<QLPageCard>(value, "QLPageCard");
    taken += rereads<ReceivablesRead>(value, "ReceivablesRead");
    taken += roundTrip<ModelCatalogView::Recent>(value, "ModelCatalogView::Recent");
    taken += roundTrip<CatalogPick>(value, "CatalogPick");
    taken += roundTrip<CLIArgs::Launch>(value, "CLIArgs::Launch");

    // From here on the records are only read. Nothing is written back, so these lines catch
    // failures while decoding but not a loss between toJson() and fromJson().
    taken += take<BotPageView>(value);
    taken += take<BotPatchAnswer>(value);
    taken += take<BotDoc>(value);
    taken += take<BusinessField>(value);
    taken += take<BusinessProposal>(value);
    taken += take<BusinessProfileView>(value);
    taken += take<BusinessCard>(value);
    taken += take<BusinessesView>(value);
    taken += take<SettledPage>(value);
    taken += take<QLAuditList>(value);
    taken += take<OrbitCompact>(value);
    taken += take<OrbitGraph>(value);
    taken += take<FirstRunAnswer>(value);
    taken += take<QuickStartView>(value);
    taken += take<AskWire::Took>(value);
    taken += take<AskWire::D>(value);
    taken += take<AskWire::B>(value);
    taken += take<AskWire::F>(value);
    taken += take<ServerChatList>(value);
    taken += take<ServerChatRenamed>(value);
    taken += take<ServerModes>(value);
    taken += take<SkillsList>(value);
    taken += take<RoutingView>(value);
    taken += take<QLEnrichment>(value);
    taken += take<QLEnrichLatest>(value);
    taken += take<QLLead>(value);
    taken += take<QLLeadsEnvelope>(value);
    taken += take<WorkspaceDoc>(value);
    taken += take<WorkspaceSaveAnswer>(value);
    taken += take<MindBrain>(value);
    taken += take<SetupSnapshot>(value);
    taken += take<QLPageList>(value);
    taken += take<ModelCatalogView>(value);
    taken += take<CLIArgs::ReadRule>(value);
    taken += take<CLIArgs::FollowUp>(value);
    taken += take<LocalModels::Pull>(value);
    taken += take<RunnerInput>(value);
    taken += take<ClaimedJob>(value);
    taken += take<ClaimAnswer>(value);
    taken += take<KeyAnswer>(value);
    taken += take<ServerWords>(value);
    // This fromJson takes a catalog address as a second argument, which take() cannot pass on, so
    // the same catch and count are written out by hand.
    try {
        (void)A2UIActionResponse::fromJson(value, QStringLiteral("https://service.example/a2ui/catalogs/chat/v1/catalog.json"));
        ++taken;
    } catch (const DecodingError&) {
    }

    // The texts made from what the service sends.
    if (value.isString()) {
        // Only an input whose whole JSON value is a string gets here; strings inside an object or
        // array do not. The functions below return no verdict that is checked, so they add nothing
        // to the count.
        const QString text = value.toString();
        (void)AutomationTriggers::fromRawValue(text);
        // Covers negative, zero and positive offsets. -330 and 345 are not multiples of 60, so
        // arithmetic that only works for full sixties is put to the test as well.
        for (int offset : {-720, -330, 0, 345, 840}) (void)AutomationTriggers::cronInUTC(text, offset);
        // Each piece is tried alone here; the whole list is then handed to the two functions that
        // work on all links together.
        for (const QString& link : splitLinks(text)) {
            (void)looksLikeWebAddress(link);
            (void)webAddressText(link);
            (void)displayHost(link);
        }
        (void)cleanedLinks(splitLinks(text));
        (void)splitWebsiteAndLinks(text, splitLinks(text));
        (void)isSocialOrMapsLink(text);
        (void)learnedCount(text);
        (void)capitalizedWords(text);
        (void)runStateText(text);
        (void)stepStatusWords(text);
        (void)routingKindTitle(text);
        (void)enrichSourceLabel(text);
        (void)socialNetworkLabel(text);
        (void)parseEngine(text);
        (void)graphemeHead(text, 3);
        (void)graphemeTail(text, 3);
        (void)ToolResultText::label(text);
    }
    // QJsonValue reports whole numbers as doubles too, so an input of 3 reaches this as well as
    // 3.5.
    if (value.isDouble()) (void)enrichMoney(value.toDouble());
    return taken;
}

}

inline int decodeAll(const QByteArray& bytes) {
    using namespace detail;
    QJsonValue value;
    try {
        // One parse serves every decoder, so they all judge the same value and the cost of reading
        // the bytes is paid once.
        value = Json::parse(bytes);
    } catch (const DecodingError&) {
        // Bytes that are not valid JSON end here with a count of zero, before any record decoder
        // has run.
        return 0;
    }
    int taken = 0;

    // These records have an equality, so each accepted one must survive writing and rereading
    // unchanged. The second argument is the name printed if it does not.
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
    // Uses take() with a target instead of adding its result directly, because the decoded home is
    // needed for the checks that follow; the count is therefore raised by hand.
    if (take<WorldHome>(value, &home)) {
        ++taken;
        // An accepted home may list at most four failures; a fifth aborts the run. A change that
        // lets more of them be listed has to raise this bound too.
        if (home.failed.size() > 4) broken("WorldHome.failed");
        // The ask part is optional and is tested before its messages are walked. A home without it
        // still counts as taken.
        if (home.ask)
            for (const AskThreadMessage& message : home.ask->messages) {
                (void)message.showsInChat();
                // ranOn is optional for each message, so its line is built only where the message
                // carries one.
                if (message.ranOn) (void)message.ranOn->ranOnLine(message.title, message.body);
            }
        // The sum has no meaning of its own. It only makes sure that all three functions are
        // called for each approval, with a missing design counting as 0.
        if (home.approvals)
            for (const Approval& approval : *home.approvals)
                (void)(approval.needsBiometric() + approval.awaitsDecision() +
                       (approval.design ? approval.design->progressWord().size() : 0));
    }
    AskThreadMessage message;
    // Decodes the value as a single message, so the message functions can also be reached by an
    // input that is not a whole home answer.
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
    // Approval and ConnectorStatus were tried as single records above; here the same value goes to
    // the list type around them, which is a decoder of its own.
    taken += take<LenientList<Approval>>(value);
    taken += take<LenientList<ConnectorStatus>>(value);
    taken += take<ConnectedAIApps>(value);
    taken += take<ConnectedAIInfo>(value);
    taken += take<QLSharesView>(value);
    taken += take<QLShare>(value);
    taken += take<DeletionAnswer>(value);
    DeletionState deletion;
    // An accepted state with nothing scheduled passes an empty optional on, so dueDayText() is
    // tried without a date as well as with one.
    if (take<DeletionState>(value, &deletion)) {
        ++taken;
        (void)dueDayText(deletion.scheduled ? deletion.scheduled->dueAt : std::nullopt);
    }
    ConnectorStatus connector;
    // Does not raise the count, because roundTrip() above has already counted this type. The value
    // is decoded again only to have a record for the stage words.
    if (take<ConnectorStatus>(value, &connector)) (void)connectorStageWords(connector);
    taken += take<LenientList<AgentThread>>(value);

    EngineModel model;
    // The id comes straight from the input and may be any text the decoder lets through, so both
    // naming functions have to cope with arbitrary strings.
    if (take<EngineModel>(value, &model)) {
        ++taken;
        (void)prettyModelName(model.id);
        (void)enginePickLabel(model.id);
    }
    EngineChoice engine;
    // The last statement of this block rereads the record outside take(), so a refusal there is
    // not counted as zero: the DecodingError leaves decodeAll().
    if (take<EngineChoice>(value, &engine)) {
        ++taken;
        (void)(engine.makerName() + engine.productName() + engine.logoKey() + engine.subscriptionLine().value_or(QString()));
        // Details of models require a list of models of the same length: three modelInfo entries
        // with two models, or with no list at all, abort. An empty modelInfo asks nothing of the
        // list.
        if (!engine.modelInfo.isEmpty() && (!engine.models || engine.models->size() != engine.modelInfo.size()))
            broken("EngineChoice.models");
        (void)EngineChoice::fromJson(engine.toJson());
    }
    EnginesCatalog catalog;
    if (take<EnginesCatalog>(value, &catalog)) {
        ++taken;
        for (const EngineProvider& provider : catalog.providerList()) (void)provider.providerRow();
        // The derived list may leave engines out but never add one: from five engines it may give
        // five or fewer, and six abort the run.
        if (catalog.engineList().size() > catalog.engines.size()) broken("EnginesCatalog.engineList");
    }
    WorldMachines machines;
    if (take<WorldMachines>(value, &machines)) {
        ++taken;
        // A machine's engines are optional and tested before use; the status word is then built
        // for each engine of each listed machine.
        for (const WorldMachine& machine : machines.list())
            if (machine.engines)
                for (const WorldMachineEngine& e : *machine.engines) (void)e.statusWord();
    }
    // Gives a bare string straight to the naming functions, which otherwise see only ids that came
    // through an accepted EngineModel.
    if (value.isString()) {
        (void)enginePickLabel(value.toString());
        (void)prettyModelName(value.toString());
    }
    // The remaining decoders run last on the same value, and their count joins the total. The sum
    // counts successful decodes, so a single input can add more than one.
    return taken + decodeWork(value);
}

}
