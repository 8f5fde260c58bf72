#pragma once

#include "Quorlith/Service/API.h"
#include "Quorlith/Service/ReadOrder.h"
#include "Quorlith/Wire/ModelCatalogView.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class Notices;
class Preferences;

// The account's model catalog: what the service says about AI models (makers, routes, picks per
// account, kind of work and bot), the chat's model pick (kept on this computer only, read by the chat
// store for every turn) and the models picked recently here.
//
// Concurrency: loads run in parallel and the latest asked wins (an earlier load's answer landing after
// it is dropped, and so are answers of an earlier account); `loading` lasts until the latest has
// landed. Picks are serialised per scope, route orders per maker: while one save of a
// scope or maker is under way, only the newest waiting value is sent after it and the superseded
// callers get no sentence. A failed route order reloads the catalog. The account-changed notice clears
// the chat pick and the recent models with their preferences.
class ModelCatalogStore final : public QObject {
    Q_OBJECT
public:
    ModelCatalogStore(API api, Preferences& preferences, Notices* notices,
                      std::function<QDateTime()> now = {}, QObject* parent = nullptr);
    ~ModelCatalogStore() override;

    [[nodiscard]] const std::optional<ModelCatalogView>& catalog() const { return catalog_; }
    [[nodiscard]] bool failed() const { return failed_; }
    [[nodiscard]] bool loading() const { return loading_; }
    [[nodiscard]] const std::optional<QDateTime>& lastLoaded() const { return lastLoaded_; }
    [[nodiscard]] const std::optional<CatalogPick>& chatPick() const { return chatPick_; }
    [[nodiscard]] const QList<ModelCatalogView::Recent>& localRecent() const { return localRecent_; }

    // Fetches the catalog (one more try at once after a network failure or time-out).
    QCoro::Task<> load();
    // The pick in force for a scope; auto where nothing is picked.
    [[nodiscard]] CatalogPick pick(const ModelScope& scope) const;
    // Records and applies a pick. Nothing on success (or when a newer pick of the scope superseded
    // it), else the sentence to show.
    QCoro::Task<std::optional<QString>> setPick(CatalogPick pick, ModelScope scope);
    // Reorders a maker's routes at once and saves the order; on failure the old order comes back, the
    // catalog is reloaded and the sentence returned.
    QCoro::Task<std::optional<QString>> setRouteOrder(QString maker, QStringList routeIds);
    // The chat's pick: a model pick is kept in the preferences, auto or none removes it.
    void setChatPick(std::optional<CatalogPick> pick);

    // At most three recent models for the catalog page.
    [[nodiscard]] QList<ModelCatalogView::Recent> recents() const;
    [[nodiscard]] std::optional<QString> chatPickModelName() const;
    [[nodiscard]] std::optional<QString> chatPickLogo() const;
    // The chat pick's maker's display name (the catalog's, else the id as it stands).
    [[nodiscard]] std::optional<QString> chatPickMakerName() const;

    static inline const QString pickKey = QStringLiteral("quorlith.ask.catalogPick.v1");
    static inline const QString recentKey = QStringLiteral("quorlith.ask.catalogRecent.v1");
    static inline const QString saveFailed = QStringLiteral("That did not save. Nothing changed.");

Q_SIGNALS:
    void changed();

private:
    [[nodiscard]] QDateTime now() const;
    void rememberRecent(const QString& maker, const QString& model);
    void persistChatPick();
    void forgetAccount();
    void setCatalog(std::optional<ModelCatalogView> catalog);
    // Sends one PUT of the queue `key`; the result of the caller's own body, or none when superseded.
    QCoro::Task<std::optional<QString>> save(QString key, QJsonObject body);

    API api_;
    Preferences& preferences_;
    std::function<QDateTime()> now_;

    std::optional<ModelCatalogView> catalog_;
    bool failed_ = false;
    bool loading_ = false;
    std::optional<QDateTime> lastLoaded_;
    std::optional<CatalogPick> chatPick_;
    QList<ModelCatalogView::Recent> localRecent_;

    int generation_ = 0;   // bumped by an account change
    ReadOrder reads_;
    // One save of a queue: its body and the answer its caller awaits.
    struct Flight;
    struct Queue {
        bool busy = false;
        std::shared_ptr<Flight> waiting;  // the newest body asked for while one was under way
    };
    QHash<QString, Queue> queues_;
    static QCoro::Task<> drain(QPointer<ModelCatalogStore> self, QString key, std::shared_ptr<Flight> flight);
};
