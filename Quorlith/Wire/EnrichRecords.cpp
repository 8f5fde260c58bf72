/*
 * Converts enrichment requests, results and leads to and from JSON, hashes them and supplies the
 * words shown for their sources, networks and costs. Reading and writing mirror each other key by
 * key, with nested records handled by their own conversions. The hashes pass a running seed from
 * field to field, so the result of one step must feed the next. A request has an extra step,
 * cleaned(), which turns blank texts into absent ones; toJson does not call it.
 */
#include "Quorlith/Wire/EnrichRecords.h"

#include "Quorlith/Wire/FirstRunRecords.h"

#include <QHash>

namespace {

// Makes absent, empty and all-blank texts one case: each gives nothing, and other text comes back
// without its outer blanks and line breaks.
std::optional<QString> cleanedText(const std::optional<QString>& text) {
    if (!text) return std::nullopt;
    QString trimmed = trimBlanksAndLineBreaks(*text);
    if (trimmed.isEmpty()) return std::nullopt;
    return trimmed;
}

bool blank(const std::optional<QString>& text) { return !cleanedText(text); }

}  // namespace

QJsonObject QLEnrichRequest::toJson() const {
    // Writes the fields as they stand, so blanks are gone only if the request came from cleaned().
    return JsonWriter()
        .set(QStringLiteral("company"), company)
        .set(QStringLiteral("website"), website)
        .set(QStringLiteral("email"), email)
        .set(QStringLiteral("phone"), phone)
        .set(QStringLiteral("location"), location)
        .set(QStringLiteral("leadId"), leadId)
        .set(QStringLiteral("paid"), paid)
        .object();
}

// Only these four can identify a subject. A request with just a phone and a location, or just paid
// sources, counts as empty.
bool QLEnrichRequest::isEmpty() const { return blank(company) && blank(website) && blank(email) && blank(leadId); }

QLEnrichRequest QLEnrichRequest::cleaned() const {
    // The values are given by position and must follow the order in which the struct declares its
    // members. They are nearly all optional texts, so two swapped ones would still compile.
    QLEnrichRequest copy{cleanedText(company), cleanedText(website), cleanedText(email), cleanedText(phone),
                         cleanedText(location), cleanedText(leadId), paid};
    // paid gets no text cleaning; an empty one becomes absent, so the two cases are not told apart
    // in the copy.
    if (copy.paid && copy.paid->isEmpty()) copy.paid.reset();
    return copy;
}

QLEnrichField QLEnrichField::fromJson(const QJsonValue& value) {
    const JsonReader r(value);
    // A fact needs both its value and its source as texts; only the address it was found at may be
    // missing.
    return {r.string(QStringLiteral("value")), r.string(QStringLiteral("source")), r.optString(QStringLiteral("url"))};
}

QJsonObject QLEnrichField::toJson() const {
    return JsonWriter()
        .set(QStringLiteral("value"), value)
        .set(QStringLiteral("source"), source)
        .set(QStringLiteral("url"), url)
        .object();
}

QLEnrichEmail QLEnrichEmail::fromJson(const QJsonValue& value) {
    const JsonReader r(value);
    return {r.string(QStringLiteral("value")), r.string(QStringLiteral("source")), r.optString(QStringLiteral("url")),
            r.optBool(QStringLiteral("mailOk"))};
}

QJsonObject QLEnrichEmail::toJson() const {
    return JsonWriter()
        .set(QStringLiteral("value"), value)
        .set(QStringLiteral("source"), source)
        .set(QStringLiteral("url"), url)
        .set(QStringLiteral("mailOk"), mailOk)
        .object();
}

QLEnrichSocial QLEnrichSocial::fromJson(const QJsonValue& value) {
    const JsonReader r(value);
    // network is required here, and it is the key that socialNetworkLabel turns into a name.
    return {r.string(QStringLiteral("value")), r.string(QStringLiteral("source")), r.optString(QStringLiteral("url")),
            r.string(QStringLiteral("network"))};
}

