#pragma once

#include "Quorlith/ChatScreen/ChatModelLink.h"
#include "Quorlith/ChatScreen/ChatScreenPages.h"

class AccountSession;
class AskView;
class ModelCatalogStore;
class ModelStore;
class QWidget;
class WindowController;

// What the models' area hands to the screens that show or change the workspace's AIs without
// including it: the chat screen's view of the model store, its model popover, cards and add-your-AI
// sheet.
namespace ModelHooks {

// The chat screen's view of the account's model store and catalog. Every read goes through a weak
// pointer: a link that outlives its stores reads as the empty link does.
[[nodiscard]] ChatModelLink chatLink(ModelStore& models, ModelCatalogStore& catalog);

// The chat pages of the models' area over `pages`: the model popover (the catalog for this chat), the
// no-AI and unavailable-engine cards speaking as the main bot, and the add-your-AI sheet. A sheet the
// popover opens is the window's, so it closes with the account.
[[nodiscard]] ChatScreenPages chatPages(WindowController& window, AccountSession& account, ChatScreenPages pages);

// Keeps the chat screen in step with the model store and the catalog's chat pick: its model button and
// cards follow every change, a change from one selection to another leaves a "now runs on" note, and a
// save notice becomes a note once (the store's notice is cleared so the next one is seen).
void follow(AskView& view, ModelStore& models, ModelCatalogStore& catalog);

// The chat screen of the window's account over the given pages, wired to that account's models.
[[nodiscard]] AskView* chatScreen(WindowController& window, AccountSession& account, ChatScreenPages pages, QWidget* parent);

}
