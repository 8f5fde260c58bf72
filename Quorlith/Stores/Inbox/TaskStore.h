#pragma once

#include "Quorlith/Service/API.h"
#include "Quorlith/Wire/TaskRecords.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>

// The owner's tasks as the application knows them: the list as the service last sent it, with the
// answers of later creates and actions put in place. One per account session, shared by the Inbox, its
// place lists and every task page, so a change made on one shows on all of them at once. Nothing is kept
// on disk and nothing is changed before the service answers.
//
// Policies: loads are latest-wins (an answer of a superseded load is dropped); `loaded` is set at the
// end of the first load, whatever its outcome, and a failed load keeps the list it had. Create and act
// are sent once and never repeated; they hand back the failure's words instead of throwing.
class TaskStore final : public QObject {
    Q_OBJECT
public:
    static inline const QString listPath = QStringLiteral("/api/world/tasks");
    static constexpr double timeout = 20;
    // From this many tasks a read is compared with the list on the pool, and its freed memory is handed
    // back to the system.
    static constexpr qsizetype largeList = 2000;

    explicit TaskStore(API api, QObject* parent = nullptr);

    [[nodiscard]] const QList<QLTask>& tasks() const { return tasks_; }
    [[nodiscard]] bool loaded() const { return loaded_; }
    [[nodiscard]] const std::optional<QString>& error() const { return error_; }
    // The first task with the id, or nothing.
    [[nodiscard]] std::optional<QLTask> task(const QString& id) const;

    QCoro::Task<> load();
    // Makes the task; the answer goes first in the list (even when a load brought it already). Nothing
    // on success, else the failure's words.
    QCoro::Task<std::optional<QString>> create(TaskNewBody body);
    // Applies the action; the answer replaces the first task with that id (dropped when there is none).
    QCoro::Task<std::optional<QString>> act(QString id, TaskActBody body);

    // A task's path: the id as one encoded segment.
    [[nodiscard]] static QString taskPath(const QString& id);
    // The due day's start in the local time zone; nothing for an absent text or one that is not a
    // "yyyy-MM-dd" day.
    [[nodiscard]] static std::optional<QDateTime> dueDate(const std::optional<QString>& due);
    // The day alone, for comparing days: making the day's start costs a time-zone look-up.
    [[nodiscard]] static std::optional<QDate> dueDay(const std::optional<QString>& due);
    // The day form of a date: "yyyy-MM-dd" in the Gregorian calendar.
    [[nodiscard]] static QString dayText(const QDate& day);

Q_SIGNALS:
    void changed();

private:
    void setTasks(QList<QLTask> tasks);

    API api_;
    QList<QLTask> tasks_;
    bool loaded_ = false;
    std::optional<QString> error_;
    quint64 generation_ = 0;
};
