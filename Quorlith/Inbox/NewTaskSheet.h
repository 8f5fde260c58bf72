#pragma once

#include "Quorlith/Wire/TaskRecords.h"

#include <QDate>
#include <QDialog>
#include <QPointer>
#include <qcoro/qcorotask.h>

#include <optional>

class AppModel;
class QLSwitch;
class QDateEdit;
class QLButton;
class QLPicker;
class QLText;
class QPlainTextEdit;
class TaskStore;
class UnsavedTextGuard;


// The full form for a new task: what needs doing, notes for the bot, a bot, a due day and a priority.
// "Add" makes it through the task store (the sheet closes when that worked); "Cancel" asks before
// typed words are lost. It starts empty, with no bot, no due day (the picker waits on tomorrow) and
// "normal".
class NewTaskSheet final : public QDialog {
    Q_OBJECT
public:
    NewTaskSheet(TaskStore& store, AppModel& model, QWidget* parent = nullptr);
    ~NewTaskSheet() override;

    static inline const QString botFooter =
        QStringLiteral("The bot starts on it right away with your own connected model, and asks before anything it sends.");
    static inline const QString noBotFooter = QStringLiteral("You can hand it to a bot later.");

    // Title or notes hold more than white space.
    [[nodiscard]] bool hasText() const;
    [[nodiscard]] TaskNewBody body() const;
    [[nodiscard]] QPlainTextEdit* titleField() const { return title_; }
    [[nodiscard]] QPlainTextEdit* notesField() const { return notes_; }
    [[nodiscard]] QLPicker* botPicker() const { return bot_; }
    [[nodiscard]] QLPicker* priorityPicker() const { return priority_; }
    [[nodiscard]] QLSwitch* dueSwitch() const { return hasDue_; }
    [[nodiscard]] QDateEdit* duePicker() const { return due_; }
    [[nodiscard]] QLButton* addButton() const { return add_; }
    [[nodiscard]] QLButton* cancelButton() const { return cancel_; }
    [[nodiscard]] UnsavedTextGuard* guard() const { return guard_; }
    [[nodiscard]] QString footer() const;

    void add();
    void cancel();

private:
    static QCoro::Task<> runAdd(QPointer<NewTaskSheet> sheet, TaskStore* store, TaskNewBody body);
    void render();

    TaskStore& store_;
    AppModel& model_;
    QPlainTextEdit* title_ = nullptr;
    QPlainTextEdit* notes_ = nullptr;
    QLPicker* bot_ = nullptr;
    QLSwitch* hasDue_ = nullptr;
    QDateEdit* due_ = nullptr;
    QLPicker* priority_ = nullptr;
    QLText* footer_ = nullptr;
    QLText* error_ = nullptr;
    QWidget* errorSection_ = nullptr;
    QLButton* add_ = nullptr;
    QLButton* cancel_ = nullptr;
    UnsavedTextGuard* guard_ = nullptr;
    bool saving_ = false;
};
