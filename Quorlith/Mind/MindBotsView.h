#pragma once

#include <QWidget>
#include <functional>

class AppModel;
class KeyedRows;
class UiKit;

// The business's own bots, behind Mind's Bots door: the main bot first (with "Leads"), then the bots
// the owner made or hired, in the app model's order. A row opens that bot's page. It loads nothing: it
// follows the app model's bots and main bot as they change.
class MindBotsView final : public QWidget {
    Q_OBJECT
public:
    MindBotsView(AppModel& model, UiKit& kit, std::function<void(const QString& agentID)> open, QWidget* parent = nullptr);

    // The rows, one per bot, kept while the bot stays.
    [[nodiscard]] KeyedRows* rows() const { return rows_; }

private:
    void render();

    AppModel& model_;
    UiKit& kit_;
    std::function<void(const QString&)> open_;
    KeyedRows* rows_;
};
