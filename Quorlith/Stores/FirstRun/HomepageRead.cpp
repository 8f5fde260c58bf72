#include "Quorlith/Stores/FirstRun/HomepageRead.h"

#include "Quorlith/Platform/OnPool.h"
#include "Quorlith/Wire/FirstRunRecords.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <QStringDecoder>
#include <qcoro/qcorofuture.h>
#include <qcoro/qcoronetworkreply.h>

namespace HomepageRead {

namespace {

// The four entities a homepage's head commonly carries; the ampersand goes first, so a doubly escaped
// quote ends as a quote.
QString decodeEntities(QString text) {
    text.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    text.replace(QStringLiteral("&#39;"), QStringLiteral("'"));
    text.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    text.replace(QStringLiteral("&nbsp;"), QStringLiteral(" "));
    return text;
}

QString decodePage(const QByteArray& body) {
    const QByteArray head = body.left(maxBytes);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(head);
    if (!utf8.hasError()) return text;
    return QString::fromLatin1(head);
}

bool webScheme(const QUrl& url) {
    return url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https");
}

// Collects a reply's body up to the cap and ends the download there.
class CappedBody final : public QObject {
public:
    explicit CappedBody(QNetworkReply* reply) : QObject(reply) {
        connect(reply, &QNetworkReply::readyRead, this, [this, reply] {
            body.append(reply->read(maxBytes - body.size()));
            if (body.size() >= maxBytes) {
                full = true;
                reply->abort();
            }
        });
    }
    QByteArray body;
    bool full = false;
};

}  // namespace

namespace {

// The page is read as a run of tags, each once: a search never goes back over text an earlier one
// read, so a crafted page (tags that never close, a thousand "<meta" in one tag) costs its length.
struct Tag {
    QStringView name;   // lower-case is not assured: compare case-insensitively
    QStringView inner;  // between the name and the closing ">"
    qsizetype end = 0;  // just past the ">"
};

bool nameCharacter(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char(':'); }

// The next tag at or after `from`, or none when no tag there closes (then none after it does either).
std::optional<Tag> nextTag(QStringView page, qsizetype from) {
    while (true) {
        const qsizetype open = page.indexOf(QLatin1Char('<'), from);
        if (open < 0 || open + 1 >= page.size()) return std::nullopt;
        qsizetype at = open + 1;
        while (at < page.size() && nameCharacter(page.at(at))) ++at;
        if (at == open + 1) {
            from = open + 1;
            continue;
        }
        const qsizetype close = page.indexOf(QLatin1Char('>'), at);
        if (close < 0) return std::nullopt;
        return Tag{page.mid(open + 1, at - open - 1), page.mid(at, close - at), close + 1};
    }
}

bool blank(QChar c) { return c.isSpace() || c == QLatin1Char('/'); }

// The value of the attribute `name` in a tag's inner text, when it is there and quoted, and where in
// the inner text its name stands.
struct Attribute {
    QStringView value;
    qsizetype at = 0;
};

std::optional<Attribute> attribute(QStringView inner, QLatin1String name) {
    qsizetype at = 0;
    while (at < inner.size()) {
        while (at < inner.size() && blank(inner.at(at))) ++at;
        const qsizetype nameStart = at;
        while (at < inner.size() && !blank(inner.at(at)) && inner.at(at) != QLatin1Char('=')) ++at;
        const QStringView found = inner.mid(nameStart, at - nameStart);
        while (at < inner.size() && inner.at(at).isSpace()) ++at;
        if (at >= inner.size() || inner.at(at) != QLatin1Char('=')) continue;
        ++at;
        while (at < inner.size() && inner.at(at).isSpace()) ++at;
        if (at >= inner.size()) return std::nullopt;
        const QChar quote = inner.at(at);
        std::optional<QStringView> value;
        if (quote == QLatin1Char('"') || quote == QLatin1Char('\'')) {
            const qsizetype close = inner.indexOf(quote, at + 1);
            if (close < 0) return std::nullopt;
            value = inner.mid(at + 1, close - at - 1);
            at = close + 1;
        } else {
            // Unquoted values are read past but not taken: the page is guessed at, not rendered.
            while (at < inner.size() && !inner.at(at).isSpace()) ++at;
        }
        if (value && found.compare(name, Qt::CaseInsensitive) == 0) return Attribute{*value, nameStart};
    }
    return std::nullopt;
}

bool named(QStringView tag, QLatin1String name) { return tag.compare(name, Qt::CaseInsensitive) == 0; }

// The content of a meta tag named (or with the property) `name`, when it says something, and whether
// the name stands before the content (the usual order).
struct MetaValue {
    QString content;
    bool nameFirst = true;
};

std::optional<MetaValue> metaContent(const Tag& tag, const QString& name) {
    if (!named(tag.name, QLatin1String("meta"))) return std::nullopt;
    std::optional<Attribute> key = attribute(tag.inner, QLatin1String("name"));
    if (!key || key->value.compare(name, Qt::CaseInsensitive) != 0) key = attribute(tag.inner, QLatin1String("property"));
    if (!key || key->value.compare(name, Qt::CaseInsensitive) != 0) return std::nullopt;
    const std::optional<Attribute> content = attribute(tag.inner, QLatin1String("content"));
    if (!content || content->value.isEmpty()) return std::nullopt;
    return MetaValue{decodeEntities(content->value.toString()), key->at < content->at};
}

// The first meta tag with the name before its content wins over any with the content first, wherever
// those stand on the page; among each kind the first counts.
struct MetaSearch {
    QString name;
    std::optional<QString> nameFirst;
    std::optional<QString> contentFirst;

