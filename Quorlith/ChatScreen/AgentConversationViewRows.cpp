// A bot's own conversation as a list: its rows over the chat timeline's model, list and delegate, the
// widgets of the rows near the view, the keyboard through them, and where the list rests.
#include "Quorlith/ChatScreen/AgentConversationView.h"

#include "Quorlith/BotFace/UiKit.h"
#include "Quorlith/ChatScreen/ChatProbe.h"
#include "Quorlith/ChatScreen/ChatRowDelegate.h"
#include "Quorlith/ChatScreen/ChatTimelineView.h"
#include "Quorlith/ChatScreen/JumpPill.h"
#include "Quorlith/ChatScreen/ListKeeping.h"
#include "Quorlith/ChatScreen/SpokenTimeline.h"
#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/AppearanceWatch.h"
#include "Quorlith/BotFace/UiKit.h"
#include "Quorlith/Design/Motion.h"
#include "Quorlith/Design/Transitions.h"
#include "Quorlith/Navigation/Router.h"
#include "Quorlith/Stores/AppModel.h"
#include "Quorlith/Stores/Chat/AskStore.h"
#include "Quorlith/Stores/Chat/ChatTimelineModel.h"
#include "Quorlith/Stores/Chat/LiveTextBook.h"
#include "Quorlith/Views/ApprovalCardView.h"
#include "Quorlith/Platform/Haptics.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QItemSelectionModel>
#include <QPlainTextEdit>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

void AgentConversationView::setUpList() {
    // The model, the reader's words and the delegate outlive this object's own part (its children go
    // last): once it is going they ask nothing of it.
    const std::shared_ptr<bool> alive = alive_;
    rows_ = new ChatTimelineModel(store_, [this, alive] { return *alive ? entries() : QList<ChatEntry>(); }, this);
    spoken_ = new SpokenTimeline([this, alive](int row) { return *alive ? spokenRow(row) : QString(); }, this);
    spoken_->setSourceModel(rows_);
    list_ = new ChatTimelineList(this);
    list_->setObjectName(QStringLiteral("bot.timeline"));
    list_->setModel(spoken_);
    delegate_ = new ChatRowDelegate(*rows_, model_, store_.live(), this);
    // A bot's own conversation stands its rows closer than the main chat.
    delegate_->setRowSpacing(rowSpacing);
    // The rows with a widget are drawn by it; the delegate paints the others.
    delegate_->setRowWidgets([this, alive](int row) -> QWidget* {
        // Asked for every row at every layout: looked up in place, no copy of the row's entry.
        if (!*alive) return nullptr;
        const auto shown = shown_.constFind(rows_->identityAt(row));
        return shown == shown_.cend() ? nullptr : shown->widget.data();
    });
    list_->setItemDelegate(delegate_);

    connect(rows_, &ChatTimelineModel::rowsChangedAtEnd, this, [this] {
        if (list_->atBottom()) QMetaObject::invokeMethod(list_, &ChatTimelineList::followEnd, Qt::QueuedConnection);
    });
    connect(list_, &ChatTimelineList::rowActivated, this, &AgentConversationView::rowActivated);
    connect(list_, &ChatTimelineList::rowMenuRequested, this, &AgentConversationView::rowMenuRequested);
    // The desktop's menu request on the list (the Menu key, Shift+F10, a right click between row
    // widgets): the menu of the row it points at, else of the current row.
    connect(list_, &QWidget::customContextMenuRequested, this, [this](const QPoint& position) {
        const QModelIndex at = list_->indexAt(list_->viewport()->mapFrom(list_, position));
        rowMenuRequested(at.isValid() ? at : list_->currentIndex());
    });
    connect(list_->selectionModel(), &QItemSelectionModel::currentChanged, this, &AgentConversationView::followFocus);
    connect(list_->verticalScrollBar(), &QScrollBar::valueChanged, this, &AgentConversationView::schedulePlaceRows);
    connect(rows_, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex&, int first, int last) {
        if (!arrivalsOn_) return;
        for (int row = first; row <= last; ++row) arrivals_.insert(rows_->identityAt(row));
    });
    connect(rows_, &QAbstractItemModel::rowsInserted, this, &AgentConversationView::schedulePlaceRows);
    connect(rows_, &QAbstractItemModel::rowsRemoved, this, &AgentConversationView::schedulePlaceRows);
    connect(rows_, &QAbstractItemModel::rowsMoved, this, &AgentConversationView::schedulePlaceRows);
    connect(rows_, &QAbstractItemModel::dataChanged, this, &AgentConversationView::schedulePlaceRows);
    connect(&model_, &AppModel::changed, this, &AgentConversationView::schedulePlaceRows);
    list_->viewport()->installEventFilter(this);
}

