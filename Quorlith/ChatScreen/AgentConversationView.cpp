#include "Quorlith/ChatScreen/AgentConversationView.h"
#include "Quorlith/ChatScreen/StatusNote.h"

#include "Quorlith/BotFace/BotLoading.h"
#include "Quorlith/BotFace/UiKit.h"
#include "Quorlith/ChatScreen/ChatTimelineView.h"
#include "Quorlith/ChatScreen/EmptyAsk.h"
#include "Quorlith/Navigation/Router.h"
#include "Quorlith/BotFace/UiKit.h"
#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/Transitions.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Platform/OnPool.h"
#include "Quorlith/Stores/AppModel.h"
#include "Quorlith/Stores/Chat/AgentThreadCache.h"
#include "Quorlith/Stores/Chat/AskStore.h"
#include "Quorlith/Stores/Chat/ChatClock.h"
#include "Quorlith/Stores/Chat/ChatTimelineModel.h"
#include "Quorlith/Stores/Chat/LiveTextBook.h"
#include "Quorlith/Views/MainBotLoading.h"
#include "Quorlith/Wire/ServerText.h"

#include <QApplication>
#include <QTimer>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QSet>
#include <QVBoxLayout>
#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <numeric>

QString AgentConversationView::Item::id() const {
    return isApproval() ? QStringLiteral("a") + approval().id : QStringLiteral("m") + message().id;
}

QString AgentConversationView::Item::time() const { return isApproval() ? approval().createdAt : message().at; }

QList<AgentConversationView::Item> AgentConversationView::buildItems(const Sources& sources) {
    QList<Item> items;
    if (sources.detail)
        for (const Approval& approval : sources.detail->approvals)
            if (approval.status == QLatin1String("pending")) items.append({approval});

    if (sources.own) {
        // The bot's own thread wins over the store's copy of a message; the first of equal ids wins.
        QList<AskThreadMessage> messages;
        QSet<QString> seen;
        for (const AskThreadMessage& message : *sources.own)
            if (!seen.contains(message.id)) {
                seen.insert(message.id);
                messages.append(message);
            }
        for (const AskThreadMessage& message : sources.lastAgentTurn)
            if (!seen.contains(message.id)) {
                seen.insert(message.id);
                messages.append(message);
            }
        for (const AskThreadMessage& message : std::as_const(messages))
            if (message.showsInChat()) items.append({message});
    } else {
        // Before the bot's own thread has loaded: what the store holds of this bot, or addressed to it.
        // A message held in both lists shows once.
        QSet<QString> seen;
        for (const QList<AskThreadMessage>* list : {&sources.storeMessages, &sources.lastAgentTurn})
            for (const AskThreadMessage& message : *list) {
                const bool bots = message.employeeId && *message.employeeId == sources.agentId;
                const bool addressed = message.role == QLatin1String("user") && message.body.startsWith(sources.mentionPrefix);
                if ((bots || addressed) && message.showsInChat() && !seen.contains(message.id)) {
                    seen.insert(message.id);
                    items.append({message});
                }
            }
    }
    // Sorted by place, then moved once into that order: an item is a whole record, and a sort that
    // moves the items themselves moved each of them a dozen times in a conversation of thousands.
    QList<qsizetype> order(items.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&items](qsizetype a, qsizetype b) { return comesBefore(items.at(a), items.at(b)); });
    QList<Item> sorted;
    sorted.reserve(items.size());
    for (const qsizetype at : std::as_const(order)) sorted.append(std::move(items[at]));
    return sorted;
}

bool AgentConversationView::comesBefore(const Item& a, const Item& b) {
    if (!a.isApproval() && !b.isApproval() && a.message().seq != b.message().seq) return a.message().seq < b.message().seq;
    // An unreadable time counts as the earliest.
    const std::optional<QDateTime> ta = parseISODate(a.time());
    const std::optional<QDateTime> tb = parseISODate(b.time());
    if (ta != tb) {
        if (!ta) return true;
        if (!tb) return false;
        return *ta < *tb;
    }
    return a.id() < b.id();
}

QString AgentConversationView::botName(const AppModel& model, const QString& agentId) {
    for (const Agent& agent : model.agents())
        if (agent.id == agentId) return model.displayName(agent);
    if (model.mainBotID())
        if (const std::optional<Agent> main = model.agent(*model.mainBotID())) return model.displayName(*main);
    return model.mainBotName();
}

