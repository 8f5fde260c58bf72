#include "Quorlith/ChatScreen/ChatTimelineView.h"
#include "Quorlith/ChatScreen/StatusNote.h"

#include "Quorlith/BotFace/BotLoading.h"
#include "Quorlith/BotFace/UiKit.h"
#include "Quorlith/ChatScreen/ChatKeys.h"
#include "Quorlith/ChatScreen/ChatRowDelegate.h"
#include "Quorlith/ChatScreen/ChatScreenLog.h"
#include "Quorlith/ChatScreen/ChatSkeleton.h"
#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/QLTextButton.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Stores/AppModel.h"
#include "Quorlith/Stores/Chat/AskStore.h"
#include "Quorlith/Stores/Chat/ChatTimelineModel.h"
#include "Quorlith/Stores/Chat/LiveTextBook.h"

#include "Quorlith/ChatScreen/JumpPill.h"
#include "Quorlith/ChatScreen/ListKeeping.h"
#include "Quorlith/ChatScreen/SpokenTimeline.h"
#include "Quorlith/Design/Motion.h"
#include "Quorlith/Design/Transitions.h"
#include "Quorlith/Views/MainBotLoading.h"
#include "Quorlith/Platform/Haptics.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMenu>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QSet>

namespace {

const QString tryAgainTitle = QStringLiteral("Try again");
const QString retryTitle = QStringLiteral("Send again");
const QString editTitle = QStringLiteral("Edit");

}
// --- The view --------------------------------------------------------------------------------------

