#pragma once

#include "Quorlith/Bots/BotPage.h"
#include "Quorlith/Wire/BotRecords.h"

#include <QHash>
#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

class AccountSession;
class AppModel;
class BotStage;
class NavStack;
class QAbstractButton;
class QStackedWidget;
class QVBoxLayout;
class Router;
class UiKit;

// The "Bots" screen: every bot of the workspace, in the app model's order, with its face, name, what it
// did last, its state and its waiting approvals; a red banner heads the list while the whole workspace
// is stopped. A row opens the bot on the screen's own stack; the plus button (or the empty stage's
// "Make a bot") pushes the new-bot form. Other screens ask for a bot through the router's `openAgent`,
// which this screen serves whenever it is shown.
//
// Loads (first show, F5 and the refresh button, after a bot was made) refresh the app model, then read
// the bot threads; a failed read of the threads is silent and keeps the rows as they were. Latest wins.
class AgentsView final : public QWidget {
    Q_OBJECT
public:
    AgentsView(UiKit& kit, AccountSession& account, Router& router, QWidget* parent = nullptr);
    ~AgentsView() override;
    // The model catalog each bot's page opens from "Runs on".
    void setCatalogPage(BotPage::CatalogPage maker) { catalogPage_ = std::move(maker); }
    // The tool belt each bot's tools row opens.
    void setToolBeltOpener(BotPage::ToolBeltOpener opener) { toolBeltOpener_ = std::move(opener); }
    // How each bot's page presents a sheet through the window.
    void setSheetOpener(BotPage::SheetOpener opener) { sheetOpener_ = std::move(opener); }

    static inline const QString threadsPath = QStringLiteral("/api/world/threads");
    static inline const QString emptyLine = QStringLiteral("I work better with a team. Make your first bot.");
    static inline const QString emptyDetail = QStringLiteral("Only bots you make show up here.");
    static inline const QString stoppedText = QStringLiteral("Everything is stopped. No bot runs until it is turned back on.");

    QCoro::Task<> load();
    // Pushes the new-bot form.
    void startCreate();
    // What the form's success hands back: reload, then open the new bot while the list is on top.
    void made(const QString& id);

    [[nodiscard]] bool loaded() const { return loaded_; }
    [[nodiscard]] const QHash<QString, AgentThread>& threads() const { return threads_; }
    [[nodiscard]] NavStack* stack() const { return stack_; }
    // The empty stage while it shows, else null.
    [[nodiscard]] BotStage* stage() const { return stage_; }
    [[nodiscard]] QAbstractButton* plusButton() const { return plus_; }
    // The rows' buttons in list order.
    [[nodiscard]] QList<QAbstractButton*> rowButtons() const;

Q_SIGNALS:
    // A load ended (whatever its outcome).
    void loadFinished();

protected:
    void showEvent(QShowEvent* event) override;

private:
    struct RowInputs;
    struct Row;
    static QCoro::Task<> runLoad(QPointer<AgentsView> view, int generation);
    void scheduleRebuild();
    void rebuild();
    void serveOpenAgent();

    UiKit& kit_;
    AccountSession& account_;
    AppModel& model_;
    Router& router_;
    BotPage::CatalogPage catalogPage_;
    BotPage::ToolBeltOpener toolBeltOpener_;
    BotPage::SheetOpener sheetOpener_;
    NavStack* stack_;
    QWidget* root_;
    QAbstractButton* plus_;
    QStackedWidget* body_;
    QWidget* list_;
    QVBoxLayout* rowsLayout_;
    QWidget* banner_;
    QWidget* stageHolder_;
    BotStage* stage_ = nullptr;
    QString stageDetail_;
    QList<Row*> rows_;

    QHash<QString, AgentThread> threads_;
    bool loaded_ = false;
    bool shownOnce_ = false;
    bool rebuildQueued_ = false;
    int generation_ = 0;
};