AgentConversationView::AgentConversationView(UiKit& kit, AppModel& model, Router& router, AskStore& store, API api,
                                             ChatClock& clock, AgentThreadCache& cache, MessageRowContext rows,
                                             QString agentId, std::function<void(QString)> onAsk, QWidget* parent)
    : QWidget(parent), kit_(kit), model_(model), router_(router), store_(store), api_(std::move(api)), clock_(clock),
      cache_(cache), agentId_(std::move(agentId)), onAsk_(std::move(onAsk)), rowContext_(std::move(rows)) {
    setObjectName(QStringLiteral("bot.conversation"));
    // Taken by a click (F5 then reloads); from the keyboard the list is the conversation's stop.
    setFocusPolicy(Qt::ClickFocus);
    setAccessibleName(QStringLiteral("Conversation"));
    // The lines above the list stand 16 in from the sides, as the list's rows do within it.
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 8, 0, 0);
    column->setSpacing(16);
    auto* lines = new QVBoxLayout;
    lines->setContentsMargins(16, 0, 16, 0);
    lines->setSpacing(16);
    column->addLayout(lines);

    // A line of a symbol and a footnote text; the row hides with its text.
    const auto line = [this](const QString& name, SymbolName symbol, const QColor& color, QLabel*& label) {
        auto* row = new QWidget(this);
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(6);
        auto* glyph = new QLGlyph(symbol, QLFont::footnote().pixelSize(), false, row);
        glyph->setColor(color);
        layout->addWidget(glyph, 0, Qt::AlignTop);
        label = new QLabel(row);
        label->setObjectName(name);
        label->setFont(QLFont::footnote());
        label->setWordWrap(true);
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, color);
        label->setPalette(palette);
        layout->addWidget(label, 1);
        row->hide();
        return row;
    };
    // The loading face first, 120 below the top, in the middle (a note of the service may stand under
    // it while the first read runs); its place goes with it.
    loadingPlace_ = new QWidget(this);
    auto* loadingLayout = new QVBoxLayout(loadingPlace_);
    loadingLayout->setContentsMargins(0, 120, 0, 0);
    loadingFace_ = makeMainBotLoading(kit_, model_, 56, loadingPlace_);
    loadingFace_->setObjectName(QStringLiteral("bot.loading"));
    loadingLayout->addWidget(loadingFace_, 0, Qt::AlignHCenter | Qt::AlignTop);
    lines->addWidget(loadingPlace_);
    lines->addWidget(line(QStringLiteral("bot.problem"), "exclamationmark.triangle", Color::caution(), problemLine_));
    noteHolder_ = new QWidget(this);
    noteHolder_->setObjectName(QStringLiteral("bot.note"));
    auto* noteLayout = new QVBoxLayout(noteHolder_);
    noteLayout->setContentsMargins(0, 0, 0, 0);
    noteHolder_->hide();
    lines->addWidget(noteHolder_);

    setUpList();
    column->addWidget(list_, 1);
    setUpKeeper();

    turnStart_ = turnStart();
    connect(&store_, &AskStore::changed, this, &AgentConversationView::render);
    connect(&window_, &WindowOnScreen::changed, this, &AgentConversationView::screenChanged);
    connect(qApp, &QApplication::focusChanged, this, &AgentConversationView::followFocus);
    watchThread();
}

AgentConversationView::~AgentConversationView() {
    // The rows go after this object's own part; the focus moving off them is not followed.
    disconnect(qApp, nullptr, this, nullptr);
    list_->selectionModel()->disconnect(this);
    *alive_ = false;
    // Wakes the poll loop so it ends now rather than waiting on a view that is gone.
    if (alarm_) alarm_->ring();
}

QList<AgentConversationView::Item> AgentConversationView::items() const {
    const QString name = botName(model_, agentId_);
    return buildItems({detail_, own_, store_.messages(), store_.lastAgentTurn(), agentId_, QStringLiteral("@") + name});
}

bool AgentConversationView::showsEmpty() const { return (detail_ || own_) && !problem_ && items_.isEmpty(); }

int AgentConversationView::pollInterval() const {
    const auto working = [](const QList<AskThreadMessage>& list) {
        return std::any_of(list.begin(), list.end(), [](const AskThreadMessage& m) { return m.isWorking(); });
    };
    return working(own_.value_or(QList<AskThreadMessage>())) || working(store_.lastAgentTurn()) ? workingPollMs : idlePollMs;
}

bool AgentConversationView::loading() const { return !detail_ && !own_ && !problem_; }

