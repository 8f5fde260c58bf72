/*
 * Reads the catalog of AI engines, tolerating several spellings of a key and entries that cannot
 * be used, and gives callers cleaned lists. EnginesCatalog::fromJson keeps engines and providers
 * in Lenient slots that may be empty; engineList and providerList then drop the empty ones. Within
 * an engine, models listed flat and models grouped in families are merged into modelInfo, from
 * which the plain list of ids is built. EngineProvider::providerRow converts a provider into the
 * row type used for model providers. The hashes at the end and between the readers follow the
 * records' fields, and the codingKeys lists name the keys the readers look at.
 */
#include "Quorlith/Wire/EngineRecords.h"
#include "Quorlith/Wire/RecordHash.h"

#include <QHash>
#include <QSet>
#include <algorithm>

size_t qHash(const EngineModel& m, size_t seed) noexcept {
    seed = qHashMulti(seed, m.id);
    // Nested calls run from the inside out, so tags are mixed in first and name last. The order
    // itself is free, but it must be the same for each record hashed.
    seed = qHashOptional(m.name, qHashOptional(m.family, qHashOptional(m.tier, qHashOptional(m.tags, seed))));
    seed = qHashOptional(m.isNew, qHashOptional(m.vision, seed));
    return qHashOptional(m.efforts, qHashOptional(m.defaultEffort, seed));
}

EngineModel EngineModel::fromJson(const QJsonValue& json) {
    EngineModel m;
    // A model may be a bare string, which becomes its id: "m1" gives a model with id "m1" and no
    // other detail.
    if (json.isString()) {
        m.id = json.toString();
        return m;
    }
    const JsonReader r(json);
    std::optional<QString> id = r.firstString({QStringLiteral("id"), QStringLiteral("model")});
    // The next line dereferences id, so this relies on fail not returning. A model without an id
    // could not be matched in mergeFamilies.
    if (!id) r.fail(QStringLiteral("id"), QStringLiteral("missing"));
    m.id = std::move(*id);
    m.name = r.firstString({QStringLiteral("displayName"), QStringLiteral("name"), QStringLiteral("label")});
    m.family = r.looseString(QStringLiteral("family"));
    m.tags = r.looseStrings(QStringLiteral("tags"));
    m.tier = r.looseString(QStringLiteral("tier"));
    // The first tag stands in for a missing tier: tags ["fast", "small"] without a tier give the
    // tier "fast". The emptiness check is needed because constFirst must not be called on an empty
    // list.
    if (!m.tier && m.tags && !m.tags->isEmpty()) m.tier = m.tags->constFirst();
    m.isNew = r.looseBool(QStringLiteral("isNew"));
    // This tests whether a value was read, not whether it is true. With "isNew": false and "new":
    // true the result is therefore false.
    if (!m.isNew) m.isNew = r.looseBool(QStringLiteral("new"));
    m.vision = r.looseBool(QStringLiteral("vision"));
    m.efforts = r.looseStrings(QStringLiteral("efforts"));
    // The second spelling counts only if the first gave no list; an empty list under "efforts" is
    // still a list and wins.
    if (!m.efforts) m.efforts = r.looseStrings(QStringLiteral("effortLevels"));
    m.defaultEffort = r.looseString(QStringLiteral("defaultEffort"));
    return m;
}

QJsonObject EngineModel::toJson() const {
    return JsonWriter()
        .set(QStringLiteral("id"), id)
        .set(QStringLiteral("displayName"), name)
        .set(QStringLiteral("family"), family)
        .set(QStringLiteral("tier"), tier)
        .set(QStringLiteral("isNew"), isNew)
        .set(QStringLiteral("efforts"), efforts)
        .set(QStringLiteral("defaultEffort"), defaultEffort)
        .object();
}

EngineFamily EngineFamily::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    EngineFamily family;
    family.name = r.firstString({QStringLiteral("name"), QStringLiteral("family"), QStringLiteral("label"),
                                 QStringLiteral("title")})
                      .value_or(QString());
    family.models = r.looseElements<EngineModel>(QStringLiteral("models")).value_or(QList<EngineModel>());
    return family;
}

