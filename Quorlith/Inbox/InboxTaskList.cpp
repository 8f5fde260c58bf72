#include "Quorlith/Inbox/InboxTaskList.h"

#include "Quorlith/BotFace/FrameClock.h"
#include "Quorlith/Design/KeyedRows.h"
#include "Quorlith/Design/Motion.h"
#include "Quorlith/Design/Transitions.h"
#include "Quorlith/Inbox/InboxTaskPainter.h"
#include "Quorlith/Inbox/InboxTaskRow.h"
#include "Quorlith/Platform/LowPower.h"
#include "Quorlith/BotFace/UiKit.h"
#include "Quorlith/Stores/AppModel.h"
#include "Quorlith/Stores/Inbox/InboxModel.h"

#include <QResizeEvent>
#include <QAbstractScrollArea>
#include <QAccessible>
#include <QApplication>
#include <QContextMenuEvent>
#include <QHash>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <limits>

namespace {

constexpr int padding = InboxTaskPainter::padding;
constexpr int slotWidth = InboxTaskPainter::slotWidth;
constexpr int tickReach = InboxTaskPainter::tickReach;

InboxTaskPainter* rowDelegate(const InboxTaskList* list) { return static_cast<InboxTaskPainter*>(list->itemDelegate()); }

}  // namespace

InboxTaskList::InboxTaskList(UiKit& kit, InboxModel& inbox, AppModel& model, std::function<void(const QString&)> openTask, QWidget* parent)
    : QListView(parent), kit_(kit), inbox_(inbox), appModel_(model), openTask_(std::move(openTask)) {
    rows_ = new InboxTaskModel(this);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setResizeMode(QListView::Adjust);
    setUniformItemSizes(false);
    setMouseTracking(true);
    viewport()->setAttribute(Qt::WA_Hover);
    setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    setAccessibleDescription(QStringLiteral("Space marks the to-do done, Return opens it, Delete deletes it; the menu key shows more."));
    auto* delegate = new InboxTaskPainter(this, appModel_);
    setItemDelegate(delegate);
    setModel(rows_);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setFixedHeight(0);
    // What the rows' motions run on: one each, so a tick bouncing does not stop rows fading.
    const auto motion = [this](const char* name) {
        auto* carrier = new QWidget(viewport());
        carrier->setObjectName(QLatin1String(name));
        carrier->setFixedSize(0, 0);
        carrier->setAttribute(Qt::WA_TransparentForMouseEvents);
        return carrier;
    };
    arrivalMotion_ = motion("inbox.motion.arrival");
    leaveMotion_ = motion("inbox.motion.leave");
    tickMotion_ = motion("inbox.motion.tick");
    glideMotion_ = motion("inbox.motion.glide");
    // Faces stop and start with the computer's power saving and with a window nobody uses.
    connect(&kit_.lowPower(), &LowPower::changed, this, &InboxTaskList::refreshFaces);
    connect(&kit_.frames(), &FrameClock::restChanged, this, &InboxTaskList::refreshFaces);

    // Anything that changes a row changes the rows' places: the list lays them out again.
    connect(rows_, &QAbstractItemModel::dataChanged, this, [this] { changed_ = true; });
    connect(rows_, &QAbstractItemModel::rowsInserted, this, [this] { changed_ = true; });
    connect(rows_, &QAbstractItemModel::rowsRemoved, this, [this] { changed_ = true; });
    connect(rows_, &QAbstractItemModel::rowsMoved, this, [this] { changed_ = true; });
    // The opened row's widget goes with its row; the keyboard stays in the list.
    connect(rows_, &QAbstractItemModel::rowsAboutToBeRemoved, this, [this](const QModelIndex&, int first, int last) {
        if (!open_) return;
        const int row = rows_->rowOf(open_->task().id);
        if (row >= first && row <= last && holdsFocus(open_)) setFocus(Qt::OtherFocusReason);
    });
    connect(&appModel_, &AppModel::changed, this, [this, delegate] {
        ++appChanges_;
        delegate->forgetFaces();
        viewport()->update();
        refreshFaces();
    });
}

InboxTaskList::~InboxTaskList() = default;

