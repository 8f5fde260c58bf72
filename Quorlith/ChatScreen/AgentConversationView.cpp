#include "Quorlith/ChatScreen/AgentConversationView.h"
#include "Quorlith/ChatScreen/StatusNote.h"

#include "Quorlith/BotFace/BotLoading.h"
#include "Quorlith/ChatScreen/EmptyAsk.h"
#include "Quorlith/ChatScreen/JumpPill.h"
#include "Quorlith/Design/Motion.h"
#include "Quorlith/Design/ScrollColumn.h"
#include "Quorlith/Navigation/Router.h"
#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Stores/AppModel.h"
#include "Quorlith/Stores/Chat/AgentThreadCache.h"
#include "Quorlith/Stores/Chat/AskStore.h"
#include "Quorlith/Stores/Chat/ChatClock.h"
#include "Quorlith/Stores/Chat/LiveTextBook.h"
#include "Quorlith/Views/ApprovalCardView.h"
#include "Quorlith/Views/MainBotLoading.h"
#include "Quorlith/Wire/ServerText.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QShortcut>
#include <QTimer>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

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
    std::stable_sort(items.begin(), items.end(), comesBefore);
    return items;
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
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QStringLiteral("Conversation"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 8, 16, 0);
    column->setSpacing(16);

    // A line of a symbol and a footnote text; the row hides with its text.
    const auto line = [this](const QString& name, SymbolName symbol, const QColor& color, QLabel*& label) {
        auto* row = new QWidget(this);
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(6);
        auto* glyph = new QLGlyph(symbol, 12, false, row);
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
    column->addWidget(line(QStringLiteral("bot.problem"), "exclamationmark.triangle", Color::caution(), problemLine_));
    noteHolder_ = new QWidget(this);
    noteHolder_->setObjectName(QStringLiteral("bot.note"));
    auto* noteLayout = new QVBoxLayout(noteHolder_);
    noteLayout->setContentsMargins(0, 0, 0, 0);
    noteHolder_->hide();
    column->addWidget(noteHolder_);

    loadingFace_ = makeMainBotLoading(kit_, model_, 56, this);
    loadingFace_->setObjectName(QStringLiteral("bot.loading"));
    column->addWidget(loadingFace_, 0, Qt::AlignHCenter | Qt::AlignTop);

    // | 16 | rows, 16 apart | 16 |   the newest at the bottom
    const ScrollColumn timeline = makeScrollColumn(this, {.margins = {0, 0, 0, 8},
                                                          .spacing = 16,
                                                          .horizontalBar = Qt::ScrollBarAlwaysOff,
                                                          .clearViewport = true,
                                                          .clearContent = true});
    list_ = timeline.area;
    list_->setObjectName(QStringLiteral("bot.timeline"));
    column_ = timeline.column;
    column_->addStretch(1);
    column->addWidget(list_, 1);
    setUpKeeper();

    connect(&store_, &AskStore::changed, this, &AgentConversationView::render);
    connect(&window_, &WindowOnScreen::changed, this, &AgentConversationView::screenChanged);
    connect(qApp, &QApplication::focusChanged, this, &AgentConversationView::followFocus);
    watchThread();
}

AgentConversationView::~AgentConversationView() {
    // The rows go after this object's own part; the focus moving off them is not followed.
    disconnect(qApp, nullptr, this, nullptr);
    *alive_ = false;
    // Wakes the poll loop so it ends now rather than waiting on a view that is gone.
    if (alarm_) alarm_->ring();
}

QList<AgentConversationView::Item> AgentConversationView::items() const {
    const QString name = botName(model_, agentId_);
    return buildItems({detail_, own_, store_.messages(), store_.lastAgentTurn(), agentId_, QStringLiteral("@") + name});
}

bool AgentConversationView::showsEmpty() const { return (detail_ || own_) && !problem_ && items().isEmpty(); }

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
    std::optional<AgentThreadDetail> detail;
    try {
        detail = co_await api.get<AgentThreadDetail>(detailPath(agent), timeout);
    } catch (...) {
        detail.reset();
    }
    if (!self || !*alive) co_return;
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
    std::optional<AskThreadView> answer;
    std::optional<QString> unavailable;
    try {
        answer = co_await api.get<AskThreadView>(ownThreadPath(agent), timeout);
    } catch (const APIError& error) {
        if (error.kind() == APIError::Kind::server && error.status() == 503) unavailable = error.text();
    } catch (...) {
    }
    if (!self || !*alive) co_return;
    if (!answer) {
        if (unavailable) {
            ownNote_ = unavailable;
            render();
        }
        co_return;
    }
    // A working reply is revealed at the store's pace.
    for (const AskThreadMessage& message : std::as_const(answer->messages)) store_.live().ingest(message);
    store_.mergeAgentThread(answer->messages);
    cache_.own.insert(agent, answer->messages);
    ownNote_ = answer->stored ? std::nullopt : answer->note;
    setOwn(answer->messages);
    render();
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

