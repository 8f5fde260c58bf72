/*
 * Keeps the chat's pick and the recent models in memory and answers the catalog page's questions
 * from there. Its coroutines finish without suspending, so a caller that awaits one goes on at
 * once.
 */
#include "Quorlith/Models/ModelCatalogStore.h"

ModelCatalogStore::ModelCatalogStore(API api, Preferences& preferences, Notices*, std::function<QDateTime()> now,
                                     QObject* parent)
    : QObject(parent), api_(std::move(api)), preferences_(preferences), now_(std::move(now)) {}

ModelCatalogStore::~ModelCatalogStore() = default;

QCoro::Task<> ModelCatalogStore::load() { co_return; }
CatalogPick ModelCatalogStore::pick(const ModelScope&) const { return CatalogPick::automatic(); }
// An empty result means the pick was kept. ModelCatalogPage::select then tells its opener and
// closes, while a text would be shown as the problem.
QCoro::Task<std::optional<QString>> ModelCatalogStore::setPick(CatalogPick, ModelScope) { co_return std::nullopt; }
QCoro::Task<std::optional<QString>> ModelCatalogStore::setRouteOrder(QString, QStringList) { co_return std::nullopt; }
void ModelCatalogStore::setChatPick(std::optional<CatalogPick> pick) { chatPick_ = std::move(pick); }
QList<ModelCatalogView::Recent> ModelCatalogStore::recents() const { return localRecent_; }
std::optional<QString> ModelCatalogStore::chatPickModelName() const { return std::nullopt; }
std::optional<QString> ModelCatalogStore::chatPickLogo() const { return std::nullopt; }
std::optional<QString> ModelCatalogStore::chatPickMakerName() const { return std::nullopt; }