QList<ChatEntry> AgentConversationView::entries() const {
    QList<ChatEntry> entries;
    entries.reserve(items_.size());
    for (const Item& item : items_)
        entries.append(item.isApproval() ? ChatEntry::note(item.id(), item.approval().title, QStringLiteral("hand.raised"))
                                         : ChatEntry::forMessage(item.message(), item.id()));
    return entries;
}

const AgentConversationView::Item* AgentConversationView::item(const QString& itemId) const {
    const qsizetype at = itemAt_.value(itemId, -1);
    return at < 0 ? nullptr : &items_.at(at);
}

QModelIndex AgentConversationView::shownIndex(int row) const { return spoken_->index(row, 0); }

QString AgentConversationView::spokenRow(int row) const {
    // Who spoke, what was said, and the state when it is not done: "Ledger, Paid the roaster, Working";
    // an approval by what it asks.
    const Item* shown = item(rows_->identityAt(row));
    if (!shown) return {};
    QStringList parts;
    if (shown->isApproval()) {
        parts = QStringList{shown->approval().title, shown->approval().detail};
    } else {
        const AskThreadMessage& message = shown->message();
        parts = QStringList{delegate_->speaker(message), delegate_->text(message), delegate_->stateText(message)};
    }
    parts.removeAll(QString());
    return parts.join(QStringLiteral(", "));
}

QList<QWidget*> AgentConversationView::rowWidgets() const {
    QList<QWidget*> widgets;
    for (int row = 0; row < rows_->rowCount(); ++row) {
        const Shown shown = shown_.value(rows_->identityAt(row));
        if (!shown.widget) continue;
        if (shown.message) widgets.append(shown.message);
        else if (shown.card) widgets.append(shown.card);
    }
    return widgets;
}

QWidget* AgentConversationView::rowWidget(const QString& itemId) const {
    const Shown shown = shown_.value(itemId);
    if (!shown.widget) return nullptr;
    if (shown.message) return shown.message;
    return shown.card;
}

MessageRowActions AgentConversationView::actionsFor(const AskThreadMessage& message) const {
    MessageRowActions actions;
    actions.onAsk = [ask = onAsk_](const QString& words) {
        if (ask) ask(words);
    };
    actions.onCardAnswer = [store = &store_, agent = agentId_](A2UIActionRequest request) {
        return store->answerCard(std::move(request), agent);
    };
    if (rowContext_.openKnew) actions.onKnew = [knew = rowContext_.openKnew, message] { knew(message); };
    return actions;
}

QWidget* AgentConversationView::makeRow(const Item& item, Shown& shown) {
    if (item.isApproval()) {
        // Without the account's decisions an approval shows no card.
        if (!rowContext_.approvals) return nullptr;
        QPointer<AgentConversationView> self(this);
        const std::function<void(const QUrl&)> open = rowContext_.openURL;
        ApprovalCardNeeds needs{kit_, model_, router_, *rowContext_.approvals, clock_, [open](const QUrl& url) {
                                    if (open) open(url);
                                }};
        auto* card = new ApprovalCardView(needs, item.approval(), [self] {
            if (self) self->reload();
        });
        card->setMaximumWidth(MessageRow::surfaceMaxWidth);
        // The card stands at the leading edge of its row, inset as a message row's content is.
        auto* holder = new QWidget;
        holder->setObjectName(QStringLiteral("bot.approvalRow"));
        auto* inset = new QVBoxLayout(holder);
        inset->addWidget(card, 0, Qt::AlignLeft);
        shown = {holder, nullptr, card};
        return holder;
    }
    MessageRowContext context = rowContext_;
    context.live = &store_.live();
    auto* row = new MessageRow(std::move(context), MessageRow::Inputs{item.message(), false, model_.rowCast(item.message())},
                               actionsFor(item.message()));
    shown = {row, row, nullptr};
    return row;
}

void AgentConversationView::schedulePlaceRows() {
    if (placeScheduled_) return;
    placeScheduled_ = true;
    QMetaObject::invokeMethod(this, [self = QPointer<AgentConversationView>(this)] {
        if (!self) return;
        self->placeScheduled_ = false;
        self->placeRows();
    }, Qt::QueuedConnection);
}