InboxTaskItem InboxTaskList::itemOf(const QLTask& task, QDate today, ItemParts& parts) const {
    InboxTaskItem item;
    item.task = task;
    const QString rowId = InboxTaskRow::rowId(task);
    std::optional<QString> botName;
    // A task whose bot is not among the bots shows like one without a bot.
    if (task.assigneeId) {
        auto bot = parts.bots.constFind(*task.assigneeId);
        if (bot == parts.bots.cend()) {
            std::optional<ItemParts::Bot> found;
            if (const std::optional<Agent> agent = appModel_.agent(*task.assigneeId)) found = ItemParts::Bot{agent->id, appModel_.displayName(*agent)};
            bot = parts.bots.insert(*task.assigneeId, std::move(found));
        }
        if (*bot) {
            botName = (*bot)->name;
            item.botId = (*bot)->id;
        }
    }
    const QString dueKey = task.due.value_or(QString());
    auto due = parts.dues.constFind(dueKey);
    if (due == parts.dues.cend()) due = parts.dues.insert(dueKey, ItemParts::Due{InboxTaskRow::dueText(task, today), InboxTaskRow::overdue(task, today)});
    item.meta = InboxTaskRow::metaLine(task, botName, due->text);
    item.overdue = due->overdue;
    item.ticked = inbox_.checked().contains(task.id);
    item.expanded = inbox_.expanded() == rowId;
    item.problem = inbox_.rowProblem(rowId);
    return item;
}

// The rows show these tasks on this day with the Inbox's state now already: the same tasks (the same
// list, mostly, which compares by pointer), ticks, opened row, bots and rows' problems.
bool InboxTaskList::showsAlready(const QList<QLTask>& tasks, QDate today) const {
    if (!shownFrom_ || shownFrom_->appChanges != appChanges_ || shownFrom_->today != today || shownFrom_->expanded != inbox_.expanded() ||
        shownFrom_->checked != inbox_.checked() || !(shownFrom_->tasks == tasks))
        return false;
    for (const InboxTaskItem& item : rows_->items())
        if (inbox_.rowProblem(InboxTaskRow::rowId(item.task)) != item.problem) return false;
    return true;
}

void InboxTaskList::setTasks(const QList<QLTask>& tasks, QDate today) {
    if (showsAlready(tasks, today)) return;
    const std::optional<QSet<QString>> checkedBefore = shownFrom_ ? std::optional(shownFrom_->checked) : std::nullopt;
    shownFrom_ = ShownFrom{tasks, today, inbox_.checked(), inbox_.expanded(), appChanges_};
    QList<InboxTaskItem> items;
    items.reserve(tasks.size());
    ItemParts parts;
    for (const QLTask& task : tasks) items.append(itemOf(task, today, parts));
    // Rows come, go and glide in motion once the list has shown rows, while it shows (a search's change
    // too: only the rows in view move, so a keystroke costs a walk of the rows).
    const bool moving = filled_ && isVisible();
    QHash<QString, int> before;
    QList<Ghost> ghosts;
    bool sameIds = true;
    if (moving) {
        before = shownTops();
        ghosts = goingRows(items, before);
        const QList<InboxTaskItem>& now = rows_->items();
        sameIds = now.size() == items.size() &&
                  std::equal(now.cbegin(), now.cend(), items.cbegin(), [](const InboxTaskItem& a, const InboxTaskItem& b) { return a.task.id == b.task.id; });
    }
    changed_ = false;
    rows_->setItems(items);
    syncOpenRow(today);
    if (moving) leave(std::move(ghosts));
    if (changed_) {
        scheduleDelayedItemsLayout();
        fitHeight();
    }
    if (moving) {
        arrive(before);
        // The same rows in the same order moved because one opened or closed.
        glideFrom(before, sameIds ? openingAnimation() : rowsAnimation());
    } else if (!glides_.isEmpty()) {
        glides_.clear();
        fitHeight();
    }
    if (checkedBefore) bounceTicks(*checkedBefore);
    if (!items.isEmpty()) filled_ = true;
    refreshFaces();
}

// On the tick's own spring: it overshoots, which is the bounce.
QLMotion::Animation InboxTaskList::tickAnimation() { return QLMotion::spring(0.3, 0.6); }

QLMotion::Animation InboxTaskList::rowsAnimation() { return QLMotion::spring(0.3, 1.0); }

QLMotion::Animation InboxTaskList::openingAnimation() {
    return QLMotion::systemReduceMotion() ? QLMotion::Animation{} : QLMotion::springAnimation(0.3, 1.0);
}