void AgentConversationView::setOwn(QList<AskThreadMessage> messages) {
    // An unchanged answer to a poll changes nothing.
    if (own_ && *own_ == messages) return;
    own_ = std::move(messages);
}

void AgentConversationView::render() {
    problemLine_->setText(problem_.value_or(QString()));
    problemLine_->parentWidget()->setVisible(problem_.has_value());
    if (ownNote_ != shownNote_) {
        shownNote_ = ownNote_;
        delete note_;
        note_ = nullptr;
        // Its "earlier" form has nothing to go back to here.
        if (ownNote_) {
            note_ = new StatusNote(kit_, model_, *ownNote_, QStringLiteral("info.circle"), [] {}, noteHolder_);
            noteHolder_->layout()->addWidget(note_);
        }
    }
    noteHolder_->setVisible(ownNote_.has_value());
    loadingFace_->setVisible(loading());
    placeRows(items());

    const bool empty = showsEmpty();
    if (empty && !hero_) {
        // A hero made anew rises again.
        hero_ = new EmptyAsk(kit_, model_, agentId_, this);
        static_cast<QVBoxLayout*>(layout())->insertWidget(layout()->indexOf(list_), hero_, 1);
    } else if (!empty && hero_) {
        hero_->hide();
        hero_->deleteLater();
        hero_ = nullptr;
    }
    list_->setVisible(!empty);
    Q_EMIT changed();
}

QList<QWidget*> AgentConversationView::rowWidgets() const {
    QList<QWidget*> rows;
    for (const QString& id : order_)
        if (QWidget* row = rowWidgets_.value(id)) rows.append(row);
    return rows;
}

QWidget* AgentConversationView::makeRow(const Item& item) {
    if (item.isApproval()) {
        QPointer<AgentConversationView> self(this);
        const std::function<void(const QUrl&)> open = rowContext_.openURL;
        // Without the account's decisions an approval shows no card.
        if (!rowContext_.approvals) return nullptr;
        ApprovalCardNeeds needs{kit_, model_, router_, *rowContext_.approvals, clock_, [open](const QUrl& url) {
                                    if (open) open(url);
                                }};
        auto* card = new ApprovalCardView(needs, item.approval(), [self] {
            if (self) self->reload();
        });
        card->setMaximumWidth(MessageRow::surfaceMaxWidth);
        return card;
    }
    MessageRowActions actions;
    actions.onAsk = [ask = onAsk_](const QString& words) {
        if (ask) ask(words);
    };
    actions.onCardAnswer = [store = &store_, agent = agentId_](A2UIActionRequest request) {
        return store->answerCard(std::move(request), agent);
    };
    if (rowContext_.openKnew)
        actions.onKnew = [knew = rowContext_.openKnew, message = item.message()] { knew(message); };
    MessageRowContext context = rowContext_;
    context.live = &store_.live();
    auto* row = new MessageRow(std::move(context), MessageRow::Inputs{item.message(), false, std::nullopt}, std::move(actions));
    // Each message is a stop; the arrow keys go from one to the next.
    row->setFocusPolicy(Qt::TabFocus);
    row->installEventFilter(this);
    return row;
}