QJsonObject EngineFamily::toJson() const {
    return JsonWriter().set(QStringLiteral("name"), name).set(QStringLiteral("models"), Json::encodeList(models))
        .object();
}

QuickPick QuickPick::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    // Five of the six members are optional strings, so the order must follow the struct; two of
    // them swapped would still compile.
    return {r.string(QStringLiteral("pick")),        r.optString(QStringLiteral("model")),
            r.optString(QStringLiteral("modelName")), r.optString(QStringLiteral("effort")),
            r.optString(QStringLiteral("description")), r.optString(QStringLiteral("usingLine"))};
}

QJsonObject QuickPick::toJson() const {
    return JsonWriter()
        .set(QStringLiteral("pick"), pick)
        .set(QStringLiteral("model"), model)
        .set(QStringLiteral("modelName"), modelName)
        .set(QStringLiteral("effort"), effort)
        .set(QStringLiteral("description"), description)
        .set(QStringLiteral("usingLine"), usingLine)
        .object();
}

EngineField EngineField::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    // Either id or key may name the field, and both are kept as sent. The choice between them is
    // made in providerRow.
    return {r.optString(QStringLiteral("id")), r.optString(QStringLiteral("key")), r.string(QStringLiteral("label")),
            r.optBool(QStringLiteral("secret")), r.optString(QStringLiteral("placeholder"))};
}

QJsonObject EngineField::toJson() const {
    return JsonWriter()
        .set(QStringLiteral("id"), id)
        .set(QStringLiteral("key"), key)
        .set(QStringLiteral("label"), label)
        .set(QStringLiteral("secret"), secret)
        .set(QStringLiteral("placeholder"), placeholder)
        .object();
}

EngineProvider EngineProvider::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    EngineProvider p;
    p.id = r.string(QStringLiteral("id"));
    p.name = r.string(QStringLiteral("name"));
    p.kind = r.optString(QStringLiteral("kind"));
    p.status = r.optString(QStringLiteral("status"));
    // An absent list stays apart from an empty one, and providerRow passes that difference on.
    p.fields = r.optList<EngineField>(QStringLiteral("fields"));
    p.docs = r.optString(QStringLiteral("docs"));
    p.signIn = r.optString(QStringLiteral("signIn"));
    return p;
}

QJsonObject EngineProvider::toJson() const {
    return JsonWriter()
        .set(QStringLiteral("id"), id)
        .set(QStringLiteral("name"), name)
        .set(QStringLiteral("kind"), kind)
        .set(QStringLiteral("status"), status)
        .set(QStringLiteral("fields"), fields)
        .set(QStringLiteral("docs"), docs)
        .set(QStringLiteral("signIn"), signIn)
        .object();
}

ModelProviderRow EngineProvider::providerRow() const {
    ModelProviderRow row;
    row.id = id;
    row.name = name;
    row.docs = docs;
    // Only the exact word "subscription" gives the first label; an absent or unknown kind reads as
    // "API key".
    row.kindWords = kind == QStringLiteral("subscription") ? QStringLiteral("Subscription") : QStringLiteral("API key");
    // The status is reduced to two words: anything but "coming_soon", an absent status included,
    // becomes "available".
    row.state = status == QStringLiteral("coming_soon") ? QStringLiteral("coming_soon") : QStringLiteral("available");
    if (signIn) row.words = QStringLiteral("Signs in with ") + *signIn + QStringLiteral(" on a connected computer.");
    // Without a field list the row's fields are left untouched; an empty list is passed on as an
    // empty list.
    if (fields) {
        QList<ModelProviderRow::Field> rowFields;
        rowFields.reserve(fields->size());
        for (const EngineField& field : *fields) {
            ModelProviderRow::Field rowField;
            // The id comes first, then the key, then the fixed name "token". A field with no id
            // and the key "apiKey" is named "apiKey". Presence decides, so an id that is present
            // but empty is still used.
            rowField.key = field.id.value_or(field.key.value_or(QStringLiteral("token")));
            rowField.label = field.label;
            rowField.secret = field.secret;
            rowField.placeholder = field.placeholder;
            rowFields.append(std::move(rowField));
        }
        row.fields = std::move(rowFields);
    }
    return row;
}

