#include "Quorlith/Inbox/InboxTaskList.h"

#include "Quorlith/BotFace/BotBake.h"
#include "Quorlith/BotFace/BotView.h"
#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/FocusRing.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/Motion.h"
#include "Quorlith/Design/QLIconButton.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/Transitions.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Inbox/InboxTaskRow.h"
#include "Quorlith/Platform/LowPower.h"
#include "Quorlith/BotFace/UiKit.h"
#include "Quorlith/Stores/AppModel.h"
#include "Quorlith/Stores/Inbox/InboxModel.h"

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QApplication>
#include <QContextMenuEvent>
#include <QHash>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QStyledItemDelegate>

#include <algorithm>
#include <limits>

namespace {

// The painted row, as the row widget lays itself out:
//
//   | 12                                                        |
//   | tick (or face) 24    | 12 | title (body)          | mark  |
//   |                      |    | 2, meta (footnote)    |       |
//   |                      | 10, problem (footnote, red)         |
//   | 12                                                        |
//   '------ 36 ------ hairline to the end (not under the last row)
// The tick takes a slot of 24, so titles line up with the hairlines and the opened row's details;
// the press reaches 44 around the tick's middle.
constexpr int padding = 12;
constexpr int gap = 12;
constexpr int faceSize = 22;
constexpr int tickGlyph = 22;
constexpr int markSide = 12;
constexpr qreal dividerInset = 36;

constexpr int slotWidth = 24;
constexpr int tickReach = 44;

struct Metrics {
    int title = QFontMetrics(QLFont::body()).height();
    int footnote = QFontMetrics(QLFont::footnote()).height();
};
const Metrics& metrics() {
    static const Metrics shared;
    return shared;
}

int paintedHeight(const InboxTaskItem& item) {
    const Metrics& m = metrics();
    const int text = m.title + (item.meta.isEmpty() ? 0 : 2 + m.footnote);
    const int top = std::max(text, item.botId ? faceSize + 1 : slotWidth);
    return padding + top + (item.problem ? 10 + m.footnote : 0) + padding;
}

class TaskRowDelegate final : public QStyledItemDelegate {
public:
    TaskRowDelegate(InboxTaskList* list, AppModel& model) : QStyledItemDelegate(list), list_(list), model_(model) {}

    // What the list moves now: rows fading in (at `arrivalShare`), and the one tick changing symbol.
    QSet<QString> arriving;
    qreal arrivalShare = 1;
    struct Tick {
        QString id;
        bool wasTicked = false;
        qreal progress = 0;
        bool moves = false;
    };
    std::optional<Tick> tick;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const InboxTaskItem& item = list_->taskModel()->items().at(index.row());
        // The row's own widget shows it (opened, or closing).
        if (list_->openRow() && list_->openRow()->task().id == item.task.id) return;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        if (!arriving.isEmpty() && arriving.contains(item.task.id)) painter->setOpacity(painter->opacity() * arrivalShare);
        const QRect box = option.rect;
        const qreal dpr = painter->device()->devicePixelRatioF();
        if (option.state & QStyle::State_HasFocus) {
            painter->fillRect(box, Color::withOpacity(Color::ink(), 0.06));
            FocusRing::paint(*painter, QRectF(box).adjusted(1, 1, -1, -1), 6, option.palette);
        } else if (option.state & QStyle::State_MouseOver) {
            painter->fillRect(box, Color::withOpacity(Color::ink(), 0.03));
        }

        const Metrics& m = metrics();
        const int slot = slotWidth;
        const int top = box.top() + padding;
        if (item.botId) {
            const QPixmap face = faceOf(*item.botId, item.task.assigneeId, dpr);
            painter->drawPixmap(QPointF(box.left() + (slot - faceSize) / 2.0, top + 1), face);
        } else {
            const QPointF centre(box.left() + slotWidth / 2.0, top + slotWidth / 2.0);
            const auto drawGlyph = [&](bool ticked, qreal opacity, qreal scale) {
                if (opacity <= 0) return;
                const QPixmap glyph = Glyphs::pixmap(ticked ? SymbolName("checkmark.circle.fill") : SymbolName("circle"), tickGlyph,
                                                     ticked ? Color::ink() : Color::tertiary(), dpr);
                const QSizeF glyphSize = QSizeF(glyph.size()) / glyph.devicePixelRatio();
                painter->save();
                painter->setOpacity(painter->opacity() * opacity);
                painter->translate(centre);
                painter->scale(scale, scale);
                painter->drawPixmap(QPointF(-glyphSize.width() / 2, -glyphSize.height() / 2), glyph);
                painter->restore();
            };
            if (tick && tick->id == item.task.id) {
                // The old symbol gives way to the new in the first half; then the new one bounces (the
                // spring's overshoot past the end squeezes it a little before it settles).
                const QLTransition::SymbolShares shares = QLTransition::bouncingSymbolShares(tick->progress, tick->moves);
                drawGlyph(tick->wasTicked, shares.oldOpacity, shares.oldScale);
                drawGlyph(item.ticked, shares.newOpacity, shares.newScale);
            } else {
                drawGlyph(item.ticked, 1, 1);
            }
        }

