/*
 * Reads a graph sent as parallel columns and expands it into an OrbitGraph. fromJson is strict: a
 * wrong type fails, and the error gains a path step at each level on its way out. graph() then
 * joins the columns by position; the slug column decides how many nodes there are, and a shorter
 * column leaves its field unset or, for names, falls back to the slug. Bots are settled first,
 * because both the edges and the nodes need to know them.
 */
#include "Quorlith/Wire/OrbitCompact.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <cmath>

namespace {

const QString botPrefix = QStringLiteral("bot:");

// A list of whole numbers (3.0 accepted, 3.5 not), strictly: one bad element fails the list.
QList<qint64> integers(const QJsonValue& value) {
    const QJsonArray array = Json::toArray(value);
    QList<qint64> out;
    out.reserve(array.size());
    for (qsizetype i = 0; i < array.size(); ++i) {
        // toInteger sees one value and not the list, so the element's position is added as the
        // error passes.
        try {
            out.append(Json::toInteger(array.at(i)));
        } catch (const DecodingError& error) {
            throw error.inside(Json::elementStep(i));
        }
    }
    return out;
}

QList<double> numbers(const QJsonValue& value) {
    const QJsonArray array = Json::toArray(value);
    QList<double> out;
    out.reserve(array.size());
    for (qsizetype i = 0; i < array.size(); ++i) {
        try {
            out.append(Json::toNumber(array.at(i)));
        } catch (const DecodingError& error) {
            throw error.inside(Json::elementStep(i));
        }
    }
    return out;
}

// An absent key gives none, but a column that is present and bad fails. A bad third degree is
// reported with the step for element 2, wrapped in the step for degree.
template <class T, class F>
std::optional<T> optColumn(const JsonReader& r, const QString& key, F read) {
    if (!r.has(key)) return std::nullopt;
    try {
        return read(r.value(key));
    } catch (const DecodingError& error) {
        throw error.inside(QLatin1Char('.') + key);
    }
}

// Takes off one prefix: bot:ada gives ada, and plain ada stays. The 4 is the length of botPrefix
// and has to follow it.
QString withoutBotPrefix(const QString& slug) { return slug.startsWith(botPrefix) ? slug.mid(4) : slug; }

// Days since 1970-01-01 to a civil date (proleptic Gregorian), after Howard Hinnant's algorithm: one
// formatter for every node without the cost of a QDateTime per node.
void civilFromDays(qint64 z, qint64& y, unsigned& m, unsigned& d) {
    // Counts from the first of March of year 0, so a leap day is the last day of its year. Day 0
    // becomes 719468: era 4, day 135080 of that era, year 369 of it and day 306 of the March-based
    // year, which comes out as 1970-01-01.
    z += 719468;
    // Integer division truncates toward zero, so negative days are shifted first to round down;
    // doe then stays within 0 to 146096.
    const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = qint64(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    // January and February close the March-based year, so they belong to the next calendar year:
    // 1969 becomes 1970 for day 0.
    if (m <= 2) ++y;
}

// At least `width` digits; more when the value needs them (a year past 9999).
void put(char*& out, qint64 value, int width) {
    int digits = 1;
    for (qint64 rest = value; rest >= 10; rest /= 10) ++digits;
    width = std::max(width, digits);
    // Fills from the last digit back, so 7 at width 2 gives 07. No terminator is written; the
    // caller works out the length from out.
    for (int i = width - 1; i >= 0; --i) {
        out[i] = char('0' + value % 10);
        value /= 10;
    }
    out += width;
}

// The service's time is outside input: a value past any date (1e300) must not overflow the whole
// seconds. About 285 million years, still exact in a double.
constexpr double latestSeconds = 9.0e15;

}

QString OrbitCompact::isoSeconds(double seconds) {
    // The cap has to come before the cast, because converting a double beyond the qint64 range is
    // undefined.
    const qint64 whole = qint64(std::floor(std::min(seconds, latestSeconds)));
    // Rounds down before 1970 too: -1 gives day -1 and rest 86399, thus 23:59:59. 1700000000 gives
    // day 19675 and rest 80000, thus 22:13:20.
    const qint64 days = whole >= 0 ? whole / 86400 : (whole - 86399) / 86400;
    const qint64 rest = whole - days * 86400;
    qint64 year = 0;
    unsigned month = 0, day = 0;
    civilFromDays(days, year, month, day);
    // At the cap the year has nine digits and the rest takes 16 characters, so 25 of the 32 are
    // used.
    char text[32];
    char* out = text;
    put(out, year, 4);
    *out++ = '-';
    put(out, month, 2);
    *out++ = '-';
    put(out, day, 2);
    *out++ = 'T';
    put(out, rest / 3600, 2);
    *out++ = ':';
    put(out, rest / 60 % 60, 2);
    *out++ = ':';
    put(out, rest % 60, 2);
    *out++ = 'Z';
    return QString::fromLatin1(text, out - text);
}

OrbitCompact::Columns OrbitCompact::Columns::fromJson(const QJsonValue& value) {
    const JsonReader r(value);
    Columns columns;
    columns.slug = r.strings(QStringLiteral("slug"));
    columns.name = r.strings(QStringLiteral("name"));
    columns.kind = r.optStrings(QStringLiteral("kind"));
    columns.degree = optColumn<QList<qint64>>(r, QStringLiteral("degree"), integers);
    columns.community = optColumn<QList<qint64>>(r, QStringLiteral("community"), integers);
    columns.updatedAt = optColumn<QList<double>>(r, QStringLiteral("updatedAt"), numbers);
    columns.flags = optColumn<QList<qint64>>(r, QStringLiteral("flags"), integers);
    columns.preview = r.optStrings(QStringLiteral("preview"));
    return columns;
}

OrbitCompact::Bot OrbitCompact::Bot::fromJson(const QJsonValue& value) {
    const JsonReader r(value);
    return Bot{r.integer(QStringLiteral("index")), r.string(QStringLiteral("slug")), r.optString(QStringLiteral("name")),
               r.optString(QStringLiteral("state")), r.optBool(QStringLiteral("lead"))};
}

OrbitCompact OrbitCompact::fromJson(const QJsonValue& value) {
    const JsonReader r(value);
    OrbitCompact compact;
    compact.revision = r.optString(QStringLiteral("revision"));
    compact.total = r.optInteger(QStringLiteral("total"));
    compact.nodes = r.record<Columns>(QStringLiteral("nodes"));
    try {
        compact.edges = integers(r.value(QStringLiteral("edges")));
    } catch (const DecodingError& error) {
        throw error.inside(QStringLiteral(".edges"));
    }
    compact.communities = r.optList<OrbitGraph::Community>(QStringLiteral("communities"));
    compact.bots = r.optList<Bot>(QStringLiteral("bots"));
    return compact;
}

OrbitGraph OrbitCompact::graph() const {
    const Columns& c = nodes;
    const qsizetype n = c.slug.size();

    // Bot ids by node position: the bot list first (a later entry for the same index wins), then any
    // node whose kind is "bot".
    QHash<qsizetype, QString> botIds;
    if (bots)
        for (const Bot& bot : *bots)
            if (bot.index >= 0 && bot.index < n) botIds.insert(qsizetype(bot.index), withoutBotPrefix(bot.slug));
    // The kind column only fills gaps: a node the bot list has already named keeps that id.
    if (c.kind) {
        const qsizetype kinds = std::min(n, c.kind->size());
        for (qsizetype i = 0; i < kinds; ++i)
            if (!botIds.contains(i) && c.kind->at(i) == QLatin1String("bot")) botIds.insert(i, withoutBotPrefix(c.slug.at(i)));
    }

    OrbitGraph graph;
    QHash<qsizetype, QStringList> usedBy;
    graph.edges.reserve(edges.size() / 2);
    // An odd last position has no partner and is dropped: 0, 1, 2 gives one edge, from 0 to 1.
    for (qsizetype e = 0; e + 1 < edges.size(); e += 2) {
        const qint64 a = edges.at(e), b = edges.at(e + 1);
        if (a < 0 || b < 0 || a >= n || b >= n) continue;
        graph.edges.append(OrbitGraph::Edge{c.slug.at(a), c.slug.at(b), std::nullopt});
        // Only an edge from a bot to a node that is not a bot counts as use. With bot:ada at 0 and
        // a note at 1, the pair 0, 1 puts ada in the note's usedBy, while 1, 0 adds nothing.
        const auto fromBot = botIds.constFind(qsizetype(a));
        if (fromBot != botIds.constEnd() && !botIds.contains(qsizetype(b))) usedBy[qsizetype(b)].append(*fromBot);
    }

    QSet<qsizetype> leads;
    if (bots)
        for (const Bot& bot : *bots)
            if (bot.lead.value_or(false)) leads.insert(qsizetype(bot.index));

    qint64 stale = 0, conflicts = 0, orphans = 0;
    graph.nodes.reserve(n);
    for (qsizetype i = 0; i < n; ++i) {
        OrbitGraph::Node node;
        node.slug = c.slug.at(i);
        node.name = i < c.name.size() ? c.name.at(i) : node.slug;
        if (c.kind && i < c.kind->size()) node.kind = c.kind->at(i);
        if (const auto bot = botIds.constFind(i); bot != botIds.constEnd())
            node.ref = OrbitGraph::Ref{QStringLiteral("bot"), *bot};
        if (c.updatedAt && i < c.updatedAt->size() && c.updatedAt->at(i) > 0) node.updatedAt = isoSeconds(c.updatedAt->at(i));
        if (c.degree && i < c.degree->size()) node.degree = c.degree->at(i);
        if (c.community && i < c.community->size()) node.community = c.community->at(i);
        if (const auto used = usedBy.constFind(i); used != usedBy.constEnd()) node.usedBy = *used;
        // The flags are bits that add up: 5 is 1 and 4, so stale and conflicting. A node past the
        // end of the column has none set.
        const qint64 flags = c.flags && i < c.flags->size() ? c.flags->at(i) : 0;
        if (flags & 1) {
            node.stale = true;
            ++stale;
        }
        if (flags & 2) {
            node.orphan = true;
            ++orphans;
        }
        if (flags & 4) {
            // The conflicting notes are not named in this form: one empty slug says "some".
            node.conflictsWith = QStringList{QString()};
            ++conflicts;
        }
        if ((flags & 16) || leads.contains(i)) node.lead = true;
        if (c.preview && i < c.preview->size() && !c.preview->at(i).isEmpty()) node.preview = c.preview->at(i);
        graph.nodes.append(std::move(node));
    }

    graph.health = OrbitGraph::Health{stale, conflicts, orphans};
    graph.truncated = false;
    // The total is never below the nodes delivered: with 5 nodes, a total of 3 or none gives 5,
    // and 100 stays 100.
    graph.total = (!total || *total < n) ? qint64(n) : *total;
    graph.communities = communities;
    graph.revision = revision;
    return graph;
}
