#include "Quorlith/ChatScreen/AgentConversationView.h"

#include "Quorlith/Chat/AskStore.h"
#include "Quorlith/Chat/ChatClock.h"
#include "Quorlith/ChatScreen/AgentThreadCache.h"
#include "Quorlith/ChatScreen/EmptyAsk.h"
#include "Quorlith/Shell/AppModel.h"

#include <QKeyEvent>

QString AgentConversationView::Item::id() const {
    return isApproval() ? QStringLiteral("a") + approval().id : QStringLiteral("m") + message().id;
}

QString AgentConversationView::Item::time() const { return isApproval() ? approval().createdAt : message().at; }

QList<AgentConversationView::Item> AgentConversationView::buildItems(const Sources&) { return {}; }

bool AgentConversationView::comesBefore(const Item& a, const Item& b) { return a.id() < b.id(); }

QString AgentConversationView::botName(const AppModel& model, const QString&) { return model.mainBotName(); }

AgentConversationView::AgentConversationView(UiKit& kit, AppModel& model, Router& router, AskStore& store, API api,
                                             ChatClock& clock, AgentThreadCache& cache, QString agentId,
                                             std::function<void(QString)> onAsk, QWidget* parent)
    : QWidget(parent), kit_(kit), model_(model), router_(router), store_(store), api_(std::move(api)), clock_(clock),
      cache_(cache), agentId_(std::move(agentId)), onAsk_(std::move(onAsk)) {}

AgentConversationView::~AgentConversationView() = default;

QList<AgentConversationView::Item> AgentConversationView::items() const { return {}; }
bool AgentConversationView::showsEmpty() const { return false; }
int AgentConversationView::pollInterval() const { return idlePollMs; }
bool AgentConversationView::loading() const { return !detail_ && !own_ && !problem_; }
QCoro::Task<> AgentConversationView::load() { co_return; }
QCoro::Task<> AgentConversationView::refreshOwn() { co_return; }
void AgentConversationView::reload() {}
QString AgentConversationView::ownThreadPath(const QString& agentId) {
    return QStringLiteral("/api/world/ask/thread?since=0&agentId=") + API::encodeQueryValue(agentId);
}
QString AgentConversationView::detailPath(const QString& agentId) {
    return QStringLiteral("/api/world/threads/") + API::encodePathSegment(agentId);
}
QString AgentConversationView::seenPath(const QString& agentId) { return detailPath(agentId) + QStringLiteral("/seen"); }
void AgentConversationView::keyPressEvent(QKeyEvent* event) { QWidget::keyPressEvent(event); }
void AgentConversationView::watchThread() {}
void AgentConversationView::setOwn(QList<AskThreadMessage>) {}
void AgentConversationView::render() {}
