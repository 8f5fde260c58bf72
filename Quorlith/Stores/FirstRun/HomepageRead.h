#pragma once

#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <qcoro/qcorotask.h>
#include <optional>

class QNetworkAccessManager;

// The head of a business's homepage, read once straight from this computer while the user types the
// website: a name to offer, what the page says about itself, and an icon. Best effort: every failure
// gives nothing and leaves no trace.
namespace HomepageRead {

struct Result {
    std::optional<QString> title;  // "og:site_name", else the title element
    std::optional<QString> about;  // "og:description", else "description"
    std::optional<QUrl> icon;      // the first icon link, else the site's "/apple-touch-icon.png"
    friend bool operator==(const Result&, const Result&) = default;
};

inline const QByteArray userAgent = "Mozilla/5.0 (iPhone) quorlith";
// The whole read, redirects included.
inline constexpr int timeoutMs = 15000;
// Only this much of a page is decoded and searched.
inline constexpr qsizetype maxBytes = 400000;

// One GET of `url` (http or https only, no redirect to a less safe scheme), cut at maxBytes. Ends with
// nothing as soon as `cancel` is destroyed (the reply is aborted), or when the whole read has taken
// `limitMs`.
QCoro::Task<std::optional<Result>> read(QNetworkAccessManager* network, QUrl url, QPointer<QObject> cancel, int limitMs = timeoutMs);

// The head read from a fetched body: cut at maxBytes, decoded as UTF-8 or else Latin-1.
[[nodiscard]] Result parse(const QByteArray& body, const QUrl& url);
// The decoded content of the first meta element named (or with the property) `name`, or none.
[[nodiscard]] std::optional<QString> meta(const QString& name, const QString& page);

}  // namespace HomepageRead
