/*
 * Reads a dashboard from JSON, writes it back under the same keys, and hashes the three records
 * that define equality. QLDashboardView is the root: its reader hands the board, the tiles, the
 * templates and the catalog to their own fromJson, and its writer calls the matching toJson.
 * Nothing here checks that a tile named by a board or a template is among the tiles or in the
 * catalog, so callers must expect names that lead nowhere.
 */
#include "Quorlith/Wire/DashboardRecords.h"

#include <QHashFunctions>

QLTile QLTile::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    QLTile t;
    t.source = r.string(QStringLiteral("source"));
    t.title = r.string(QStringLiteral("title"));
    t.state = r.string(QStringLiteral("state"));
    // An absent figure stays distinct from a figure of 0; the text in display is read separately
    // and is not derived from it.
    t.value = r.optNumber(QStringLiteral("value"));
    t.display = r.string(QStringLiteral("display"));
    t.sub = r.optString(QStringLiteral("sub"));
    t.kind = r.string(QStringLiteral("kind"));
    t.opens = r.optString(QStringLiteral("opens"));
    return t;
}

QJsonObject QLTile::toJson() const {
    return JsonWriter()
        .set(QStringLiteral("source"), source)
        .set(QStringLiteral("title"), title)
        .set(QStringLiteral("state"), state)
        .set(QStringLiteral("value"), value)
        .set(QStringLiteral("display"), display)
        .set(QStringLiteral("sub"), sub)
        .set(QStringLiteral("kind"), kind)
        .set(QStringLiteral("opens"), opens)
        .object();
}

QLDashTemplate QLDashTemplate::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    // Three neighbouring members are plain strings, so this order must follow the struct's: id,
    // title, description, then tiles. A swap would compile unnoticed.
    return {r.string(QStringLiteral("id")), r.string(QStringLiteral("title")), r.string(QStringLiteral("description")),
            r.strings(QStringLiteral("tiles"))};
}

QJsonObject QLDashTemplate::toJson() const {
    return JsonWriter()
        .set(QStringLiteral("id"), id)
        .set(QStringLiteral("title"), title)
        .set(QStringLiteral("description"), description)
        .set(QStringLiteral("tiles"), QJsonArray::fromStringList(tiles))
        .object();
}

QLCatalogTile QLCatalogTile::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    return {r.string(QStringLiteral("id")), r.string(QStringLiteral("title")), r.string(QStringLiteral("kind")),
            r.boolean(QStringLiteral("allowed"))};
}

QJsonObject QLCatalogTile::toJson() const {
    return JsonWriter()
        .set(QStringLiteral("id"), id)
        .set(QStringLiteral("title"), title)
        .set(QStringLiteral("kind"), kind)
        .set(QStringLiteral("allowed"), allowed)
        .object();
}

QLDashboardView::Board QLDashboardView::Board::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    // The member is called templateId because template is a reserved word in C++; the JSON key
    // keeps the short name.
    return {r.optString(QStringLiteral("template")), r.strings(QStringLiteral("tiles"))};
}

QJsonObject QLDashboardView::Board::toJson() const {
    return JsonWriter()
        .set(QStringLiteral("template"), templateId)
        .set(QStringLiteral("tiles"), QJsonArray::fromStringList(tiles))
        .object();
}

QLDashboardView QLDashboardView::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    QLDashboardView v;
    v.stored = r.boolean(QStringLiteral("stored"));
    // The board's own tiles are names only; the records with titles and figures come from the next
    // key.
    v.dashboard = r.record<Board>(QStringLiteral("dashboard"));
    // The elements are not wrapped in Lenient, as the engines of a catalog are, so a tile that
    // cannot be read fails the whole view.
    v.tiles = r.list<QLTile>(QStringLiteral("tiles"));
    v.templates = r.list<QLDashTemplate>(QStringLiteral("templates"));
    v.catalog = r.list<QLCatalogTile>(QStringLiteral("catalog"));
    v.note = r.optString(QStringLiteral("note"));
    return v;
}

QJsonObject QLDashboardView::toJson() const {
    return JsonWriter()
        .set(QStringLiteral("stored"), stored)
        .set(QStringLiteral("dashboard"), dashboard.toJson())
        .set(QStringLiteral("tiles"), Json::encodeList(tiles))
        .set(QStringLiteral("templates"), Json::encodeList(templates))
        .set(QStringLiteral("catalog"), Json::encodeList(catalog))
        .set(QStringLiteral("note"), note)
        .object();
}

size_t qHash(const QLTile& t, size_t seed) noexcept {
    // Presence is hashed beside the value, so an absent figure feeds in (false, 0) and a real zero
    // (true, 0). Without the flag the two would collide, although they compare unequal.
    seed = qHashMulti(seed, t.source, t.title, t.state, t.value.has_value(), t.value.value_or(0), t.display);
    return qHashMulti(seed, t.sub.has_value(), t.sub.value_or(QString()), t.kind, t.opens.has_value(), t.opens.value_or(QString()));
}

size_t qHash(const QLDashTemplate& t, size_t seed) noexcept { return qHashMulti(seed, t.id, t.title, t.description, t.tiles); }

size_t qHash(const QLCatalogTile& t, size_t seed) noexcept { return qHashMulti(seed, t.id, t.title, t.kind, t.allowed); }