namespace {

// Folds an engine's "families" into its flat model list: a family's models take its name as their
// family; a model first met in a family is appended; one already listed flat lends the flat entry
// the details it lacks; one first met in an earlier family adds nothing.
void mergeFamilies(QList<EngineModel>& models, const QList<EngineFamily>& families) {
    // seen holds the ids in the list so far, while byId holds only those that were listed flat.
    // Take a flat list [a] with family F holding a and b, and family G holding b: a gains the
    // family F, b is appended with the family F, and G's b is skipped, being in seen but not in
    // byId.
    QSet<QString> seen;
    QHash<QString, EngineModel> byId;
    for (const EngineModel& model : models) {
        seen.insert(model.id);
        // For an id listed twice the first entry is kept, which matches the search below that also
        // stops at the first.
        if (!byId.contains(model.id)) byId.insert(model.id, model);
    }
    for (const EngineFamily& family : families) {
        // Taken by value, because the copy is given a family and may then be moved into the list,
        // while the families themselves are const.
        for (EngineModel model : family.models) {
            // A family named by the model itself outranks the name of the group it is listed in.
            if (!model.family && !family.name.isEmpty()) model.family = family.name;
            if (!seen.contains(model.id)) {
                // This has to come before the append, which moves the model and leaves its id
                // unusable.
                seen.insert(model.id);
                models.append(std::move(model));
                continue;
            }
            const auto known = byId.find(model.id);
            if (known == byId.end()) continue;
            // A reference into the hash, so what one family fills in is kept for the next. If F
            // and G both list a flat model without a family, it stays with F, and G can supply
            // only details still missing.
            EngineModel& merged = known.value();
            if (!merged.family) merged.family = model.family;
            if (!merged.name) merged.name = model.name;
            if (!merged.tier) merged.tier = model.tier;
            if (!merged.isNew) merged.isNew = model.isNew;
            if (!merged.efforts) merged.efforts = model.efforts;
            if (!merged.defaultEffort) merged.defaultEffort = model.defaultEffort;
            // The entry is searched for afresh because an append may move the list's storage,
            // which would leave a stored pointer or iterator dangling.
            const auto first = std::find_if(models.begin(), models.end(),
                                            [&](const EngineModel& m) { return m.id == merged.id; });
            if (first != models.end()) *first = merged;
        }
    }
}

}

EngineChoice EngineChoice::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    EngineChoice e;
    e.id = r.string(QStringLiteral("id"));
    // Assigned only when a value was read, so that otherwise the member keeps the default from its
    // declaration.
    if (auto kind = r.looseString(QStringLiteral("kind"))) e.kind = std::move(*kind);
    e.provider = r.looseString(QStringLiteral("provider")).value_or(QString());
    e.label = r.looseString(QStringLiteral("label")).value_or(QString());
    e.modelInfo = r.looseElements<EngineModel>(QStringLiteral("models")).value_or(QList<EngineModel>());
    // Must run before the ids are collected below, or models found only in a family would be
    // missing from them.
    if (auto families = r.looseElements<EngineFamily>(QStringLiteral("families"))) mergeFamilies(e.modelInfo, *families);
    // With no models at all, the id list is left unset instead of being set to an empty list.
    if (!e.modelInfo.isEmpty()) {
        QStringList ids;
        ids.reserve(e.modelInfo.size());
        // The const view keeps the loop from detaching the list, which would copy it if its data
        // were shared.
        for (const EngineModel& model : std::as_const(e.modelInfo)) ids.append(model.id);
        e.models = std::move(ids);
    }
    e.defaultModel = r.looseString(QStringLiteral("defaultModel"));
    // An engine that does not say it is ready counts as not ready, so engineList does not move it
    // to the front.
    e.ready = r.looseBool(QStringLiteral("ready")).value_or(false);
    e.machine = r.looseString(QStringLiteral("machine"));
    e.reason = r.looseString(QStringLiteral("reason"));
    e.keySource = r.looseString(QStringLiteral("keySource"));
    e.route = r.looseString(QStringLiteral("route"));
    e.product = r.looseString(QStringLiteral("product"));
    e.activeAt = r.looseString(QStringLiteral("activeAt"));
    e.quickPicks = r.looseElements<QuickPick>(QStringLiteral("quickPicks"));
    return e;
}