ChatTimelineView::ChatTimelineView(UiKit& kit, AppModel& model, AskStore& store, RowActions actions,
                                   std::optional<MessageRowContext> rowContext, QWidget* parent)
    : QWidget(parent), kit_(kit), model_(model), store_(store), actions_(std::move(actions)),
      rows_(new ChatTimelineModel(store, this)),
      spoken_(new SpokenTimeline([this](int row) { return spokenRow(row); }, this)), list_(new ChatTimelineList(this)),
      delegate_(new ChatRowDelegate(*rows_, model, store.live(), this)), rowContext_(std::move(rowContext)) {
    // Every build of one of its message rows leaves a "row" mark.
    if (rowContext_) rowContext_->probe = &probe_;
    // The rows follow the store through this view, not on their own: a row that goes leaves in place
    // first, and the list takes the store's new rows once it has left (followStore).
    QObject::disconnect(&store_, &AskStore::changed, rows_, &ChatTimelineModel::refresh);
    connect(&store_, &AskStore::changed, this, &ChatTimelineView::followStore);
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    spoken_->setSourceModel(rows_);
    list_->setModel(spoken_);
    list_->setItemDelegate(delegate_);
    layout->addWidget(list_, 0, 0);

    connect(rows_, &QAbstractItemModel::rowsInserted, this, &ChatTimelineView::placeEarlier);
    connect(rows_, &QAbstractItemModel::rowsRemoved, this, &ChatTimelineView::placeEarlier);
    connect(rows_, &QAbstractItemModel::modelReset, this, &ChatTimelineView::placeEarlier);
    connect(rows_, &QAbstractItemModel::rowsInserted, this, &ChatTimelineView::placeSkeleton);
    connect(rows_, &QAbstractItemModel::rowsRemoved, this, &ChatTimelineView::placeSkeleton);
    connect(rows_, &QAbstractItemModel::modelReset, this, &ChatTimelineView::placeSkeleton);
    // A skeleton that waits takes the main bot's colour as it changes.
    connect(&model_, &AppModel::changed, this, [this] {
        if (ChatSkeleton* shown = skeleton()) shown->setMainBotHex(model_.mainBotLook().hex);
    });
    // The rows with a widget of their own are drawn by it: the skeleton, and the message rows in view.
    delegate_->setRowWidgets([this](int row) -> QWidget* {
        const QString identity = rows_->identityAt(row);
        if (rows_->kindAt(row) == ChatTimelineModel::RowKind::skeleton) return skeletonRow_;
        if (QWidget* note = noteWidgets_.value(identity)) return note;
        return rowWidgets_.value(identity);
    });
    connect(rows_, &ChatTimelineModel::rowsChangedAtEnd, this, [this] {
        if (list_->atBottom() || rows_->shownEntries() <= 2)
            QMetaObject::invokeMethod(list_, &ChatTimelineList::followEnd, Qt::QueuedConnection);
    });
    connect(list_, &QWidget::customContextMenuRequested, this, &ChatTimelineView::showRowMenu);
    connect(list_, &QAbstractItemView::clicked, this, &ChatTimelineView::rowClicked);
    connect(list_, &ChatTimelineList::rowActivated, this, &ChatTimelineView::rowActivated);
    connect(list_, &ChatTimelineList::rowMenuRequested, this, &ChatTimelineView::rowMenuRequested);
    connect(list_->selectionModel(), &QItemSelectionModel::currentChanged, this, &ChatTimelineView::followFocus);
    connect(qApp, &QApplication::focusChanged, this, &ChatTimelineView::followFocus);
    connect(&store_, &AskStore::changed, this, &ChatTimelineView::refresh);

    // The scroll keeper: fed with the list's geometry, phases and row count; its delayed steps run on
    // a timer set to the next one due.
    clock_.start();
    ScrollKeeper::Hooks hooks;
    hooks.nowMs = [this] { return clock_.elapsed(); };
    hooks.scroll = [this](const ScrollKeeper::Scroll& scroll) { runKeeperScroll(scroll); };
    hooks.changed = [this] { keeperChanged(); };
    hooks.probe = &probe_;
    // New rows below are felt as a selection, a jump as a soft impact.
    hooks.newBelowGrew = [this] { kit_.haptics().selection(); };
    hooks.jumped = [this] { kit_.haptics().impact(Haptics::Impact::Soft, 0.7); };
    hooks.reduceMotion = QLMotion::reduceMotion();
    keeper_ = std::make_unique<ScrollKeeper>(std::move(hooks));
    keeping_ = new ListKeeping(*list_, *keeper_, [this] { return clock_.elapsed(); }, [this] { feedKeeper(); }, this);
    list_->viewport()->installEventFilter(this);
    auto rowsChanged = [this] {
        keeper_->setRows(rows_->rowCount());
        scheduleKeeper();
    };
    connect(rows_, &QAbstractItemModel::rowsInserted, this, rowsChanged);
    connect(rows_, &QAbstractItemModel::rowsRemoved, this, rowsChanged);
    connect(rows_, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex&, int first, int last) {
        if (!arrivalsOn_) return;
        for (int row = first; row <= last; ++row)
            if (rows_->kindAt(row) == ChatTimelineModel::RowKind::entry) arrivals_.insert(rows_->identityAt(row));
    });
    // Another conversation (a new chat, one opened from search or the sidebar) takes the place of the
    // one shown with a cross-fade, on the spring of a change of the conversation on screen.
    connect(rows_, &QAbstractItemModel::modelAboutToBeReset, this,
            [this] { QLTransition::swap(this, {}, QLMotion::spring(0.5, 1.0), &kit_.lowPower()); });
    connect(rows_, &QAbstractItemModel::modelReset, this, [this] {
        arrivals_.clear();
        keeper_->setRows(rows_->rowCount());
        // Only another conversation opens anew: the same chat with more of its rows (a wider window
        // for a search hit) keeps where the keeper is.
        const QString key = QStringLiteral("main:") + store_.chatId().value_or(QStringLiteral("main"));
        if (key != std::exchange(openKey_, key)) keeper_->open();
        scheduleKeeper();
    });
    connect(rows_, &QAbstractItemModel::dataChanged, this, [this] {
        keeper_->setStreaming(anyReplyLive());
        keeper_->streamGrew();
        scheduleKeeper();
    });
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        keeper_->setActive(state == Qt::ApplicationActive);
        scheduleKeeper();
    });
    pill_ = keeping_->addJump(*this, colorFromHex(model_.mainBotLook().hex));
    keeper_->setRows(rows_->rowCount());
    openKey_ = QStringLiteral("main:") + store_.chatId().value_or(QStringLiteral("main"));
    keeper_->open();
    placeEarlier();
    refresh();
    feedKeeper();
    scheduleKeeper();
    placeSkeleton();
    if (rowContext_) {
        connect(list_->verticalScrollBar(), &QScrollBar::valueChanged, this, &ChatTimelineView::schedulePlaceRows);
        connect(rows_, &QAbstractItemModel::rowsInserted, this, &ChatTimelineView::schedulePlaceRows);
        connect(rows_, &QAbstractItemModel::rowsRemoved, this, &ChatTimelineView::schedulePlaceRows);
        connect(rows_, &QAbstractItemModel::rowsMoved, this, &ChatTimelineView::schedulePlaceRows);
        connect(rows_, &QAbstractItemModel::modelReset, this, &ChatTimelineView::schedulePlaceRows);
        connect(rows_, &QAbstractItemModel::dataChanged, this, &ChatTimelineView::schedulePlaceRows);
        connect(&model_, &AppModel::changed, this, &ChatTimelineView::schedulePlaceRows);
        list_->viewport()->installEventFilter(this);
        schedulePlaceRows();
    }
}


int ChatTimelineView::rowWidgetCount() const {
    int count = 0;
    for (const QPointer<MessageRow>& row : rowWidgets_)
        if (row) ++count;
    return count;
}