bool AgentConversationView::holdsPerson(const Shown& shown) const {
    if (!shown.widget) return false;
    const QWidget* focus = window()->focusWidget();
    if (focus && (focus == shown.widget || shown.widget->isAncestorOf(focus))) return true;
    // A menu a control of the row opened (a popup is a window of its own, its parent in the row).
    if (const QWidget* popup = QApplication::activePopupWidget())
        for (const QWidget* up = popup->parentWidget(); up; up = up->parentWidget())
            if (up == shown.widget) return true;
    if (shown.card) {
        if (shown.card->busy()) return true;
        if (shown.card->ownWordsField() && !shown.card->ownWordsField()->toPlainText().isEmpty()) return true;
    }
    return false;
}

bool AgentConversationView::placeRow(int row) {
    const QString identity = rows_->identityAt(row);
    const Item* shownItem = item(identity);
    if (!shownItem) return false;
    const QModelIndex index = shownIndex(row);
    Shown& shown = shown_[identity];
    // The list follows its widgets when rows move, and releases (deletes later) those of rows it
    // removes: a widget not at its row any more is such a one, and is made anew.
    if (shown.widget && list_->indexWidget(index) != shown.widget) shown = {};
    const QMargins margins(ChatRowDelegate::sidePadding, ChatRowDelegate::gapAbove(row, rowSpacing), ChatRowDelegate::sidePadding, 0);
    if (shown.widget) {
        // A kept row may have come to the top, or left it.
        if (shown.widget->layout()->contentsMargins() != margins) shown.widget->layout()->setContentsMargins(margins);
        if (shown.message) {
            shown.message->setActions(actionsFor(shownItem->message()));
            // The bots' names and looks as they are now (a row made before they were read takes them).
            if (shown.message->setInputs({shownItem->message(), false, model_.rowCast(shownItem->message())}))
                Q_EMIT delegate_->sizeHintChanged(index);
        } else if (shown.card) {
            shown.card->setApproval(shownItem->approval());
        }
        return false;
    }
    QWidget* widget = makeRow(*shownItem, shown);
    if (!widget) {
        shown_.remove(identity);
        return false;
    }
    widget->layout()->setContentsMargins(margins);
    widget->installEventFilter(this);
    ChatTimelineList::keepTabStops(widget);
    list_->setIndexWidget(index, widget);
    // A new row comes up into place from 12 below as it fades in, on the list's row curve, as in the
    // main chat.
    if (arrivals_.remove(identity))
        QLTransition::arrive(widget, {1, Qt::AlignCenter, {0, 12}, std::nullopt}, QLMotion::spring(0.38, 0.84), &kit_.lowPower());
    return true;
}

void AgentConversationView::placeRows() {
    // Rows within a screen's height of the visible area get a widget; the others lose theirs. Until
    // the list was first drawn only the visible rows get one: the first frame waits for nothing else.
    if (placing_) return;
    const QScopedValueRollback<bool> placing(placing_, true);
    const int reach = drawn_ ? list_->viewport()->height() : 0;
    const QRect area = list_->viewport()->rect().adjusted(0, -reach, 0, reach);
    const int count = rows_->rowCount();
    // The rows stand top down: the first that reaches the area is found by halves.
    int first = 0;
    for (int last = count; first < last;) {
        const int middle = first + (last - first) / 2;
        if (list_->visualRect(shownIndex(middle)).bottom() < area.top()) first = middle + 1;
        else last = middle;
    }
    QSet<QString> wanted;
    bool grew = false;
    for (int row = first; row < count; ++row) {
        const QRect rect = list_->visualRect(shownIndex(row));
        if (rect.top() > area.bottom()) break;
        if (!rect.intersects(area)) continue;
        wanted.insert(rows_->identityAt(row));
        grew |= placeRow(row);
    }
    for (auto it = shown_.begin(); it != shown_.end();) {
        const int row = rows_->rowOf(it.key());
        const bool atRow = it->widget && row >= 0 && list_->indexWidget(shownIndex(row)) == it->widget;
        if (atRow && wanted.contains(it.key())) {
            ++it;
            continue;
        }
        // Away from the view, a row a person is at work in stays, set from its item as the others.
        if (atRow && holdsPerson(*it)) {
            const QString identity = it.key();
            placeRow(row);
            it = shown_.find(identity);
            ++it;
            continue;
        }
        // Handed back through the list, which forgets it and deletes it later.
        if (atRow) list_->setIndexWidget(shownIndex(row), nullptr);
        it = shown_.erase(it);
    }
    if (grew) list_->layOutSoon();
    followFocus();
}

