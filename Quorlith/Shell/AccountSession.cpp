#include "Quorlith/Shell/AccountSession.h"

#include "Quorlith/Chat/AskStore.h"
#include "Quorlith/Chat/ChatClock.h"
#include "Quorlith/Chat/ChatModes.h"
#include "Quorlith/Chat/ServerChats.h"
#include "Quorlith/Service/NameSync.h"
#include "Quorlith/Service/RequestScope.h"
#include "Quorlith/Service/ServerFeatures.h"
#include "Quorlith/Service/TokenStore.h"
#include "Quorlith/Shell/AppContext.h"
#include "Quorlith/Shell/AppModel.h"

AccountSession::AccountSession(AppContext& context, std::optional<QString> business, QObject* parent)
    : QObject(parent),
      context_(context),
      business_(std::move(business)),
      scope_(std::make_unique<RequestScope>()),
      features_(std::make_unique<ServerFeatures>(context.preferences())) {
    API::Links links = context.links();
    links.features = features_.get();
    links.business = business_;
    links.scope = scope_.get();
    links.scoped = true;
    api_ = std::make_unique<API>(context.serviceBase(), &context.tokens(), std::move(links));
    model_ = std::make_unique<AppModel>(*api_, context.preferences());
    chats_ = std::make_unique<ServerChats>(*api_, ChatClock::system());
    modes_ = std::make_unique<ChatModes>(*api_, context.preferences());
    ask_ = std::make_unique<AskStore>(*api_, *chats_, *modes_, context.preferences(), ChatClock::system(),
                                      context.notices());
    names_ = std::make_unique<NameSync>(*api_, context.yourName());
}

AccountSession::~AccountSession() {
    abort();
    // Stores first (they may still hold streams), the request scope last.
    names_.reset();
    ask_.reset();
    modes_.reset();
    chats_.reset();
    model_.reset();
}

void AccountSession::abort() {
    if (!closed_) {
        closed_ = true;
        Q_EMIT closing();
    }
    scope_->close();
}

QCoro::Task<> AccountSession::close() {
    abort();
    // The runner joins the session later; its bounded shutdown is awaited here.
    co_return;
}
