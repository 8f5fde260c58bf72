#pragma once

#include "Quorlith/ChatScreen/MessageRow.h"
#include "Quorlith/ChatScreen/ScrollKeeper.h"
#include "Quorlith/Design/WindowOnScreen.h"
#include "Quorlith/Service/API.h"
#include "Quorlith/Service/ReadOrder.h"
#include "Quorlith/Wire/ApprovalRecords.h"
#include "Quorlith/Wire/BotRecords.h"
#include "Quorlith/Wire/ChatRecords.h"

#include <QElapsedTimer>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <variant>

class StatusNote;
class AppModel;
class ApprovalCardView;
class AskStore;
class ChatAlarm;
class ChatClock;
class ChatRowDelegate;
class ChatTimelineList;
class ChatTimelineModel;
class EmptyAsk;
class JumpPill;
class ListKeeping;
class QLabel;
class QModelIndex;
class QTimer;
class Router;
class SpokenTimeline;
class UiKit;
struct AgentThreadCache;
struct ChatEntry;

// One bot's own conversation, shown by the chat screen in place of the main timeline while that bot
// is picked (made anew for each bot): the bot's own thread as the service keeps it, the turns the chat
// store runs with the bot, and the bot's approvals that still wait. Words a row asks to send go back
// through `onAsk`; the view never sends a turn itself.
//
// Loading: the cached answers show at once; then the own thread, the thread detail and the seen mark;
// then, while the view is on screen, the own thread is polled every 0.8 s while a reply works, else
// every 2 s (off screen the loop waits, with no timer, for the view to show again). Polls never overlap
// one another; a refresh or a reload after an approval may overlap a poll, and the answer of the read
// asked last wins (an earlier one landing after it is dropped; the own thread's and the detail's reads
// each in their own order). The loop ends when the view goes (it holds only a QPointer to the view).
//
// The items are the rows of a list drawn as the main chat's timeline (its model, list and delegate):
// only the rows within a screen's height of the view have a widget (a message row, an approval's
// card), the others are painted plainly; a row that holds the keyboard, an open menu or a card a
// person is at work in keeps its widget wherever it is. Rows are kept by item id and set in place, so
// a new item changes nothing of the rows that stay.
class AgentConversationView final : public QWidget {
    Q_OBJECT
public:
    // One entry: a waiting approval or a message, carried whole.
    struct Item {
        std::variant<Approval, AskThreadMessage> payload;

        [[nodiscard]] bool isApproval() const { return std::holds_alternative<Approval>(payload); }
        [[nodiscard]] const Approval& approval() const { return std::get<Approval>(payload); }
        [[nodiscard]] const AskThreadMessage& message() const { return std::get<AskThreadMessage>(payload); }
        // "a" or "m" followed by the payload's id.
        [[nodiscard]] QString id() const;
        // The approval's createdAt or the message's at, as written.
        [[nodiscard]] QString time() const;
    };

    // What the items are built from.
    struct Sources {
        std::optional<AgentThreadDetail> detail;
        std::optional<QList<AskThreadMessage>> own;
        QList<AskThreadMessage> storeMessages;   // the chat store's messages
        QList<AskThreadMessage> lastAgentTurn;   // the chat store's last turn with a bot
        QString agentId;
        QString mentionPrefix;                   // "@" and the bot's name
    };
    // The pending approvals, then the messages that show in the chat, sorted by `comesBefore`.
    [[nodiscard]] static QList<Item> buildItems(const Sources& sources);
    // Sequence first (two messages with different seq), then time (unreadable = earliest), then id.
    [[nodiscard]] static bool comesBefore(const Item& a, const Item& b);
    // The bot's name: its display name, else the main bot's, else the main bot's default name.
    [[nodiscard]] static QString botName(const AppModel& model, const QString& agentId);

    // `api`: the account's request routine; `clock`: the poll loop's timer; `cache`: the chat screen's;
    // `rows`: what the chat's message rows share (the approvals' cards need its decisions).
    AgentConversationView(UiKit& kit, AppModel& model, Router& router, AskStore& store, API api, ChatClock& clock,
                          AgentThreadCache& cache, MessageRowContext rows, QString agentId,
                          std::function<void(QString)> onAsk, QWidget* parent = nullptr);
    ~AgentConversationView() override;

