/*
 * Decodes the catalog of makers with their routes, connect options and models, together with the
 * picks made from it, and builds the JSON sent back for a pick or a route order.
 * ModelCatalogView::fromJson drives the reading: makers are decoded element by element, each
 * sorting its own routes and models, then reduced to one per id and sorted themselves. The lookups
 * and labels work on that finished view. The hash functions at the end chain the fields of each
 * record, nested ones included.
 */
#include "Quorlith/Wire/ModelCatalogView.h"

#include "Quorlith/Wire/EngineTexts.h"
#include "Quorlith/Wire/RecordHash.h"
#include "Quorlith/Wire/ServerText.h"

#include <QSet>
#include <algorithm>
#include <limits>

namespace {

// A list member read element by element; anything but a list gives an empty list.
template <class T>
QList<T> elementsOrEmpty(const JsonReader& reader, const QString& key) {
    const QJsonValue value = reader.value(key);
    if (!value.isArray()) return {};
    return Json::decodeElements<T>(value.toArray());
}

// A map of picks, strict: any value that is not a pick fails the map.
std::optional<QMap<QString, CatalogPick>> pickMap(const JsonReader& reader, const QString& key) {
    // An absent key gives no map at all, which stays distinct from a map that was sent empty.
    if (!reader.has(key)) return std::nullopt;
    const QJsonObject object = Json::toObject(reader.value(key));
    QMap<QString, CatalogPick> picks;
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) picks.insert(it.key(), CatalogPick::fromJson(it.value()));
    return picks;
}

// Position in the fixed list: "claude" is 0, "gemini" is 3. Ids are compared exactly, and all
// others share 99, so a stable sort leaves those in the order they came.
int makerRank(const QString& id) {
    static const QStringList ranked = {QStringLiteral("claude"), QStringLiteral("chatgpt"), QStringLiteral("grok"),
                                       QStringLiteral("gemini")};
    const qsizetype index = ranked.indexOf(id);
    return index < 0 ? 99 : int(index);
}

}  // namespace

// --- CatalogPick ----------------------------------------------------------------------------------------

CatalogPick CatalogPick::fromJson(const QJsonValue& json) {
    // Every string reads as the automatic pick, not just the "auto" that toJson writes.
    if (json.isString()) return automatic();
    const JsonReader reader(json);
    const std::optional<QString> maker = reader.optString(QStringLiteral("maker"));
    const std::optional<QString> engine = reader.optString(QStringLiteral("engine"));
    const std::optional<QString> model = reader.optString(QStringLiteral("model"));
    // A pick needs a model and someone to run it. "maker" wins when both it and "engine" are
    // present; an engine is otherwise stored as the maker, so {"engine": "x", "model": "m"} is
    // written back with "maker": "x". A model alone, or a maker alone, falls through to automatic.
    if (model && maker) return CatalogPick::model(*maker, *model);
    if (model && engine) return CatalogPick::model(*engine, *model);
    return automatic();
}

QJsonValue CatalogPick::toJson() const {
    if (!chosen) return QStringLiteral("auto");
    return QJsonObject{{QStringLiteral("maker"), chosen->maker}, {QStringLiteral("model"), chosen->model}};
}

// --- ModelScope -------------------------------------------------------------------------------------------

QString ModelScope::label() const {
    switch (which) {
    case Kind::chat: return QStringLiteral("For this chat");
    case Kind::bot: return QStringLiteral("For ") + name;
    // A kind without wording of its own shows its raw id: "voice" gives "For calls", an unlisted
    // "mail" gives "For mail".
    case Kind::kind: return QStringLiteral("For ") + kindLabel(id);
    case Kind::account: return QStringLiteral("For everything else");
    }
    return {};
}

QString ModelScope::kindLabel(const QString& kindId) {
    if (kindId == QLatin1String("chat")) return QStringLiteral("chats");
    if (kindId == QLatin1String("schedule")) return QStringLiteral("scheduled work");
    if (kindId == QLatin1String("computer")) return QStringLiteral("computer work");
    if (kindId == QLatin1String("voice")) return QStringLiteral("calls");
    return kindId;
}

