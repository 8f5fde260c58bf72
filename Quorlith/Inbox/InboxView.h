#pragma once

#include "Quorlith/Design/Motion.h"
#include "Quorlith/Design/VirtualColumn.h"
#include "Quorlith/Inbox/InboxLists.h"
#include "Quorlith/Inbox/InboxPlace.h"
#include "Quorlith/Service/API.h"
#include "Quorlith/Views/ApprovalCardView.h"

#include <QDeadlineTimer>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <optional>

class QTimer;

class BotStage;
class InboxApprovalRow;
class InboxListView;
class InboxSectionSlot;
class InboxTaskList;
class InboxModel;
class KeyedRows;
class MarkdownMemo;
class NavStack;
class Navigator;
class InboxAddButton;
class QLSectionHeader;
class QLText;
class QLineEdit;
class QPlainTextEdit;
class QVariantAnimation;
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
// Refresh: the button or F5. The gear beside it opens the approvals' settings sheet. "New task" (the
// round button, or Ctrl+N) opens the quick line; its context menu also offers the full form. Ctrl+F
// goes to Search.
//
// The page changes in place: the sections are made once, and each keeps one row per record (by task,
// approval or bot id) for as long as the record is shown, bringing kept rows up to date on every
// change of the model, the tasks or the workspace's bots. The to-dos are painted lists over models
// that report only what changed (InboxTaskList); approval cards, places and bots are widgets. So the keyboard, an open menu, the quick
// line's words and the scroll stay where the person left them; the place lists pushed from here
// follow the tasks too. What the person chose (the expanded row, the quick line and its words) lives
// in the Inbox's model.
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
    [[nodiscard]] QPlainTextEdit* quickField() const { return quickField_; }
    [[nodiscard]] InboxAddButton* addButton() const { return addButton_; }
    [[nodiscard]] BotStage* botStage() const { return botStage_; }
    // The approval cards of the Inbox section (keys "a:" + approval id: every waiting approval, those
    // without the search words hidden; cards are made near the view), its to-dos (after the cards),
    // Today's to-dos, the places' rows (titles) and the bots' (bot ids).
    [[nodiscard]] VirtualColumn* inboxRows() const { return inboxRows_; }
    [[nodiscard]] InboxTaskList* inboxTasks() const { return inboxTasks_; }
    [[nodiscard]] InboxTaskList* todayTasks() const { return todayTasks_; }
    [[nodiscard]] KeyedRows* placeRows() const { return placeRows_; }
    [[nodiscard]] KeyedRows* botRows() const { return botRows_; }
    // How many row widgets the sections have made since the page was (a refresh that changes nothing
    // makes none).
    [[nodiscard]] qsizetype rowsMade() const;
    // Today's day as the lists read it.
    [[nodiscard]] QDate today() const;

    void setQuery(const QString& query);
    void push(const InboxPlace& place);
    void startAdding();
    // The spring the new to-do line opens on (the 0.18 s ease-in-out under reduced motion).
    [[nodiscard]] static QLMotion::Animation quickLineAnimation();
    // What the page scrolls on when it brings an opened row to the middle: the default animation.
    [[nodiscard]] static QLMotion::Animation scrollAnimation();
    // What the new to-do line closes on: the default animation as well.
    [[nodiscard]] static QLMotion::Animation quickLineCloseAnimation() { return scrollAnimation(); }
    void showNewTaskSheet();
    void refresh();