    [[nodiscard]] const QString& agentId() const { return agentId_; }
    [[nodiscard]] const std::optional<AgentThreadDetail>& detail() const { return detail_; }
    [[nodiscard]] const std::optional<QString>& problem() const { return problem_; }
    [[nodiscard]] const std::optional<QList<AskThreadMessage>>& own() const { return own_; }
    [[nodiscard]] const std::optional<QString>& ownNote() const { return ownNote_; }
    [[nodiscard]] QList<Item> items() const;
    // Something loaded, no problem, and nothing to show: the empty hero shows.
    [[nodiscard]] bool showsEmpty() const;
    // The wait before the next poll: 0.8 s while a message of the own thread or of the store's last
    // turn with a bot works, else 2 s.
    [[nodiscard]] int pollInterval() const;
    // Whether the loading placeholder shows (nothing cached or loaded and no problem).
    [[nodiscard]] bool loading() const;
    // The items that have a widget now, in order: a message row or an approval's card each.
    [[nodiscard]] QList<QWidget*> rowWidgets() const;
    [[nodiscard]] QWidget* rowWidget(const QString& itemId) const;
    [[nodiscard]] ChatTimelineList* list() const { return list_; }
    [[nodiscard]] ChatTimelineModel& rows() const { return *rows_; }

    // The full load: own thread, detail, seen mark (pull to refresh, an approval that is done).
    QCoro::Task<> load();
    // Fetches the bot's own thread.
    QCoro::Task<> refreshOwn();
    // Starts a full load without awaiting it.
    void reload();

    [[nodiscard]] static QString ownThreadPath(const QString& agentId);
    [[nodiscard]] static QString detailPath(const QString& agentId);
    [[nodiscard]] static QString seenPath(const QString& agentId);

    static inline const QString detailFailed = QStringLiteral("This bot's chat did not load. Press F5 to try again.");
    static constexpr int workingPollMs = 800;
    static constexpr int idlePollMs = 2000;
    static constexpr double timeout = 20;
    // The space between the conversation's rows.
    static constexpr int rowSpacing = 16;

    // The keeper goes back to following the newest row. The view does so itself whenever the store's
    // last turn with its bot begins with another message (a turn sent to the bot, or its rows taken
    // over by the service's).
    void followSend();
    // Where the list rests (open at the newest row, follow, the jump pill), as in the main chat.
    [[nodiscard]] ScrollKeeper& keeper() const { return *keeper_; }
    [[nodiscard]] JumpPill* jumpPill() const { return pill_; }

Q_SIGNALS:
    // Something the view shows changed.
    void changed();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The widget of an item's row: the list's own (a message row, or the holder of a card) and the
    // item's drawing in it.
    struct Shown {
        QPointer<QWidget> widget;
        QPointer<MessageRow> message;
        QPointer<ApprovalCardView> card;
    };
    // The row the keyboard is on (the list's current row while the list has it, or the row a focused
    // control sits in) shows what it shows under the pointer.
    void followFocus();
    void watchThread();
    // Whether anyone can see the conversation: the view is shown in a window that is on screen.
    [[nodiscard]] bool onScreen() const;
    // Ends a poll wait that is waiting for the view to come on screen, once it has.
    void screenChanged();
    // `same`: how many first messages `messages` shares with the own thread, when already known.
    void setOwn(QList<AskThreadMessage> messages, std::optional<qsizetype> same = std::nullopt);
    // How many first messages two threads share.
    [[nodiscard]] static qsizetype commonStart(const QList<AskThreadMessage>& a, const QList<AskThreadMessage>& b);
    void render();
    [[nodiscard]] std::optional<QString> turnStart() const;
    // Brings the items and the list's rows to the sources: nothing when none changed, the end alone
    // when only the end of the own thread did, else all of them.
    void updateItems();
    [[nodiscard]] bool updateItemsAtEnd();
    void buildAllItems();
    // The items as the list's entries: a message as itself, an approval as a note of its title.
    [[nodiscard]] QList<ChatEntry> entries() const;
    [[nodiscard]] const Item* item(const QString& itemId) const;
    void schedulePlaceRows();
    // Rows within a screen's height of the view get a widget, the others lose theirs unless a
    // person is at work in them.
    void placeRows();
    // Makes or sets the widget of a row; whether one was made.
    bool placeRow(int row);
    [[nodiscard]] bool holdsPerson(const Shown& shown) const;
    [[nodiscard]] QWidget* makeRow(const Item& item, Shown& shown);
    [[nodiscard]] MessageRowActions actionsFor(const AskThreadMessage& message) const;
    [[nodiscard]] QModelIndex shownIndex(int row) const;
    [[nodiscard]] QString spokenRow(int row) const;
    void rowActivated(const QModelIndex& index);
    void rowMenuRequested(const QModelIndex& index);
    // The list of the rows, over the items' model, with its delegate and the reader's words per row.
    void setUpList();
    // The scroll keeper: made with the list, fed with its geometry and rows, its steps on a timer.
    void setUpKeeper();
    void feedKeeper();
    void scheduleKeeper();
    void keeperChanged();
    void showKeeper();