// A pick for a single chat has no body here, so callers must handle the empty result. The account
// body carries no id, while kind and bot bodies need one to say which is meant.
std::optional<QJsonObject> ModelScope::pickBody(const CatalogPick& pick) const {
    switch (which) {
    case Kind::chat: return std::nullopt;
    case Kind::account: return QJsonObject{{QStringLiteral("scope"), QStringLiteral("account")}, {QStringLiteral("pick"), pick.toJson()}};
    case Kind::kind:
        return QJsonObject{{QStringLiteral("scope"), QStringLiteral("kind")}, {QStringLiteral("id"), id}, {QStringLiteral("pick"), pick.toJson()}};
    case Kind::bot:
        return QJsonObject{{QStringLiteral("scope"), QStringLiteral("bot")}, {QStringLiteral("id"), id}, {QStringLiteral("pick"), pick.toJson()}};
    }
    return std::nullopt;
}

// The prefix keeps a kind and a bot with the same id apart: "kind:voice" and "bot:voice". Chat
// scopes all share the key "chat", whatever their id.
QString ModelScope::key() const {
    switch (which) {
    case Kind::chat: return QStringLiteral("chat");
    case Kind::account: return QStringLiteral("account");
    case Kind::kind: return QStringLiteral("kind:") + id;
    case Kind::bot: return QStringLiteral("bot:") + id;
    }
    return {};
}

// --- Records ---------------------------------------------------------------------------------------------

ModelCatalogView::Route::Computer ModelCatalogView::Route::Computer::fromJson(const QJsonValue& json) {
    const JsonReader reader(json);
    return {reader.optString(QStringLiteral("id")), reader.optString(QStringLiteral("name"))};
}

ModelCatalogView::Route ModelCatalogView::Route::fromJson(const QJsonValue& json) {
    const JsonReader reader(json);
    Route route;
    route.id = reader.string(QStringLiteral("id"));
    route.kind = reader.string(QStringLiteral("kind"));
    route.title = reader.string(QStringLiteral("title"));
    route.status = reader.optString(QStringLiteral("status"));
    route.ready = reader.optBool(QStringLiteral("ready"));
    route.computer = reader.optRecord<Computer>(QStringLiteral("computer"));
    route.order = reader.optInteger(QStringLiteral("order"));  // a whole number: 1.5 or "2" fail
    return route;
}

// A subscription is named by its computer when that has a name, as in "on Studio", and is plain
// "subscription" otherwise. A kind not listed here falls back to the route's title.
QString ModelCatalogView::Route::shortLabel() const {
    if (kind == QLatin1String("subscription")) {
        if (computer && computer->name) return QStringLiteral("on ") + *computer->name;
        return QStringLiteral("subscription");
    }
    if (kind == QLatin1String("key")) return QStringLiteral("your key");
    if (kind == QLatin1String("qai")) return QStringLiteral("qAI");
    return title;
}

ModelCatalogView::Connect ModelCatalogView::Connect::fromJson(const QJsonValue& json) {
    const JsonReader reader(json);
    return {reader.string(QStringLiteral("kind")), reader.string(QStringLiteral("title")), reader.optString(QStringLiteral("reason"))};
}

ModelCatalogView::Model ModelCatalogView::Model::fromJson(const QJsonValue& json) {
    const JsonReader reader(json);
    Model model;
    model.id = reader.string(QStringLiteral("id"));
    model.name = reader.string(QStringLiteral("name"));
    model.releasedAt = reader.optString(QStringLiteral("releasedAt"));
    model.isNew = reader.optBool(QStringLiteral("isNew"));
    model.note = reader.optString(QStringLiteral("note"));
    model.routes = reader.optStrings(QStringLiteral("routes"));
    return model;
}

ModelCatalogView::Maker ModelCatalogView::Maker::fromJson(const QJsonValue& json) {
    const JsonReader reader(json);
    Maker maker;
    maker.id = reader.string(QStringLiteral("id"));
    // Needs maker.id already read, because the fallback name is made from it.
    maker.name = reader.looseString(QStringLiteral("name")).value_or(capitalizeWords(maker.id));
    maker.logo = reader.looseString(QStringLiteral("logo"));
    maker.connected = reader.looseBool(QStringLiteral("connected"));
    maker.sub = reader.looseString(QStringLiteral("sub"));
    maker.routes = elementsOrEmpty<Route>(reader, QStringLiteral("routes"));
    maker.connect = elementsOrEmpty<Connect>(reader, QStringLiteral("connect"));
    maker.models = elementsOrEmpty<Model>(reader, QStringLiteral("models"));
    // Sorted while decoding, so code that takes a maker from here can rely on the order of its
    // routes and models. The connect options keep the order they were sent in.
    sortRoutes(maker.routes);
    sortModels(maker.models);
    return maker;
}

