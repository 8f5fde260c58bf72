#pragma once

#include "Quorlith/BotFace/BotLook.h"
#include "Quorlith/Wire/TaskRecords.h"

#include <QDate>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

namespace QLMotion {
struct Animation;
}

class AppModel;
class BotView;
class InboxModel;
class QLButton;
class QLIconButton;
class QLRowButton;
class QLText;
class QLabel;
class QMenu;
class UiKit;
struct Agent;

// The to-do of the Inbox and Today sections that is opened in place (the lists paint the others): a tick box (or the face of the bot that holds it), the
// title with its meta line ("Ledger is working on it, Today"), and the high-priority mark. Ticking
// shows the tick at once and sends "done" after the undo window (the Inbox's model does the waiting).
// The title opens the row in place: its notes, the hand-over menu, "Take a look" and Delete. Delete is
// also in the row's context menu (the Menu key or a right click), where a touch screen swipes.
//
// The row is made once per opening and kept while the task stays open; each refresh brings it to the
// task's current record, the model's tick and expansion and the workspace's bots (`setTask`), changing
// only what differs. Its menus are popups of its menu owner (the list it shows in), deleted when they
// close, so a refresh that takes the row away leaves an open menu standing; their actions act on the
// task as it was when the menu opened.
class InboxTaskRow final : public QWidget {
    Q_OBJECT
public:
    InboxTaskRow(UiKit& kit, InboxModel& inbox, AppModel& model, QLTask task, QDate today, std::function<void(const QString&)> openTask,
                 QWidget* parent = nullptr);

    // "Ledger is working on it", "Needs you", the due day ("Today" or "Tue, Dec 16"), joined by ", ".
    [[nodiscard]] static QString metaLine(const QLTask& task, const std::optional<QString>& botName, const QDate& today);
    // The same with the due day's words given ("Today", "Tue, Dec 16" or none): a long list reads each
    // day once.
    [[nodiscard]] static QString metaLine(const QLTask& task, const std::optional<QString>& botName, const QString& dueText);
    [[nodiscard]] static QString dueText(const QLTask& task, const QDate& today);
    // Due before today.
    [[nodiscard]] static bool overdue(const QLTask& task, const QDate& today);
    [[nodiscard]] static QString rowId(const QLTask& task) { return QStringLiteral("t:") + task.id; }
    // The spring the details come and go on; none (at once) under the desktop's reduced motion.
    [[nodiscard]] static QLMotion::Animation expandAnimation();
    // Once the row stands in its list: the details come down from the top edge as they fade in.
    void detailsComeIn();

    // Brings the row to this record of its task (same id) and to the model's state now.
    void setTask(const QLTask& task, QDate today);

    [[nodiscard]] const QLTask& task() const { return task_; }
    [[nodiscard]] QLIconButton* tick() const { return tick_; }
    [[nodiscard]] QLText* meta() const { return meta_; }
    // Why the row's last hand-over or delete failed (null until one did).
    [[nodiscard]] QLText* problem() const { return problem_; }
    [[nodiscard]] QLRowButton* opener() const { return open_; }
    // The hand-over menu; opens under the hand-over button, or at the row's start without one.
    void showHandOverMenu();
    // The widget the row's menus belong to (the row itself unless told).
    void setMenuOwner(QWidget* owner) { menuOwner_ = owner; }

    // The menus of a to-do's row, wherever the row shows: popups of `owner` that delete themselves on
    // close. The context menu: "Take a look", "Mark done" (or "Undo done") for a to-do without a bot,
    // the hand-over as a submenu when the workspace has bots, and Delete.
    static QMenu* taskMenu(InboxModel& inbox, AppModel& model, const QLTask& task, std::function<void(const QString&)> openTask,
                           QWidget* owner);
    // One action per bot, each handing the to-do over.
    static QMenu* handOverMenu(InboxModel& inbox, AppModel& model, const QLTask& task, QWidget* owner);

Q_SIGNALS:
    // The row closed, and its details have gone back up.
    void detailsGone();

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    // What the row shows, so a refresh that changes nothing touches nothing.
    struct Look {
        QLTask task;
        QDate today;
        bool expanded = false;
        bool ticked = false;
        std::optional<QString> botName;
        std::optional<BotLook> botLook;
        QString botKey;
        bool offersHandOver = false;
        std::optional<QString> problem;
        friend bool operator==(const Look&, const Look&) = default;
    };
    [[nodiscard]] Look lookOf(const QLTask& task, QDate today) const;
    void apply(const Look& look);
    void makeDetails();

    UiKit& kit_;
    InboxModel& inbox_;
    AppModel& model_;
    QLTask task_;
    std::optional<Look> shown_;
    std::function<void(const QString&)> openTask_;
    QWidget* faceSlot_ = nullptr;
    BotView* face_ = nullptr;
    QLIconButton* tick_ = nullptr;
    QLText* title_ = nullptr;
    QLText* meta_ = nullptr;
    QLText* problem_ = nullptr;
    QLRowButton* open_ = nullptr;
    QLabel* mark_ = nullptr;
    QWidget* details_ = nullptr;
    QLText* notes_ = nullptr;
    QLButton* hand_ = nullptr;
    QPointer<QWidget> menuOwner_;
};
