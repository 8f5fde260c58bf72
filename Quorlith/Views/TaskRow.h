#pragma once

#include "Quorlith/Wire/TaskRecords.h"

#include <QDate>
#include <QWidget>

class AppModel;
class QLText;
class UiKit;

// One of the owner's tasks as a compact row: the title (struck through once done) and one line of
// facts: who has it (the bot's face and name, or "Not assigned"), "Due Tue, Dec 15", "High", and how
// its run stands. No actions of its own.
class TaskRow final : public QWidget {
    Q_OBJECT
public:
    TaskRow(UiKit& kit, AppModel& model, QLTask task, QWidget* parent = nullptr);

    // The facts after the assignee: the due day, "High" and the run's words, in that order.
    [[nodiscard]] static QStringList facts(const QLTask& task);
    [[nodiscard]] QLText* title() const { return title_; }
    [[nodiscard]] QLText* assignee() const { return assignee_; }

private:
    QLText* title_ = nullptr;
    QLText* assignee_ = nullptr;
};