QJsonObject QLEnrichSocial::toJson() const {
    return JsonWriter()
        .set(QStringLiteral("value"), value)
        .set(QStringLiteral("source"), source)
        .set(QStringLiteral("url"), url)
        .set(QStringLiteral("network"), network)
        .object();
}

QLEnrichSourceRun QLEnrichSourceRun::fromJson(const QJsonValue& value) {
    const JsonReader r(value);
    // Filled by position: the first four are all texts, so a changed order would compile and put
    // them in the wrong fields. The cost is optional, which keeps an unreported cost apart from a
    // cost of zero.
    return {r.string(QStringLiteral("id")),     r.string(QStringLiteral("name")),   r.string(QStringLiteral("state")),
            r.string(QStringLiteral("detail")), r.boolean(QStringLiteral("paid")), r.optNumber(QStringLiteral("costUsd"))};
}

QJsonObject QLEnrichSourceRun::toJson() const {
    return JsonWriter()
        .set(QStringLiteral("id"), id)
        .set(QStringLiteral("name"), name)
        .set(QStringLiteral("state"), state)
        .set(QStringLiteral("detail"), detail)
        .set(QStringLiteral("paid"), paid)
        .set(QStringLiteral("costUsd"), costUsd)
        .object();
}

QLPaidOffer QLPaidOffer::fromJson(const QJsonValue& value) {
    const JsonReader r(value);
    // estimateUsd must be present, unlike the optional cost of a source run.
    return {r.string(QStringLiteral("source")), r.string(QStringLiteral("name")), r.strings(QStringLiteral("fills")),
            r.number(QStringLiteral("estimateUsd")), r.string(QStringLiteral("words"))};
}

QJsonObject QLPaidOffer::toJson() const {
    // The string list is made into a JSON array by hand, matching the strings() call that reads
    // it.
    return JsonWriter()
        .set(QStringLiteral("source"), source)
        .set(QStringLiteral("name"), name)
        .set(QStringLiteral("fills"), QJsonArray::fromStringList(fills))
        .set(QStringLiteral("estimateUsd"), estimateUsd)
        .set(QStringLiteral("words"), words)
        .object();
}

QLEnrichment QLEnrichment::fromJson(const QJsonValue& value) {
    const JsonReader r(value);
    // Set field by field and not by position, because nine neighbouring members share one optional
    // type and a slip in their order would go unnoticed.
    QLEnrichment e;
    e.id = r.string(QStringLiteral("id"));
    e.subject = r.string(QStringLiteral("subject"));
    e.leadId = r.optString(QStringLiteral("leadId"));
    // Each fact from here to domainSince stands alone: a missing one stays absent and does not
    // affect the others.
    e.company = r.optRecord<QLEnrichField>(QStringLiteral("company"));
    e.website = r.optRecord<QLEnrichField>(QStringLiteral("website"));
    e.description = r.optRecord<QLEnrichField>(QStringLiteral("description"));
    e.summary = r.optRecord<QLEnrichField>(QStringLiteral("summary"));
    e.industry = r.optRecord<QLEnrichField>(QStringLiteral("industry"));
    e.size = r.optRecord<QLEnrichField>(QStringLiteral("size"));
    e.location = r.optRecord<QLEnrichField>(QStringLiteral("location"));
    e.founded = r.optRecord<QLEnrichField>(QStringLiteral("founded"));
    e.domainSince = r.optRecord<QLEnrichField>(QStringLiteral("domainSince"));
    // Contacts, source runs and offers are lists of full records, so every phone or address keeps
    // its own source.
    e.phones = r.list<QLEnrichField>(QStringLiteral("phones"));
    e.emails = r.list<QLEnrichEmail>(QStringLiteral("emails"));
    e.socials = r.list<QLEnrichSocial>(QStringLiteral("socials"));
    e.sources = r.list<QLEnrichSourceRun>(QStringLiteral("sources"));
    e.offers = r.list<QLPaidOffer>(QStringLiteral("offers"));
    e.costUsd = r.number(QStringLiteral("costUsd"));
    e.checkedAt = r.string(QStringLiteral("checkedAt"));
    e.checkedBy = r.string(QStringLiteral("checkedBy"));
    e.saved = r.boolean(QStringLiteral("saved"));
    e.model = r.optString(QStringLiteral("model"));
    return e;
}

