/*
 * Converts model routes, job picks and provider rows between JSON and typed records, and gives
 * several of them hashes. Each reader wraps its value in a JsonReader, which hands nested objects
 * to their own type's fromJson, so one call on a view reads everything below it. The writers use
 * the same key texts as the readers, so a renamed key has to change in both. The two views are
 * only read here, not written.
 */
#include "Quorlith/Wire/ModelRecords.h"
#include "Quorlith/Wire/RecordHash.h"

// The braces fill the fields by position, so the reads must stay in the order the struct declares:
// id, usable, connector.
ModelsView::Route ModelsView::Route::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    return {r.string(QStringLiteral("id")), r.optBool(QStringLiteral("usable")), r.optString(QStringLiteral("connector"))};
}

QJsonObject ModelsView::Route::toJson() const {
    return JsonWriter().set(QStringLiteral("id"), id).set(QStringLiteral("usable"), usable)
        .set(QStringLiteral("connector"), connector).object();
}

// A pick may name a route and leave the model open; the route itself is required.
ModelsView::Pick ModelsView::Pick::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    return {r.string(QStringLiteral("route")), r.optString(QStringLiteral("model"))};
}

QJsonObject ModelsView::Pick::toJson() const {
    return JsonWriter().set(QStringLiteral("route"), route).set(QStringLiteral("model"), model).object();
}

ModelsView::Job ModelsView::Job::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    return {r.string(QStringLiteral("jobClass")), r.optString(QStringLiteral("title")),
            r.optRecord<Pick>(QStringLiteral("choice")), r.optBool(QStringLiteral("isDefault"))};
}

QJsonObject ModelsView::Job::toJson() const {
    return JsonWriter()
        .set(QStringLiteral("jobClass"), jobClass)
        .set(QStringLiteral("title"), title)
        .set(QStringLiteral("choice"), choice)
        .set(QStringLiteral("isDefault"), isDefault)
        .object();
}

// Neither list is wrapped in Lenient as the providers are, so one bad route or job fails the whole
// view.
ModelsView ModelsView::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    ModelsView view;
    view.isHouse = r.optBool(QStringLiteral("isHouse"));
    view.routes = r.list<Route>(QStringLiteral("routes"));
    view.jobs = r.list<Job>(QStringLiteral("jobs"));
    view.defaultModel = r.optRecord<Pick>(QStringLiteral("defaultModel"));
    return view;
}

LogoRef LogoRef::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    return {r.string(QStringLiteral("url")), r.optBool(QStringLiteral("mono"))};
}

QJsonObject LogoRef::toJson() const {
    return JsonWriter().set(QStringLiteral("url"), url).set(QStringLiteral("mono"), mono).object();
}

// tools and vision are neighbours of the same type, so swapping their reads would compile and
// silently exchange the two answers.
ModelCatalogEntry ModelCatalogEntry::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    return {r.string(QStringLiteral("id")), r.string(QStringLiteral("name")), r.optBool(QStringLiteral("tools")),
            r.optBool(QStringLiteral("vision")), r.optNumber(QStringLiteral("contextWindow"))};
}

QJsonObject ModelCatalogEntry::toJson() const {
    return JsonWriter()
        .set(QStringLiteral("id"), id)
        .set(QStringLiteral("name"), name)
        .set(QStringLiteral("tools"), tools)
        .set(QStringLiteral("vision"), vision)
        .set(QStringLiteral("contextWindow"), contextWindow)
        .object();
}

ModelProviderRow::Field ModelProviderRow::Field::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    return {r.string(QStringLiteral("key")), r.string(QStringLiteral("label")), r.optBool(QStringLiteral("secret")),
            r.optBool(QStringLiteral("optional")), r.optString(QStringLiteral("placeholder"))};
}

QJsonObject ModelProviderRow::Field::toJson() const {
    return JsonWriter()
        .set(QStringLiteral("key"), key)
        .set(QStringLiteral("label"), label)
        .set(QStringLiteral("secret"), secret)
        .set(QStringLiteral("optional"), optional)
        .set(QStringLiteral("placeholder"), placeholder)
        .object();
}

