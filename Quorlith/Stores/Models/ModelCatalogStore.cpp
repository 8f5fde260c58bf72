/*
 * Holds the model catalog as last answered, the chat's own pick and a short list of recent picks,
 * and signals changed when one of them moves. A pick or a route order becomes a Flight in a queue
 * named by its key: save() either starts drain() for it or leaves it waiting, and drain() sends
 * the bodies one after another and shows each catalog that comes back. The chat's pick and the
 * recent models skip that path and go to the preferences. Coroutines that outlive a wait look at a
 * QPointer and at generation_ before they write, so an answer for a former account changes
 * nothing.
 */
#include "Quorlith/Stores/Models/ModelCatalogStore.h"

#include "Quorlith/Platform/Notices.h"
#include "Quorlith/Platform/Preferences.h"
#include "Quorlith/Wire/EngineTexts.h"

#include <QPromise>
#include <qcoro/qcorofuture.h>

namespace {
const QString catalogPath = QStringLiteral("/api/world/models/catalog");
constexpr double timeout = 20;
}

// Shared by the save() that waits for it and the queue or drain() that completes it; whichever
// lets go last frees it, so neither depends on the store's lifetime.
struct ModelCatalogStore::Flight {
    explicit Flight(QJsonObject body) : body(std::move(body)) {
        future = promise.future();
        promise.start();
    }
    // The first answer stands and a second call does nothing. The result is stored before the
    // promise finishes, because the waiting save() reads it as soon as it resumes.
    void finish(std::optional<QString> answer) {
        if (done) return;
        done = true;
        result = std::move(answer);
        promise.finish();
    }
    QJsonObject body;
    QPromise<void> promise;
    QFuture<void> future;
    std::optional<QString> result;
    bool done = false;
};

ModelCatalogStore::ModelCatalogStore(API api, Preferences& preferences, Notices* notices,
                                     std::function<QDateTime()> now, QObject* parent)
    : QObject(parent), api_(std::move(api)), preferences_(preferences), now_(std::move(now)) {
    // Read once; unreadable data is ignored and left in place until the next write.
    if (const std::optional<QByteArray> data = preferences_.data(pickKey)) {
        try {
            // Parsed completely before the member is assigned, so a failure on the way leaves no
            // half-read pick.
            const CatalogPick pick = CatalogPick::fromJson(Json::parse(*data));
            chatPick_ = pick;
        } catch (const DecodingError&) {
        }
    }
    if (const std::optional<QByteArray> data = preferences_.data(recentKey)) {
        try {
            localRecent_ = Json::decodeList<ModelCatalogView::Recent>(Json::parse(*data));
        } catch (const DecodingError&) {
        }
    }
    // Notices may be null; the store then works without the account-change signal. With `this` as
    // context, the connection ends with the store.
    if (notices) {
        connect(notices, &Notices::posted, this, [this](const QString& name) {
            if (name == NoticeName::accountChanged) forgetAccount();
        });
    }
}

ModelCatalogStore::~ModelCatalogStore() {
    // Callers still waiting for a queued save hear that nothing was said.
    for (Queue& queue : queues_)
        if (queue.waiting) queue.waiting->finish(std::nullopt);
}

QDateTime ModelCatalogStore::now() const { return now_ ? now_() : QDateTime::currentDateTimeUtc(); }

// An equal catalog is not announced again. load() and forgetAccount() write catalog_ directly,
// since they emit changed for their other fields anyway.
void ModelCatalogStore::setCatalog(std::optional<ModelCatalogView> catalog) {
    if (catalog_ == catalog) return;
    catalog_ = std::move(catalog);
    Q_EMIT changed();
}

QCoro::Task<> ModelCatalogStore::load() {
    QPointer<ModelCatalogStore> self(this);
    const int generation = generation_;
    API api = api_;  // the request lives in this frame, whatever happens to the store
    const quint64 read = reads_.leave();
    // A load that overlaps another finds the flag set and does not announce it a second time.
    if (!loading_) {
        loading_ = true;
        Q_EMIT changed();
    }
    std::optional<ModelCatalogView> answer;
    try {
        answer = co_await api.get<ModelCatalogView>(catalogPath, timeout);
    } catch (...) {
    }
    if (!self) co_return;
    // land() comes first so that each returning read is counted, even one of a former account;
    // with the operands swapped, the short circuit would skip it. A failed read sets failed_ but
    // keeps the catalog already shown.
    if (reads_.land(read) && generation == generation_) {
        if (answer) {
            catalog_ = std::move(answer);
            failed_ = false;
            lastLoaded_ = now();
        } else {
            failed_ = true;
        }
    }
    loading_ = reads_.underWay();
    Q_EMIT changed();
}

