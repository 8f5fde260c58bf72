#pragma once

#include "Quorlith/Service/API.h"
#include "Quorlith/Wire/BotRecords.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <optional>

class AccountSession;
class UiKit;
class AgentApprovalsPane;
class AgentFiguresGrid;
class AgentLogsPane;
class AgentNotesPane;
class ErrorRow;
class QAction;
class AppModel;
class BotView;
class QAbstractButton;
class QMenu;
class QScrollArea;
class QStackedWidget;
class QLMenuButton;
class QToolButton;
class QVBoxLayout;
class QLText;
class Router;
class ServerFeatures;
class SpiritPane;
class StatusDot;

// The screen of one bot of the owner's team: its face, name and figures, a picker of panes (what it
// did, its approval history, notes for people, its spirit) and a menu to talk to it, make it the main bot, bring
// the tips back and remove it. The bot itself comes from the account's app model; the thread detail
// is loaded each time the screen comes on screen, on F5 and the refresh button, after a note was saved
// and when an approval card is done. Every good load marks the thread seen once.
//
// A failed reload keeps the panes and offers "Showing what I had. Click to refresh."; a not-found answer
// is no error: the logs pane says the bot is not on the team. Loads are numbered: an answer of an older
// load is dropped, so the latest load decides (and only an applied answer is marked seen).
//
// The spirit pane is offered unless the service is recorded to lack the spirit, and follows that record
// as it changes; a screen left on the spirit while it is missing shows an empty pane area.
//
// Removal ends with `closeRequested` while the screen is still on top of its stack.
class AgentDetailView final : public QWidget {
    Q_OBJECT
public:
    enum class Pane { logs, approvals, notes, spirit };
    // The pane's title in the picker: "Logs", "Approval history", "Notes", "Spirit".
    [[nodiscard]] static QString paneTitle(Pane pane);

    AgentDetailView(AccountSession& account, UiKit& kit, Router& router, QString agentId, Pane first = Pane::logs,
                    QWidget* parent = nullptr);
    ~AgentDetailView() override;

    // Loads the thread detail and, when that worked, marks it seen; ends when the seen request has.
    QCoro::Task<> load();
    // Starts a load nobody awaits.
    void startLoad();

    [[nodiscard]] const QString& agentId() const { return agentId_; }
    // The bot when it is listed in the app model.
    [[nodiscard]] std::optional<Agent> agent() const;
    // The navigation title: the bot's display name, or "Bot" when it is not listed.
    [[nodiscard]] QString title() const;
    [[nodiscard]] const std::optional<AgentThreadDetail>& detail() const { return detail_; }
    [[nodiscard]] const std::optional<QString>& error() const { return error_; }
    [[nodiscard]] bool missing() const { return missing_; }
    [[nodiscard]] Pane pane() const { return pane_; }
    void setPane(Pane pane);
    [[nodiscard]] QList<Pane> offeredPanes() const;

    [[nodiscard]] const std::optional<QString>& renameProblem() const { return renameProblem_; }
    [[nodiscard]] bool renameRunning() const { return renamesRunning_ > 0; }
    [[nodiscard]] bool removeBusy() const { return removeBusy_; }
    [[nodiscard]] const std::optional<QString>& removeProblem() const { return removeProblem_; }

    // --- What the header, the menu and the dialogs do
    // "Talk to this bot": the chat's draft becomes "@<name> " and the chat tab is chosen.
    void talk();
    void makeMainBot();
    void showTipsAgain();
    // "Rename": opens the rename dialog with the display name (only for a listed bot).
    void openRename();
    // The rename dialog's Save: nothing for a bot that is not listed, nothing while a rename runs.
    QCoro::Task<> saveRename(QString typed);
    // "Change look": the look sheet for a listed bot.
    void changeLook();
    // "Remove bot": opens the confirmation.
    void askRemove();
    // The confirmation's "Remove bot".
    QCoro::Task<> remove();

    // --- Parts, for the window and for tests
    [[nodiscard]] QMenu* menu() const { return menu_; }
    [[nodiscard]] QAbstractButton* paneButton(Pane pane) const;
    [[nodiscard]] AgentLogsPane* logsPane() const { return logs_; }
    [[nodiscard]] AgentApprovalsPane* approvalsPane() const { return approvals_; }
    [[nodiscard]] AgentNotesPane* notesPane() const { return notes_; }
    [[nodiscard]] SpiritPane* spiritPane() const { return spirit_; }
    [[nodiscard]] AgentFiguresGrid* figures() const { return figures_; }
    [[nodiscard]] QWidget* errorArea() const { return errorArea_; }
    [[nodiscard]] QScrollArea* scrollArea() const { return scroll_; }

    static inline const QString staleLine = QStringLiteral("Showing what I had. Click to refresh.");
    static inline const QString setUpLine = QStringLiteral("I am set up. I start working when runs are switched on.");
    static inline const QString renameFailed = QStringLiteral("The new name was not saved. ");
    static inline const QString removeFailed = QStringLiteral("The bot was not removed. ");

Q_SIGNALS:
    // The screen asks to leave (its removal worked, or Back).
    void closeRequested();
    // The state the screen shows changed (a load, a rename, a removal).
    void stateChanged();

protected:
    void showEvent(QShowEvent* event) override;

private:
    static QCoro::Task<> runLoad(QPointer<AgentDetailView> view);
    void setupContent();
    void rebuildHeader();
    void rebuildMenu();
    void rebuildPanes();
    void rebuildError();
    [[nodiscard]] bool spiritOffered() const;
    [[nodiscard]] bool onTop() const;

    AccountSession& account_;
    UiKit& kit_;
    AppModel& model_;
    ServerFeatures& features_;
    Router& router_;
    API api_;
    QString agentId_;
    Pane pane_;

    std::optional<AgentThreadDetail> detail_;
    std::optional<QString> error_;
    bool missing_ = false;
    int generation_ = 0;
    std::optional<QString> renameProblem_;
    int renamesRunning_ = 0;
    bool removeBusy_ = false;
    std::optional<QString> removeProblem_;

    QLText* titleText_ = nullptr;
    QLMenuButton* menuButton_ = nullptr;
    QMenu* menu_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    BotView* face_ = nullptr;
    QWidget* headerButtons_ = nullptr;
    QLText* name_ = nullptr;
    QLText* renameProblemText_ = nullptr;
    QLText* job_ = nullptr;
    QWidget* statusSlot_ = nullptr;
    StatusDot* status_ = nullptr;
    QLText* setUp_ = nullptr;
    QWidget* removingRow_ = nullptr;
    QLText* removeProblemText_ = nullptr;
    AgentFiguresGrid* figures_ = nullptr;
    QList<QAbstractButton*> paneButtons_;
    QWidget* panes_ = nullptr;
    AgentLogsPane* logs_ = nullptr;
    AgentApprovalsPane* approvals_ = nullptr;
    AgentNotesPane* notes_ = nullptr;
    SpiritPane* spirit_ = nullptr;
    QWidget* errorArea_ = nullptr;
    QVBoxLayout* errorLayout_ = nullptr;
    ErrorRow* errorRow_ = nullptr;
    QToolButton* staleLine_ = nullptr;
    QAction* talkItem_ = nullptr;
    QAction* mainItem_ = nullptr;
    QAction* removeItem_ = nullptr;
};