std::pair<int, int> InboxTaskList::shownBand() const {
    if (const QAbstractScrollArea* area = scrollAreaAround(this)) {
        const int top = mapFrom(area->viewport(), QPoint(0, 0)).y();
        return {top, top + area->viewport()->height()};
    }
    return {std::numeric_limits<int>::min() / 2, std::numeric_limits<int>::max() / 2};
}

void InboxTaskList::forRowsInView(const std::function<void(int row, int top, int height)>& visit) const {
    const auto [top, bottom] = shownBand();
    int y = 0;
    for (int i = 0; i < rows_->rowCount() && y <= bottom; ++i) {
        const int h = rowHeight(rows_->index(i));
        if (y + h >= top) visit(i, y, h);
        y += h;
    }
}

void InboxTaskList::arrive(const QHash<QString, int>& before) {
    QSet<QString> arriving;
    forRowsInView([&](int row, int, int) {
        const QString& id = rows_->items().at(row).task.id;
        if (!before.contains(id)) arriving.insert(id);
    });
    if (arriving.isEmpty()) return;
    InboxTaskPainter* rows = rowDelegate(this);
    rows->arriving = arriving;
    rows->arrivalShare = 0;
    viewport()->update();
    const QPointer<InboxTaskList> self(this);
    QLTransition::drive(arrivalMotion_, QLTransition::Transition::arrival, rowsAnimation(), &kit_.lowPower(), false,
                        [self](qreal progress, bool done) {
                            if (!self) return;
                            InboxTaskPainter* rows = rowDelegate(self);
                            rows->arrivalShare = std::clamp(progress, 0.0, 1.0);
                            if (done) rows->arriving.clear();
                            self->viewport()->update();
                        });
}

QList<InboxTaskList::Ghost> InboxTaskList::goingRows(const QList<InboxTaskItem>& next, const QHash<QString, int>& shown) {
    QSet<QString> staying;
    staying.reserve(next.size());
    for (const InboxTaskItem& item : next) staying.insert(item.task.id);
    QList<Ghost> ghosts;
    const auto [top, bottom] = shownBand();
    bool laidOut = false;
    for (int row = 0; row < rows_->rowCount(); ++row) {
        const QString& id = rows_->items().at(row).task.id;
        if (staying.contains(id)) continue;
        const int at = shown.value(id);
        const int height = rowHeight(rows_->index(row));
        if (at + height < top || at > bottom) continue;
        if (!laidOut) executeDelayedItemsLayout();
        laidOut = true;
        // The row as it shows now (where a glide has it), without the rows still fading under it.
        const QRect rect(0, at, viewport()->width(), height);
        const QList<Ghost> fading = std::exchange(ghosts_, {});
        ghosts.append({rect, viewport()->grab(rect)});
        ghosts_ = fading;
    }
    return ghosts;
}

QHash<QString, int> InboxTaskList::shownTops() const {
    QHash<QString, int> tops;
    tops.reserve(rows_->rowCount());
    int y = 0;
    for (int row = 0; row < rows_->rowCount(); ++row) {
        const QString& id = rows_->items().at(row).task.id;
        const auto glided = glides_.constFind(id);
        tops.insert(id, glided != glides_.cend() ? glideTop(*glided) : y);
        y += rowHeight(rows_->index(row));
    }
    return tops;
}

QSet<QString> InboxTaskList::heldIds() const {
    QSet<QString> held;
    if (menu_ && menu_->isVisible()) held.insert(menuFor_);
    if (hasFocus() && currentIndex().isValid()) held.insert(rows_->items().at(currentIndex().row()).task.id);
    if (open_ && holdsFocus(open_)) held.insert(open_->task().id);
    return held;
}

int InboxTaskList::glideTop(const Glide& glide) const { return glide.from + qRound((glide.to - glide.from) * glideProgress_); }

