/*
 * Turns an approval into what the screens show: a risk level with its word and colour, a place in
 * the list, a short summary, and a name and face for its bot. The functions keep nothing between
 * calls except a compiled pattern, so a changed record or model counts as soon as a caller asks
 * again. Both bot functions look for the approval's agent in the model first and fall back to the
 * main bot when no agent has that id.
 */
#include "Quorlith/Views/ApprovalRules.h"

#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Stores/AppModel.h"
#include "Quorlith/Wire/ServerText.h"

#include <QRegularExpression>

namespace ApprovalRules {

const QSet<QString>& highRiskTypes() { return Approval::highRiskTypes(); }

// The first match decides, and the checks for high stand before those for low, so a low sign
// cannot outweigh a high one. A "spend" approval with tier "green" is high by its type; a question
// is high with tier "red" but low with tier "medium". An unknown tier falls through to the later
// checks.
RiskLevel riskLevel(const Approval& approval) {
    if (approval.dangerous) return RiskLevel::high;
    if (highRiskTypes().contains(approval.approvalType.value_or(QString()))) return RiskLevel::high;
    if (approval.design && approval.design->requiresBiometric.value_or(false)) return RiskLevel::high;
    const QString tier = approval.tier.value_or(QString());
    const bool hasTier = approval.tier.has_value();
    if (hasTier && (tier == QLatin1String("high") || tier == QLatin1String("red"))) return RiskLevel::high;
    if (approval.asksQuestion()) return RiskLevel::low;
    if (hasTier && (tier == QLatin1String("low") || tier == QLatin1String("green"))) return RiskLevel::low;
    if (approval.actionClass == QLatin1String("owner_notice")) return RiskLevel::low;
    return RiskLevel::medium;
}

QString riskWord(RiskLevel level) {
    switch (level) {
    case RiskLevel::high: return QStringLiteral("High risk");
    case RiskLevel::medium: return QStringLiteral("Medium");
    case RiskLevel::low: return QStringLiteral("Low");
    }
    return {};
}

QColor riskColor(RiskLevel level) {
    switch (level) {
    case RiskLevel::high: return Color::red();
    case RiskLevel::medium: return Color::caution();
    case RiskLevel::low: return Color::secondary();
    }
    return Color::secondary();
}

bool newestFirst(const Approval& a, const Approval& b) {
    const QString& keyA = a.decidedAt ? *a.decidedAt : a.createdAt;
    const QString& keyB = b.decidedAt ? *b.decidedAt : b.createdAt;
    // Strictly less, as a sort needs: equal keys give false both ways round.
    return QString::compare(keyB, keyA, Qt::CaseSensitive) < 0;
}

// Heading "Pay rent" with the lines "pay rent", "For May", "for may", "By bank", "Today" gives
// "For May" and "By bank", if tidying leaves those words alone: repeats are found without regard
// to case, and the loop stops at two.
std::optional<QString> summaryLines(const std::optional<QString>& text, const std::optional<QString>& heading,
                                    const QString& botName) {
    if (!text || text->isEmpty()) return std::nullopt;
    static const QRegularExpression newline(QStringLiteral("[\\n\\x{000B}\\x{000C}\\r\\x{0085}\\x{2028}\\x{2029}]"));
    QSet<QString> seen;
    // Heading and text break at the same newline characters.
    for (const QString& piece : heading.value_or(QString()).split(newline)) {
        const QString line = piece.trimmed().toLower();
        if (!line.isEmpty()) seen.insert(line);
    }
    QStringList taken;
    for (const QString& piece : text->split(newline)) {
        const QString line = tidyServerText(piece.trimmed(), botName);
        if (line.isEmpty()) continue;
        const QString lower = line.toLower();
        if (seen.contains(lower)) continue;
        taken.append(line);
        seen.insert(lower);
        if (taken.size() == 2) break;
    }
    if (taken.isEmpty()) return std::nullopt;
    return taken.join(QLatin1Char('\n'));
}

namespace {
const Agent* botOf(const Approval& approval, const AppModel& model) {
    for (const Agent& agent : model.agents())
        if (agent.id == approval.agentId) return &agent;
    return nullptr;
}
}  // namespace

QString botName(const Approval& approval, const AppModel& model) {
    if (const Agent* agent = botOf(approval, model)) return model.displayName(*agent);
    if (model.mainBotID()) {
        for (const Agent& agent : model.agents())
            if (agent.id == *model.mainBotID()) return model.displayName(agent);
    }
    return model.mainBotName();
}

Face botFace(const Approval& approval, const AppModel& model) {
    if (const Agent* agent = botOf(approval, model)) {
        const QString key = agent->roleKey();
        return {model.lookForKey(key, approval.agentId), key};
    }
    // Here the look is the main bot's, while the key stays the approval's own agent id.
    return {model.mainBotLook(), approval.agentId};
}

}  // namespace ApprovalRules