QCoro::Task<> AgentConversationView::load() {
    QPointer<AgentConversationView> self(this);
    std::shared_ptr<bool> alive = alive_;
    co_await refreshOwn();
    if (!self || !*alive) co_return;
    API api = api_;
    const QString agent = agentId_;
    const quint64 read = detailReads_.leave();
    std::optional<AgentThreadDetail> detail;
    try {
        detail = co_await api.get<AgentThreadDetail>(detailPath(agent), timeout);
    } catch (...) {
        detail.reset();
    }
    if (!self || !*alive || !self->detailReads_.land(read)) co_return;
    if (!detail) {
        // What had loaded stays; no seen mark without the detail.
        problem_ = detailFailed;
        render();
        co_return;
    }
    detail_ = detail;
    cache_.detail.insert(agent, *detail);
    problem_.reset();
    render();
    try {
        co_await api.request<JSONValue>(QStringLiteral("POST"), seenPath(agent), QJsonValue(QJsonObject()), timeout);
    } catch (...) {
        // A failed seen mark changes nothing and says nothing.
    }
}

QCoro::Task<> AgentConversationView::refreshOwn() {
    QPointer<AgentConversationView> self(this);
    std::shared_ptr<bool> alive = alive_;
    API api = api_;
    const QString agent = agentId_;
    const quint64 read = ownReads_.leave();
    std::optional<AskThreadView> answer;
    std::optional<QString> unavailable;
    try {
        // The whole thread comes with every poll: decoded off the GUI thread.
        answer = co_await api.getDecodedOffThread<AskThreadView>(ownThreadPath(agent), timeout);
    } catch (const APIError& error) {
        if (error.kind() == APIError::Kind::server && error.status() == 503) unavailable = error.text();
    } catch (...) {
    }
    if (!self || !*alive) co_return;
    if (!answer) {
        // Of a failure only the service's own note shows, and an older read's never over a newer one's.
        if (unavailable && self->ownReads_.land(read)) {
            ownNote_ = unavailable;
            render();
        }
        co_return;
    }
    // How far the answer starts as the thread shown does, told on the pool: a poll brings the whole
    // thread, and comparing it message by message is work the window need not wait for.
    std::optional<QList<AskThreadMessage>> before = own_;
    qsizetype same = 0;
    if (before) {
        // Made outside the co_await: a capturing lambda inside one is miscompiled by GCC 12.
        QFuture<qsizetype> compared = onPool([shown = *before, fresh = answer->messages] { return commonStart(shown, fresh); });
        same = co_await compared;
        if (!self || !*alive) co_return;
    }
    // Landed once compared: a newer answer compared sooner has the last word.
    if (!self->ownReads_.land(read)) co_return;
    // A working reply is revealed at the store's pace.
    for (const AskThreadMessage& message : std::as_const(answer->messages)) store_.live().ingest(message);
    store_.mergeAgentThread(answer->messages);
    cache_.own.insert(agent, answer->messages);
    ownNote_ = answer->stored ? std::nullopt : answer->note;
    // Another answer may have landed while this one was compared.
    const bool stillBefore = own_.has_value() == before.has_value() && (!own_ || own_->constData() == before->constData());
    setOwn(answer->messages, stillBefore ? std::optional(same) : std::nullopt);
    render();
    // The thread shown until now is let go on the pool: as its last holder, the window's thread
    // would free its thousands of messages itself.
    if (before) (void)onPool([gone = std::move(*before)] {});
}

qsizetype AgentConversationView::commonStart(const QList<AskThreadMessage>& a, const QList<AskThreadMessage>& b) {
    return std::mismatch(a.cbegin(), a.cend(), b.cbegin(), b.cend()).first - a.cbegin();
}

void AgentConversationView::reload() {
    [](QPointer<AgentConversationView> self) -> QCoro::Task<> {
        if (self) co_await self->load();
    }(this);
}

QString AgentConversationView::ownThreadPath(const QString& agentId) {
    return QStringLiteral("/api/world/ask/thread?since=0&agentId=") + API::encodeQueryValue(agentId);
}

QString AgentConversationView::detailPath(const QString& agentId) {
    return QStringLiteral("/api/world/threads/") + API::encodePathSegment(agentId);
}

QString AgentConversationView::seenPath(const QString& agentId) { return detailPath(agentId) + QStringLiteral("/seen"); }

void AgentConversationView::keyPressEvent(QKeyEvent* event) {
    // The desktop's pull to refresh.
    if (event->matches(QKeySequence::Refresh) || (event->key() == Qt::Key_R && event->modifiers() == Qt::ControlModifier)) {
        reload();
        return;
    }
    QWidget::keyPressEvent(event);
}