void InboxTaskList::glideFrom(const QHash<QString, int>& before, const QLMotion::Animation& animation) {
    const auto [top, bottom] = shownBand();
    const QSet<QString> held = heldIds();
    QHash<QString, Glide> next;
    int y = 0;
    bool moved = false;
    for (int row = 0; row < rows_->rowCount(); ++row) {
        const int height = rowHeight(rows_->index(row));
        const QString& id = rows_->items().at(row).task.id;
        const auto was = before.constFind(id);
        if (was != before.cend()) {
            // Where it was bound for: a change that moves no row's place lets the glides under way go on.
            const auto glided = glides_.constFind(id);
            if ((glided != glides_.cend() ? glided->to : *was) != y) moved = true;
            // A row glides when it showed elsewhere and stands in view where it showed or where it goes.
            // A row the person is at (the keyboard's, one with its menu open, the opened row they type
            // in) takes its new place at once.
            if (*was != y && !held.contains(id) && ((*was < bottom && *was + height > top) || (y < bottom && y + height > top))) {
                next.insert(id, Glide{*was, y});
            }
        }
        y += height;
    }
    if (!moved) return;
    // Rows still gliding from an earlier change go on from where they show.
    glides_ = std::move(next);
    glided_ = glides_.keys();
    glideProgress_ = 0;
    if (glides_.isEmpty()) {
        placeOpenRow();
        return;
    }
    fitHeight();
    placeOpenRow();
    viewport()->update();
    const QPointer<InboxTaskList> self(this);
    QLTransition::drive(glideMotion_, QLTransition::Transition::glide, animation, &kit_.lowPower(), true, [self](qreal progress, bool done) {
        if (!self) return;
        self->glideProgress_ = done ? 1.0 : progress;
        self->placeOpenRow();
        if (done) self->glides_.clear();
        // The list's end goes with its last rows, and what follows it on the page with it.
        self->fitHeight(false);
        self->viewport()->update();
    });
}

void InboxTaskList::placeOpenRow() {
    if (!open_) return;
    const auto glided = glides_.constFind(open_->task().id);
    if (glided != glides_.cend()) open_->move(open_->x(), glideTop(*glided));
}

void InboxTaskList::updateEditorGeometries() {
    QListView::updateEditorGeometries();
    placeOpenRow();
}

void InboxTaskList::leave(QList<Ghost> ghosts) {
    if (ghosts.isEmpty()) return;
    // Rows still fading from an earlier change give way to these.
    ghosts_ = std::move(ghosts);
    ghostShare_ = 1;
    changed_ = true;
    const QPointer<InboxTaskList> self(this);
    QLTransition::drive(leaveMotion_, QLTransition::Transition::leave, rowsAnimation(), &kit_.lowPower(), false,
                        [self](qreal progress, bool done) {
                            if (!self) return;
                            self->ghostShare_ = 1 - std::clamp(progress, 0.0, 1.0);
                            self->viewport()->update();
                            if (!done) return;
                            self->ghosts_.clear();
                            self->fitHeight();
                        });
}

void InboxTaskList::bounceTicks(const QSet<QString>& before) {
    const QSet<QString>& now = inbox_.checked();
    if (before == now) return;
    // The painted row whose tick changed (the opened row's tick is a button of its own).
    std::optional<QString> changed;
    bool wasTicked = false;
    const auto look = [&](const QSet<QString>& from, const QSet<QString>& other, bool was) {
        for (const QString& id : from) {
            if (other.contains(id) || (open_ && open_->task().id == id)) continue;
            const int row = rows_->rowOf(id);
            if (row < 0 || rows_->items().at(row).botId) continue;
            changed = id;
            wasTicked = was;
        }
    };
    look(before, now, true);
    look(now, before, false);
    if (!changed) return;
    const QString id = *changed;
    InboxTaskPainter* rows = rowDelegate(this);
    rows->tick = InboxTaskPainter::Tick{id, wasTicked, 0, false};
    const QPointer<InboxTaskList> self(this);
    const bool moves = QLTransition::drive(tickMotion_, QLTransition::Transition::symbol, InboxTaskList::tickAnimation(), &kit_.lowPower(), true,
                                           [self, id](qreal progress, bool done) {
                                               if (!self) return;
                                               std::optional<InboxTaskPainter::Tick>& tick = rowDelegate(self)->tick;
                                               if (!tick || tick->id != id) return;
                                               if (done)
                                                   tick.reset();
                                               else
                                                   tick->progress = progress;
                                               if (const QModelIndex index = self->indexOf(id); index.isValid())
                                                   self->viewport()->update(self->visualRect(index));
                                           });
    if (rows->tick && rows->tick->id == id) rows->tick->moves = moves;
}