    void look(const Tag& tag) {
        if (nameFirst) return;
        const std::optional<MetaValue> found = metaContent(tag, name);
        if (!found) return;
        if (found->nameFirst) nameFirst = found->content;
        else if (!contentFirst) contentFirst = found->content;
    }
    [[nodiscard]] std::optional<QString> value() const { return nameFirst ? nameFirst : contentFirst; }
};

constexpr qsizetype maxTitle = 200;

}  // namespace

std::optional<QString> meta(const QString& name, const QString& page) {
    MetaSearch search{name, std::nullopt, std::nullopt};
    for (std::optional<Tag> tag = nextTag(page, 0); tag && !search.nameFirst; tag = nextTag(page, tag->end)) search.look(*tag);
    return search.value();
}

Result parse(const QByteArray& body, const QUrl& url) {
    const QString page = decodePage(body);
    MetaSearch siteName{QStringLiteral("og:site_name"), std::nullopt, std::nullopt};
    MetaSearch og{QStringLiteral("og:description"), std::nullopt, std::nullopt};
    MetaSearch plain{QStringLiteral("description"), std::nullopt, std::nullopt};
    std::optional<QString> title;
    std::optional<QString> href;
    for (std::optional<Tag> tag = nextTag(page, 0); tag; tag = nextTag(page, tag->end)) {
        if (named(tag->name, QLatin1String("title"))) {
            if (title) continue;
            // The first title element whose text is plain text of 1 to 200 characters.
            const qsizetype close = page.indexOf(QLatin1Char('<'), tag->end);
            const qsizetype length = close - tag->end;
            if (close >= 0 && length >= 1 && length <= maxTitle &&
                QStringView(page).mid(close).startsWith(QLatin1String("</title>"), Qt::CaseInsensitive))
                title = trimBlanksAndLineBreaks(decodeEntities(page.mid(tag->end, length)));
            continue;
        }
        if (named(tag->name, QLatin1String("link"))) {
            if (href) continue;
            // An icon link names its rel before its href.
            const std::optional<Attribute> rel = attribute(tag->inner, QLatin1String("rel"));
            if (!rel || (rel->value.compare(QLatin1String("icon"), Qt::CaseInsensitive) != 0 &&
                         rel->value.compare(QLatin1String("apple-touch-icon"), Qt::CaseInsensitive) != 0))
                continue;
            const std::optional<Attribute> link = attribute(tag->inner, QLatin1String("href"));
            if (link && link->at > rel->at && !link->value.isEmpty()) href = link->value.toString();
            continue;
        }
        siteName.look(*tag);
        og.look(*tag);
        plain.look(*tag);
    }
    Result result;
    result.about = og.value() ? og.value() : plain.value();
    if (href) {
        const QUrl relative(*href);
        if (relative.isValid()) result.icon = url.resolved(relative);
    }
    // Only a web address is ever fetched as an icon (no data, file or resource addresses).
    if (!result.icon || !result.icon->isValid() || !webScheme(*result.icon)) {
        const QUrl root = url.resolved(QUrl(QStringLiteral("/apple-touch-icon.png")));
        result.icon = root.isValid() ? std::optional<QUrl>(root) : std::nullopt;
    }
    result.title = siteName.value() ? siteName.value() : title;
    return result;
}

QCoro::Task<std::optional<Result>> read(QNetworkAccessManager* network, QUrl url, QPointer<QObject> cancel, int limitMs) {
    if (!network || !cancel || !webScheme(url) || url.host().isEmpty()) co_return std::nullopt;
    QNetworkRequest request(url);
    request.setRawHeader("User-Agent", userAgent);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply* reply = network->get(request);
    // The limit is for the whole read, redirects included, not between its bytes.
    QTimer::singleShot(limitMs, reply, &QNetworkReply::abort);
    auto* capped = new CappedBody(reply);
    QObject::connect(cancel.data(), &QObject::destroyed, reply, &QNetworkReply::abort);
    co_await reply;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const bool fetched = capped->full || reply->error() == QNetworkReply::NoError;
    // An aborted reply (the limit, `cancel`) is closed and has nothing more to give.
    if (!capped->full && reply->isOpen()) capped->body.append(reply->read(maxBytes - capped->body.size()));
    const QByteArray body = capped->body;
    reply->deleteLater();
    if (!cancel || !fetched || status < 200 || status > 399) co_return std::nullopt;
    // The search is linear, but a page of 400 KB still takes a while under a slow machine's load: it
    // is read on the pool, away from the typing it was read for.
    auto work = [body, url] { return parse(body, url); };
    QFuture<Result> parsing = onPool(std::move(work));
    const Result parsed = co_await parsing;
    co_return parsed;
}

}  // namespace HomepageRead