void ChatTimelineView::schedulePlaceRows() {
    if (placeScheduled_) return;
    placeScheduled_ = true;
    QMetaObject::invokeMethod(this, [self = QPointer<ChatTimelineView>(this)] {
        if (!self) return;
        self->placeScheduled_ = false;
        self->placeRows();
    }, Qt::QueuedConnection);
}

MessageRowActions ChatTimelineView::rowActionsFor(const AskThreadMessage& message) {
    MessageRowActions made;
    made.onAsk = actions_.ask;
    if (actions_.openBot) made.onOpenBot = actions_.openBot;
    if (actions_.retrySend) made.onRetrySend = [this, message] { actions_.retrySend(message); };
    if (actions_.tryAgain) made.onTryAgain = [this, message] { actions_.tryAgain(message); };
    if (actions_.edit) made.onEdit = [this, message] { actions_.edit(message); };
    if (rowContext_ && rowContext_->openKnew) made.onKnew = [knew = rowContext_->openKnew, message] { knew(message); };
    // A card in the main chat is answered in the main chat, whichever bot wrote the reply that holds
    // it: a bot id would send the answer to that bot's own conversation instead.
    made.onCardAnswer = [store = &store_](A2UIActionRequest request) {
        return store->answerCard(std::move(request), std::nullopt);
    };
    return made;
}

void ChatTimelineView::placeRows() {
    // Rows within a screen's height of the visible area get a widget; the others lose theirs. Until
    // the list was first drawn only the visible rows get one: the first frame waits for nothing else.
    if (placing_ || !rowContext_) return;
    placing_ = true;
    const int reach = drawn_ ? list_->viewport()->height() : 0;
    const QRect area = list_->viewport()->rect().adjusted(0, -reach, 0, reach);
    const QSet<QString> latest = latestMessages();
    QSet<QString> wanted;
    bool grew = false;
    for (int row = 0; row < rows_->rowCount(); ++row) {
        if (rows_->kindAt(row) != ChatTimelineModel::RowKind::entry) continue;
        const ChatEntry& entry = rows_->entryAt(row);
        const QModelIndex index = shownIndex(row);
        if (!list_->visualRect(index).intersects(area)) continue;
        const QString identity = rows_->identityAt(row);
        wanted.insert(identity);
        if (entry.kind == ChatEntry::Kind::note) {
            grew |= placeNote(row, identity, entry);
            continue;
        }
        if (entry.kind != ChatEntry::Kind::message) continue;
        // The names and looks of the bots as they are now: a row made before the bots were read takes
        // them once they come, as a rename or a new colour does.
        MessageRow::Inputs inputs{entry.message, latest.contains(entry.message.id), model_.rowCast(entry.message)};
        QPointer<MessageRow>& widget = rowWidgets_[identity];
        // The list follows its widgets when rows move, and releases (deletes later) those of rows it
        // removes: a widget not at its row any more is such a one, and is made anew.
        if (widget && list_->indexWidget(index) != widget) widget = nullptr;
        if (widget) {
            // A kept row may have come to the top, or left it (the "Earlier messages" row came above).
            const QMargins margins(ChatRowDelegate::sidePadding, ChatRowDelegate::gapAbove(row), ChatRowDelegate::sidePadding, 0);
            if (widget->layout()->contentsMargins() != margins) widget->layout()->setContentsMargins(margins);
            widget->setActions(rowActionsFor(entry.message));
            if (widget->setInputs(std::move(inputs))) Q_EMIT delegate_->sizeHintChanged(index);
            continue;
        }
        widget = new MessageRow(*rowContext_, std::move(inputs), rowActionsFor(entry.message));
        widget->layout()->setContentsMargins(ChatRowDelegate::sidePadding, ChatRowDelegate::gapAbove(row),
                                             ChatRowDelegate::sidePadding, 0);
        widget->installEventFilter(this);
        ChatTimelineList::keepTabStops(widget);
        list_->setIndexWidget(index, widget);
        // A new turn comes up into place from 12 below as it fades in, on the spring the store's
        // messages change on.
        if (arrivals_.remove(identity))
            QLTransition::arrive(widget, {1, Qt::AlignCenter, {0, 12}, std::nullopt}, QLMotion::spring(0.5, 1.0),
                                 &kit_.lowPower());
        grew = true;
    }
    for (auto it = rowWidgets_.begin(); it != rowWidgets_.end();) {
        if (wanted.contains(it.key()) && *it) {
            ++it;
            continue;
        }
        // Handed back through the list, which forgets it and deletes it later.
        const int row = rows_->rowOf(it.key());
        if (*it && row >= 0 && list_->indexWidget(shownIndex(row)) == it.value()) list_->setIndexWidget(shownIndex(row), nullptr);
        it = rowWidgets_.erase(it);
    }
    for (auto it = noteWidgets_.begin(); it != noteWidgets_.end();) {
        if (wanted.contains(it.key()) && *it) {
            ++it;
            continue;
        }
        const int row = rows_->rowOf(it.key());
        if (*it && row >= 0 && list_->indexWidget(shownIndex(row)) == it.value()) list_->setIndexWidget(shownIndex(row), nullptr);
        it = noteWidgets_.erase(it);
    }
    placing_ = false;
    if (grew) list_->layOutSoon();
    followFocus();
}