bool AgentConversationView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == list_->viewport()) {
        // A wheel or a touchpad stroke is the user's own scroll.
        if (event->type() == QEvent::Wheel) {
            keeping_->wheel();
        } else if (event->type() == QEvent::Resize) {
            schedulePlaceRows();
        } else if (event->type() == QEvent::Paint && !drawn_) {
            drawn_ = true;
            schedulePlaceRows();
        }
        return QWidget::eventFilter(watched, event);
    }
    // A row widget whose height changed (a card grew, text took a line) asks the list for a new
    // layout; the viewport's new size may bring other rows into view.
    if (event->type() == QEvent::LayoutRequest && watched->isWidgetType()) {
        // A row built again has new controls: the list keeps them in its Tab order too.
        ChatTimelineList::keepTabStops(static_cast<QWidget*>(watched));
        followFocus();
        const bool follow = list_->atBottom();
        list_->layOutSoon();
        if (follow) QMetaObject::invokeMethod(list_, &ChatTimelineList::followEnd, Qt::QueuedConnection);
    }
    return QWidget::eventFilter(watched, event);
}

void AgentConversationView::followFocus() {
    // Which row the keyboard is on: the current row while the list has the focus, or the row whose
    // control has it (which becomes the current row, so the arrows go on from there).
    QWidget* focus = QApplication::focusWidget();
    QString identity;
    bool onList = false;
    if (focus && focus == list_) {
        const QModelIndex current = list_->currentIndex();
        if (current.isValid()) identity = rows_->identityAt(current.row());
        onList = true;
    } else if (focus && list_->viewport()->isAncestorOf(focus)) {
        for (auto it = shown_.cbegin(); it != shown_.cend() && identity.isEmpty(); ++it)
            if (it->widget && it->widget->isAncestorOf(focus)) identity = it.key();
        const int row = rows_->rowOf(identity);
        if (row >= 0 && list_->currentIndex().row() != row) {
            list_->selectionModel()->setCurrentIndex(shownIndex(row), QItemSelectionModel::NoUpdate);
            return;  // called again by the change of the current row
        }
    }
    for (auto it = shown_.cbegin(); it != shown_.cend(); ++it) {
        if (!it->message) continue;
        const bool here = !identity.isEmpty() && it.key() == identity;
        it->message->setKeyboardFocus(!here ? MessageRow::KeyboardFocus::none
                                      : onList ? MessageRow::KeyboardFocus::row
                                               : MessageRow::KeyboardFocus::inside);
    }
}

void AgentConversationView::rowActivated(const QModelIndex& index) {
    // What a click on the row does.
    if (!index.isValid()) return;
    if (MessageRow* row = shown_.value(rows_->identityAt(index.row())).message) row->activate();
}

void AgentConversationView::rowMenuRequested(const QModelIndex& index) {
    if (!index.isValid()) return;
    list_->scrollTo(index);
    if (MessageRow* row = shown_.value(rows_->identityAt(index.row())).message)
        row->popupMenu(row->mapToGlobal(QPoint(ChatRowDelegate::sidePadding, row->height() / 2)));
}

// --- Where the list rests ------------------------------------------------------------------------

namespace {

// The conversation's performance marks ("open" as it settles, "row" for every build of a row), kept
// with the view when its owner gave none.
class ProbeHolder final : public QObject {
public:
    explicit ProbeHolder(QObject* parent) : QObject(parent) {}
    ChatProbe probe;
};

}  // namespace

