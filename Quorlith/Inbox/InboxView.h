#pragma once

#include "Quorlith/Inbox/InboxLists.h"
#include "Quorlith/Inbox/InboxPlace.h"
#include "Quorlith/Service/API.h"
#include "Quorlith/Views/ApprovalCardView.h"

#include <QHash>
#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <optional>

class BotStage;
class InboxApprovalRow;
class InboxModel;
class MarkdownMemo;
class NavStack;
class Navigator;
class QLIconButton;
class QLText;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;
struct Agent;

// What the Inbox works with: the window's navigator (the Library and the approval page are other
// areas' pages), what approval cards need, the account's Inbox model and task store (reached through
// the model), its request routine and its Markdown memo (a task run's output).
struct InboxNeeds {
    Navigator& navigator;
    ApprovalCardNeeds cards;
    InboxModel& inbox;
    API api;
    MarkdownMemo& markdown;
};

// The Inbox place: what waits on the owner. From the top: the Inbox section (the quick to-do line
// while it is open, the waiting approvals that match the search, the to-dos that need the owner and
// the to-dos without a day or a bot), Today, the places (Upcoming, Anytime, Logbook with their counts,
// Done and Library), and one row per bot. Both reads failing with nothing held shows the error stage;
// nothing at all to show, the empty stage. Rows push places, pages and lists on the Inbox's own stack.
// Refresh: the button or F5. "New task" (the round button, or Ctrl+N) opens the quick line; its
// context menu also offers the full form.
class InboxView final : public QWidget {
    Q_OBJECT
public:
    enum class Stage { list, problem, empty };

    explicit InboxView(InboxNeeds needs, QWidget* parent = nullptr);
    ~InboxView() override;

    [[nodiscard]] const InboxLists& lists() const { return lists_; }
    [[nodiscard]] Stage stage() const { return stage_; }
    [[nodiscard]] NavStack* stack() const { return stack_; }
    [[nodiscard]] QWidget* listContent() const { return content_; }
    [[nodiscard]] QLineEdit* searchField() const { return search_; }
    [[nodiscard]] QLineEdit* quickField() const { return quickField_; }
    [[nodiscard]] QLIconButton* addButton() const { return addButton_; }
    [[nodiscard]] BotStage* botStage() const { return botStage_; }
    // Today's day as the lists read it.
    [[nodiscard]] QDate today() const;

    void setQuery(const QString& query);
    void push(const InboxPlace& place);
    void startAdding();
    void showNewTaskSheet();
    void refresh();

Q_SIGNALS:
    // The sections were laid out again.
    void listChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuild();
    void renderQuickLine();
    void routerChanged();
    void scrollToExpanded();
    QWidget* placePage(const InboxPlace& place);
    QWidget* placeRow(const QString& title, std::optional<qsizetype> count);
    QWidget* botRow(const Agent& bot);

    InboxNeeds needs_;
    InboxLists lists_;
    QString query_;
    Stage stage_ = Stage::list;
    std::optional<QString> scrolledTo_;

    NavStack* stack_ = nullptr;
    QWidget* root_ = nullptr;
    QLineEdit* search_ = nullptr;
    QWidget* stageHolder_ = nullptr;
    QVBoxLayout* stageLayout_ = nullptr;
    BotStage* botStage_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* content_ = nullptr;
    QVBoxLayout* column_ = nullptr;
    QWidget* quickLine_ = nullptr;
    QLineEdit* quickField_ = nullptr;
    QLText* chips_ = nullptr;
    QLText* quickProblem_ = nullptr;
    QLIconButton* addButton_ = nullptr;
    QHash<QString, QPointer<InboxApprovalRow>> approvalRows_;
};