void InboxTaskList::paintEvent(QPaintEvent* event) {
    // Rows that went fade where they stood, under the rows that close up over them.
    if (!ghosts_.isEmpty() && ghostShare_ > 0) {
        QPainter painter(viewport());
        painter.setOpacity(ghostShare_);
        for (const Ghost& ghost : std::as_const(ghosts_)) painter.drawPixmap(ghost.rect.topLeft(), ghost.look);
    }
    QListView::paintEvent(event);
    if (glides_.isEmpty()) return;
    // The rows on their way to their places, where their glide has them.
    QPainter painter(viewport());
    const InboxTaskPainter* rows = rowDelegate(this);
    const QModelIndex current = currentIndex();
    for (auto it = glides_.cbegin(); it != glides_.cend(); ++it) {
        const QModelIndex index = indexOf(it.key());
        if (!index.isValid() || (open_ && open_->task().id == it.key())) continue;
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        option.rect = QRect(0, glideTop(*it), viewport()->width(), rowHeight(index));
        if (!event->region().intersects(option.rect)) continue;
        if (index == current && hasFocus()) option.state |= QStyle::State_HasFocus;
        rows->paintRow(&painter, option, index);
    }
}

void InboxTaskList::syncOpenRow(QDate today) {
    const QList<InboxTaskItem>& items = rows_->items();
    qsizetype open = -1;
    for (qsizetype i = 0; i < items.size(); ++i)
        if (items.at(i).expanded) {
            open = i;
            break;
        }
    if (open_) {
        const int row = rows_->rowOf(open_->task().id);
        if (open >= 0 && open_->task().id == items.at(open).task.id) {
            // Still open, or opened again while it was closing (its details turn back).
            closing_ = false;
            open_->setTask(items.at(open).task, today);
            return;
        }
        if (open < 0 && row >= 0 && isVisible()) {
            // Closed, no other row opened: the details go back up as they fade, then the widget goes.
            closing_ = true;
            open_->setTask(items.at(row).task, today);
            return;
        }
        dropOpenRow();
    }
    if (open < 0) return;
    const InboxTaskItem& item = items.at(open);
    auto* row = new InboxTaskRow(kit_, inbox_, appModel_, item.task, today, openTask_);
    row->setMenuOwner(this);
    row->setAutoFillBackground(false);
    ++made_;
    open_ = row;
    closing_ = false;
    setIndexWidget(rows_->index(int(open)), row);
    row->installEventFilter(this);
    connect(row, &InboxTaskRow::detailsGone, this, [this, row] {
        if (open_ != row || !closing_) return;
        // The rows below close up over its details.
        const QHash<QString, int> before = shownTops();
        dropOpenRow();
        scheduleDelayedItemsLayout();
        fitHeight();
        if (isVisible()) glideFrom(before, openingAnimation());
        refreshFaces();
    });
    row->detailsComeIn();
    changed_ = true;
}

// The opened row's widget goes, the keyboard staying in the list.
void InboxTaskList::dropOpenRow() {
    if (!open_) return;
    if (holdsFocus(open_)) setFocus(Qt::OtherFocusReason);
    const int row = rows_->rowOf(open_->task().id);
    if (row >= 0)
        setIndexWidget(rows_->index(row), nullptr);  // deletes it once control returns
    else
        open_->deleteLater();
    open_ = nullptr;
    closing_ = false;
    changed_ = true;
}

void InboxTaskList::fitHeight(bool measure) {
    if (measure) {
        laidOut_ = 0;
        for (int i = 0; i < rows_->rowCount(); ++i) laidOut_ += rowHeight(rows_->index(i));
    }
    int total = laidOut_;
    // While rows glide, the list ends at its last row's bottom where that row's glide has it, and cuts
    // off no gliding row.
    if (!glides_.isEmpty() && !rows_->items().isEmpty()) {
        const int last = rows_->rowCount() - 1;
        if (const auto glided = glides_.constFind(rows_->items().at(last).task.id); glided != glides_.cend())
            total = glideTop(*glided) + rowHeight(rows_->index(last));
        for (auto it = glides_.cbegin(); it != glides_.cend(); ++it)
            if (const QModelIndex index = indexOf(it.key()); index.isValid()) total = std::max(total, glideTop(*it) + rowHeight(index));
    }
    // Rows fading at the end keep their room until they have gone.
    for (const Ghost& ghost : std::as_const(ghosts_)) total = std::max(total, ghost.rect.bottom() + 1);
    if (height() != total) setFixedHeight(total);
}