CatalogPick ModelCatalogStore::pick(const ModelScope& scope) const {
    // Answered without the catalog, so the chat's pick holds before the first load and after a
    // failed one.
    if (scope.which == ModelScope::Kind::chat) return chatPick_.value_or(CatalogPick::automatic());
    if (!catalog_ || !catalog_->picks) return CatalogPick::automatic();
    const ModelCatalogView::Picks& picks = *catalog_->picks;
    switch (scope.which) {
    case ModelScope::Kind::account: return picks.account.value_or(CatalogPick::automatic());
    case ModelScope::Kind::kind:
        return picks.kinds ? picks.kinds->value(scope.id, CatalogPick::automatic()) : CatalogPick::automatic();
    case ModelScope::Kind::bot:
        return picks.bots ? picks.bots->value(scope.id, CatalogPick::automatic()) : CatalogPick::automatic();
    // Returned above; listed so the switch names each kind.
    case ModelScope::Kind::chat: break;
    }
    return CatalogPick::automatic();
}

QCoro::Task<std::optional<QString>> ModelCatalogStore::setPick(CatalogPick pick, ModelScope scope) {
    // Recorded whatever the scope and whatever the save's outcome.
    if (pick.chosen) rememberRecent(pick.chosen->maker, pick.chosen->model);
    // A scope without a body has nothing to send and is taken as the chat's. Auto is turned into
    // no pick there, which also removes the stored preference.
    const std::optional<QJsonObject> body = scope.pickBody(pick);
    if (!body) {
        setChatPick(pick.isAuto() ? std::nullopt : std::optional<CatalogPick>(pick));
        co_return std::nullopt;
    }
    // Nothing is shown ahead here: pick() keeps giving the old value until drain() puts the
    // answered catalog in place.
    co_return co_await save(scope.key(), *body);
}

// Maker and ids are taken by value because the coroutine needs them after the wait. Without a
// catalog, or for an unknown maker, nothing is sent and the result reads like a success.
QCoro::Task<std::optional<QString>> ModelCatalogStore::setRouteOrder(QString maker, QStringList routeIds) {
    if (!catalog_) co_return std::nullopt;
    qsizetype index = -1;
    for (qsizetype i = 0; i < catalog_->makers.size(); ++i) {
        if (catalog_->makers.at(i).id == maker) {
            index = i;
            break;
        }
    }
    if (index < 0) co_return std::nullopt;

    // Shown at once: the named routes in the order given, the others left out until the answer.
    ModelCatalogView changed = *catalog_;
    const QList<ModelCatalogView::Route> kept = changed.makers.at(index).routes;
    QList<ModelCatalogView::Route> reordered;
    // With routes a, b, c and ids c, x, a this gives c, a: x names no route and is skipped, b is
    // left out.
    for (const QString& id : routeIds) {
        for (const ModelCatalogView::Route& route : kept) {
            if (route.id == id) {
                reordered.append(route);
                break;
            }
        }
    }
    changed.makers[index].routes = reordered;
    setCatalog(std::move(changed));

    QPointer<ModelCatalogStore> self(this);
    const std::optional<QString> problem =
        co_await save(QStringLiteral("routes:") + maker, ModelCatalogView::routeOrderBody(maker, routeIds));
    // No problem means saved or superseded. Either way the shown order stays: it is the service's
    // answer or the newer order's preview.
    if (!problem || !self) co_return problem;
    if (self->catalog_) {
        // Starts from the catalog as it is now and puts back this maker's routes alone, so changes
        // to other makers that arrived during the wait survive.
        ModelCatalogView restored = *self->catalog_;
        for (ModelCatalogView::Maker& entry : restored.makers) {
            if (entry.id == maker) {
                entry.routes = kept;
                break;
            }
        }
        self->setCatalog(std::move(restored));
    }
    // What the service holds now may differ from both orders: read it again.
    self->load();
    co_return problem;
}

QCoro::Task<std::optional<QString>> ModelCatalogStore::save(QString key, QJsonObject body) {
    auto flight = std::make_shared<Flight>(std::move(body));
    Queue& queue = queues_[key];
    if (queue.busy) {
        // Only the newest body waits; the one it replaces is never sent.
        if (queue.waiting) queue.waiting->finish(std::nullopt);
        // While A is being sent, B waits; when C arrives, B's caller gets no sentence and C takes
        // its place.
        queue.waiting = flight;
    } else {
        // Set before drain() is called, because drain() runs at once up to its first wait and
        // clears the flag itself when the queue is empty.
        queue.busy = true;
        drain(this, key, flight);
    }
    // From here on only the flight in this frame is touched, so the store may be gone by the time
    // the answer comes.
    co_await flight->future;
    co_return std::optional<QString>(flight->result);
}

