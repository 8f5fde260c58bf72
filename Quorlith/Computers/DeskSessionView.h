#pragma once

#include "Quorlith/BotFace/BotLook.h"
#include "Quorlith/Service/API.h"

#include <QPointer>
#include <QWidget>
#include <optional>

class AccountSession;
class DeskSessions;
class QDialog;
class QLabel;
class RequestScope;
class QStackedWidget;
class QLMenuButton;
class QVBoxLayout;
class UiKit;

// The sheet of the workspace's own desktop on the server: asks the desk service for a ticket (again
// every 3 s, at most 12 times, while it says it is setting the computer up), opens the session's viewer
// and offers to reconnect or end it. A session found open for the bot is shown again without a request.
class DeskSessionView final : public QWidget {
    Q_OBJECT
public:
    enum class Phase { opening, open, failed };

    DeskSessionView(API api, DeskSessions& sessions, QString botKey, QString botName, int retryMs = 3000,
                    QWidget* parent = nullptr);
    ~DeskSessionView() override;

    // The sheet around it, at least 560 by 560, for the account's desk sessions.
    // The same sheet over any desk service and session store; it stops its run when it closes.
    [[nodiscard]] static QDialog* sheet(API api, DeskSessions& sessions, const QString& botKey, const QString& botName, int retryMs,
                                        QWidget* parent);
    // `kit` draws the bot's face (the main bot's look) while the session opens; none: no face.
    [[nodiscard]] static QDialog* sheet(AccountSession& account, const QString& botKey, const QString& botName, UiKit* kit,
                                        QWidget* parent);

    // The bot's face over the words while a session opens, 56 across, seeded by the bot's key.
    void showFace(UiKit& kit, const BotLook& look);

    [[nodiscard]] Phase phase() const { return phase_; }
    [[nodiscard]] QString title() const;
    [[nodiscard]] const std::optional<QString>& problem() const { return problem_; }
    [[nodiscard]] bool settingUp() const { return settingUp_; }
    [[nodiscard]] const std::optional<QString>& liveMachine() const { return liveMachine_; }

    // Runs the open routine; a newer run replaces one still under way.
    void open();
    void reconnect();
    void endSession();
    // The sheet went: the request under way is cancelled and nothing it would open is opened.
    void stop();

Q_SIGNALS:
    void changed();
    void closeRequested();

private:
    void setupContent();
    void refresh();

    API api_;
    QPointer<DeskSessions> sessions_;
    QString botKey_;
    QString botName_;
    int retryMs_;
    Phase phase_ = Phase::opening;
    std::optional<QString> liveMachine_;
    std::optional<QString> machineName_;
    std::optional<QString> problem_;
    bool settingUp_ = false;
    int generation_ = 0;
    // The requests of this view's runs: closed (and each aborted) when the sheet goes.
    RequestScope* scope_ = nullptr;

    QLabel* titleLabel_ = nullptr;
    QLMenuButton* more_ = nullptr;
    QStackedWidget* pages_ = nullptr;
    QVBoxLayout* openingColumn_ = nullptr;
    QWidget* face_ = nullptr;
    QLabel* openingText_ = nullptr;
    QLabel* openingHint_ = nullptr;
    QLabel* failedText_ = nullptr;
};