QJsonObject QLEnrichment::toJson() const {
    // The keys must match those in fromJson, or a written record would not read back the same. A
    // new field needs a line in both places, and one in qHash if it is to take part there.
    return JsonWriter()
        .set(QStringLiteral("id"), id)
        .set(QStringLiteral("subject"), subject)
        .set(QStringLiteral("leadId"), leadId)
        .set(QStringLiteral("company"), company)
        .set(QStringLiteral("website"), website)
        .set(QStringLiteral("description"), description)
        .set(QStringLiteral("summary"), summary)
        .set(QStringLiteral("industry"), industry)
        .set(QStringLiteral("size"), size)
        .set(QStringLiteral("location"), location)
        .set(QStringLiteral("founded"), founded)
        .set(QStringLiteral("domainSince"), domainSince)
        .set(QStringLiteral("phones"), Json::encodeList(phones))
        .set(QStringLiteral("emails"), Json::encodeList(emails))
        .set(QStringLiteral("socials"), Json::encodeList(socials))
        .set(QStringLiteral("sources"), Json::encodeList(sources))
        .set(QStringLiteral("offers"), Json::encodeList(offers))
        .set(QStringLiteral("costUsd"), costUsd)
        .set(QStringLiteral("checkedAt"), checkedAt)
        .set(QStringLiteral("checkedBy"), checkedBy)
        .set(QStringLiteral("saved"), saved)
        .set(QStringLiteral("model"), model)
        .object();
}

QLEnrichLatest QLEnrichLatest::fromJson(const QJsonValue& value) {
    const JsonReader r(value);
    // A reply without an enrichment gives an absent one, not an empty record.
    return {r.optRecord<QLEnrichment>(QStringLiteral("enrichment"))};
}

QJsonObject QLEnrichLatest::toJson() const { return JsonWriter().set(QStringLiteral("enrichment"), enrichment).object(); }

QLLead QLLead::fromJson(const QJsonValue& value) {
    const JsonReader r(value);
    // Only the id, the source and the creation time are required; a lead may have neither a name
    // nor a way to reach it. Values go by position, and a plain text also fits an optional one, so
    // the compiler will not catch a swap.
    return {r.string(QStringLiteral("id")),        r.optString(QStringLiteral("name")),
            r.optString(QStringLiteral("phone")),  r.optString(QStringLiteral("email")),
            r.string(QStringLiteral("source")),    r.string(QStringLiteral("createdAt")),
            r.optString(QStringLiteral("asked")),  r.optString(QStringLiteral("business")),
            r.optString(QStringLiteral("stage"))};
}

QJsonObject QLLead::toJson() const {
    return JsonWriter()
        .set(QStringLiteral("id"), id)
        .set(QStringLiteral("name"), name)
        .set(QStringLiteral("phone"), phone)
        .set(QStringLiteral("email"), email)
        .set(QStringLiteral("source"), source)
        .set(QStringLiteral("createdAt"), createdAt)
        .set(QStringLiteral("asked"), asked)
        .set(QStringLiteral("business"), business)
        .set(QStringLiteral("stage"), stage)
        .object();
}

QLLeadsEnvelope QLLeadsEnvelope::fromJson(const QJsonValue& value) {
    const JsonReader r(value);
    // The list is optional, so "no list sent" stays different from "no leads".
    return {r.optList<QLLead>(QStringLiteral("leads"))};
}