int InboxTaskList::rowHeight(const QModelIndex& index) const {
    const InboxTaskItem& item = rows_->items().at(index.row());
    if (open_ && open_->task().id == item.task.id) {
        const int across = viewport()->width() > 0 ? viewport()->width() : width();
        return open_->hasHeightForWidth() ? open_->heightForWidth(across) : open_->sizeHint().height();
    }
    return rowDelegate(this)->paintedHeight(item, viewport()->width() > 0 ? viewport()->width() : width());
}

QModelIndex InboxTaskList::indexOf(const QString& taskId) const {
    const int row = rows_->rowOf(taskId);
    return row < 0 ? QModelIndex() : rows_->index(row);
}

QStringList InboxTaskList::ids() const {
    QStringList ids;
    ids.reserve(rows_->items().size());
    for (const InboxTaskItem& item : rows_->items()) ids.append(item.task.id);
    return ids;
}

InboxTaskRow* InboxTaskList::openRow() const { return open_; }

QRect InboxTaskList::tickRect(const QModelIndex& index) const {
    const QRect box = visualRect(index);
    const QPoint middle(box.left() + slotWidth / 2, box.top() + padding + slotWidth / 2);
    return {middle.x() - tickReach / 2, middle.y() - tickReach / 2, tickReach, tickReach};
}

QMenu* InboxTaskList::showMenu(const QModelIndex& index, const QPoint& global) {
    if (!index.isValid()) return nullptr;
    QMenu* menu = InboxTaskRow::taskMenu(inbox_, appModel_, rows_->items().at(index.row()).task, openTask_, this);
    menu_ = menu;
    menuFor_ = rows_->items().at(index.row()).task.id;
    menu->popup(global);
    return menu;
}

void InboxTaskList::toggleDone(const QModelIndex& index) {
    if (!index.isValid() || !(index.flags() & Qt::ItemIsUserCheckable)) return;
    inbox_.toggleDone(rows_->items().at(index.row()).task);
}

void InboxTaskList::toggleOpen(const QModelIndex& index) {
    if (!index.isValid()) return;
    inbox_.toggleExpanded(InboxTaskRow::rowId(rows_->items().at(index.row()).task));
}

void InboxTaskList::keyPressEvent(QKeyEvent* event) {
    const QModelIndex current = currentIndex();
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Select:
        if (mods == Qt::NoModifier) {
            toggleDone(current);
            return;
        }
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!current.isValid()) break;
        if (mods == Qt::ControlModifier) {
            if (openTask_) openTask_(current.data(InboxTaskModel::IdRole).toString());
        } else {
            toggleOpen(current);
        }
        return;
    case Qt::Key_Delete:
        if (current.isValid() && mods == Qt::NoModifier) {
            inbox_.deleteTask(rows_->items().at(current.row()).task);
            return;
        }
        break;
    case Qt::Key_F10:
        if (mods == Qt::ShiftModifier && current.isValid()) {
            const QPoint at = visualRect(current).topLeft() + QPoint(padding, padding);
            QContextMenuEvent menu(QContextMenuEvent::Keyboard, at, viewport()->mapToGlobal(at));
            QCoreApplication::sendEvent(viewport(), &menu);
            return;
        }
        break;
    default: break;
    }
    QListView::keyPressEvent(event);
}

void InboxTaskList::mousePressEvent(QMouseEvent* event) {
    QListView::mousePressEvent(event);
    pressed_ = event->button() == Qt::LeftButton ? QPersistentModelIndex(indexAt(event->position().toPoint())) : QPersistentModelIndex();
}

void InboxTaskList::mouseReleaseEvent(QMouseEvent* event) {
    QListView::mouseReleaseEvent(event);
    const QPoint at = event->position().toPoint();
    const QModelIndex index = indexAt(at);
    const bool click = event->button() == Qt::LeftButton && index.isValid() && QPersistentModelIndex(index) == pressed_;
    pressed_ = QPersistentModelIndex();
    if (!click) return;
    if ((index.flags() & Qt::ItemIsUserCheckable) && tickRect(index).contains(at))
        toggleDone(index);
    else
        toggleOpen(index);
}