ModelCatalogView::Picks ModelCatalogView::Picks::fromJson(const QJsonValue& json) {
    const JsonReader reader(json);
    Picks picks;
    // Tested for presence first, since a missing account pick must stay empty rather than turn
    // into the automatic one.
    if (reader.has(QStringLiteral("account"))) picks.account = CatalogPick::fromJson(reader.value(QStringLiteral("account")));
    picks.kinds = pickMap(reader, QStringLiteral("kinds"));
    picks.bots = pickMap(reader, QStringLiteral("bots"));
    return picks;
}

ModelCatalogView::Auto ModelCatalogView::Auto::fromJson(const QJsonValue& json) {
    const JsonReader reader(json);
    return {reader.optString(QStringLiteral("title")), reader.optString(QStringLiteral("sub"))};
}

ModelCatalogView::Recent ModelCatalogView::Recent::fromJson(const QJsonValue& json) {
    const JsonReader reader(json);
    return {reader.string(QStringLiteral("maker")), reader.string(QStringLiteral("model")),
            reader.optString(QStringLiteral("name")), reader.optString(QStringLiteral("route"))};
}

QJsonObject ModelCatalogView::Recent::toJson() const {
    QJsonObject object{{QStringLiteral("maker"), maker}, {QStringLiteral("model"), model}};
    if (name) object.insert(QStringLiteral("name"), *name);
    if (route) object.insert(QStringLiteral("route"), *route);
    return object;
}

ModelCatalogView ModelCatalogView::fromJson(const QJsonValue& json) {
    const JsonReader reader(json);
    ModelCatalogView view;
    // The first maker of an id stays, whatever a later one holds.
    QSet<QString> seen;
    // Duplicates are dropped before sorting, while the list is still in the order it was sent.
    // Sorting first could change the winner: of two "grok" entries where only the second has
    // routes, the second would move ahead and be kept.
    for (Maker& maker : elementsOrEmpty<Maker>(reader, QStringLiteral("makers"))) {
        if (seen.contains(maker.id)) continue;
        // The id has to be copied into the set before the next line moves the maker away.
        seen.insert(maker.id);
        view.makers.append(std::move(maker));
    }
    sortMakers(view.makers);
    // The maps inside are strict, so one value in "kinds" or "bots" that is not a pick loses all
    // the picks, the account's included. The makers are not affected.
    view.picks = reader.looseRecord<Picks>(QStringLiteral("picks"));
    view.kinds = reader.looseStrings(QStringLiteral("kinds"));
    view.autoTexts = reader.looseRecord<Auto>(QStringLiteral("auto"));
    const QJsonValue recent = reader.value(QStringLiteral("recent"));
    // Set only from a list; anything else leaves the member at its default.
    if (recent.isArray()) view.recent = Json::decodeElements<Recent>(recent.toArray());
    view.words = reader.looseString(QStringLiteral("words"));
    return view;
}

// --- Helpers ---------------------------------------------------------------------------------------------

const ModelCatalogView::Maker* ModelCatalogView::maker(const QString& id) const {
    // The pointer refers into `makers`, so it must not be kept once that list changes or the view
    // is gone. It is null for an unknown id.
    for (const Maker& maker : makers)
        if (maker.id == id) return &maker;
    return nullptr;
}

// Never fails: an unknown maker, or a model that the maker does not list, gets a name derived from
// the model id itself.
QString ModelCatalogView::modelName(const QString& makerId, const QString& model) const {
    if (const Maker* found = maker(makerId)) {
        for (const Model& entry : found->models)
            if (entry.id == model) return entry.name;
    }
    return prettyModelName(model);
}

// Having a route outweighs the rank: "gemini" with a route comes before "claude" without one, and
// only when both have routes, or neither has, does the rank put "claude" first. Ties keep their
// previous order, which is why the sort is stable.
void ModelCatalogView::sortMakers(QList<Maker>& makers) {
    std::stable_sort(makers.begin(), makers.end(), [](const Maker& a, const Maker& b) {
        const bool aRuns = !a.routes.isEmpty();
        const bool bRuns = !b.routes.isEmpty();
        if (aRuns != bRuns) return aRuns;
        return makerRank(a.id) < makerRank(b.id);
    });
}