QSet<QString> ChatTimelineView::latestMessages() const {
    // Two rows count as the newest: the newest bot reply and the user's newest message, each among the
    // messages the service has numbered (a local row waiting for its number is not one of them).
    QSet<QString> latest;
    bool reply = false, user = false;
    const QList<AskThreadMessage>& messages = store_.messages();
    for (qsizetype i = messages.size() - 1; i >= 0 && !(reply && user); --i) {
        const AskThreadMessage& message = messages.at(i);
        if (message.seq <= 0) continue;
        const bool fromUser = message.role == QLatin1String("user");
        if (fromUser && !user) {
            user = true;
            latest.insert(message.id);
        } else if (!fromUser && message.role != QLatin1String("system") && !reply) {
            reply = true;
            latest.insert(message.id);
        }
    }
    return latest;
}

bool ChatTimelineView::placeNote(int row, const QString& identity, const ChatEntry& entry) {
    const QModelIndex index = shownIndex(row);
    QPointer<StatusNote>& widget = noteWidgets_[identity];
    // A note's text and symbol are its identity's, so a note in place stays; one the list released
    // is made anew.
    if (widget && list_->indexWidget(index) == widget) return false;
    // The "earlier" form goes back to the main chat.
    widget = new StatusNote(kit_, model_, entry.text, entry.symbol, [store = QPointer<AskStore>(&store_)] {
        if (store) store->switchChat(std::nullopt);
    });
    widget->setContentsMargins(ChatRowDelegate::sidePadding, ChatRowDelegate::gapAbove(row), ChatRowDelegate::sidePadding, 0);
    ChatTimelineList::keepTabStops(widget);
    list_->setIndexWidget(index, widget);
    // A new note comes with its own motion.
    if (arrivals_.remove(identity)) widget->arrive(&kit_.lowPower());
    return true;
}

bool ChatTimelineView::eventFilter(QObject* watched, QEvent* event) {
    // A wheel or a touchpad stroke is the user's own scroll.
    if (watched == list_->viewport() && event->type() == QEvent::Wheel) {
        keeping_->wheel();
    }
    // A row widget whose height changed (streamed text took a line) asks the list for a new layout;
    // the viewport's new size may bring other rows into view.
    if (event->type() == QEvent::LayoutRequest && qobject_cast<MessageRow*>(watched)) {
        // A row built again has new controls: the list keeps them in its Tab order too.
        ChatTimelineList::keepTabStops(static_cast<QWidget*>(watched));
        followFocus();
        // Rows that grew together (a new row's widget and its neighbour's) are laid out once.
        const bool follow = list_->atBottom();
        list_->layOutSoon();
        if (follow) QMetaObject::invokeMethod(list_, &ChatTimelineList::followEnd, Qt::QueuedConnection);
    } else if (event->type() == QEvent::Resize && watched == list_->viewport()) {
        schedulePlaceRows();
    } else if (event->type() == QEvent::Paint && watched == list_->viewport() && !drawn_) {
        drawn_ = true;
        schedulePlaceRows();
    }
    return QWidget::eventFilter(watched, event);
}


void ChatTimelineView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    keeperChanged();
}

ChatTimelineView::~ChatTimelineView() {
    // The rows go after this object's own part; the focus moving off them is not followed.
    disconnect(qApp, nullptr, this, nullptr);
    list_->selectionModel()->disconnect(this);
    // Nor are the rows still leaving, which go with the list.
    for (QObject* row : std::as_const(leaving_)) disconnect(row, nullptr, this, nullptr);
    leaving_.clear();
}

bool ChatTimelineView::anyReplyLive() const {
    const QList<AskThreadMessage>& messages = store_.messages();
    return !messages.isEmpty() && store_.live().isLive(messages.last());
}

void ChatTimelineView::feedKeeper() {
    const QScrollBar* bar = list_->verticalScrollBar();
    const double viewport = list_->viewport()->height();
    keeper_->setGeometry({double(bar->value()), viewport, double(bar->maximum()) + viewport});
    scheduleKeeper();
}

void ChatTimelineView::scheduleKeeper() {
    keeping_->schedule();
}

