#pragma once

#include "Quorlith/Wire/TaskRecords.h"

#include <QDate>
#include <QWidget>

#include <functional>
#include <optional>

class AppModel;
class InboxModel;
class QLIconButton;
class QLText;
class UiKit;
struct Agent;

// One to-do of the Inbox and Today sections: a tick box (or the face of the bot that holds it), the
// title with its meta line ("Ledger is working on it, Today"), and the high-priority mark. Ticking
// shows the tick at once and sends "done" after the undo window (the Inbox's model does the waiting).
// The title opens the row in place: its notes, the hand-over menu, "Take a look" and Delete. Delete is
// also in the row's context menu (the Menu key or a right click), where a touch screen swipes.
class InboxTaskRow final : public QWidget {
    Q_OBJECT
public:
    InboxTaskRow(UiKit& kit, InboxModel& inbox, AppModel& model, QLTask task, QDate today, std::function<void(const QString&)> openTask,
                 QWidget* parent = nullptr);

    // "Ledger is working on it", "Needs you", the due day ("Today" or "Tue, Dec 16"), joined by ", ".
    [[nodiscard]] static QString metaLine(const QLTask& task, const std::optional<QString>& botName, const QDate& today);
    // Due before today.
    [[nodiscard]] static bool overdue(const QLTask& task, const QDate& today);
    [[nodiscard]] static QString rowId(const QLTask& task) { return QStringLiteral("t:") + task.id; }

    [[nodiscard]] const QLTask& task() const { return task_; }
    [[nodiscard]] QLIconButton* tick() const { return tick_; }
    [[nodiscard]] QLText* meta() const { return meta_; }

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void showHandOverMenu(QWidget* under);

    InboxModel& inbox_;
    AppModel& model_;
    QLTask task_;
    std::function<void(const QString&)> openTask_;
    QLIconButton* tick_ = nullptr;
    QLText* meta_ = nullptr;
};
