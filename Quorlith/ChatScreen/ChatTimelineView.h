#pragma once

#include "Quorlith/ChatScreen/MessageRow.h"

#include <QAbstractButton>
#include <QHash>
#include <QListView>
#include <QPointer>
#include <QSet>
#include <QSize>
#include <QString>
#include <QElapsedTimer>
#include <QWidget>

#include "Quorlith/ChatScreen/ChatProbe.h"
#include "Quorlith/ChatScreen/ScrollKeeper.h"
#include "Quorlith/ChatScreen/StatusNote.h"

#include <functional>
#include <memory>
#include <optional>

struct ChatEntry;
class AppModel;
class AskStore;
class BotLoading;
class ChatRowDelegate;
class ChatSkeleton;
class ChatTimelineModel;
class JumpPill;
class ListKeeping;
class SpokenTimeline;
class QTimer;
class QAbstractButton;
class UiKit;
struct AskThreadMessage;

// The list of the timeline's rows: rows stand at the bottom while they do not fill the view, and the
// view follows the newest row while it was at the bottom (and after every send).
//
// From the keyboard the list is one stop of the window's Tab order: the arrow keys move between rows,
// Return acts on the current row and the Menu key or Shift+F10 opens its menu. Tab goes on from the
// list into the controls of the rows that have a widget, from the current row's to the last row's,
// then round to those of the rows above it, and then leaves the list; Shift+Tab goes back the same
// way to the list. Those controls take no Tab focus of their own (the window's order would meet them
// wherever their row happened to be made); the list keeps them as its stops (`keepTabStops`). A part
// of a row shown only under the pointer or the keyboard (`showsOnFocus`) holds stops too: it shows
// when the keyboard goes into it.
class ChatTimelineList final : public QListView {
    Q_OBJECT
public:
    explicit ChatTimelineList(QWidget* parent = nullptr);

    [[nodiscard]] bool atBottom() const;
    void scrollToEnd();
    // To the end unless the list keeps the person's place.
    void followEnd();
    // Lays the rows out again before the next paint (several asks make one layout).
    void layOutSoon();
    // Takes the Tab stops of a row's widget (itself included) into the list's order.
    static void keepTabStops(QWidget* rowWidget);
    // Marks a hidden part of a row that shows while the keyboard is in it.
    static void setShowsOnFocus(QWidget* part, bool shows);
    // Space under the last row, above the composer.
    static constexpr int bottomPadding = 12;
    // While the person reads away from the newest rows, the row at the top of the view stays where it
    // is on the screen whatever changes around it: rows removed or added above it, rows above it that
    // grew or shrank. Off, the list's offset is left alone (the keeper follows the newest row).
    void setKeepsPlace(bool keeps);
    [[nodiscard]] bool keepsPlace() const { return keepsPlace_; }
    // Whether the offset is being set by the list itself to keep the place.
    [[nodiscard]] bool keepingPlace() const { return restoring_; }
    // Rows out of view are laid out with the heights the delegate guesses; the rows in view are
    // measured and the list laid out again with them before it is painted.
    void doItemsLayout() override;

Q_SIGNALS:
    // Return on the current row, and the Menu key or Shift+F10.
    void rowActivated(const QModelIndex& index);
    void rowMenuRequested(const QModelIndex& index);

protected:
    void dataChanged(const QModelIndex& top, const QModelIndex& bottom, const QList<int>& roles = {}) override;
    void resizeEvent(QResizeEvent* event) override;
    void updateGeometries() override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void scrollContentsBy(int dx, int dy) override;
    void paintEvent(QPaintEvent* event) override;

private:
    struct Stop {
        int row = 0;
        QWidget* widget = nullptr;
    };
    // The kept controls of the rows' widgets, rows in order, each row's from its top down and from
    // leading to trailing.
    [[nodiscard]] QList<Stop> stopsByRow() const;
    void alignToBottom();
    // The rows in or near the view whose heights were guessed are measured; whether any turned out
    // otherwise.
    bool measureShown();
    // Measures the rows in view and, when their heights were not the guessed ones, lays the list out
    // again, at the bottom still when it was there; a few rounds, as the new heights show other rows.
    void settleShown();
    bool measuring_ = false;
    // What the rows in view were last measured against when painted: a paint with nothing scrolled,
    // resized, added or laid out since (a frame of a row's arrival, a spinner) has nothing to measure.
    struct Measured {
        int offset = 0;
        QSize viewport;
        int rows = 0;
        quint64 layouts = 0;
        bool operator==(const Measured&) const = default;
    };
    [[nodiscard]] Measured measuredNow() const;
    std::optional<Measured> measured_;
    quint64 layouts_ = 0;
    // Focus to the window's next (or previous) stop outside the list.
    bool leave(bool next);
    // The row Tab went into the rows from: the order of the stops starts there.
    QPersistentModelIndex tabAnchor_;
    // The place kept: a row and where its top stood in the viewport.
    void notePlace();
    void restorePlace();
    bool keepsPlace_ = false;
    bool laying_ = false;
    bool restoring_ = false;
    QPersistentModelIndex placeRow_;
    int placeTop_ = 0;
};