void ChatTimelineView::runKeeperScroll(const ScrollKeeper::Scroll& scroll) {
    keeping_->runScroll([this, &scroll] {
        switch (scroll.kind) {
        case ScrollKeeper::Scroll::Kind::bottom:
            list_->scrollToEnd();
            break;
        case ScrollKeeper::Scroll::Kind::toY:
            list_->verticalScrollBar()->setValue(int(scroll.y));
            break;
        case ScrollKeeper::Scroll::Kind::toRow:
            scrollToIdentity(scroll.row);
            break;
        }
    }, scroll.animated, scroll.rowCurve, &kit_.lowPower(),
                        scroll.kind == ScrollKeeper::Scroll::Kind::bottom);
}

void ChatTimelineView::keeperChanged() {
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
    pill_->setState({keeper_->newBelow(), keeper_->arriving(), keeper_->streaming(), keeper_->atBottom()});
    pill_->setCalm(QLMotion::reduceMotion());
    if (keeper_->pillShown() != pill_->shownWanted())
        qCDebug(lcChatScreen) << (keeper_->pillShown() ? "jump pill shown" : "jump pill hidden");
    pill_->setShown(keeper_->pillShown(), &kit_.lowPower());
    if (pill_->isVisible()) {
        pill_->resize(pill_->sizeHint());
        pill_->move(width() - pill_->width() - 14, height() - pill_->height() - 8);
        pill_->raise();
    }
}

QString ChatTimelineView::identityOf(const QObject* row) const {
    for (auto it = rowWidgets_.cbegin(); it != rowWidgets_.cend(); ++it)
        if (it->data() == row) return it.key();
    for (auto it = noteWidgets_.cbegin(); it != noteWidgets_.cend(); ++it)
        if (it->data() == row) return it.key();
    return {};
}

void ChatTimelineView::comeBack(QWidget* row) {
    disconnect(row, &QObject::destroyed, this, nullptr);
    leaving_.remove(row);
    // The arrival turns the leave round from where it is; the leave never calls back.
    if (row == skeletonRow_) QLTransition::arrive(row, {}, QLMotion::spring(0.25, 1.0), &kit_.lowPower());
    else QLTransition::arrive(row, {1, Qt::AlignCenter, {0, 12}, std::nullopt}, QLMotion::spring(0.5, 1.0), &kit_.lowPower());
}

void ChatTimelineView::followStore() {
    // While rows leave, the list stays as it was; it takes the store's rows as they are then once the
    // last of them has left. Another conversation does not wait: it takes the list at once.
    const bool sameChat = QStringLiteral("main:") + store_.chatId().value_or(QStringLiteral("main")) == openKey_;
    QSet<QString> staying;
    for (const ChatEntry& entry : store_.timeline()) staying.insert(entry.identity());
    if (!leaving_.isEmpty() && sameChat) {
        // A row the chat holds again (taken out and put back in one go, as a sent turn's own rows are
        // when the service's copies take their place) turns round instead of leaving for good: a row
        // that went on fading would stay in the list, in its place, invisible.
        const QList<QObject*> leaving(leaving_.cbegin(), leaving_.cend());
        for (QObject* row : leaving) {
            auto* widget = qobject_cast<QWidget*>(row);
            const bool back = widget == skeletonRow_ ? store_.catchingUp() : staying.contains(identityOf(row));
            if (widget && back) comeBack(widget);
        }
        if (!leaving_.isEmpty()) return;
    }
    QList<QWidget*> going;
    if (arrivalsOn_ && sameChat && list_->isVisible()) {
        const QRect view = list_->viewport()->rect();
        // Only what a person sees goes by a leave; a row they are at work in (the keyboard in it, a
        // menu of its own open) goes at once, as does everything out of view.
        const auto goes = [&](QWidget* row) {
            if (!row || !row->isVisible() || !view.intersects(row->geometry())) return false;
            const QWidget* focus = QApplication::focusWidget();
            if (focus && row->isAncestorOf(focus)) return false;
            for (const QWidget* up = QApplication::activePopupWidget(); up; up = up->parentWidget())
                if (up == row) return false;
            return true;
        };
        for (auto it = rowWidgets_.cbegin(); it != rowWidgets_.cend(); ++it)
            if (!staying.contains(it.key()) && goes(*it)) going.append(*it);
        for (auto it = noteWidgets_.cbegin(); it != noteWidgets_.cend(); ++it)
            if (!staying.contains(it.key()) && goes(*it)) going.append(*it);
        if (!store_.catchingUp() && goes(skeletonRow_)) going.append(skeletonRow_);
    }
    if (going.isEmpty()) {
        rows_->refresh();
        return;
    }
    for (QWidget* row : std::as_const(going)) {
        leaving_.insert(row);
        // A row deleted on the way (its chat left the screen) counts as gone.
        connect(row, &QObject::destroyed, this, [this](QObject* gone) { leftOne(gone); });
        const auto left = [self = QPointer<ChatTimelineView>(this), row] {
            if (self) self->leftOne(row);
        };
        // A turn or a note goes back down 12 as it fades, on the messages' spring; the skeleton fades.
        if (row == skeletonRow_) QLTransition::leave(row, {}, QLMotion::spring(0.25, 1.0), &kit_.lowPower(), left);
        else QLTransition::leave(row, {1, Qt::AlignCenter, {0, 12}, std::nullopt}, QLMotion::spring(0.5, 1.0), &kit_.lowPower(), left);
    }
}

