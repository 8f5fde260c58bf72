#pragma once

#include "Quorlith/Stores/Inbox/InboxTaskModel.h"

#include <QDate>
#include <QHash>
#include <QListView>
#include <QPixmap>
#include <QPointer>
#include <QSet>

#include <functional>
#include <optional>
#include <utility>

namespace QLMotion {
struct Animation;
}

class AppModel;
class InboxModel;
class InboxTaskRow;
class QAbstractScrollArea;
class QMenu;
class UiKit;

// The to-dos of the Inbox and Today sections: a list whose rows are painted (the tick or the face of
// the bot that holds the task, the title, the meta line, the high-priority mark, a failed action's
// reason), over a model that reports only what changed. The one row opened in place is a widget of its
// own (InboxTaskRow: its notes, "Hand to a bot", "Take a look", Delete), kept while its task stays
// open; no other row makes a widget.
//
// The list is one stop for Tab; the arrow keys move its current row. Space ticks the current to-do (or
// takes the tick back within the undo window), Return opens or closes it in place, Ctrl+Return opens
// its page, Delete deletes it; its context menu (a right click, Shift+F10 or the Menu key) holds the same
// actions and the hand-over. A click on the tick ticks; a click elsewhere on the row opens it in place.
// For a screen reader the rows are list items named by their titles, described by their meta lines,
// checkable where they can be ticked.
//
// The list is as tall as its rows and never scrolls itself: the page around it scrolls, and follows
// the current row (`currentMoved`).
//
// Rows that a later refresh brings fade in, and rows that go fade out where they stood, on the rows'
// spring, while the rows that stay glide from where they showed to their new places (on the same
// spring when rows came, went or changed places; on it too, or at once under reduced motion, when a
// row opened or closed), a search's change as any other; only rows in the page's view move (the
// first fill and rows out of view just show, go or stand), and a row the person is at takes its new
// place at once. A tick's change of symbol grows the new one in as the old
// one shrinks away, with a bounce; the opened row's details go back up as they fade before its widget
// goes. Each of these runs on a motion of its own, named "inbox.motion.arrival", "inbox.motion.leave",
// "inbox.motion.glide" and "inbox.motion.tick".
//
// The faces of the to-dos a bot is working on move, as a busy bot's face does, while their rows are in
// the page's view: one tick of the kit's frame clock steps them all, and it stops when none is in view,
// when the list is hidden, when the computer saves power or in a window nobody uses.
class InboxTaskList final : public QListView {
    Q_OBJECT
public:
    InboxTaskList(UiKit& kit, InboxModel& inbox, AppModel& model, std::function<void(const QString&)> openTask, QWidget* parent = nullptr);
    ~InboxTaskList() override;

    // Brings the list to these tasks and to the Inbox's state now (ticks, the opened row, the rows'
    // problems, the workspace's bots), on this day.
    void setTasks(const QList<QLTask>& tasks, QDate today);

    [[nodiscard]] InboxTaskModel* taskModel() const { return rows_; }
    [[nodiscard]] QModelIndex indexOf(const QString& taskId) const;
    // The tasks' ids in the list's order.
    [[nodiscard]] QStringList ids() const;
    // The widget of the row opened in place, while one is.
    [[nodiscard]] InboxTaskRow* openRow() const;
    // How many widgets the list has made (one per opening of a row in place).
    [[nodiscard]] qsizetype madeCount() const { return made_; }
    // Where a row's tick shows, in the viewport.
    [[nodiscard]] QRect tickRect(const QModelIndex& index) const;
    // A row's height: painted rows from their lines, the opened row from its widget.
    [[nodiscard]] int rowHeight(const QModelIndex& index) const;
    // The to-dos whose rows glide to their places now.
    [[nodiscard]] bool glides(const QString& taskId) const { return glides_.contains(taskId); }
    [[nodiscard]] QStringList glidingIds() const { return glides_.keys(); }
    // The to-dos the latest glide set off (at once, when nothing may move), kept after it ends.
    [[nodiscard]] const QStringList& glided() const { return glided_; }
    // The to-dos whose bots' faces move now (their rows in view), and whether the faces take frames.
    [[nodiscard]] const QStringList& movingFaces() const { return movingFaces_; }
    [[nodiscard]] bool facesTick() const;

    // The row's context menu, at a point of the screen.
    QMenu* showMenu(const QModelIndex& index, const QPoint& global);
    // The row actions on the to-do of a row.
    void toggleDone(const QModelIndex& index);
    void toggleOpen(const QModelIndex& index);

