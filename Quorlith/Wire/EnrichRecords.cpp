#include "Quorlith/Wire/EnrichRecords.h"

#include "Quorlith/Wire/FirstRunRecords.h"

#include <QHash>

namespace {

std::optional<QString> cleanedText(const std::optional<QString>& text) {
    if (!text) return std::nullopt;
    QString trimmed = trimBlanksAndLineBreaks(*text);
    if (trimmed.isEmpty()) return std::nullopt;
    return trimmed;
}

bool blank(const std::optional<QString>& text) { return !cleanedText(text); }

}  // namespace

QJsonObject QLEnrichRequest::toJson() const {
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

bool QLEnrichRequest::isEmpty() const { return blank(company) && blank(website) && blank(email) && blank(leadId); }

QLEnrichRequest QLEnrichRequest::cleaned() const {
    QLEnrichRequest copy{cleanedText(company), cleanedText(website), cleanedText(email), cleanedText(phone),
                         cleanedText(location), cleanedText(leadId), paid};
    if (copy.paid && copy.paid->isEmpty()) copy.paid.reset();
    return copy;
}

QLEnrichField QLEnrichField::fromJson(const QJsonValue& value) {
    const JsonReader r(value);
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

QLEnrichSocial QLEnrichSocial::fromJson(const QJsonValue& value) {
    const JsonReader r(value);
    return {r.string(QStringLiteral("value")), r.string(QStringLiteral("source")), r.optString(QStringLiteral("url")),
            r.string(QStringLiteral("network"))};
}

QLEnrichSourceRun QLEnrichSourceRun::fromJson(const QJsonValue& value) {
    const JsonReader r(value);
    return {r.string(QStringLiteral("id")),     r.string(QStringLiteral("name")),   r.string(QStringLiteral("state")),
            r.string(QStringLiteral("detail")), r.boolean(QStringLiteral("paid")), r.optNumber(QStringLiteral("costUsd"))};
}

QLPaidOffer QLPaidOffer::fromJson(const QJsonValue& value) {
    const JsonReader r(value);
    return {r.string(QStringLiteral("source")), r.string(QStringLiteral("name")), r.strings(QStringLiteral("fills")),
            r.number(QStringLiteral("estimateUsd")), r.string(QStringLiteral("words"))};
}

QLEnrichment QLEnrichment::fromJson(const QJsonValue& value) {
    const JsonReader r(value);
    QLEnrichment e;
    e.id = r.string(QStringLiteral("id"));
    e.subject = r.string(QStringLiteral("subject"));
    e.leadId = r.optString(QStringLiteral("leadId"));
    e.company = r.optRecord<QLEnrichField>(QStringLiteral("company"));
    e.website = r.optRecord<QLEnrichField>(QStringLiteral("website"));
    e.description = r.optRecord<QLEnrichField>(QStringLiteral("description"));
    e.summary = r.optRecord<QLEnrichField>(QStringLiteral("summary"));
    e.industry = r.optRecord<QLEnrichField>(QStringLiteral("industry"));
    e.size = r.optRecord<QLEnrichField>(QStringLiteral("size"));
    e.location = r.optRecord<QLEnrichField>(QStringLiteral("location"));
    e.founded = r.optRecord<QLEnrichField>(QStringLiteral("founded"));
    e.domainSince = r.optRecord<QLEnrichField>(QStringLiteral("domainSince"));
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

QLEnrichLatest QLEnrichLatest::fromJson(const QJsonValue& value) {
    const JsonReader r(value);
    return {r.optRecord<QLEnrichment>(QStringLiteral("enrichment"))};
}

QLLead QLLead::fromJson(const QJsonValue& value) {
    const JsonReader r(value);
    return {r.string(QStringLiteral("id")),        r.optString(QStringLiteral("name")),
            r.optString(QStringLiteral("phone")),  r.optString(QStringLiteral("email")),
            r.string(QStringLiteral("source")),    r.string(QStringLiteral("createdAt")),
            r.optString(QStringLiteral("asked")),  r.optString(QStringLiteral("business")),
            r.optString(QStringLiteral("stage"))};
}

QLLeadsEnvelope QLLeadsEnvelope::fromJson(const QJsonValue& value) {
    const JsonReader r(value);
    return {r.optList<QLLead>(QStringLiteral("leads"))};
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
    return labels.value(key, key);
}

QString socialNetworkLabel(const QString& network) {
    static const QHash<QString, QString> labels = {
        {QStringLiteral("x"), QStringLiteral("X")},
        {QStringLiteral("linkedin"), QStringLiteral("LinkedIn")},
        {QStringLiteral("youtube"), QStringLiteral("YouTube")},
        {QStringLiteral("tiktok"), QStringLiteral("TikTok")},
        {QStringLiteral("google"), QStringLiteral("Google Maps")},
    };
    if (const auto it = labels.constFind(network); it != labels.constEnd()) return *it;
    if (network.isEmpty()) return network;
    // The first character may be a surrogate pair, and its upper case may be more than one letter.
    const qsizetype first = network.at(0).isHighSurrogate() && network.size() > 1 ? 2 : 1;
    return network.left(first).toUpper() + network.mid(first);
}

QString enrichMoney(double amount) { return QLatin1Char('$') + QString::number(amount, 'f', 2); }