void ChatTimelineView::leftOne(QObject* row) {
    if (!leaving_.remove(row) || !leaving_.isEmpty()) return;
    // The rows that left are taken out with whatever else changed meanwhile (what went then goes at
    // once: the change is already late).
    rows_->refresh();
    // A row that left and still stands in the list after that shows again: nothing in the list is
    // ever kept faded out.
    const auto showAgain = [this](QWidget* widget, const QString& identity) {
        const int at = rows_->rowOf(identity);
        if (!widget || at < 0 || list_->indexWidget(shownIndex(at)) != widget) return;
        const std::optional<QLTransition::Run> last = QLTransition::lastRun(widget);
        if (last && last->transition == QLTransition::Transition::leave) comeBack(widget);
    };
    for (auto it = rowWidgets_.cbegin(); it != rowWidgets_.cend(); ++it) showAgain(it->data(), it.key());
    for (auto it = noteWidgets_.cbegin(); it != noteWidgets_.cend(); ++it) showAgain(it->data(), it.key());
}

void ChatTimelineView::setHeroMaker(std::function<QWidget*()> make) {
    if (hero_) hero_->deleteLater();
    hero_ = nullptr;
    heroWanted_ = false;
    makeHero_ = std::move(make);
    refresh();
}

void ChatTimelineView::showHero(QWidget* hero, bool shown) {
    if (shown == heroWanted_) return;
    heroWanted_ = shown;
    const QLMotion::Animation curve = QLMotion::spring(0.25, 1.0);
    if (shown) {
        hero->setVisible(true);
        QLTransition::arrive(hero, {}, curve, &kit_.lowPower());
    } else {
        // Hidden once it has faded out (a hero asked back before then turns round and stays).
        QLTransition::leave(hero, {}, curve, &kit_.lowPower(), [hero = QPointer<QWidget>(hero)] {
            if (hero) hero->hide();
        });
    }
}

QWidget* ChatTimelineView::hero() {
    if (hero_ || !makeHero_) return hero_;
    hero_ = makeHero_();
    if (!hero_) return nullptr;
    hero_->setParent(this);
    static_cast<QGridLayout*>(layout())->addWidget(hero_, 0, 0);
    hero_->hide();
    heroWanted_ = false;
    return hero_;
}

bool ChatTimelineView::showsEmptyHero() const {
    if (!store_.loaded() || store_.catchingUp()) return false;
    for (const ChatEntry& entry : store_.timeline())
        if (entry.kind == ChatEntry::Kind::message) return false;
    return true;
}

void ChatTimelineView::refresh() {
    // The loading face is made the first time the chat waits for its history: a chat opened from its
    // saved copy never needs it.
    if (!store_.loaded() && !loading_) {
        loading_ = makeMainBotLoading(kit_, model_, 56, this);
        loading_->setObjectName(QStringLiteral("chat.loading"));
        static_cast<QGridLayout*>(layout())->addWidget(loading_, 0, 0, Qt::AlignCenter);
    }
    if (loading_) loading_->setVisible(!store_.loaded());
    // Rows that come after the first load arrive; a first load just appears.
    if (store_.loaded() && !arrivalsOn_)
        QMetaObject::invokeMethod(this, [self = QPointer<ChatTimelineView>(this)] {
            if (self && self->store_.loaded()) self->arrivalsOn_ = true;
        }, Qt::QueuedConnection);
    const bool empty = showsEmptyHero();
    if (QWidget* shown = empty ? hero() : hero_) showHero(shown, empty);
    if (empty != empty_) {
        empty_ = empty;
        // An empty chat has nothing to jump to.
        keeper_->setAllowJump(!empty);
        Q_EMIT emptyChanged(empty);
    }
}