void AgentConversationView::setUpKeeper() {
    // The same keeper as the main chat's: it opens at the newest row, follows it while the reader is
    // there, stops when they scroll away and offers the jump pill when they are far above it.
    keeperClock_.start();
    if (!rowContext_.probe) rowContext_.probe = &(new ProbeHolder(this))->probe;
    ScrollKeeper::Hooks hooks;
    hooks.probe = rowContext_.probe;
    hooks.nowMs = [this] { return keeperClock_.elapsed(); };
    hooks.scroll = [this](const ScrollKeeper::Scroll& scroll) {
        keeping_->runScroll([this, &scroll] {
            if (scroll.kind == ScrollKeeper::Scroll::Kind::bottom) list_->scrollToEnd();
            else if (scroll.kind == ScrollKeeper::Scroll::Kind::toY) list_->verticalScrollBar()->setValue(int(scroll.y));
            else if (const int row = rows_->rowOf(scroll.row); row >= 0) list_->scrollTo(shownIndex(row), QAbstractItemView::PositionAtCenter);
        }, scroll.animated, scroll.rowCurve, &kit_.lowPower(),
                        scroll.kind == ScrollKeeper::Scroll::Kind::bottom);
    };
    hooks.changed = [this] { keeperChanged(); };
    // New rows below are felt as a selection, a jump as a soft impact.
    hooks.newBelowGrew = [this] { kit_.haptics().selection(); };
    hooks.jumped = [this] { kit_.haptics().impact(Haptics::Impact::Soft, 0.7); };
    hooks.reduceMotion = QLMotion::reduceMotion();
    keeper_ = std::make_unique<ScrollKeeper>(std::move(hooks));
    keeping_ = new ListKeeping(*list_, *keeper_, [this] { return keeperClock_.elapsed(); }, [this] { feedKeeper(); }, this);
    const auto rowsChanged = [this] {
        keeper_->setRows(rows_->rowCount());
        scheduleKeeper();
    };
    connect(rows_, &QAbstractItemModel::rowsInserted, this, rowsChanged);
    connect(rows_, &QAbstractItemModel::rowsRemoved, this, rowsChanged);
    connect(rows_, &QAbstractItemModel::dataChanged, this, [this] {
        keeper_->streamGrew();
        scheduleKeeper();
    });
    // The pill's dot in the accent colour, as the appearance shown gives it.
    pill_ = keeping_->addJump(*this, palette().color(QPalette::Highlight));
    new AppearanceWatch(this, [this] { pill_->setDotColor(palette().color(QPalette::Highlight)); });
    // The shell asking for the chat to be shown opens the conversation anew.
    int opens = router_.chatOpens();
    connect(&router_, &Router::changed, this, [this, opens]() mutable {
        if (router_.chatOpens() == std::exchange(opens, router_.chatOpens())) return;
        keeper_->open();
        scheduleKeeper();
    });
    keeper_->setRows(rows_->rowCount());
    keeper_->open();
    scheduleKeeper();
}

void AgentConversationView::followSend() {
    keeper_->sent();
    scheduleKeeper();
}

void AgentConversationView::feedKeeper() {
    const QScrollBar* bar = list_->verticalScrollBar();
    const double viewport = list_->viewport()->height();
    keeper_->setGeometry({double(bar->value()), viewport, double(bar->maximum()) + viewport});
    // A reply streams while the store's turn with the bot is still working on it.
    const QList<AskThreadMessage>& turn = store_.lastAgentTurn();
    keeper_->setStreaming(std::any_of(turn.cbegin(), turn.cend(), [](const AskThreadMessage& m) { return m.isWorking(); }));
    scheduleKeeper();
}

void AgentConversationView::scheduleKeeper() {
    keeping_->schedule();
}

void AgentConversationView::keeperChanged() {
    // Showing the pill can move the list, which tells the keeper, which calls here again: that call
    // waits for this one to end, or it would hide the pill in the middle of its showing.
    if (inKeeperChanged_) {
        keeperChangedAgain_ = true;
        return;
    }
    const QScopedValueRollback<bool> inside(inKeeperChanged_, true);
    do {
        keeperChangedAgain_ = false;
        showKeeper();
    } while (keeperChangedAgain_);
}

void AgentConversationView::showKeeper() {
    // Away from the newest rows the list holds the person's place; following, the keeper moves it.
    list_->setKeepsPlace(!keeper_->follow());
    // The rows stay invisible until they rest at the bottom after opening.
    if (keeper_->revealed()) {
        if (list_->viewport()->graphicsEffect()) list_->viewport()->setGraphicsEffect(nullptr);
    } else if (!list_->viewport()->graphicsEffect()) {
        auto* hidden = new QGraphicsOpacityEffect(list_->viewport());
        hidden->setOpacity(0);
        list_->viewport()->setGraphicsEffect(hidden);
    }
    keeper_->setAllowJump(!showsEmpty());
    pill_->setState({keeper_->newBelow(), keeper_->arriving(), keeper_->streaming(), keeper_->atBottom()});
    pill_->setCalm(QLMotion::reduceMotion());
    pill_->setShown(keeper_->pillShown(), &kit_.lowPower());
    if (pill_->isVisible()) {
        pill_->resize(pill_->sizeHint());
        pill_->move(width() - pill_->width() - 14, height() - pill_->height() - 8);
        pill_->raise();
    }
}

void AgentConversationView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (keeper_) keeperChanged();
}
