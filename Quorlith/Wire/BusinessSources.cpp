/*
 * Sorts what a user typed into a website and links before a business is read from it.
 * splitWebsiteAndLinks trims the website, asks isSocialOrMapsLink where it belongs, and adds the
 * other links through cleanedLinks. The rest measures the files and tells whether anything was
 * handed in.
 */
#include "Quorlith/Wire/BusinessSources.h"

#include "Quorlith/Wire/FirstRunRecords.h"

#include <QUrl>

namespace {

// The sixteen services whose pages describe a business without being its own site: Instagram,
// Facebook (two domains), TikTok, LinkedIn, X and Twitter, YouTube, Yelp, Threads, Pinterest, Nextdoor,
// Google's business-profile and maps short links, Google Business, and Linktree.
const QStringList socialDomains = {
    QStringLiteral("instagram.com"), QStringLiteral("facebook.com"),   QStringLiteral("fb.com"),
    QStringLiteral("tiktok.com"),    QStringLiteral("linkedin.com"),   QStringLiteral("x.com"),
    QStringLiteral("twitter.com"),   QStringLiteral("youtube.com"),    QStringLiteral("yelp.com"),
    QStringLiteral("threads.net"),   QStringLiteral("pinterest.com"),  QStringLiteral("nextdoor.com"),
    QStringLiteral("g.page"),        QStringLiteral("maps.app.goo.gl"), QStringLiteral("business.google.com"),
    QStringLiteral("linktr.ee")};

}  // namespace

bool isSocialOrMapsLink(const QString& link) {
    const QString text = trimBlanks(link).toLower();
    if (text.isEmpty()) return false;
    const QUrl url(text.contains(QLatin1String("://")) ? text : QStringLiteral("https://") + text, QUrl::StrictMode);
    if (!url.isValid()) return false;
    QString host = url.host();
    if (host.isEmpty()) return false;
    if (host.startsWith(QLatin1String("www."))) host = host.mid(4);
    // The dot in front of the domain matters: "m.facebook.com" matches "facebook.com", but
    // "netflix.com" does not match "x.com".
    for (const QString& domain : socialDomains)
        if (host == domain || host.endsWith(QLatin1Char('.') + domain)) return true;
    // Google has many country domains, so the host needs only the prefix: "google.de/maps/place"
    // counts, "google.de/search" does not.
    return host.startsWith(QLatin1String("google.")) && text.contains(QLatin1String("/maps"));
}

QStringList cleanedLinks(const QStringList& links) {
    QStringList clean;
    for (const QString& link : links) {
        const QString trimmed = trimBlanks(link);
        if (!trimmed.isEmpty()) clean.append(trimmed);
    }
    return clean;
}

ReadTargets splitWebsiteAndLinks(const QString& website, const QStringList& links) {
    ReadTargets targets;
    const QString site = trimBlanks(website);
    // Goes in before the typed links, which puts it first; a link typed twice stays twice.
    if (!site.isEmpty() && isSocialOrMapsLink(site)) targets.links.append(site);
    else if (!site.isEmpty()) targets.website = site;
    targets.links.append(cleanedLinks(links));
    return targets;
}

qint64 totalFileBytes(const QList<BusinessSources::File>& files) {
    qint64 total = 0;
    for (const BusinessSources::File& file : files) total += file.data.size();
    return total;
}

bool BusinessSources::isEmpty() const {
    return trimBlanks(website).isEmpty() && cleanedLinks(links).isEmpty() && files.isEmpty();
}