        // The title and meta lines sit in the middle of the band the tick (or face) takes.
        const int textHeight = m.title + (item.meta.isEmpty() ? 0 : 2 + m.footnote);
        const int band = std::max(textHeight, item.botId ? faceSize + 1 : slotWidth);
        const int textTop = top + (band - textHeight) / 2;
        const bool high = item.task.priority == QLatin1String("high");
        const int textLeft = box.left() + slot + gap;
        const int textRight = box.right() - (high ? markSide + gap : 0);
        const int width = std::max(0, textRight - textLeft);
        QFont titleFont = QLFont::body();
        titleFont.setStrikeOut(item.ticked);
        painter->setFont(titleFont);
        painter->setPen(QLText::toneColor(item.ticked ? QLText::Tone::secondary : QLText::Tone::primary));
        const QFontMetrics titleMetrics(titleFont);
        painter->drawText(QRect(textLeft, textTop, width, m.title), Qt::AlignLeft | Qt::AlignVCenter,
                          titleMetrics.elidedText(item.task.title, Qt::ElideRight, width));
        if (!item.meta.isEmpty()) {
            const QFont metaFont = QLFont::footnote();
            painter->setFont(metaFont);
            painter->setPen(QLText::toneColor(item.overdue ? QLText::Tone::red : QLText::Tone::secondary));
            painter->drawText(QRect(textLeft, textTop + m.title + 2, width, m.footnote), Qt::AlignLeft | Qt::AlignVCenter,
                              QFontMetrics(metaFont).elidedText(item.meta, Qt::ElideRight, width));
        }
        if (high) {
            const QPixmap mark = Glyphs::pixmap("exclamationmark", markSide, QColor(0xFF, 0x95, 0x00), dpr);
            painter->drawPixmap(QPointF(box.right() - markSide, textTop + 3), mark);
        }
        if (item.problem) {
            const int y = box.top() + paintedHeight(item) - padding - m.footnote;
            const QFont footFont = QLFont::footnote();
            painter->setFont(footFont);
            painter->setPen(QLText::toneColor(QLText::Tone::red));
            const int problemLeft = box.left() + slot + gap;
            const int problemWidth = std::max(0, box.right() - problemLeft);
            painter->drawText(QRect(problemLeft, y, problemWidth, m.footnote), Qt::AlignLeft | Qt::AlignVCenter,
                              QFontMetrics(footFont).elidedText(*item.problem, Qt::ElideRight, problemWidth));
        }
        if (index.row() + 1 < index.model()->rowCount()) {
            painter->setPen(QPen(Color::separator(), 0.5));
            painter->drawLine(QPointF(box.left() + dividerInset, box.bottom() + 0.75), QPointF(box.right(), box.bottom() + 0.75));
        }
        painter->restore();
    }

    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override {
        return {list_->viewport()->width(), list_->rowHeight(index)};
    }

    // The opened row's widget takes the whole row (not the room beside a check box).
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex&) const override {
        editor->setGeometry(option.rect);
    }

    // The bots' faces, drawn still once per bot and look.
    void forgetFaces() { faces_.clear(); }

private:
    struct Face {
        BotLook look;
        qreal dpr = 1;
        QPixmap pixmap;
    };

    QPixmap faceOf(const QString& botId, const std::optional<QString>& assignee, qreal dpr) const {
        const std::optional<Agent> bot = model_.agent(assignee.value_or(botId));
        if (!bot) return {};
        const BotLook look = model_.lookForKey(bot->roleKey(), bot->id);
        auto found = faces_.find(botId);
        if (found != faces_.end() && found->look == look && found->dpr == dpr) return found->pixmap;
        QPixmap pixmap(QSize(faceSize, faceSize) * dpr);
        pixmap.setDevicePixelRatio(dpr);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        BotView::paintPose(painter, look, faceSize, botRestPose());
        painter.end();
        faces_.insert(botId, Face{look, dpr, pixmap});
        return pixmap;
    }

    InboxTaskList* list_;
    AppModel& model_;
    mutable QHash<QString, Face> faces_;
};

TaskRowDelegate* rowDelegate(const InboxTaskList* list) { return static_cast<TaskRowDelegate*>(list->itemDelegate()); }

bool holdsFocus(QWidget* widget) {
    QWidget* focus = QApplication::focusWidget();
    return widget && focus && (focus == widget || widget->isAncestorOf(focus));
}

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
    auto* delegate = new TaskRowDelegate(this, appModel_);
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
    });
}

InboxTaskList::~InboxTaskList() = default;

