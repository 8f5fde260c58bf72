#pragma once

#include "Quorlith/Wire/BotRecords.h"

#include <QString>

class AccountSession;
class UiKit;
class AppModel;
class QWidget;
class Router;

// Where an opened bot event leads: the detail view of its bot (on the logs pane), or, for an event that
// belongs to no bot, the read-only notice. Only the event's bot id decides.
namespace EventOpener {

enum class Destination { botDetail, notice };

// "hire-" followed by anything (case-sensitive), or a UUID text: 36 characters, hexadecimal digits in
// groups of 8-4-4-4-12 joined by "-", in either case, no braces.
[[nodiscard]] bool looksLikeBotID(const QString& text);
// A listed bot's id, or an id that looks like one (its detail view shows when it is gone), opens the bot.
[[nodiscard]] Destination destination(const AgentEvent& event, const AppModel& model);
// The page for the event: an AgentDetailView or a NoticeDetailView, each with its closeRequested.
[[nodiscard]] QWidget* open(AccountSession& account, UiKit& kit, Router& router, const AgentEvent& event, QWidget* parent = nullptr);

}  // namespace EventOpener