// The scrolling middle of the chat screen: the store's timeline as a list (only the newest `window`
// entries are built), the loading face until the first load ends, and the empty-chat hero while the
// chat has no message. A row's actions (try again, retry, edit) are offered from its context menu and
// handed to the screen.
class ChatTimelineView final : public QWidget {
    Q_OBJECT
public:
    struct RowActions {
        std::function<void(const AskThreadMessage&)> tryAgain;
        std::function<void(const AskThreadMessage&)> retrySend;
        std::function<void(const AskThreadMessage&)> edit;
        // Words a row's quick action or generated block asks the chat.
        std::function<void(const QString&)> ask;
        std::function<void(const QString&)> openBot;
    };

    // With `rowContext`, the message rows in view (and a screen's height around them) are message row
    // widgets; rows out of view have none, so a long chat costs only what is seen, and a streamed
    // token redraws its one row. Without it every row is painted plainly.
    ChatTimelineView(UiKit& kit, AppModel& model, AskStore& store, RowActions actions,
                     std::optional<MessageRowContext> rowContext = std::nullopt, QWidget* parent = nullptr);
    ~ChatTimelineView() override;

    [[nodiscard]] ChatTimelineModel& rows() const { return *rows_; }
    [[nodiscard]] ChatTimelineList* list() const { return list_; }
    [[nodiscard]] QAbstractButton* earlierButton() const { return earlier_; }
    // The loading face; none until the chat first waits for its history.
    [[nodiscard]] BotLoading* loading() const { return loading_; }
    // The empty-chat hero, made now if it was not yet.
    [[nodiscard]] QWidget* hero();
    // The hero if it was made already.
    [[nodiscard]] QWidget* madeHero() const { return hero_; }
    // The shimmering turns shown while the chat catches up, when they show.
    [[nodiscard]] ChatSkeleton* skeleton() const;