void InboxTaskList::contextMenuEvent(QContextMenuEvent* event) {
    const QModelIndex index = event->reason() == QContextMenuEvent::Mouse ? indexAt(event->pos()) : currentIndex();
    if (!index.isValid()) {
        event->ignore();
        return;
    }
    QPoint global = event->globalPos();
    if (event->reason() != QContextMenuEvent::Mouse) global = viewport()->mapToGlobal(visualRect(index).topLeft() + QPoint(padding, padding));
    showMenu(index, global);
    event->accept();
}

void InboxTaskList::focusInEvent(QFocusEvent* event) {
    QListView::focusInEvent(event);
    const QModelIndex current = currentIndex();
    if (!current.isValid()) return;
    // A screen reader hears the row the keyboard is on, not only the list.
    if (QAccessible::isActive()) {
        QAccessibleEvent focus(this, QAccessible::Focus);
        focus.setChild(current.row());
        QAccessible::updateAccessibility(&focus);
    }
    if (event->reason() != Qt::MouseFocusReason) Q_EMIT currentMoved(visualRect(current).translated(viewport()->pos()));
}

void InboxTaskList::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QListView::currentChanged(current, previous);
    if (current.isValid() && hasFocus()) Q_EMIT currentMoved(visualRect(current).translated(viewport()->pos()));
}

bool InboxTaskList::eventFilter(QObject* watched, QEvent* event) {
    // The opened row grew or shrank (its notes, its problem, the hand-over): the rows below move.
    if (watched == open_ && event->type() == QEvent::LayoutRequest) {
        scheduleDelayedItemsLayout();
        fitHeight();
    }
    // The page moved the section the list stands in: other rows may stand in view.
    if (watched != open_ && watched != viewport() && (event->type() == QEvent::Move || event->type() == QEvent::Resize)) refreshFaces();
    return QListView::eventFilter(watched, event);
}

void InboxTaskList::resizeEvent(QResizeEvent* event) {
    QListView::resizeEvent(event);
    // The opened row's height follows the width, and so do titles that take a second line.
    if (open_ || event->size().width() != event->oldSize().width()) fitHeight();
    refreshFaces();
}

void InboxTaskList::moveEvent(QMoveEvent* event) {
    QListView::moveEvent(event);
    // The page moved the list: other rows may stand in view.
    refreshFaces();
}

void InboxTaskList::showEvent(QShowEvent* event) {
    QListView::showEvent(event);
    refreshFaces();
}

void InboxTaskList::hideEvent(QHideEvent* event) {
    QListView::hideEvent(event);
    refreshFaces();
}

bool InboxTaskList::facesTick() const { return kit_.frames().isSubscribed(this); }

void InboxTaskList::refreshFaces() {
    if (!scroll_) {
        scroll_ = scrollAreaAround(this);
        // Scrolling, and the page moving the section the list stands in, bring other rows into view.
        if (scroll_) {
            connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this, &InboxTaskList::refreshFaces);
            for (QWidget* at = parentWidget(); at && at != scroll_->viewport(); at = at->parentWidget()) at->installEventFilter(this);
        }
    }
    QStringList moving;
    QSet<QString> bots;
    const QWidget* top = window();
    const bool may = isVisible() && !kit_.lowPower().enabled() && !kit_.frames().windowRests(top ? top->windowHandle() : nullptr);
    if (may)
        forRowsInView([&](int row, int, int) {
            const InboxTaskItem& item = rows_->items().at(row);
            // The opened row's face is a face of its own.
            if (!item.botId || item.task.state != QLatin1String("working") || (open_ && open_->task().id == item.task.id)) return;
            moving.append(item.task.id);
            bots.insert(*item.botId);
        });
    if (moving == movingFaces_ && bots == movingBots_) return;
    movingFaces_ = moving;
    movingBots_ = bots;
    rowDelegate(this)->moveFaces(bots, botDateNow(), kit_.calm());
    if (bots.isEmpty())
        kit_.frames().unsubscribe(this);
    else if (!facesTick())
        // Faces of rows take every other frame, as a small moving face does.
        kit_.frames().subscribe(this, [this](double) { stepFaces(); }, 2);
    viewport()->update();
}

void InboxTaskList::stepFaces() {
    rowDelegate(this)->moveFaces(movingBots_, botDateNow(), kit_.calm());
    for (const QString& id : std::as_const(movingFaces_))
        if (const QModelIndex index = indexOf(id); index.isValid()) viewport()->update(InboxTaskPainter::faceRect(visualRect(index)).adjusted(-4, -4, 4, 4));
}

#include "moc_InboxTaskList.cpp"