QCoro::Task<> ModelCatalogStore::drain(QPointer<ModelCatalogStore> self, QString key, std::shared_ptr<Flight> flight) {
    while (flight && self) {
        // Taken anew for each body, so a body sent after an account change is measured against the
        // new generation.
        const int generation = self->generation_;
        API api = self->api_;
        std::optional<QString> problem;
        std::optional<ModelCatalogView> answer;
        try {
            answer = co_await api.request<ModelCatalogView>(QStringLiteral("PUT"), catalogPath, flight->body, timeout);
        } catch (const Failure& failure) {
            const QString text = failure.text().trimmed();
            // A blank failure text would show as an empty sentence, so the fixed one replaces it.
            problem = text.isEmpty() ? saveFailed : failure.text();
        } catch (...) {
            problem = saveFailed;
        }
        // An answer without makers still counts as a successful save, but does not wipe the
        // catalog on show.
        if (self && answer && generation == self->generation_ && !answer->makers.isEmpty()) self->setCatalog(std::move(answer));
        // Finished before the check for the store, so the caller gets its answer even when the
        // store was destroyed meanwhile.
        flight->finish(problem);
        if (!self) co_return;
        // Looked up again after the wait: a save under another key may have grown the hash and
        // moved its entries.
        Queue& queue = self->queues_[key];
        flight = std::exchange(queue.waiting, nullptr);
        if (!flight) queue.busy = false;
    }
}

void ModelCatalogStore::setChatPick(std::optional<CatalogPick> pick) {
    const bool differs = chatPick_ != pick;
    chatPick_ = std::move(pick);
    persistChatPick();
    if (differs) Q_EMIT changed();
}

// An auto pick may stay in memory but is never stored; after a restart pick() gives auto for the
// chat all the same.
void ModelCatalogStore::persistChatPick() {
    if (chatPick_ && chatPick_->chosen) preferences_.setData(pickKey, Json::serialize(chatPick_->toJson()));
    else preferences_.remove(pickKey);
}

void ModelCatalogStore::rememberRecent(const QString& maker, const QString& model) {
    ModelCatalogView::Recent entry{maker, model, std::nullopt, std::nullopt};
    if (catalog_) {
        entry.name = catalog_->modelName(maker, model);
        if (const ModelCatalogView::Maker* found = catalog_->maker(maker); found && !found->routes.isEmpty())
            entry.route = found->routes.constFirst().shortLabel();
    }
    QList<ModelCatalogView::Recent> list = localRecent_;
    // Removed before it is put in front, so a model appears once: A, B, C with B picked becomes B,
    // A, C; with D picked it becomes D, A, B.
    list.removeIf([&](const ModelCatalogView::Recent& old) { return old.maker == maker && old.model == model; });
    list.prepend(entry);
    if (list.size() > 3) list.resize(3);
    const bool differs = list != localRecent_;
    localRecent_ = std::move(list);
    preferences_.setData(recentKey, Json::serialize(Json::encodeList(localRecent_)));
    if (differs) Q_EMIT changed();
}

QList<ModelCatalogView::Recent> ModelCatalogStore::recents() const {
    // The service's list is preferred whenever it sends one, even an empty one.
    QList<ModelCatalogView::Recent> list = (catalog_ && catalog_->recent) ? *catalog_->recent : localRecent_;
    if (catalog_) {
        list.removeIf([&](const ModelCatalogView::Recent& entry) {
            const ModelCatalogView::Maker* maker = catalog_->maker(entry.maker);
            // A maker known to have no routes hides its models; a maker the catalog does not know
            // is kept.
            return maker && maker->routes.isEmpty();
        });
    }
    if (list.size() > 3) list.resize(3);
    return list;
}

std::optional<QString> ModelCatalogStore::chatPickModelName() const {
    if (!chatPick_ || !chatPick_->chosen) return std::nullopt;
    const CatalogPick::Model& chosen = *chatPick_->chosen;
    if (catalog_) return catalog_->modelName(chosen.maker, chosen.model);
    return prettyModelName(chosen.model);
}

std::optional<QString> ModelCatalogStore::chatPickLogo() const {
    if (!chatPick_ || !chatPick_->chosen) return std::nullopt;
    const QString& maker = chatPick_->chosen->maker;
    if (catalog_) {
        // A maker without a logo gives its id as the logo key.
        if (const ModelCatalogView::Maker* found = catalog_->maker(maker)) return found->logo.value_or(found->id);
    }
    return maker;
}

std::optional<QString> ModelCatalogStore::chatPickMakerName() const {
    if (!chatPick_ || !chatPick_->chosen) return std::nullopt;
    const QString& maker = chatPick_->chosen->maker;
    if (catalog_) {
        if (const ModelCatalogView::Maker* found = catalog_->maker(maker)) return found->name;
    }
    return maker;
}

void ModelCatalogStore::forgetAccount() {
    // Raised first, so reads and saves still on their way find another generation and leave the
    // cleared fields alone. loading_ is not touched: a load under way settles it when it lands.
    ++generation_;
    localRecent_.clear();
    preferences_.remove(recentKey);
    chatPick_.reset();
    preferences_.remove(pickKey);
    catalog_.reset();
    failed_ = false;
    lastLoaded_.reset();
    Q_EMIT changed();
}

#include "moc_ModelCatalogStore.cpp"