const QStringList& EngineChoice::codingKeys() {
    // Built once, on the first call, so the returned reference stays valid for later callers. The
    // list follows what fromJson reads; "families" is in it although toJson does not write that
    // key.
    static const QStringList keys{
        QStringLiteral("id"),           QStringLiteral("kind"),     QStringLiteral("provider"),
        QStringLiteral("label"),        QStringLiteral("models"),   QStringLiteral("families"),
        QStringLiteral("defaultModel"), QStringLiteral("ready"),    QStringLiteral("machine"),
        QStringLiteral("reason"),       QStringLiteral("keySource"), QStringLiteral("route"),
        QStringLiteral("product"),      QStringLiteral("activeAt"), QStringLiteral("quickPicks")};
    return keys;
}

QJsonObject EngineChoice::toJson() const {
    return JsonWriter()
        .set(QStringLiteral("id"), id)
        .set(QStringLiteral("kind"), kind)
        .set(QStringLiteral("provider"), provider)
        .set(QStringLiteral("label"), label)
        .set(QStringLiteral("models"), Json::encodeList(modelInfo))
        .set(QStringLiteral("defaultModel"), defaultModel)
        .set(QStringLiteral("ready"), ready)
        .set(QStringLiteral("machine"), machine)
        .set(QStringLiteral("reason"), reason)
        .set(QStringLiteral("keySource"), keySource)
        .set(QStringLiteral("route"), route)
        .set(QStringLiteral("product"), product)
        .set(QStringLiteral("activeAt"), activeAt)
        .object();
}

SavedEnginePick SavedEnginePick::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    // The engine is the only required part; the other three keep their absence, and the time stays
    // unparsed text.
    return {r.string(QStringLiteral("engine")), r.optString(QStringLiteral("model")),
            r.optString(QStringLiteral("machine")), r.optString(QStringLiteral("at"))};
}

QJsonObject SavedEnginePick::toJson() const {
    return JsonWriter()
        .set(QStringLiteral("engine"), engine)
        .set(QStringLiteral("model"), model)
        .set(QStringLiteral("machine"), machine)
        .set(QStringLiteral("at"), at)
        .object();
}

EnginesCatalog EnginesCatalog::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    EnginesCatalog c;
    // The Lenient wrapper gives each engine its own slot, so one that cannot be used leaves an
    // empty slot to skip.
    c.engines = r.list<Lenient<EngineChoice>>(QStringLiteral("engines"));
    c.defaultEngine = r.optString(QStringLiteral("defaultEngine"));
    c.defaultWhy = r.optString(QStringLiteral("defaultWhy"));
    c.needsAi = r.optBool(QStringLiteral("needsAi"));
    c.providers = r.optList<Lenient<EngineProvider>>(QStringLiteral("providers"));
    c.picked = r.optRecord<SavedEnginePick>(QStringLiteral("picked"));
    return c;
}

QList<EngineChoice> EnginesCatalog::engineList() const {
    QList<EngineChoice> subscriptions;
    QList<EngineChoice> others;
    for (const Lenient<EngineChoice>& slot : engines) {
        if (!slot.value) continue;
        // Both conditions are needed to go in front: a subscription that is not ready stays among
        // the others, in catalog order.
        const bool readySubscription = slot.value->kind == QLatin1String("subscription") && slot.value->ready;
        (readySubscription ? subscriptions : others).append(*slot.value);
    }
    // The latest activeAt comes first and an absent one last; ties keep the catalog's order
    // because the sort is stable. The values are compared as text, which matches time order only
    // if they share one format and zone. Ready subscriptions dated 2026-01-15 and 2026-02-01 come
    // out with February first, followed by the other engines.
    std::stable_sort(subscriptions.begin(), subscriptions.end(), [](const EngineChoice& a, const EngineChoice& b) {
        return a.activeAt.value_or(QString()) > b.activeAt.value_or(QString());
    });
    return subscriptions + others;
}