void AgentConversationView::watchThread() {
    // The cached answers show at once; the note waits for this load's answer.
    if (const auto cached = cache_.own.constFind(agentId_); cached != cache_.own.constEnd()) own_ = *cached;
    if (const auto cached = cache_.detail.constFind(agentId_); cached != cache_.detail.constEnd()) detail_ = *cached;
    ownNote_.reset();
    render();
    [](QPointer<AgentConversationView> self, std::shared_ptr<bool> alive) -> QCoro::Task<> {
        try {
            if (!self) co_return;
            co_await self->load();
            // One poll at a time: the next wait starts only when the last poll has answered. Off
            // screen no timer runs; back on screen the cadence goes on from a full interval.
            while (self && *alive) {
                const bool shown = self->onScreen();
                ChatAlarm* alarm = ChatAlarm::setWhileShown(self->clock_, self->pollInterval(), shown);
                self->alarm_ = alarm;
                co_await alarm->wait();
                if (!self || !*alive) co_return;
                if (!shown || !self->onScreen()) continue;
                co_await self->refreshOwn();
            }
        } catch (...) {
            // Nothing here throws on purpose; a task nobody awaits must not lose an exception silently.
        }
    }(this, alive_);
}

bool AgentConversationView::onScreen() const { return isVisible() && window_.onScreen(); }

void AgentConversationView::screenChanged() {
    if (alarm_ && onScreen()) alarm_->screenBack();
}

void AgentConversationView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    window_.watch(window()->windowHandle());
    screenChanged();
}

void AgentConversationView::setOwn(QList<AskThreadMessage> messages, std::optional<qsizetype> same) {
    // An unchanged answer to a poll changes nothing; a changed one keeps how far it starts as the
    // thread the items were built from did.
    const qsizetype had = own_ ? own_->size() : 0;
    const qsizetype kept = !own_ ? 0 : same ? *same : commonStart(*own_, messages);
    if (own_ && kept == had && kept == messages.size()) return;
    ownKept_ = std::min(ownKept_, kept);
    own_ = std::move(messages);
}

std::optional<QString> AgentConversationView::turnStart() const {
    const QList<AskThreadMessage>& turn = store_.lastAgentTurn();
    return turn.isEmpty() ? std::nullopt : std::optional<QString>(turn.constFirst().id);
}

void AgentConversationView::render() {
    // The store's last turn with the bot begins with another message: the list follows it.
    if (std::optional<QString> start = turnStart(); start != turnStart_) {
        turnStart_ = std::move(start);
        followSend();
    }
    problemLine_->setText(problem_.value_or(QString()));
    problemLine_->parentWidget()->setVisible(problem_.has_value());
    bool noteArrives = false;
    if (ownNote_ != shownNote_) {
        shownNote_ = ownNote_;
        delete note_;
        note_ = nullptr;
        // Its "earlier" form has nothing to go back to here.
        if (ownNote_) {
            note_ = new StatusNote(kit_, model_, *ownNote_, QStringLiteral("info.circle"), [] {}, noteHolder_);
            noteHolder_->layout()->addWidget(note_);
            noteArrives = true;
        }
    }
    noteHolder_->setVisible(ownNote_.has_value());
    if (noteArrives) note_->arrive(&kit_.lowPower());
    loadingPlace_->setVisible(loading());
    // The list's edits bring its widgets' rows to the items; the rows that stay are set in place.
    updateItems();
    schedulePlaceRows();

    const bool empty = showsEmpty();
    // The hero fades in and out on the small change's spring.
    const QLMotion::Animation heroMotion = QLMotion::spring(0.25, 1.0);
    if (empty && !hero_) {
        // A hero made anew rises again.
        hero_ = new EmptyAsk(kit_, model_, agentId_, this);
        hero_->setContentsMargins(16, 0, 16, 0);
        static_cast<QVBoxLayout*>(layout())->insertWidget(layout()->indexOf(list_), hero_, 1);
        hero_->show();
        QLTransition::arrive(hero_, {}, heroMotion, &kit_.lowPower());
    } else if (!empty && hero_) {
        // It fades out where it stood, over the list that takes its place, and goes once it has.
        QWidget* gone = std::exchange(hero_, nullptr);
        layout()->removeWidget(gone);
        gone->raise();
        QLTransition::leave(gone, {}, heroMotion, &kit_.lowPower(), [gone = QPointer<QWidget>(gone)] {
            if (gone) gone->deleteLater();
        });
    }
    list_->setVisible(!empty);
    // Rows that come once the conversation has shown something arrive; what it first shows just
    // appears.
    if (!arrivalsOn_ && !loading())
        QMetaObject::invokeMethod(this, [self = QPointer<AgentConversationView>(this)] {
            if (self) self->arrivalsOn_ = true;
        }, Qt::QueuedConnection);
    Q_EMIT changed();
}

