/*
 * Derives what a chat row shows from its message record, cast and callers' values, keeping nothing
 * between calls but one constant symbol table. Small shared helpers hold the answers together:
 * isPending decides for the three approval questions, so the inline approval and the card choices
 * can't both show for one message. isGoAhead likewise splits reply actions between goAheadAction
 * and quickActions. Optional results matter to callers, since nothing and an empty text mean
 * different things.
 */
#include "Quorlith/ChatScreen/MessageRowRules.h"

#include "Quorlith/BotFace/BotLook.h"
#include "Quorlith/Wire/A2UISurface.h"
#include "Quorlith/Wire/ServerText.h"

#include <QColor>
#include <QSet>
#include <QTimeZone>

#include <cmath>

namespace MessageRowRules {

QString joinedNames(const QStringList& names) {
    if (names.isEmpty()) return {};
    // Without this case a single name would come out as " and " plus the name.
    if (names.size() == 1) return names.first();
    return names.mid(0, names.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ") + names.last();
}

std::optional<QString> reactionSymbol(const std::optional<QString>& key) {
    if (!key) return std::nullopt;
    static const QHash<QString, QString> symbols{
        {QStringLiteral("like"), QStringLiteral("hand.thumbsup.fill")},
        {QStringLiteral("love"), QStringLiteral("heart.fill")},
        {QStringLiteral("laugh"), QStringLiteral("face.smiling.inverse")},
        {QStringLiteral("wow"), QStringLiteral("exclamationmark")},
        {QStringLiteral("done"), QStringLiteral("checkmark")},
        {QStringLiteral("thinking"), QStringLiteral("ellipsis")},
    };
    const auto found = symbols.constFind(*key);
    if (found == symbols.constEnd()) return std::nullopt;
    return *found;
}

bool isLongUserMessage(const QString& body) {
    // Counts newline characters plus one, so 12 newlines make 13 lines and fold, even when the
    // last line is empty. Lines that merely wrap don't count here; the length test catches long
    // unbroken text.
    return body.split(QLatin1Char('\n')).size() > foldedLines || body.size() > 700;
}

QString speakerName(const AskThreadMessage& message, const RowCast& cast) {
    // An employee's name wins over any title. Otherwise a title counts only when the kind is not
    // "answer" and it isn't one of the two generic titles, compared in exact case.
    if (message.employeeId) return cast.name;
    if (message.kind != QLatin1String("answer") && !message.title.isEmpty()
        && message.title != QLatin1String("Chat") && message.title != QLatin1String("Ask Zev"))
        return message.title;
    return cast.mainName;
}

bool hasReplyContent(const AskThreadMessage& message, const QString& shown, const QString& catalogId) {
    if (!shown.isEmpty()) return true;
    if (message.ui && !message.ui->isEmpty()) return true;
    // Only cards this client can draw count: one that does not decode shows nothing.
    if (!message.surfaces.isEmpty()) {
        QList<QJsonValue> raw;
        for (const JSONValue& value : message.surfaces) raw.append(value.toJson());
        if (!A2UISurface::decodeAll(raw, catalogId).isEmpty()) return true;
    }
    // Tools alone count only once the reply has stopped working.
    return message.toolsUsed && !message.toolsUsed->isEmpty() && !message.isWorking();
}

std::optional<QString> currentStepText(const AskThreadMessage& message, bool waitingForText) {
    // A tool step outranks the plain step text, and a tool with an empty verb falls back to its
    // display name.
    if (message.stepTool) return message.stepTool->verb.isEmpty() ? message.stepTool->displayName : message.stepTool->verb;
    if (message.step && !message.step->isEmpty()) return *message.step;
    if (waitingForText) return QString();
    return std::nullopt;
}

qint64 elapsedSeconds(const QString& at, const QDateTime& now) {
    // The service's times are read by the one reader every screen uses.
    const std::optional<QDateTime> start = parseISODate(at);
    if (!start) return 0;
    const qint64 ms = start->msecsTo(now);
    // Part seconds are dropped, so 12,999 ms gives 12.
    return ms < 0 ? 0 : ms / 1000;
}

QString workingLine(const QString& speaker, qint64 seconds) {
    return workingLead(speaker) + QLatin1Char(' ') + QString::number(seconds) + QStringLiteral("s");
}

QString workingLead(const QString& speaker) { return speaker + QStringLiteral(" is working ·"); }

QList<ToolStep> distinctTools(const std::optional<QList<ToolStep>>& tools) {
    QList<ToolStep> result;
    QSet<QString> seen;
    for (const ToolStep& tool : tools.value_or(QList<ToolStep>{})) {
        if (seen.contains(tool.displayName)) continue;
        seen.insert(tool.displayName);
        result.append(tool);
    }
    return result;
}

QString workSummaryLabel(const QList<ToolStep>& tools, std::optional<int> workedSeconds) {
    // Any working time wins, even 0. Otherwise names are listed as given, so repeats stay unless
    // the list went through distinctTools first.
    if (workedSeconds) return QStringLiteral("Worked for %1 s").arg(*workedSeconds);
    QStringList names;
    for (const ToolStep& tool : tools) names.append(tool.displayName);
    return QStringLiteral("Used ") + joinedNames(names);
}

QList<CardChoicePlan> cardChoicePlans(const QList<AskActionCard>& cards, const QString& botName) {
    // Looked up before the loop because a card ahead of the first "approve" must already know not
    // to become primary. Actions edit, approve, skip, approve rank extra, primary, secondary,
    // extra; skip, edit, open rank secondary, primary, extra.
    const bool hasApprove = std::any_of(cards.begin(), cards.end(),
                                        [](const AskActionCard& card) { return card.action == QLatin1String("approve"); });
    bool primaryTaken = false;
    QList<CardChoicePlan> result;
    for (qsizetype position = 0; position < cards.size(); ++position) {
        const AskActionCard& card = cards.at(position);
        CardChoicePlan plan;
        // The position keeps ids distinct when several cards share one approval id.
        plan.id = card.approvalId + QLatin1Char('-') + QString::number(position);
        plan.label = firstPersonText(card.label, botName);
        if (card.action == QLatin1String("approve")) {
            plan.rank = primaryTaken ? CardChoicePlan::Rank::extra : CardChoicePlan::Rank::primary;
            primaryTaken = true;
            plan.faceId = card.faceId;
        } else if (card.action == QLatin1String("skip")) {
            plan.rank = CardChoicePlan::Rank::secondary;
        } else if (hasApprove || primaryTaken) {
            plan.rank = CardChoicePlan::Rank::extra;
        } else {
            plan.rank = CardChoicePlan::Rank::primary;
            primaryTaken = true;
        }
        result.append(plan);
    }
    return result;
}

namespace {
bool isGoAhead(const AskReplyAction& action) {
    const QString label = action.label.toLower();
    // An approval without an id fails this test, so quickActions keeps it as an ordinary button.
    return action.kind == QLatin1String("approval") && action.id
        && (label == QLatin1String("go ahead") || label == QLatin1String("approve"));
}
// No status at all counts as pending.
bool isPending(const std::optional<QString>& status) { return !status || *status == QLatin1String("pending"); }
}  // namespace

std::optional<AskReplyAction> goAheadAction(const QList<AskReplyAction>& actions) {
    for (const AskReplyAction& action : actions)
        if (isGoAhead(action)) return action;
    return std::nullopt;
}

QList<AskReplyAction> quickActions(const QList<AskReplyAction>& actions) {
    QList<AskReplyAction> result;
    // Every go-ahead match is dropped, including later ones that goAheadAction doesn't return.
    for (const AskReplyAction& action : actions)
        if (action.kind != QLatin1String("ask") && !isGoAhead(action)) result.append(action);
    return result;
}

bool showsInlineApproval(const AskThreadMessage& message) {
    return message.cards.isEmpty() && message.approvalId && isPending(message.approvalStatus);
}

bool showsCardChoices(const AskThreadMessage& message) {
    // With no cards this still holds once the status is something other than pending;
    // cardChoicesOpen is then false, so the piece shows closed.
    return !message.cards.isEmpty() || !isPending(message.approvalStatus);
}

bool cardChoicesOpen(const AskThreadMessage& message) {
    return !message.cards.isEmpty() && isPending(message.approvalStatus);
}

}  // namespace MessageRowRules