    // The spring rows come and go on (the 0.18 s ease-in-out under reduced motion).
    [[nodiscard]] static QLMotion::Animation rowsAnimation();
    // A tick's change of symbol, which ends in a bounce.
    [[nodiscard]] static QLMotion::Animation tickAnimation();
    // The rows' spring when a row opens or closes; none (at once) under the desktop's reduced motion.
    [[nodiscard]] static QLMotion::Animation openingAnimation();

Q_SIGNALS:
    // The current row moved (or its list was entered): `rect` is the row, in this list's coordinates.
    void currentMoved(const QRect& rect);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void updateEditorGeometries() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    // What rows of one refresh share, worked out once per due day and once per assignee: thousands of
    // to-dos share a handful of days and bots.
    struct ItemParts {
        struct Due {
            QString text;
            bool overdue = false;
        };
        struct Bot {
            QString id;
            QString name;
        };
        QHash<QString, Due> dues;
        QHash<QString, std::optional<Bot>> bots;
    };
    [[nodiscard]] InboxTaskItem itemOf(const QLTask& task, QDate today, ItemParts& parts) const;
    [[nodiscard]] bool showsAlready(const QList<QLTask>& tasks, QDate today) const;
    void syncOpenRow(QDate today);
    void dropOpenRow();
    // Fits the list to its rows (`measure`: adding their heights up again; else as last added up).
    void fitHeight(bool measure = true);
    // The stretch of the list (top and bottom, in its coordinates) the page shows now.
    [[nodiscard]] std::pair<int, int> shownBand() const;
    // Calls `visit` with each row, from the top, that stands wholly or in part in that stretch: its
    // number, top and height (in this list's coordinates).
    void forRowsInView(const std::function<void(int row, int top, int height)>& visit) const;
    // Rows of the items now that were not before (`before`: the rows then), and that stand in view,
    // fade in.
    void arrive(const QHash<QString, int>& before);
    // The rows in view of tasks that are not among `next`, as they show now (at `shown`).
    struct Ghost {
        QRect rect;
        QPixmap look;
    };
    [[nodiscard]] QList<Ghost> goingRows(const QList<InboxTaskItem>& next, const QHash<QString, int>& shown);
    // Where each row shows now (its top in the list, where a glide has it while it glides).
    [[nodiscard]] QHash<QString, int> shownTops() const;
    // The rows that showed elsewhere (`before`) and stand in view, then or now, glide to their places.
    void glideFrom(const QHash<QString, int>& before, const QLMotion::Animation& animation);
    struct Glide {
        int from = 0;
        int to = 0;
    };
    [[nodiscard]] int glideTop(const Glide& glide) const;
    // The to-dos whose rows the person is at: the keyboard's current row, the row whose menu shows, the
    // opened row while it holds the keyboard.
    [[nodiscard]] QSet<QString> heldIds() const;
    // The opened row's widget stands where its glide has it.
    void placeOpenRow();
    // Which faces move: those of working to-dos held by a bot, in view, while the list may move them.
    void refreshFaces();
    void stepFaces();
    void leave(QList<Ghost> ghosts);
    void bounceTicks(const QSet<QString>& before);

    UiKit& kit_;
    InboxModel& inbox_;
    AppModel& appModel_;
    std::function<void(const QString&)> openTask_;
    InboxTaskModel* rows_ = nullptr;
    QPointer<InboxTaskRow> open_;
    // The opened row has closed: its widget stays until its details have gone.
    bool closing_ = false;
    // The list has shown rows once (the first fill shows as it is).
    bool filled_ = false;
    QList<Ghost> ghosts_;
    qreal ghostShare_ = 1;
    QWidget* arrivalMotion_ = nullptr;
    QWidget* leaveMotion_ = nullptr;
    QWidget* tickMotion_ = nullptr;
    QWidget* glideMotion_ = nullptr;
    QHash<QString, Glide> glides_;
    QStringList glided_;
    // The rows' heights added up when the list last fitted itself.
    int laidOut_ = 0;
    qreal glideProgress_ = 1;
    QStringList movingFaces_;
    QSet<QString> movingBots_;
    QPointer<QAbstractScrollArea> scroll_;
    qsizetype made_ = 0;
    bool changed_ = false;
    // What the rows were last made from, beside the Inbox's state and the workspace's bots (counted by
    // their change notices): a refresh that brings all of it again makes no rows' items anew.
    struct ShownFrom {
        QList<QLTask> tasks;
        QDate today;
        QSet<QString> checked;
        std::optional<QString> expanded;
        quint64 appChanges = 0;
    };
    std::optional<ShownFrom> shownFrom_;
    quint64 appChanges_ = 0;
    QPersistentModelIndex pressed_;
    QPointer<QMenu> menu_;
    QString menuFor_;
};
