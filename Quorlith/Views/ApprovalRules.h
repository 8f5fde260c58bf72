#pragma once

#include "Quorlith/BotFace/BotLook.h"
#include "Quorlith/Wire/ApprovalRecords.h"

#include <QColor>
#include <QSet>
#include <QString>
#include <optional>

class AppModel;

// The rules the approval screens share so that the card, the rows, the detail page and the page
// agree: the app's own risk level (the service's risk text is not consulted), the newest-first
// order, the short summary under a heading, and how the bot behind an approval is named and drawn.
namespace ApprovalRules {

enum class RiskLevel { high, medium, low };

// "spend", "deploy", "api_change", "hire", "email_client" (exact).
[[nodiscard]] const QSet<QString>& highRiskTypes();

[[nodiscard]] RiskLevel riskLevel(const Approval& approval);
[[nodiscard]] QString riskWord(RiskLevel level);
[[nodiscard]] QColor riskColor(RiskLevel level);

// True when `a` is listed before `b`: the later key (decidedAt, else createdAt) first, compared as
// text; equal keys keep their order (use with a stable sort).
[[nodiscard]] bool newestFirst(const Approval& a, const Approval& b);

// At most two distinct tidied lines of `text` that do not repeat the heading; nothing when none.
// `botName` is the name the service's default bot name becomes.
[[nodiscard]] std::optional<QString> summaryLines(const std::optional<QString>& text, const std::optional<QString>& heading,
                                                  const QString& botName);

// The name the approval's bot is shown with: its bot, else the main bot, else the main bot's name.
[[nodiscard]] QString botName(const Approval& approval, const AppModel& model);

struct Face {
    BotLook look;
    QString key;
};
[[nodiscard]] Face botFace(const Approval& approval, const AppModel& model);

}  // namespace ApprovalRules