QJsonObject QLLeadsEnvelope::toJson() const {
    JsonWriter writer;
    // The list is unwrapped before encoding, so the key is written only when a list is present; an
    // empty one is written as an empty array.
    if (leads) writer.set(QStringLiteral("leads"), Json::encodeList(*leads));
    return writer.object();
}

namespace {

// An absent value hashes apart from every present one; a number by its value (0.0 and -0.0 alike).
template <class T>
size_t enrichHashOpt(const std::optional<T>& value, size_t seed) {
    if (!value) return qHash(-1, seed);
    // Zero and minus zero compare equal, so they must hash equal too. The test is made at compile
    // time because neither the comparison with 0 nor the choice between 0.0 and the value would
    // compile for a record type.
    if constexpr (std::is_same_v<T, double>) return qHash(*value == 0 ? 0.0 : *value, seed);
    else return qHash(*value, seed);
}

// The same folding of zeros for numbers that are always present.
size_t enrichHashNumber(double value, size_t seed) { return qHash(value == 0 ? 0.0 : value, seed); }

}  // namespace

size_t qHash(const QLEnrichRequest& r, size_t seed) noexcept {
    // Each result becomes the seed of the next field, so the same text under company or under
    // website generally hashes differently. An absent field also changes the seed and so keeps its
    // place.
    seed = enrichHashOpt(r.company, seed);
    seed = enrichHashOpt(r.website, seed);
    seed = enrichHashOpt(r.email, seed);
    seed = enrichHashOpt(r.phone, seed);
    seed = enrichHashOpt(r.location, seed);
    seed = enrichHashOpt(r.leadId, seed);
    return enrichHashOpt(r.paid, seed);
}

// Works from the inside out: value and source are mixed first, and their result seeds the url.
size_t qHash(const QLEnrichField& f, size_t seed) noexcept { return enrichHashOpt(f.url, qHashMulti(seed, f.value, f.source)); }

size_t qHash(const QLEnrichEmail& e, size_t seed) noexcept {
    // An absent mailOk and a false one take different paths in enrichHashOpt, in keeping with its
    // three states.
    return enrichHashOpt(e.mailOk, enrichHashOpt(e.url, qHashMulti(seed, e.value, e.source)));
}

size_t qHash(const QLEnrichSocial& s, size_t seed) noexcept {
    return qHash(s.network, enrichHashOpt(s.url, qHashMulti(seed, s.value, s.source)));
}

size_t qHash(const QLEnrichSourceRun& r, size_t seed) noexcept {
    // The optional cost goes last, through enrichHashOpt, because it needs the folding of zeros
    // that a plain mix of the fields would not spell out.
    return enrichHashOpt(r.costUsd, qHashMulti(seed, r.id, r.name, r.state, r.detail, r.paid));
}

size_t qHash(const QLPaidOffer& o, size_t seed) noexcept {
    seed = qHashMulti(seed, o.source, o.name, o.fills);
    // The estimate is folded first and its hash passed on as the seed for words, which keeps the
    // raw number out of qHashMulti.
    return qHashMulti(enrichHashNumber(o.estimateUsd, seed), o.words);
}

size_t qHash(const QLEnrichment& e, size_t seed) noexcept {
    seed = qHashMulti(seed, e.id, e.subject);
    seed = enrichHashOpt(e.leadId, seed);
    // Pointers let the loop visit the nine facts without copying them; a list of the optionals
    // themselves would copy each record. Their order is part of the hash.
    for (const std::optional<QLEnrichField>* fact : {&e.company, &e.website, &e.description, &e.summary, &e.industry, &e.size,
                                                     &e.location, &e.founded, &e.domainSince})
        seed = enrichHashOpt(*fact, seed);
    // The order of entries counts, so the same phones in another order generally hash differently.
    // An empty list leaves the seed as it was.
    seed = qHashRange(e.phones.begin(), e.phones.end(), seed);
    seed = qHashRange(e.emails.begin(), e.emails.end(), seed);
    seed = qHashRange(e.socials.begin(), e.socials.end(), seed);
    seed = qHashRange(e.sources.begin(), e.sources.end(), seed);
    seed = qHashRange(e.offers.begin(), e.offers.end(), seed);
    seed = qHashMulti(enrichHashNumber(e.costUsd, seed), e.checkedAt, e.checkedBy, e.saved);
    return enrichHashOpt(e.model, seed);
}