void AgentConversationView::updateItems() {
    const QString mentionPrefix = QStringLiteral("@") + botName(model_, agentId_);
    const std::optional<QList<Approval>> approvals = detail_ ? std::optional(detail_->approvals) : std::nullopt;
    // Lists compare at once when they are the same shared list, as an unchanged store's are.
    const bool othersSame = built_.valid && built_.hadOwn == own_.has_value() && built_.approvals == approvals &&
                            built_.lastTurn == store_.lastAgentTurn() && built_.mentionPrefix == mentionPrefix &&
                            (own_ || built_.storeMessages == store_.messages());
    const bool ownSame = !own_ || (ownKept_ == built_.own.size() && ownKept_ == own_->size());
    if (othersSame && ownSame) return;
    if (!othersSame || !own_ || !updateItemsAtEnd()) buildAllItems();
    built_ = {true, own_.has_value(), own_.value_or(QList<AskThreadMessage>()), approvals, store_.lastAgentTurn(),
              own_ ? QList<AskThreadMessage>() : store_.messages(), mentionPrefix};
    ownKept_ = built_.own.size();
}

void AgentConversationView::buildAllItems() {
    items_ = items();
    itemAt_.clear();
    itemAt_.reserve(items_.size());
    for (qsizetype i = 0; i < items_.size(); ++i) itemAt_.insert(items_.at(i).id(), i);
    ownFirst_.clear();
    if (own_) {
        ownFirst_.reserve(own_->size());
        // From the end, so the first message of an id is the one that stays.
        for (qsizetype i = own_->size() - 1; i >= 0; --i) ownFirst_.insert(own_->at(i).id, i);
    }
    // The own thread wins over the store's copy of a message: an item of an own message's id is it.
    ownIndex_.clear();
    ownIndex_.reserve(items_.size());
    for (const Item& shown : std::as_const(items_))
        ownIndex_.append(shown.isApproval() ? -1 : ownFirst_.value(shown.message().id, -1));
    rows_->refresh();
}

bool AgentConversationView::updateItemsAtEnd() {
    // Only the own thread changed, from message `kept` on (a poll's new item, a working reply's new
    // step): the items of the messages before it stay, and when every item after them is of a
    // message from `kept` on, only those are worked out again. Anything else builds them all.
    const QList<AskThreadMessage>& own = *own_;
    const QList<AskThreadMessage>& before = built_.own;
    const qsizetype kept = ownKept_;
    // The store's last turn shows a message only while the own thread lacks its id: one among the
    // changed messages may show or hide it.
    if (!store_.lastAgentTurn().isEmpty()) {
        QSet<QString> changed;
        for (qsizetype i = kept; i < before.size(); ++i) changed.insert(before.at(i).id);
        for (qsizetype i = kept; i < own.size(); ++i) changed.insert(own.at(i).id);
        for (const AskThreadMessage& message : store_.lastAgentTurn())
            if (changed.contains(message.id)) return false;
    }
    qsizetype first = items_.size();
    while (first > 0 && ownIndex_.at(first - 1) >= kept) --first;
    for (qsizetype i = 0; i < first; ++i)
        if (ownIndex_.at(i) >= kept) return false;
    // The first own message of each id, from `kept` on.
    for (qsizetype i = kept; i < before.size(); ++i)
        if (ownFirst_.value(before.at(i).id, -1) >= kept) ownFirst_.remove(before.at(i).id);
    for (qsizetype i = kept; i < own.size(); ++i)
        if (!ownFirst_.contains(own.at(i).id)) ownFirst_.insert(own.at(i).id, i);
    QList<Item> tail;
    for (qsizetype i = kept; i < own.size(); ++i)
        if (ownFirst_.value(own.at(i).id) == i && own.at(i).showsInChat()) tail.append({own.at(i)});
    std::stable_sort(tail.begin(), tail.end(), comesBefore);
    if (first > 0 && !tail.isEmpty() && !comesBefore(items_.at(first - 1), tail.constFirst())) return false;
    for (qsizetype i = first; i < items_.size(); ++i)
        if (itemAt_.value(items_.at(i).id(), -1) >= first) itemAt_.remove(items_.at(i).id());
    items_.resize(first);
    ownIndex_.resize(first);
    QList<ChatEntry> entries;
    entries.reserve(tail.size());
    for (Item& shown : tail) {
        itemAt_.insert(shown.id(), items_.size());
        ownIndex_.append(ownFirst_.value(shown.message().id));
        entries.append(ChatEntry::forMessage(shown.message(), shown.id()));
        items_.append(std::move(shown));
    }
    rows_->refreshTail(first, std::move(entries));
    return true;
}

#include "moc_AgentConversationView.cpp"