void ChatTimelineView::placeEarlier() {
    // The one row with a widget of its own: the "Earlier messages" button, built only while it shows.
    const int row = rows_->rowOf(QStringLiteral("#earlier"));
    if (row < 0) {
        if (earlier_) earlier_->hide();
        return;
    }
    if (!earlier_ || list_->indexWidget(shownIndex(row)) != earlier_) {
        auto* button = new QLTextButton(QStringLiteral("Earlier messages"), {true, QLFont::footnote(QFont::DemiBold)});
        button->setObjectName(QStringLiteral("chat.earlier"));
        button->setSymbol(SymbolName("clock.arrow.circlepath"));
        button->setAccessibleName(QStringLiteral("Earlier messages"));
        connect(button, &QAbstractButton::clicked, rows_, &ChatTimelineModel::showEarlier);
        ChatTimelineList::keepTabStops(button);
        list_->setIndexWidget(shownIndex(row), button);
        earlier_ = button;
    }
    earlier_->show();
}

ChatSkeleton* ChatTimelineView::skeleton() const {
    return skeletonRow_ ? skeletonRow_->findChild<ChatSkeleton*>() : nullptr;
}

void ChatTimelineView::placeSkeleton() {
    // While the chat catches up: two turns when no entry shows yet, else one, under the rows.
    const int row = rows_->rowOf(QStringLiteral("#skeleton"));
    if (row < 0) {
        skeletonRow_ = nullptr;  // the list deletes the widget with its row
        return;
    }
    const int turns = rows_->shownEntries() == 0 ? 2 : 1;
    if (skeletonRow_ && list_->indexWidget(shownIndex(row)) == skeletonRow_ && turns == skeletonTurns_) return;
    const bool arrives = !skeletonRow_;
    auto* holder = new QWidget;
    holder->setAutoFillBackground(false);
    auto* inset = new QVBoxLayout(holder);
    inset->setContentsMargins(ChatRowDelegate::sidePadding, ChatRowDelegate::gapAbove(row), ChatRowDelegate::sidePadding, 0);
    inset->addWidget(new ChatSkeleton(turns, model_.mainBotLook().hex, QLMotion::reduceMotion(), holder));
    skeletonTurns_ = turns;
    skeletonRow_ = holder;
    list_->setIndexWidget(shownIndex(row), holder);
    Q_EMIT delegate_->sizeHintChanged(shownIndex(row));
    // A skeleton that comes (not one made again with another count of turns) fades in.
    if (arrives) QLTransition::arrive(holder, {}, QLMotion::spring(0.25, 1.0), &kit_.lowPower());
}

void ChatTimelineView::followSend() {
    keeper_->sent();
    scheduleKeeper();
}

void ChatTimelineView::reopen() {
    keeper_->open();
    scheduleKeeper();
}

void ChatTimelineView::showMessage(const QString& identity) {
    keeper_->showMessage(identity);
    scheduleKeeper();
}

bool ChatTimelineView::scrollToIdentity(const QString& identity) {
    target_ = identity;
    const int row = rows_->rowOf(identity);
    if (row < 0) return false;
    list_->scrollTo(shownIndex(row), QAbstractItemView::PositionAtCenter);
    return true;
}

QStringList ChatTimelineView::rowActionTitles(const AskThreadMessage& message) const {
    QStringList titles;
    if (message.role == QLatin1String("user")) {
        if (store_.failed().contains(message.id)) titles << retryTitle;
        // Only the user's newest message can be edited.
        const QList<AskThreadMessage>& all = store_.messages();
        for (qsizetype i = all.size() - 1; i >= 0; --i) {
            if (all.at(i).role != QLatin1String("user")) continue;
            if (all.at(i).id == message.id) titles << editTitle;
            break;
        }
    } else if (message.role == QLatin1String("assistant") && !message.isWorking()) {
        titles << tryAgainTitle;
    }
    return titles;
}

void ChatTimelineView::runRowAction(const AskThreadMessage& message, const QString& title) {
    if (title == tryAgainTitle && actions_.tryAgain) actions_.tryAgain(message);
    else if (title == retryTitle && actions_.retrySend) actions_.retrySend(message);
    else if (title == editTitle && actions_.edit) actions_.edit(message);
}

void ChatTimelineView::showRowMenu(const QPoint& position) {
    const QModelIndex index = list_->indexAt(position);
    if (!index.isValid() || rows_->kindAt(index.row()) != ChatTimelineModel::RowKind::entry) return;
    const ChatEntry& entry = rows_->entryAt(index.row());
    if (entry.kind != ChatEntry::Kind::message) return;
    const AskThreadMessage message = entry.message;
    const QStringList titles = rowActionTitles(message);
    if (titles.isEmpty()) return;
    // The menu lives on its own and goes when it closes; a chosen action runs for the message as it
    // was when the menu opened, unless the view went meanwhile.
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setObjectName(QStringLiteral("chat.rowMenu"));
    for (const QString& title : titles)
        connect(menu->addAction(title), &QAction::triggered, this,
                [self = QPointer<ChatTimelineView>(this), message, title] {
                    if (self) self->runRowAction(message, title);
                });
    menu->popup(list_->viewport()->mapToGlobal(position));
}