size_t qHash(const QLLead& l, size_t seed) noexcept {
    // All nine fields that QLLead::fromJson reads take part, the optional ones through
    // enrichHashOpt.
    seed = qHash(l.id, seed);
    seed = enrichHashOpt(l.name, seed);
    seed = enrichHashOpt(l.phone, seed);
    seed = enrichHashOpt(l.email, seed);
    seed = qHashMulti(seed, l.source, l.createdAt);
    seed = enrichHashOpt(l.asked, seed);
    seed = enrichHashOpt(l.business, seed);
    return enrichHashOpt(l.stage, seed);
}

QString enrichSourceLabel(const QString& key) {
    static const QHash<QString, QString> labels = {
        {QStringLiteral("input"), QStringLiteral("What you entered")},
        {QStringLiteral("lead"), QStringLiteral("The lead record")},
        {QStringLiteral("website"), QStringLiteral("Their website")},
        {QStringLiteral("contact_page"), QStringLiteral("Their contact page")},
        {QStringLiteral("about_page"), QStringLiteral("Their about page")},
        {QStringLiteral("schema"), QStringLiteral("Their website's business details")},
        {QStringLiteral("email_domain"), QStringLiteral("Their work email's domain")},
        {QStringLiteral("domain_guess"), QStringLiteral("A web address made from the name, confirmed by that site")},
        {QStringLiteral("rdap"), QStringLiteral("The public domain record")},
        {QStringLiteral("dns"), QStringLiteral("A mail server check")},
        {QStringLiteral("model"), QStringLiteral("Your model, from their website text")},
        {QStringLiteral("google_places"), QStringLiteral("Google Maps (Google Places)")},
        {QStringLiteral("outscraper"), QStringLiteral("Google Maps (Outscraper)")},
        {QStringLiteral("firecrawl"), QStringLiteral("Firecrawl page read")},
    };
    // The key is also the default, so an unknown source shows its raw key and not an empty label.
    // Case matters: "website" gives "Their website", but "Website" stays as it is.
    return labels.value(key, key);
}

QString socialNetworkLabel(const QString& network) {
    // Needed for names that raising the first letter would get wrong: "linkedin" would become
    // "Linkedin", and "google" stands for "Google Maps" here. A network such as "facebook" needs
    // no entry.
    static const QHash<QString, QString> labels = {
        {QStringLiteral("x"), QStringLiteral("X")},
        {QStringLiteral("linkedin"), QStringLiteral("LinkedIn")},
        {QStringLiteral("youtube"), QStringLiteral("YouTube")},
        {QStringLiteral("tiktok"), QStringLiteral("TikTok")},
        {QStringLiteral("google"), QStringLiteral("Google Maps")},
    };
    if (const auto it = labels.constFind(network); it != labels.constEnd()) return *it;
    // Must come before the first character is read, since at(0) is not allowed on an empty text.
    if (network.isEmpty()) return network;
    // The first character may be a surrogate pair, and its upper case may be more than one letter.
    const qsizetype first = network.at(0).isHighSurrogate() && network.size() > 1 ? 2 : 1;
    // The rest is cut from the original text, so a first letter that grows does not disturb it:
    // "instagram" gives "Instagram", and a leading "ß" becomes "SS" with the rest intact.
    return network.left(first).toUpper() + network.mid(first);
}

// Always two decimals with a point, whatever the system's locale, and no grouping: 12.5 gives
// "$12.50" and 1234.5 gives "$1234.50". An amount such as 0.004 shows as "$0.00", and a minus sign
// comes after the dollar sign.
QString enrichMoney(double amount) { return QLatin1Char('$') + QString::number(amount, 'f', 2); }