QList<EngineProvider> EnginesCatalog::providerList() const {
    // Callers get an empty list both when the key was absent and when no provider could be used.
    return providers ? compacted(*providers) : QList<EngineProvider>();
}

AIEngine AIEngine::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    // The first two are required. An absent kind or state is kept as absent, with no default word
    // put in its place.
    return {r.string(QStringLiteral("id")),       r.string(QStringLiteral("name")),
            r.optString(QStringLiteral("kind")),  r.optString(QStringLiteral("state")),
            r.optString(QStringLiteral("machine")), r.optString(QStringLiteral("source"))};
}

size_t qHash(const QuickPick& p, size_t seed) noexcept {
    // The pick is hashed first with the caller's seed, and its result seeds the optional fields
    // around it.
    seed = qHashOptional(p.modelName, qHashOptional(p.model, qHash(p.pick, seed)));
    return qHashOptional(p.usingLine, qHashOptional(p.description, qHashOptional(p.effort, seed)));
}

size_t qHash(const EngineChoice& e, size_t seed) noexcept {
    seed = qHashMulti(seed, e.id, e.kind, e.provider, e.label);
    // The ids are hashed as well as the full records below, since both are members of the engine.
    seed = qHashOptional(e.models, seed);
    seed = qHashRange(e.modelInfo.begin(), e.modelInfo.end(), seed);
    seed = qHashOptional(e.machine, qHashMulti(qHashOptional(e.defaultModel, seed), e.ready));
    seed = qHashOptional(e.route, qHashOptional(e.keySource, qHashOptional(e.reason, seed)));
    return qHashOptional(e.quickPicks, qHashOptional(e.activeAt, qHashOptional(e.product, seed)));
}

size_t qHash(const AIEngine& e, size_t seed) noexcept {
    seed = qHashMulti(seed, e.id, e.name);
    return qHashOptional(e.source, qHashOptional(e.machine, qHashOptional(e.state, qHashOptional(e.kind, seed))));
}

const QStringList& EngineModel::codingKeys() {
    // The order here is not the order of preference: the reader names "displayName" ahead of
    // "name". A spelling added to fromJson belongs here too.
    static const QStringList keys{QStringLiteral("id"), QStringLiteral("model"), QStringLiteral("name"), QStringLiteral("displayName"), QStringLiteral("label"), QStringLiteral("family"), QStringLiteral("tier"), QStringLiteral("tags"), QStringLiteral("isNew"), QStringLiteral("new"), QStringLiteral("vision"), QStringLiteral("efforts"), QStringLiteral("effortLevels"), QStringLiteral("defaultEffort")};
    return keys;
}

const QStringList& EngineFamily::codingKeys() {
    static const QStringList keys{QStringLiteral("name"), QStringLiteral("family"), QStringLiteral("label"), QStringLiteral("title"), QStringLiteral("models")};
    return keys;
}

size_t qHash(const EngineFamily& f, size_t seed) noexcept {
    // The models are mixed in by their own hash and in sequence, so the same models in another
    // order normally give another result.
    return qHashRange(f.models.begin(), f.models.end(), qHash(f.name, seed));
}

size_t qHash(const EngineField& f, size_t seed) noexcept {
    seed = qHash(f.label, qHashOptional(f.key, qHashOptional(f.id, seed)));
    return qHashOptional(f.placeholder, qHashOptional(f.secret, seed));
}

size_t qHash(const EngineProvider& p, size_t seed) noexcept {
    seed = qHashOptional(p.status, qHashOptional(p.kind, qHashMulti(seed, p.id, p.name)));
    // The field list is hashed through EngineField's own qHash, so a member added there reaches
    // this hash without a change here.
    return qHashOptional(p.signIn, qHashOptional(p.docs, qHashOptional(p.fields, seed)));
}

size_t qHash(const SavedEnginePick& p, size_t seed) noexcept {
    return qHashOptional(p.at, qHashOptional(p.machine, qHashOptional(p.model, qHash(p.engine, seed))));
}