bool AgentConversationView::eventFilter(QObject* watched, QEvent* event) {
    // A wheel or a touchpad stroke is the user's own scroll.
    if (keeper_ && watched == list_->viewport() && event->type() == QEvent::Wheel) {
        keeper_->setPhase(ScrollKeeper::Phase::interacting);
        idleTimer_->start();
    }
    auto* row = qobject_cast<MessageRow*>(watched);
    if (row && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            QList<MessageRow*> rows;
            for (QWidget* widget : rowWidgets())
                if (auto* message = qobject_cast<MessageRow*>(widget)) rows.append(message);
            const qsizetype at = rows.indexOf(row) + (key == Qt::Key_Up ? -1 : 1);
            if (at >= 0 && at < rows.size()) rows.at(at)->setFocus(Qt::OtherFocusReason);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void AgentConversationView::followFocus() {
    QWidget* focus = QApplication::focusWidget();
    for (const QPointer<QWidget>& widget : std::as_const(rowWidgets_)) {
        auto* row = qobject_cast<MessageRow*>(widget.data());
        if (!row) continue;
        const MessageRow::KeyboardFocus place = focus == row             ? MessageRow::KeyboardFocus::row
                                              : row->isAncestorOf(focus) ? MessageRow::KeyboardFocus::inside
                                                                          : MessageRow::KeyboardFocus::none;
        row->setKeyboardFocus(place);
        if (place != MessageRow::KeyboardFocus::none) list_->ensureWidgetVisible(focus);
    }
}

void AgentConversationView::placeRows(const QList<Item>& items) {
    QStringList order;
    QHash<QString, QPointer<QWidget>> kept;
    for (const Item& item : items) {
        const QString id = item.id();
        QPointer<QWidget> row = rowWidgets_.take(id);
        if (row && !item.isApproval())
            if (auto* message = qobject_cast<MessageRow*>(row.data()))
                message->setInputs({item.message(), false, std::nullopt});
        if (!row) row = makeRow(item);
        if (!row) continue;
        kept.insert(id, row);
        order.append(id);
    }
    // Rows of items that left go.
    for (const QPointer<QWidget>& gone : std::as_const(rowWidgets_))
        if (gone) gone->deleteLater();
    rowWidgets_ = std::move(kept);
    if (order == order_) return;
    order_ = order;
    keeper_->setRows(int(order_.size()));
    scheduleKeeper();
    // Laid out again in the items' order, above the stretch that keeps a short conversation at the top.
    for (const QString& id : std::as_const(order_)) column_->removeWidget(rowWidgets_.value(id));
    int at = 0;
    for (const QString& id : std::as_const(order_)) {
        QWidget* row = rowWidgets_.value(id);
        row->setParent(column_->parentWidget());
        column_->insertWidget(at++, row);
        row->show();
    }
}

// --- Where the list rests ------------------------------------------------------------------------

void AgentConversationView::setUpKeeper() {
    // The same keeper as the main chat's: it opens at the newest row, follows it while the reader is
    // there, stops when they scroll away and offers the jump pill when they are far above it.
    keeperClock_.start();
    ScrollKeeper::Hooks hooks;
    hooks.nowMs = [this] { return keeperClock_.elapsed(); };
    hooks.scroll = [this](const ScrollKeeper::Scroll& scroll) {
        QScrollBar* bar = list_->verticalScrollBar();
        if (scroll.kind == ScrollKeeper::Scroll::Kind::bottom) bar->setValue(bar->maximum());
        else if (scroll.kind == ScrollKeeper::Scroll::Kind::toY) bar->setValue(int(scroll.y));
        else if (QWidget* row = rowWidgets_.value(scroll.row)) list_->ensureWidgetVisible(row);
    };
    hooks.changed = [this] { keeperChanged(); };
    hooks.reduceMotion = QLMotion::reduceMotion();
    keeper_ = std::make_unique<ScrollKeeper>(std::move(hooks));
    keeperTimer_ = new QTimer(this);
    keeperTimer_->setSingleShot(true);
    connect(keeperTimer_, &QTimer::timeout, this, [this] {
        keeper_->advance();
        scheduleKeeper();
    });
    idleTimer_ = new QTimer(this);
    idleTimer_->setSingleShot(true);
    idleTimer_->setInterval(150);
    connect(idleTimer_, &QTimer::timeout, this, [this] { keeper_->setPhase(ScrollKeeper::Phase::idle); });
    QScrollBar* bar = list_->verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, &AgentConversationView::feedKeeper);
    connect(bar, &QScrollBar::rangeChanged, this, &AgentConversationView::feedKeeper);
    connect(bar, &QScrollBar::sliderPressed, this, [this] { keeper_->setPhase(ScrollKeeper::Phase::interacting); });
    connect(bar, &QScrollBar::sliderReleased, this, [this] { keeper_->setPhase(ScrollKeeper::Phase::idle); });
    list_->viewport()->installEventFilter(this);
    pill_ = new JumpPill(this);
    pill_->hide();
    pill_->setDotColor(colorFromHex(model_.mainBotLook().hex));
    connect(pill_, &QAbstractButton::clicked, this, [this] {
        keeper_->jump();
        scheduleKeeper();
    });
    // Ctrl+Down and End jump to the newest message, also while the pill is hidden.
    for (const QKeySequence& keys : {QKeySequence(Qt::CTRL | Qt::Key_Down), QKeySequence(Qt::Key_End)}) {
        auto* shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, [this] {
            keeper_->jump();
            scheduleKeeper();
        });
    }
    // The shell asking for the chat to be shown opens the conversation anew.
    int opens = router_.chatOpens();
    connect(&router_, &Router::changed, this, [this, opens]() mutable {
        if (router_.chatOpens() == std::exchange(opens, router_.chatOpens())) return;
        keeper_->open();
        scheduleKeeper();
    });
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
    const bool working = pollInterval() == workingPollMs;
    keeper_->setStreaming(working);
    scheduleKeeper();
}

void AgentConversationView::scheduleKeeper() {
    const std::optional<qint64> due = keeper_->nextDue();
    if (!due) return;
    keeperTimer_->start(int(std::max<qint64>(0, *due - keeperClock_.elapsed())));
}

void AgentConversationView::keeperChanged() {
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
    pill_->setVisible(keeper_->pillShown());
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

#include "moc_AgentConversationView.cpp"
