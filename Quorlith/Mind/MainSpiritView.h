#pragma once

#include "Quorlith/Service/API.h"

#include <QWidget>
#include <optional>

class AppModel;
class Preferences;
class SpiritPane;

// "Spirit and memory" of the main bot: the spirit and memory pane for the agent "main" (whatever the
// main bot's id), named after the main bot, or "Your main bot" when it is not among the known bots.
class MainSpiritView final : public QWidget {
    Q_OBJECT
public:
    MainSpiritView(API api, AppModel& model, Preferences& preferences, QWidget* parent = nullptr);

    [[nodiscard]] SpiritPane* pane() const { return pane_; }
    // The main bot's display name, when the main bot is a known bot.
    [[nodiscard]] static std::optional<QString> botName(const AppModel& model);

private:
    SpiritPane* pane_;
};
