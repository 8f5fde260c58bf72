#pragma once

#include "Quorlith/Stores/AppModel.h"
#include "Quorlith/Wire/ChatRecords.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The decisions of a message row that need no widget: how a message is classified, what its header
// says, which choices and quick actions it offers, and when two rows draw the same. Kept apart so the
// timeline can ask them for rows that have no widget yet.
namespace MessageRowRules {

// What a row is drawn from. Two rows draw the same when these are equal; callbacks never count, so
// handing a row new callbacks never rebuilds it.
struct RowInputs {
    AskThreadMessage message;
    bool isLatest = false;
    std::optional<RowCast> cast;
    friend bool operator==(const RowInputs&, const RowInputs&) = default;
};

// "a", "a and b", "a, b and c"; names as given, no trimming or de-duplication.
[[nodiscard]] QString joinedNames(const QStringList& names);

// The symbol of a reaction key (exact case), or nothing.
[[nodiscard]] std::optional<QString> reactionSymbol(const std::optional<QString>& key);

// A user's message folds to 12 lines when it has more than 12 lines or more than 700 characters.
[[nodiscard]] bool isLongUserMessage(const QString& body);
static constexpr int foldedLines = 12;

[[nodiscard]] inline bool isNotYetSent(const AskThreadMessage& message) {
    return message.id.startsWith(QStringLiteral("local-"));
}

// The name shown for the bot of a reply.
[[nodiscard]] QString speakerName(const AskThreadMessage& message, const RowCast& cast);
// Whether a reply has anything to show besides its header, given its shown text.
[[nodiscard]] bool hasReplyContent(const AskThreadMessage& message, const QString& shown, const QString& catalogId);
// What the bot is doing now; the empty text while it waits for text, else nothing.
[[nodiscard]] std::optional<QString> currentStepText(const AskThreadMessage& message, bool waitingForText);
// Whole seconds from the message's time to `now`; 0 when it does not parse or lies ahead.
[[nodiscard]] qint64 elapsedSeconds(const QString& at, const QDateTime& now);
// "Zev is working · 12s".
[[nodiscard]] QString workingLine(const QString& speaker, qint64 seconds);
// The working line before its seconds: "Zev is working ·".
[[nodiscard]] QString workingLead(const QString& speaker);
// The work summary's label: "Worked for 42 s" with a working time, else "Used " and the tools' names.
// The tools with duplicate display names removed (first kept).
[[nodiscard]] QList<ToolStep> distinctTools(const std::optional<QList<ToolStep>>& tools);
[[nodiscard]] QString workSummaryLabel(const QList<ToolStep>& tools, std::optional<int> workedSeconds);

// One answer button of a reply's action cards, before it is bound to the approval operations.
struct CardChoicePlan {
    enum class Rank { primary, secondary, extra };
    QString id;     // "<approvalId>-<position>"
    QString label;  // in the first person
    Rank rank = Rank::extra;
    bool faceId = false;  // shows the "faceid" symbol
    friend bool operator==(const CardChoicePlan&, const CardChoicePlan&) = default;
};
// The first "approve" is the one primary button; without one, the first card that is not "skip".
[[nodiscard]] QList<CardChoicePlan> cardChoicePlans(const QList<AskActionCard>& cards, const QString& botName);

// The reply action the go-ahead button answers: kind "approval", label "go ahead" or "approve" in any
// case, with an id.
[[nodiscard]] std::optional<AskReplyAction> goAheadAction(const QList<AskReplyAction>& actions);
// The actions shown as buttons and in "More": never "ask", never the go-ahead.
[[nodiscard]] QList<AskReplyAction> quickActions(const QList<AskReplyAction>& actions);

// Whether a pending approval is shown in full (no cards, an approval id, no status or "pending").
[[nodiscard]] bool showsInlineApproval(const AskThreadMessage& message);
// Whether the card choices piece shows, and whether it is open.
[[nodiscard]] bool showsCardChoices(const AskThreadMessage& message);
[[nodiscard]] bool cardChoicesOpen(const AskThreadMessage& message);

}  // namespace MessageRowRules
