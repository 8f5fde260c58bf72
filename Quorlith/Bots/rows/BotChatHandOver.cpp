/*
 * Switches to the chat tab if needed, posts the notice that selects the bot, then schedules the
 * draft text.
 */
#include "Quorlith/Bots/rows/BotChatHandOver.h"

#include "Quorlith/Navigation/Router.h"
#include "Quorlith/Platform/Notices.h"
#include "Quorlith/Stores/AppModel.h"

#include <QPointer>
#include <QTimer>

void BotChatHandOver::talk(const QString& botID, const QString& text) const {
    if (router.tab() != Router::TabID::ops) router.setTab(Router::TabID::ops);
    if (model.mainBotID() == botID)
        notices.post(openBotNotice);
    else
        notices.post(openBotNotice, botID);
    // Captures copies, not this, so the hand-over object may be gone when the timer fires.
    QTimer::singleShot(draftDelayMs, &router, [router = QPointer<Router>(&router), text] {
        if (router) router->setAskDraft(text);
    });
}