InboxTaskItem InboxTaskList::itemOf(const QLTask& task, QDate today, QHash<QString, QString>& dueTexts) const {
    InboxTaskItem item;
    item.task = task;
    const QString rowId = InboxTaskRow::rowId(task);
    std::optional<QString> botName;
    // A task whose bot is not among the bots shows like one without a bot.
    if (const std::optional<Agent> bot = task.assigneeId ? appModel_.agent(*task.assigneeId) : std::nullopt) {
        botName = appModel_.displayName(*bot);
        item.botId = bot->id;
    }
    // Many to-dos share a due day: its words are made once per refresh.
    const QString dueKey = task.due.value_or(QString());
    auto found = dueTexts.constFind(dueKey);
    if (found == dueTexts.cend()) found = dueTexts.insert(dueKey, InboxTaskRow::dueText(task, today));
    item.meta = InboxTaskRow::metaLine(task, botName, *found);
    item.overdue = InboxTaskRow::overdue(task, today);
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
    QHash<QString, QString> dueTexts;
    for (const QLTask& task : tasks) items.append(itemOf(task, today, dueTexts));
    // Rows come and go in motion once the list has shown rows, while it shows.
    const bool moving = filled_ && isVisible();
    QSet<QString> before;
    QList<Ghost> ghosts;
    if (moving) {
        before.reserve(rows_->items().size());
        for (const InboxTaskItem& item : rows_->items()) before.insert(item.task.id);
        ghosts = goingRows(items);
    }
    changed_ = false;
    rows_->setItems(items);
    syncOpenRow(today);
    if (moving) leave(std::move(ghosts));
    if (changed_) {
        scheduleDelayedItemsLayout();
        fitHeight();
    }
    if (moving) arrive(before);
    if (checkedBefore) bounceTicks(*checkedBefore);
    if (!items.isEmpty()) filled_ = true;
}

// On the tick's own spring: it overshoots, which is the bounce.
QLMotion::Animation InboxTaskList::tickAnimation() { return QLMotion::spring(0.3, 0.6); }

QLMotion::Animation InboxTaskList::rowsAnimation() { return QLMotion::spring(0.3, 1.0); }

std::pair<int, int> InboxTaskList::shownBand() const {
    for (QWidget* at = parentWidget(); at; at = at->parentWidget()) {
        auto* area = qobject_cast<QAbstractScrollArea*>(at);
        if (!area || !area->viewport()->isAncestorOf(this)) continue;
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

void InboxTaskList::arrive(const QSet<QString>& before) {
    QSet<QString> arriving;
    forRowsInView([&](int row, int, int) {
        const QString& id = rows_->items().at(row).task.id;
        if (!before.contains(id)) arriving.insert(id);
    });
    if (arriving.isEmpty()) return;
    TaskRowDelegate* rows = rowDelegate(this);
    rows->arriving = arriving;
    rows->arrivalShare = 0;
    viewport()->update();
    const QPointer<InboxTaskList> self(this);
    QLTransition::drive(arrivalMotion_, QLTransition::Transition::arrival, rowsAnimation(), &kit_.lowPower(), false,
                        [self](qreal progress, bool done) {
                            if (!self) return;
                            TaskRowDelegate* rows = rowDelegate(self);
                            rows->arrivalShare = std::clamp(progress, 0.0, 1.0);
                            if (done) rows->arriving.clear();
                            self->viewport()->update();
                        });
}

QList<InboxTaskList::Ghost> InboxTaskList::goingRows(const QList<InboxTaskItem>& next) {
    QSet<QString> staying;
    staying.reserve(next.size());
    for (const InboxTaskItem& item : next) staying.insert(item.task.id);
    QList<Ghost> ghosts;
    bool laidOut = false;
    forRowsInView([&](int row, int top, int height) {
        if (staying.contains(rows_->items().at(row).task.id)) return;
        if (!laidOut) executeDelayedItemsLayout();
        laidOut = true;
        // The row as it shows now, without the rows still fading under it.
        const QRect rect(0, top, viewport()->width(), height);
        const QList<Ghost> fading = std::exchange(ghosts_, {});
        ghosts.append({rect, viewport()->grab(rect)});
        ghosts_ = fading;
    });
    return ghosts;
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
    TaskRowDelegate* rows = rowDelegate(this);
    rows->tick = TaskRowDelegate::Tick{id, wasTicked, 0, false};
    const QPointer<InboxTaskList> self(this);
    const bool moves = QLTransition::drive(tickMotion_, QLTransition::Transition::symbol, InboxTaskList::tickAnimation(), &kit_.lowPower(), true,
                                           [self, id](qreal progress, bool done) {
                                               if (!self) return;
                                               std::optional<TaskRowDelegate::Tick>& tick = rowDelegate(self)->tick;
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
        dropOpenRow();
        scheduleDelayedItemsLayout();
        fitHeight();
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

void InboxTaskList::fitHeight() {
    int total = 0;
    for (int i = 0; i < rows_->rowCount(); ++i) total += rowHeight(rows_->index(i));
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
    return paintedHeight(item);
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
    return QListView::eventFilter(watched, event);
}

void InboxTaskList::resizeEvent(QResizeEvent* event) {
    QListView::resizeEvent(event);
    // The opened row's height follows the width.
    if (open_) fitHeight();
}

#include "moc_InboxTaskList.cpp"
