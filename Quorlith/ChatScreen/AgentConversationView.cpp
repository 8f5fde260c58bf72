#include "Quorlith/ChatScreen/AgentConversationView.h"

#include "Quorlith/BotFace/BotLoading.h"
#include "Quorlith/Chat/AskStore.h"
#include "Quorlith/Chat/ChatClock.h"
#include "Quorlith/Chat/LiveTextBook.h"
#include "Quorlith/ChatScreen/AgentThreadCache.h"
#include "Quorlith/ChatScreen/EmptyAsk.h"
#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Shell/AppModel.h"
#include "Quorlith/Wire/ServerText.h"

#include <QAbstractListModel>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

// The rows of the conversation: one per item. Until the message rows of the chat are shared here, a
// row shows its speaker, its plain text and its state; approvals show their title and detail.
class AgentConversationModel final : public QAbstractListModel {
public:
    AgentConversationModel(const AppModel& model, QObject* parent) : QAbstractListModel(parent), model_(model) {}

    void setItems(QList<AgentConversationView::Item> items) {
        QStringList ids;
        for (const auto& item : items) ids.append(item.id());
        if (ids == ids_) {
            // Same rows: only the ones whose content changed are redrawn.
            for (qsizetype i = 0; i < items.size(); ++i) {
                if (text(items[i]) == text(items_[i])) continue;
                items_[i] = items[i];
                Q_EMIT dataChanged(index(int(i)), index(int(i)));
            }
            return;
        }
        beginResetModel();
        items_ = std::move(items);
        ids_ = std::move(ids);
        endResetModel();
    }

    [[nodiscard]] int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : int(items_.size()); }

    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= items_.size()) return {};
        const AgentConversationView::Item& item = items_[index.row()];
        switch (role) {
        case Qt::DisplayRole: return text(item);
        case Qt::AccessibleTextRole: return text(item);
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(Qt::Alignment(
                (!item.isApproval() && item.message().role == QLatin1String("user") ? Qt::AlignRight : Qt::AlignLeft) |
                Qt::AlignVCenter));
        case Qt::UserRole: return item.id();
        default: return {};
        }
    }

private:
    [[nodiscard]] QString text(const AgentConversationView::Item& item) const {
        if (item.isApproval()) {
            const Approval& approval = item.approval();
            return approval.detail.isEmpty() ? approval.title : approval.title + QLatin1Char('\n') + approval.detail;
        }
        const AskThreadMessage& message = item.message();
        QString body = message.body;
        if (message.state != QLatin1String("done")) body += QStringLiteral(" (") + message.state + QLatin1Char(')');
        if (message.role == QLatin1String("user")) return body;
        return model_.botName(message.employeeId) + QLatin1Char('\n') + body;
    }

    const AppModel& model_;
    QList<AgentConversationView::Item> items_;
    QStringList ids_;
};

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
                                             ChatClock& clock, AgentThreadCache& cache, QString agentId,
                                             std::function<void(QString)> onAsk, QWidget* parent)
    : QWidget(parent), kit_(kit), model_(model), router_(router), store_(store), api_(std::move(api)), clock_(clock),
      cache_(cache), agentId_(std::move(agentId)), onAsk_(std::move(onAsk)) {
    setObjectName(QStringLiteral("bot.conversation"));
    setFocusPolicy(Qt::StrongFocus);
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
    column->addWidget(line(QStringLiteral("bot.note"), "info.circle", Color::secondary(), noteLine_));

    loadingFace_ = new BotLoading(kit_, model_.mainBotLook(), model_.mainBotKey(), 56, std::nullopt, this);
    loadingFace_->setObjectName(QStringLiteral("bot.loading"));
    column->addWidget(loadingFace_, 0, Qt::AlignHCenter | Qt::AlignTop);

    rows_ = new AgentConversationModel(model_, this);
    list_ = new QListView(this);
    list_->setObjectName(QStringLiteral("bot.timeline"));
    list_->setModel(rows_);
    list_->setWordWrap(true);
    list_->setUniformItemSizes(false);
    list_->setSpacing(8);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setFocusPolicy(Qt::NoFocus);
    list_->viewport()->setAutoFillBackground(false);
    list_->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    column->addWidget(list_, 1);

    connect(&store_, &AskStore::changed, this, &AgentConversationView::render);
    connect(&store_, &AskStore::messagesChanged, this, &AgentConversationView::render);
    watchThread();
}

AgentConversationView::~AgentConversationView() {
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
        return std::any_of(list.begin(), list.end(), [](const AskThreadMessage& m) { return m.state == QLatin1String("working"); });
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
            // One poll at a time: the next wait starts only when the last poll has answered.
            while (self && *alive) {
                ChatAlarm* alarm = ChatAlarm::set(self->clock_, self->pollInterval());
                self->alarm_ = alarm;
                co_await alarm->wait();
                if (!self || !*alive) co_return;
                co_await self->refreshOwn();
            }
        } catch (...) {
            // Nothing here throws on purpose; a task nobody awaits must not lose an exception silently.
        }
    }(this, alive_);
}

void AgentConversationView::setOwn(QList<AskThreadMessage> messages) {
    // An unchanged answer to a poll changes nothing.
    if (own_ && *own_ == messages) return;
    own_ = std::move(messages);
}

void AgentConversationView::render() {
    problemLine_->setText(problem_.value_or(QString()));
    problemLine_->parentWidget()->setVisible(problem_.has_value());
    noteLine_->setText(ownNote_.value_or(QString()));
    noteLine_->parentWidget()->setVisible(ownNote_.has_value());
    loadingFace_->setVisible(loading());
    // The conversation keeps to its newest row unless the reader has scrolled up.
    QScrollBar* bar = list_->verticalScrollBar();
    const bool atBottom = bar->value() >= bar->maximum() - 4;
    const int before = rows_->rowCount({});
    rows_->setItems(items());
    if (atBottom && rows_->rowCount({}) != before) list_->scrollToBottom();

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
