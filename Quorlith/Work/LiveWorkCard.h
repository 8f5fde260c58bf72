#pragma once

#include "Quorlith/Work/LiveWorkRules.h"

#include <QPointer>
#include <QWidget>
#include <optional>

namespace QLMotion {
struct Animation;
}

class ChatClock;
class LiveJob;
class LiveJobs;
class Navigator;
class QAbstractButton;
class QHBoxLayout;
class QLabel;
class QLGlyph;
class QLTextButton;
class ThinkingOrbs;
class ThinkingVerb;
class UiKit;
class WindowOnScreen;

// The compact card under a reply that started a job on a computer. While the job waits or runs it
// shows the thinking orb and what the bot does now (or a thinking word); once it has ended, a check or
// stop symbol and a summary of the steps, and the job's error when the reply does not already say it.
// The row opens the step list, the tasks button the background tasks, the menu stops the run or copies
// its session id and folder.
//
// The card follows its job through the account's follower only while it can be seen: shown, inside the
// viewport of whatever scrolls it, and its window on screen.
class LiveWorkCard final : public QWidget {
    Q_OBJECT
public:
    // `botName` is the main bot's name, which the service's default bot name in the job's words becomes.
    LiveWorkCard(UiKit& kit, LiveJobs& jobs, ChatClock& clock, Navigator& navigator, QString jobId, QString replyText,
                 QString botName, QWidget* parent = nullptr);
    ~LiveWorkCard() override;

    [[nodiscard]] const QString& jobId() const { return jobId_; }
    [[nodiscard]] LiveWorkRules::JobView view() const;
    [[nodiscard]] bool waiting() const;
    [[nodiscard]] bool following() const { return following_; }
    // The row's line as shown ("Reading", a thinking word, the headline).
    [[nodiscard]] QString lineText() const;
    [[nodiscard]] QAbstractButton* row() const { return row_; }
    [[nodiscard]] QLTextButton* tasksButton() const { return tasks_; }
    [[nodiscard]] QAbstractButton* menuButton() const { return menu_; }
    [[nodiscard]] QLabel* errorLine() const { return error_; }
    [[nodiscard]] QLabel* screenLine() const { return screen_; }
    [[nodiscard]] ThinkingOrbs* orbs() const { return orbs_; }
    [[nodiscard]] ThinkingVerb* verb() const { return verb_; }
    // The status symbol after waiting ("checkmark.circle" or "stop.circle"), empty while waiting.
    [[nodiscard]] QString statusSymbol() const { return statusSymbol_; }
    [[nodiscard]] QWidget* statusIcon() const { return status_; }
    [[nodiscard]] QLabel* lineLabel() const { return line_; }
    // The row's spring (the orb turning into the end symbol; the 0.18 s curve under the desktop's
    // reduced motion) and the curve a new working line fades in on.
    [[nodiscard]] static QLMotion::Animation rowAnimation();
    [[nodiscard]] static QLMotion::Animation lineAnimation();
    // The end symbol's size: the footnote size.
    [[nodiscard]] static qreal endSymbolSize();
    // How often the card's state was shown again (a poll that changes nothing shows nothing).
    [[nodiscard]] int refreshes() const { return refreshes_; }

    // The reply's words changed: the error line shows only what they do not already say.
    void setReplyText(QString replyText);

    // The row's action: the step list when steps show or the job still waits; otherwise nothing.
    void openSteps();
    void openTasks();
    // The menu's items now, and running one of them.
    [[nodiscard]] QList<LiveWorkRules::MenuItem> menuItems() const;
    void runMenuItem(const LiveWorkRules::MenuItem& item);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void setupContent();
    void refresh();
    void watchAncestors();
    void checkShown();
    void popupMenu();
    static void runMenuItem(LiveJobs& jobs, const QString& jobId, const LiveWorkRules::MenuItem& item);

    UiKit& kit_;
    LiveJobs& jobs_;
    ChatClock& clock_;
    QPointer<Navigator> navigator_;
    QString jobId_;
    QString replyText_;
    QString botName_;
    QPointer<LiveJob> job_;
    WindowOnScreen* window_;
    bool following_ = false;
    int refreshes_ = 0;
    QString statusSymbol_;
    std::optional<bool> shownWaiting_;  // what the status icon shows: the orb (true) or the end symbol
    QList<QPointer<QWidget>> watched_;

    QAbstractButton* row_ = nullptr;
    QWidget* status_ = nullptr;
    ThinkingOrbs* orbs_ = nullptr;
    QLabel* symbol_ = nullptr;
    QLabel* line_ = nullptr;
    ThinkingVerb* verb_ = nullptr;
    QLabel* chevron_ = nullptr;
    QWidget* tasksSlot_ = nullptr;
    QLTextButton* tasks_ = nullptr;
    QAbstractButton* menu_ = nullptr;
    QWidget* errorRow_ = nullptr;
    QLGlyph* errorMark_ = nullptr;
    QLabel* error_ = nullptr;
    QLabel* screen_ = nullptr;
};