Q_SIGNALS:
    // The sections show the model's state now.
    void listChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void render();
    void renderStage();
    void renderInboxSection();
    // The waiting approvals in their order, with those that left the list while a person is at their
    // card kept where they stood.
    [[nodiscard]] QList<Approval> inboxSectionApprovals();
    void renderQuickLine();
    void fadeChips(bool shown);
    void routerChanged();
    void scrollToExpanded();
    void centreOnScrollTarget();
    // The view goes to `value` on scrollAnimation() (at once on low power), or stops where it is.
    void scrollTo(int value);
    void stopScrolling();
    void followCurrent(InboxTaskList* list, const QRect& rect);
    InboxTaskList* taskList(const QString& title);
    QWidget* placePage(const InboxPlace& place);
    [[nodiscard]] QList<QLTask> placeItems(const InboxPlace& place) const;
    [[nodiscard]] QString botTitle(const QString& botId) const;
    QWidget* placeRow(const QString& title);
    QWidget* botRow(const Agent& bot);

    InboxNeeds needs_;
    InboxLists lists_;
    // What `lists_` was derived from: a change notice that brings the same tasks, approvals, words and
    // day (an identical answer, the decided list landing) derives nothing again.
    struct DerivedFrom {
        QList<QLTask> tasks;
        QList<Approval> approvals;
        QString query;
        QDate day;
    };
    std::optional<DerivedFrom> derivedFrom_;
    // Lists of thousands are derived on the pool (tens of milliseconds the window need not wait for);
    // the screen stays as it was until they land, and only the newest derivation lands.
    static constexpr qsizetype deriveInPlaceBelow = 1000;
    std::optional<DerivedFrom> deriving_;
    quint64 deriveGeneration_ = 0;
    static QCoro::Task<> deriveOnPool(QPointer<InboxView> self, DerivedFrom from, quint64 generation);
    // The Inbox section's to-dos (those that need the owner, then the rest), made with the lists.
    QList<QLTask> inboxSectionTasks_;
    // Approvals that left the waiting list (answered elsewhere, run out) whose cards a person is at.
    QSet<QString> staying_;
    QMetaObject::Connection focusWatch_;
    QString query_;
    // The sections have shown what the Inbox read: from now on those that come and go do so on the
    // rows' motion.
    bool sectionsMove_ = false;
    Stage stage_ = Stage::list;
    std::optional<QString> scrolledTo_;
    // The row an opening brought into view, kept centred while the column is still being laid out
    // around it, until the person scrolls, moves the keyboard, or the time runs out.
    QPointer<QWidget> scrollTarget_;
    QDeadlineTimer scrollTargetUntil_;
    QTimer* scrollTimer_ = nullptr;
    QPointer<QVariantAnimation> scrollRun_;
    int scrollRunTo_ = 0;

    NavStack* stack_ = nullptr;
    QWidget* root_ = nullptr;
    QLineEdit* search_ = nullptr;
    QWidget* stageHolder_ = nullptr;
    QVBoxLayout* stageLayout_ = nullptr;
    BotStage* botStage_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* content_ = nullptr;
    QWidget* quickLine_ = nullptr;
    InboxSectionSlot* quickSlot_ = nullptr;
    QPlainTextEdit* quickField_ = nullptr;
    QPointer<QVariantAnimation> chipsFade_;
    bool chipsWanted_ = false;
    int quickSuccesses_ = 0;  // the successes the feedback has played for
    QWidget* chips_ = nullptr;
    QWidget* dueChip_ = nullptr;
    QLText* dueChipText_ = nullptr;
    QWidget* botChip_ = nullptr;
    QLText* botChipText_ = nullptr;
    QLText* quickProblem_ = nullptr;
    InboxAddButton* addButton_ = nullptr;
    QLText* zero_ = nullptr;
    VirtualColumn* inboxRows_ = nullptr;
    InboxTaskList* inboxTasks_ = nullptr;
    InboxSectionSlot* inboxTasksSlot_ = nullptr;
    InboxSectionSlot* todaySlot_ = nullptr;
    InboxSectionSlot* botsSlot_ = nullptr;
    QWidget* todaySection_ = nullptr;
    QLSectionHeader* todayHeader_ = nullptr;
    InboxTaskList* todayTasks_ = nullptr;
    KeyedRows* placeRows_ = nullptr;
    QWidget* botsSection_ = nullptr;
    KeyedRows* botRows_ = nullptr;
    // The place lists on the stack, brought up to date with the sections.
    QList<std::pair<InboxPlace, QPointer<InboxListView>>> placePages_;
};
