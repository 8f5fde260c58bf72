#pragma once

#include "Quorlith/Design/QLButton.h"
#include "Quorlith/Models/RoutingEdits.h"
#include "Quorlith/Service/API.h"
#include "Quorlith/Wire/RoutingRecords.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QLConfirmSheet;
class AppModel;
class BotLoading;
class KeyedRows;
class QAbstractButton;
class QLForm;
class QLMenuButton;
class QLSpinner;
class QLText;
class QTimer;
class UiKit;

// The screen where the owner decides which AI does which work: per task kind and per bot a primary
// and backups in order, per computer the AIs it may run. It loads the routing view each time it is
// shown (and on F5 or its refresh button), edits a working copy, and writes the whole rule set back on
// "Save routing".
//
// Edits are never lost quietly: a reload while edits are unsaved keeps them (with the rules' old
// `updatedAt`, so the service refuses a save over rules that changed meanwhile), and closing the
// window with unsaved edits asks first. Loads are latest-wins by generation; the save is a request of
// its own that finishes even when the screen is closed first.
//
// The form is made once: each rule, backup and computer keeps its row (by kind, bot, engine and
// computer name) across edits, reloads and the save's phases, so the keyboard, an open menu and the
// scroll stay where the owner left them.
class RoutingEditor final : public QWidget {
    Q_OBJECT
public:
    RoutingEditor(const API& api, AppModel& model, UiKit& kit, QWidget* parent = nullptr);
    ~RoutingEditor() override;

    void load();
    void save();

    [[nodiscard]] const std::optional<RoutingView>& view() const { return view_; }
    [[nodiscard]] const RoutingRules& rules() const { return rules_; }
    [[nodiscard]] const QLButtonPhase& phase() const { return phase_; }
    [[nodiscard]] const std::optional<QString>& problem() const { return problem_; }
    [[nodiscard]] const std::optional<QString>& loadProblem() const { return loadProblem_; }
    [[nodiscard]] int saved() const { return saved_; }
    [[nodiscard]] bool hasUnsavedEdits() const { return dirty_; }
    // Runs `leave` at once when nothing is unsaved; otherwise asks (window-modal, without waiting)
    // whether to drop the edits, and runs it on "Discard". Cancel keeps the edits.
    void confirmLeave(std::function<void()> leave);

    [[nodiscard]] QList<RoutingEdits::Choice> choices() const { return RoutingEdits::choices(view_); }
    [[nodiscard]] QString botTitle(const QString& botId) const;

    // The screen's edits (each changes the working copy only, then shows it).
    void choosePrimary(RoutingEdits::Scope scope, const QString& key, const QString& engine);
    void addBackup(RoutingEdits::Scope scope, const QString& key, const QString& engine);
    void moveUp(RoutingEdits::Scope scope, const QString& key, int index);
    void removeBackup(RoutingEdits::Scope scope, const QString& key, int index);
    void addBotRule(const QString& botId);
    void removeBotRule(const QString& botId);
    void setEngine(const QString& computerName, const QString& engine, bool on);

    static constexpr int savedShownMs = 1500;
    static constexpr double timeoutSeconds = 20;

Q_SIGNALS:
    void changed();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    [[nodiscard]] QStringList botNames() const;
    template <class Edit>
    void edit(Edit&& change);
    void applyLoaded(RoutingView view);
    void applySaved(RoutingView view, int editsWhenSent);
    void failSave(const QString& text);
    void failLoad(const QString& text);
    void setPhase(QLButtonPhase phase);
    void makeForm();
    void render();
    // Lays the first load's placeholder over the middle of the list.
    void placeLoading();
    void renderSave();

    API api_;
    AppModel& model_;
    QStringList shownBotNames_;  // the bots' names the form shows
    UiKit& kit_;
    std::optional<RoutingView> view_;
    RoutingRules rules_;
    QLButtonPhase phase_ = QLButtonPhase::idle();
    std::optional<QString> problem_;
    std::optional<QString> loadProblem_;
    int saved_ = 0;
    bool dirty_ = false;
    int edits_ = 0;           // every edit counts; a save's answer replaces only the edits it carried
    int loadGeneration_ = 0;
    QLForm* form_;
    QWidget* titleBar_ = nullptr;
    QWidget* loadProblemSection_;
    QLText* loadProblemText_;
    QWidget* kindsSection_;
    KeyedRows* kindRows_;
    QWidget* botsSection_;
    KeyedRows* botRows_;
    QPointer<QLMenuButton> addBot_;  // the last of the bots' rows, made with them
    QWidget* computersSection_;
    KeyedRows* computerRows_;
    QWidget* saveSection_;
    QAbstractButton* saveButton_;
    QLSpinner* savingSpinner_;
    QLText* saveProblemText_;
    BotLoading* loading_;
    QTimer* savedTimer_;
    QPointer<QLConfirmSheet> leaveQuestion_;
};