ModelProviderRow ModelProviderRow::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    ModelProviderRow row;
    row.id = r.string(QStringLiteral("id"));
    row.name = r.string(QStringLiteral("name"));
    row.kindWords = r.optString(QStringLiteral("kindWords"));
    row.logo = r.optRecord<LogoRef>(QStringLiteral("logo"));
    // The state is kept as the text received, with no check against the known ones, so code that
    // branches on it needs a case for others.
    row.state = r.string(QStringLiteral("state"));
    row.words = r.optString(QStringLiteral("words"));
    row.keyLast4 = r.optString(QStringLiteral("keyLast4"));
    row.route = r.optString(QStringLiteral("route"));
    // None and an empty list are different values, and the row's equality tells them apart. One
    // bad element in fields or models fails the whole row.
    row.fields = r.optList<Field>(QStringLiteral("fields"));
    row.models = r.optList<ModelCatalogEntry>(QStringLiteral("models"));
    row.needsModel = r.optBool(QStringLiteral("needsModel"));
    row.docs = r.optString(QStringLiteral("docs"));
    return row;
}

QJsonObject ModelProviderRow::toJson() const {
    return JsonWriter()
        .set(QStringLiteral("id"), id)
        .set(QStringLiteral("name"), name)
        .set(QStringLiteral("kindWords"), kindWords)
        .set(QStringLiteral("logo"), logo)
        .set(QStringLiteral("state"), state)
        .set(QStringLiteral("words"), words)
        .set(QStringLiteral("keyLast4"), keyLast4)
        .set(QStringLiteral("route"), route)
        .set(QStringLiteral("fields"), fields)
        .set(QStringLiteral("models"), models)
        .set(QStringLiteral("needsModel"), needsModel)
        .set(QStringLiteral("docs"), docs)
        .object();
}

ModelProvidersView ModelProvidersView::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    // A failed row leaves an empty slot, so positions still match the JSON list.
    return {r.optBool(QStringLiteral("isHouse")), r.list<Lenient<ModelProviderRow>>(QStringLiteral("providers"))};
}

QList<ModelProviderRow> ModelProvidersView::rows() const {
    // Dropping the empty slots shifts later rows: if the second of three providers failed, the
    // third is at position 2 in providers but at 1 in the result.
    return compacted(providers);
}

size_t qHash(const ModelsView::Route& r, size_t seed) noexcept {
    // The calls run from the inside out: the seed goes into id, that result into usable, and that
    // into connector. A field added to the struct joins the defaulted equality by itself but has
    // to be added here by hand.
    return qHashOptional(r.connector, qHashOptional(r.usable, qHash(r.id, seed)));
}

size_t qHash(const LogoRef& l, size_t seed) noexcept {
    return qHashOptional(l.mono, qHash(l.url, seed));
}

size_t qHash(const ModelCatalogEntry& m, size_t seed) noexcept {
    seed = qHashMulti(seed, m.id, m.name);
    return qHashOptional(m.contextWindow, qHashOptional(m.vision, qHashOptional(m.tools, seed)));
}

size_t qHash(const ModelProviderRow::Field& f, size_t seed) noexcept {
    seed = qHashMulti(seed, f.key, f.label);
    return qHashOptional(f.placeholder, qHashOptional(f.optional, qHashOptional(f.secret, seed)));
}

size_t qHash(const ModelProviderRow& p, size_t seed) noexcept {
    // Twelve fields go in over three statements, four in each, and seed carries the result
    // forward. Hashing the fields and models lists relies on the qHash of their element types
    // above.
    seed = qHashOptional(p.logo, qHashOptional(p.kindWords, qHashMulti(seed, p.id, p.name)));
    seed = qHashOptional(p.route, qHashOptional(p.keyLast4, qHashOptional(p.words, qHash(p.state, seed))));
    return qHashOptional(p.docs, qHashOptional(p.needsModel, qHashOptional(p.models, qHashOptional(p.fields, seed))));
}

size_t qHash(const ModelsView::Pick& p, size_t seed) noexcept {
    return qHashOptional(p.model, qHash(p.route, seed));
}