    UiKit& kit_;
    AppModel& model_;
    Router& router_;
    AskStore& store_;
    API api_;
    ChatClock& clock_;
    AgentThreadCache& cache_;
    QString agentId_;
    std::function<void(QString)> onAsk_;

    std::optional<AgentThreadDetail> detail_;
    std::optional<QString> problem_;
    std::optional<QList<AskThreadMessage>> own_;
    std::optional<QString> ownNote_;
    ReadOrder ownReads_;
    ReadOrder detailReads_;

    MessageRowContext rowContext_;
    // The items as last rendered, and where each is among them by id.
    QList<Item> items_;
    QHash<QString, qsizetype> itemAt_;
    // What the items were last built from, to tell what a render must do again.
    struct Built {
        bool valid = false;
        bool hadOwn = false;
        QList<AskThreadMessage> own;
        std::optional<QList<Approval>> approvals;
        QList<AskThreadMessage> lastTurn;
        QList<AskThreadMessage> storeMessages;  // read only before the own thread has loaded
        QString mentionPrefix;
    } built_;
    // How many of the own thread's first messages are still those the items were built from.
    qsizetype ownKept_ = 0;
    // Per item, the index of its message in the own thread (-1: an approval or a store's message);
    // per message id, the first own message with it (a later one with the same id does not show).
    QList<qsizetype> ownIndex_;
    QHash<QString, qsizetype> ownFirst_;
    ChatTimelineModel* rows_ = nullptr;
    SpokenTimeline* spoken_ = nullptr;
    ChatTimelineList* list_ = nullptr;
    ChatRowDelegate* delegate_ = nullptr;
    // The widgets of the rows that have one, by item id; a message row is set in place when its
    // message changes, an approval's card takes each newer record of its approval.
    QHash<QString, Shown> shown_;
    bool placing_ = false;
    bool placeScheduled_ = false;
    bool drawn_ = false;
    bool inKeeperChanged_ = false;
    bool keeperChangedAgain_ = false;
    std::unique_ptr<ScrollKeeper> keeper_;
    QElapsedTimer keeperClock_;
    ListKeeping* keeping_ = nullptr;
    JumpPill* pill_ = nullptr;
    // The first message of the store's last turn with the bot, as last seen.
    std::optional<QString> turnStart_;
    QWidget* loadingPlace_ = nullptr;
    QWidget* loadingFace_ = nullptr;
    QLabel* problemLine_ = nullptr;
    // The conversation's own note, a status line made anew when the note changes.
    QWidget* noteHolder_ = nullptr;
    StatusNote* note_ = nullptr;
    std::optional<QString> shownNote_;
    EmptyAsk* hero_ = nullptr;
    // Rows inserted once the conversation showed something, waiting for their widget to arrive with.
    QSet<QString> arrivals_;
    bool arrivalsOn_ = false;
    QPointer<ChatAlarm> alarm_;
    WindowOnScreen window_;
    // Cleared first thing in the destructor: the poll loop and the loads check it after every wait,
    // before the view's QPointer is cleared.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
