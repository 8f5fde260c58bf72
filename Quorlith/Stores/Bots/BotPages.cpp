/*
 * Creates a bot's page store on the first request and returns that same object on later calls.
 */
#include "Quorlith/Stores/Bots/BotPages.h"

#include "Quorlith/Stores/Bots/BotPageStore.h"

BotPages::BotPages(API api, QObject* parent) : QObject(parent), api_(std::move(api)) {}

BotPages::~BotPages() = default;

BotPageStore& BotPages::store(const QString& botID) {
    auto& slot = stores_[botID];
    // No QObject parent is passed, so the shared pointer alone decides when the store is deleted.
    if (!slot) slot = std::make_shared<BotPageStore>(api_, botID);
    return *slot;
}