QModelIndex ChatTimelineView::shownIndex(int row) const { return spoken_->index(row, 0); }

QString ChatTimelineView::spokenRow(int row) const {
    switch (rows_->kindAt(row)) {
    case ChatTimelineModel::RowKind::earlier: return QStringLiteral("Earlier messages");
    case ChatTimelineModel::RowKind::skeleton: return QStringLiteral("Catching up");
    case ChatTimelineModel::RowKind::note:
    case ChatTimelineModel::RowKind::error: return rows_->entryAt(row).text;
    case ChatTimelineModel::RowKind::entry: break;
    }
    const ChatEntry& entry = rows_->entryAt(row);
    if (entry.kind == ChatEntry::Kind::note)
        return entry.text == QLatin1String("earlier") ? QStringLiteral("Earlier messages")
                                                      : ChatRowDelegate::noteText(model_, entry.text);
    // Who spoke, what was said, and the state when it is not done: "Ledger, Paid the roaster, Working".
    QStringList parts{delegate_->speaker(entry.message), delegate_->text(entry.message)};
    const QString state = delegate_->stateText(entry.message);
    if (!state.isEmpty()) parts.append(state);
    parts.removeAll(QString());
    return parts.join(QStringLiteral(", "));
}

void ChatTimelineView::followFocus() {
    // Which row the keyboard is on: the current row while the list has the focus, or the row whose
    // control has it (which becomes the current row, so the arrows go on from there).
    QWidget* focus = QApplication::focusWidget();
    int row = -1;
    bool onList = false;
    if (focus && focus == list_) {
        row = list_->currentIndex().row();
        onList = true;
    } else if (focus && list_->viewport()->isAncestorOf(focus)) {
        QWidget* rowWidget = focus;
        while (rowWidget->parentWidget() != list_->viewport()) rowWidget = rowWidget->parentWidget();
        for (int at = 0; at < rows_->rowCount() && row < 0; ++at)
            if (list_->indexWidget(shownIndex(at)) == rowWidget) row = at;
        if (row >= 0 && list_->currentIndex().row() != row) {
            list_->selectionModel()->setCurrentIndex(shownIndex(row), QItemSelectionModel::NoUpdate);
            return;  // called again by the change of the current row
        }
    }
    const QString identity = row >= 0 && row < rows_->rowCount() ? rows_->identityAt(row) : QString();
    for (auto it = rowWidgets_.cbegin(); it != rowWidgets_.cend(); ++it) {
        if (!*it) continue;
        const bool here = !identity.isEmpty() && it.key() == identity;
        (*it)->setKeyboardFocus(!here ? MessageRow::KeyboardFocus::none
                                : onList ? MessageRow::KeyboardFocus::row
                                         : MessageRow::KeyboardFocus::inside);
    }
}

void ChatTimelineView::rowActivated(const QModelIndex& index) {
    // What a click on the row does.
    if (!index.isValid()) return;
    const int row = index.row();
    if (rows_->kindAt(row) == ChatTimelineModel::RowKind::earlier) {
        rows_->showEarlier();
        return;
    }
    if (rows_->kindAt(row) != ChatTimelineModel::RowKind::entry) return;
    if (MessageRow* widget = rowWidgets_.value(rows_->identityAt(row))) {
        widget->activate();
        return;
    }
    rowClicked(index);
}

void ChatTimelineView::rowMenuRequested(const QModelIndex& index) {
    if (!index.isValid()) return;
    list_->scrollTo(index);
    const int row = index.row();
    const QRect shown = list_->visualRect(index);
    if (MessageRow* widget = rows_->kindAt(row) == ChatTimelineModel::RowKind::entry ? rowWidgets_.value(rows_->identityAt(row))
                                                                                      : nullptr) {
        widget->popupMenu(widget->mapToGlobal(QPoint(ChatRowDelegate::sidePadding, widget->height() / 2)));
        return;
    }
    showRowMenu(QPoint(ChatRowDelegate::sidePadding, shown.center().y()));
}

void ChatTimelineView::rowClicked(const QModelIndex& index) {
    // A note "earlier" is the way back to the main chat.
    if (!index.isValid() || rows_->kindAt(index.row()) != ChatTimelineModel::RowKind::entry) return;
    const ChatEntry& entry = rows_->entryAt(index.row());
    if (entry.kind == ChatEntry::Kind::note && entry.text == QLatin1String("earlier")) store_.switchChat(std::nullopt);
}

#include "moc_ChatTimelineView.cpp"