    // What makes the empty-chat hero laid over the list (the view owns it). It is made when the chat
    // first shows empty or the hero is asked for: a chat that opens with messages never waits for it.
    void setHeroMaker(std::function<QWidget*()> make);
    // Whether the chat counts as empty: loaded, not catching up, and no message among its entries.
    [[nodiscard]] bool showsEmptyHero() const;
    // The screen sent, queued or retried: the keeper goes back to following the newest row.
    void followSend();
    // The shell asked for the chat to be shown: the keeper opens it again at its newest row.
    void reopen();
    // Asks the keeper to centre the row of an identity (a search result); it stops following.
    void showMessage(const QString& identity);
    // Brings the row of an identity into view now.
    bool scrollToIdentity(const QString& identity);
    // The identity last brought into view that way.
    [[nodiscard]] const QString& target() const { return target_; }
    // The actions a row's context menu offers for a message, by their titles.
    [[nodiscard]] QStringList rowActionTitles(const AskThreadMessage& message) const;
    void runRowAction(const AskThreadMessage& message, const QString& title);
    // Where the list rests (open at the newest row, follow, the jump pill) and the pill itself.
    [[nodiscard]] ScrollKeeper& keeper() const { return *keeper_; }
    [[nodiscard]] JumpPill* jumpPill() const { return pill_; }
    [[nodiscard]] ChatProbe& probe() { return probe_; }
    // The message row widget of an identity, when it has one now.
    [[nodiscard]] MessageRow* rowWidget(const QString& identity) const { return rowWidgets_.value(identity); }
    // The status line drawing a note entry in view, by the entry's identity.
    [[nodiscard]] StatusNote* noteWidget(const QString& identity) const { return noteWidgets_.value(identity); }
    [[nodiscard]] int rowWidgetCount() const;

Q_SIGNALS:
    // The empty-chat state changed.
    void emptyChanged(bool empty);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    // The list takes the store's rows, after the rows that went have left.
    void followStore();
    void leftOne(QObject* row);
    // A leaving row that is wanted again turns round and shows.
    void comeBack(QWidget* row);
    // The identity of a row's or a note's widget (empty for any other).
    [[nodiscard]] QString identityOf(const QObject* row) const;
    void placeEarlier();
    void placeSkeleton();
    void showRowMenu(const QPoint& position);
    void rowClicked(const QModelIndex& index);
    void rowActivated(const QModelIndex& index);
    void rowMenuRequested(const QModelIndex& index);
    // The row that has the keyboard focus (the list's current row while the list has it, or the row a
    // focused control sits in) shows what its row shows under the pointer.
    void followFocus();
    // The list's index of a row of the store's model.
    [[nodiscard]] QModelIndex shownIndex(int row) const;
    // What a screen reader says of a row.
    [[nodiscard]] QString spokenRow(int row) const;
    void schedulePlaceRows();
    void placeRows();
    // Puts the status line of the note entry at `row` in place; whether one was made.
    bool placeNote(int row, const QString& identity, const ChatEntry& entry);
    // The ids of the messages whose rows count as the newest (their state line, Edit, Try again).
    [[nodiscard]] QSet<QString> latestMessages() const;
    [[nodiscard]] MessageRowActions rowActionsFor(const AskThreadMessage& message);

    UiKit& kit_;
    AppModel& model_;
    AskStore& store_;
    RowActions actions_;
    ChatTimelineModel* rows_;
    SpokenTimeline* spoken_;
    ChatTimelineList* list_;
    ChatRowDelegate* delegate_;
    // The list deletes it with its row.
    QPointer<QAbstractButton> earlier_;
    // The skeleton's row widget (the skeleton inset by the row's padding) and its turns.
    QPointer<QWidget> skeletonRow_;
    int skeletonTurns_ = 0;
    BotLoading* loading_ = nullptr;
    QWidget* hero_ = nullptr;
    std::function<QWidget*()> makeHero_;
    bool empty_ = false;
    QString target_;
    // The conversation the keeper last opened: "main:" and the chat's id (or "main").
    QString openKey_;
    // The scroll keeper, its clock and the timer of its delayed steps.
    void feedKeeper();
    void keeperChanged();
    void runKeeperScroll(const ScrollKeeper::Scroll& scroll);
    void scheduleKeeper();
    [[nodiscard]] bool anyReplyLive() const;
    ChatProbe probe_;
    QElapsedTimer clock_;
    std::unique_ptr<ScrollKeeper> keeper_;
    ListKeeping* keeping_ = nullptr;
    JumpPill* pill_ = nullptr;
    std::optional<MessageRowContext> rowContext_;
    QHash<QString, QPointer<MessageRow>> rowWidgets_;
    QHash<QString, QPointer<StatusNote>> noteWidgets_;
    bool placing_ = false;
    bool placeScheduled_ = false;
    bool drawn_ = false;
    // Rows that arrived after the chat had loaded and wait for their widget, which comes in with the
    // row's arrival; rows of a first load or of another chat just appear.
    QSet<QString> arrivals_;
    bool arrivalsOn_ = false;
    // Rows on their way out; the list keeps the rows it has until they have all left.
    QSet<QObject*> leaving_;
    // The empty-chat hero fades in and out.
    void showHero(QWidget* hero, bool shown);
    bool heroWanted_ = false;
};
