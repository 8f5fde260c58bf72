#pragma once

#include "Quorlith/Service/API.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <memory>

class BotPageStore;

// The bot page stores of one account session, one per bot, made on first use and kept until the
// session ends: the bot's page, its row pages and the app model's look save all share the store of a
// bot, so their saves queue on one line and a save outlives the screen that asked for it.
class BotPages final : public QObject {
    Q_OBJECT
public:
    explicit BotPages(API api, QObject* parent = nullptr);
    ~BotPages() override;

    // The store of a bot's page ("main" for the main bot's page).
    [[nodiscard]] BotPageStore& store(const QString& botID);

private:
    API api_;
    QHash<QString, std::shared_ptr<BotPageStore>> stores_;
};
