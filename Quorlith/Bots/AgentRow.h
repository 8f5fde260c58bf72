#pragma once

#include "Quorlith/Wire/BotRecords.h"

#include <QWidget>
#include <optional>

class AppModel;
class BotView;
class QLText;
class StatusDot;
class UiKit;

// One bot in the bots list: its moving face, its name (with a star for the main bot), what it did
// last, its state and how many of its approvals wait on the user.
class AgentRow final : public QWidget {
    Q_OBJECT
public:
    AgentRow(UiKit& kit, const AppModel& model, const Agent& agent, const std::optional<AgentThread>& thread,
             QWidget* parent = nullptr);

    // The line under the name: the thread's last event's summary, else the bot's last run summary,
    // else its job, else its name.
    [[nodiscard]] static QString description(const Agent& agent, const std::optional<AgentThread>& thread);

    [[nodiscard]] BotView* face() const { return face_; }
    // Shows the bot as it is now: its face (set again only when its look changed), name, main-bot
    // star, line, status and waiting count, each in place.
    void setAgent(const AppModel& model, const Agent& agent, const std::optional<AgentThread>& thread);

    static constexpr int faceSize = 44;
    static constexpr int gap = 14;

private:
    BotView* face_;
    QLText* name_;
    QWidget* star_;
    QLText* line_;
    StatusDot* status_;
    QWidget* waiting_;
};
