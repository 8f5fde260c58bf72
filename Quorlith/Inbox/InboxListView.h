#pragma once

#include "Quorlith/Wire/TaskRecords.h"

#include <QWidget>

#include <functional>

class QLText;
class QListView;
class TaskListModel;

// One of the Inbox's places (Upcoming, Anytime, Logbook) or one bot's to-dos: a plain list under the
// title, each row the to-do's title and when it is due or was done, opening the to-do's page. The
// Inbox hands it the rows again whenever its tasks change (`setItems`); the list is a view over a
// model that reports only what changed, so the current row and the scroll stay. It has no actions of
// its own.
class InboxListView final : public QWidget {
    Q_OBJECT
public:
    InboxListView(QString title, QList<QLTask> items, std::function<void(const QString&)> openTask, QWidget* parent = nullptr);

    // "Done, 3:04 PM" for a done task (its doneAt, else its due, read as a moment), else the due text.
    [[nodiscard]] static QString whenLine(const QLTask& task);
    // "Finished work will show up here." for the Logbook, else "Nothing here.".
    [[nodiscard]] static QString emptyText(const QString& title);
    [[nodiscard]] const QList<QLTask>& items() const;
    [[nodiscard]] QListView* list() const { return list_; }
    [[nodiscard]] TaskListModel* model() const { return model_; }

    void setItems(const QList<QLTask>& items);
    // A bot's list follows the bot's name.
    void setTitle(const QString& title);

private:
    void open(const QModelIndex& index);

    QString title_;
    std::function<void(const QString&)> openTask_;
    TaskListModel* model_ = nullptr;
    QListView* list_ = nullptr;
    QLText* empty_ = nullptr;
};