// A route without an order counts as 99, so orders (none, 2, 1) become 1, 2, none, while an
// explicit 100 would come after the one without. Equal orders keep their previous sequence.
void ModelCatalogView::sortRoutes(QList<Route>& routes) {
    std::stable_sort(routes.begin(), routes.end(),
                     [](const Route& a, const Route& b) { return a.order.value_or(99) < b.order.value_or(99); });
}

void ModelCatalogView::sortModels(QList<Model>& models) {
    // Read each date once; no readable date is the distant past.
    QList<std::pair<qint64, Model>> dated;
    dated.reserve(models.size());
    for (Model& model : models) {
        const std::optional<QDateTime> date = parseISODate(model.releasedAt);
        // The date is parsed before this line, as the model is moved out here. The smallest
        // possible number puts undated models last in the descending sort.
        dated.append({date ? date->toMSecsSinceEpoch() : std::numeric_limits<qint64>::min(), std::move(model)});
    }
    // Newest first; models of the same moment, and those without a date, stay in the order they
    // had.
    std::stable_sort(dated.begin(), dated.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    // The old elements were moved from and hold nothing useful, so the list is emptied and
    // refilled from the sorted pairs.
    models.clear();
    for (auto& entry : dated) models.append(std::move(entry.second));
}

// The order of the ids in the array is the message itself, so they must be passed in the wanted
// sequence. Nothing is checked against the maker's own routes.
QJsonObject ModelCatalogView::routeOrderBody(const QString& maker, const QStringList& routeIds) {
    return QJsonObject{{QStringLiteral("maker"), maker}, {QStringLiteral("routes"), QJsonArray::fromStringList(routeIds)}};
}

// --- Hashing ---------------------------------------------------------------------------------------------

size_t qHash(const CatalogPick& pick, size_t seed) noexcept {
    // Mixing in 0 or 1 first separates the automatic pick from a chosen one. Equal values must
    // hash alike, so a field that equality ignores must not be added to any of these functions.
    if (!pick.chosen) return qHash(QStringLiteral("auto"), qHash(0, seed));
    return qHashMulti(qHash(1, seed), pick.chosen->maker, pick.chosen->model);
}

size_t qHash(const ModelScope& scope, size_t seed) noexcept { return qHashMulti(seed, int(scope.which), scope.id, scope.name); }

size_t qHash(const ModelCatalogView::Route::Computer& c, size_t seed) noexcept {
    return qHashOptional(c.id, qHashOptional(c.name, seed));
}

size_t qHash(const ModelCatalogView::Route& r, size_t seed) noexcept {
    seed = qHashMulti(seed, r.id, r.kind, r.title);
    // The innermost call runs first and its result seeds the next one out, so each optional field
    // contributes to the final value.
    return qHashOptional(r.status, qHashOptional(r.ready, qHashOptional(r.computer, qHashOptional(r.order, seed))));
}

size_t qHash(const ModelCatalogView::Connect& c, size_t seed) noexcept {
    return qHashOptional(c.reason, qHashMulti(seed, c.kind, c.title));
}

size_t qHash(const ModelCatalogView::Model& m, size_t seed) noexcept {
    seed = qHashMulti(seed, m.id, m.name);
    return qHashOptional(m.releasedAt, qHashOptional(m.isNew, qHashOptional(m.note, qHashOptional(m.routes, seed))));
}

size_t qHash(const ModelCatalogView::Maker& m, size_t seed) noexcept {
    seed = qHashMulti(seed, m.id, m.name);
    seed = qHashOptional(m.logo, qHashOptional(m.connected, qHashOptional(m.sub, seed)));
    // Each list's hash seeds the next. Element order counts too, so the same routes in another
    // sequence normally give another hash.
    seed = qHashRange(m.routes.begin(), m.routes.end(), seed);
    seed = qHashRange(m.connect.begin(), m.connect.end(), seed);
    return qHashRange(m.models.begin(), m.models.end(), seed);
}

size_t qHash(const ModelCatalogView::Recent& r, size_t seed) noexcept {
    return qHashOptional(r.name, qHashOptional(r.route, qHashMulti(seed, r.maker, r.model)));
}
