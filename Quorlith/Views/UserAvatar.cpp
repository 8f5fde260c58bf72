/*
 * Draws a person's round picture, or their initials while no picture has been found. The first
 * show, a changed address or a photo notice starts a load, which tries the service's photo, then
 * the one in the people list, then the sign-in's picture, and stops at the first that decodes.
 * Loads are coroutines that overlap freely: each carries a generation number and gives up after a
 * wait once the widget is gone or a newer load has begun. Avatars that share an
 * OfficeProfilesReader join one list request instead of sending their own.
 */
#include "Quorlith/Views/UserAvatar.h"

#include "Quorlith/Design/Typography.h"
#include "Quorlith/Platform/ImageDecode.h"
#include "Quorlith/Platform/Notices.h"
#include "Quorlith/Service/APIError.h"
#include "Quorlith/Service/Network.h"
#include "Quorlith/Service/SignInClient.h"
#include "Quorlith/Service/TokenStore.h"
#include "Quorlith/Wire/Json.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QTimer>
#include <qcoro/qcorosignal.h>

#include <stdexcept>

namespace {

// Spaces and tabs (the white space without line breaks) at both ends.
QString trimSpaces(const QString& text) {
    // Separator_Space includes the no-break space; a line feed is a control character, so it is
    // not trimmed.
    const auto blank = [](QChar c) { return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space; };
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && blank(text.at(start))) ++start;
    while (end > start && blank(text.at(end - 1))) --end;
    return text.mid(start, end - start);
}

// The first grapheme of a word, so a letter written with a combining mark stays whole.
QString firstCharacter(const QString& word) {
    if (word.isEmpty()) return {};
    // A letter beyond the basic plane takes two UTF-16 units, and cutting between them would leave
    // half a character. The loop then adds marks: E followed by U+0301 gives a length of 2.
    qsizetype length = QChar::isHighSurrogate(word.at(0).unicode()) && word.size() > 1 ? 2 : 1;
    while (length < word.size() && word.at(length).isMark()) ++length;
    return word.left(length);
}

}  // namespace

OfficeProfiles OfficeProfiles::fromJson(const QJsonValue& value) {
    const JsonReader reader(value);
    OfficeProfiles profiles;
    const QJsonArray people = Json::toArray(reader.value(QStringLiteral("people")));
    // The list's order is kept, and load relies on it: the first entry with a matching address
    // decides.
    for (qsizetype i = 0; i < people.size(); ++i) {
        const JsonReader person(people.at(i));
        profiles.people.append(Person{person.string(QStringLiteral("email")), person.optString(QStringLiteral("photoUrl")),
                                      person.optString(QStringLiteral("photoSource"))});
    }
    return profiles;
}

UserAvatar::UserAvatar(UserAvatarNeeds needs, QString email, QString name, int size, QWidget* parent)
    : QWidget(parent), needs_(std::move(needs)), email_(std::move(email)), name_(std::move(name)), size_(size) {
    setFixedSize(size_, size_);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    if (needs_.notices)
        connect(needs_.notices, &Notices::posted, this, [this](const QString& notice) {
            if (notice == photoChangedNotice) reload();
        });
}

UserAvatar::~UserAvatar() { ++generation_; }

void UserAvatar::setEmail(const QString& email) {
    if (email == email_) return;
    email_ = email;
    // Before the first show the new address is just stored; showEvent then loads with it.
    if (started_) reload();
}

void UserAvatar::setName(const QString& name) {
    if (name == name_) return;
    name_ = name;
    // Initials are worked out while painting, so a repaint is enough to renew them.
    update();
}

void UserAvatar::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!started_) {
        started_ = true;
        reload();
    }
}

void UserAvatar::reload() {
    // Set here too, so that a notice arriving before the first show starts the load and showEvent
    // does not start a second one.
    started_ = true;
    // The new number makes every load still waiting stale: it ends at its next check without
    // setting the picture or emitting loaded.
    load(++generation_);
}

QString UserAvatar::initials(const QString& name, const QString& email) {
    QString words = name;
    const qsizetype at = words.indexOf(QLatin1Char('@'));
    if (at >= 0) words.truncate(at);
    // Letters of every script count, with their marks: "Élise Marin" gives ÉM.
    static const QRegularExpression notWordy(QStringLiteral("[^\\p{L}\\p{M}\\p{N} ]"));
    // Punctuation splits words, so "Anne-Marie Roy" becomes three words and gives AM, from the
    // first two.
    words.replace(notWordy, QStringLiteral(" "));
    const QStringList parts = words.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QString result;
    if (parts.isEmpty()) {
        // Used when the name has no letters or digits: the first two characters of the address's
        // first non-empty piece, so "ann" before the at sign gives AN. An address with no such
        // piece gives a question mark.
        const QStringList pieces = email.split(QLatin1Char('@'), Qt::SkipEmptyParts);
        result = pieces.isEmpty() ? QStringLiteral("?") : pieces.first().left(2);
    } else {
        result = firstCharacter(parts.at(0));
        if (parts.size() > 1) result += firstCharacter(parts.at(1));
    }
    return result.toUpper();
}

// A name holding an at sign counts as an address, not a display name. The answer decides in load
// which photo sources may be used.
bool UserAvatar::hasDisplayName(const QString& name) {
    const QString trimmed = trimSpaces(name);
    return !trimmed.isEmpty() && !trimmed.contains(QLatin1Char('@'));
}

QImage UserAvatar::decode(const QByteArray& bytes) {
    // A picture claiming a huge canvas is refused before its pixels are allocated.
    return ImageDecode::fromBytes(bytes, 64);
}

OfficeProfilesReader::OfficeProfilesReader(API api, QObject* parent) : QObject(parent), api_(std::move(api)) {}

QCoro::Task<OfficeProfiles> OfficeProfilesReader::read() {
    QPointer<OfficeProfilesReader> self(this);
    // The task starts running at once, up to its first wait, so running_ is already settled when
    // the next line looks at it. A caller that finds a read in progress joins it.
    if (!running_) run();
    // The read may have ended before this line (a failure before any wait).
    if (running_) {
        // Waits on a timer of its own, which the read's end or the reader's end starts: a wait on the
        // reader's own signal would never resume once the reader is gone (the resume is queued to it).
        auto* wake = new QTimer;
        wake->setSingleShot(true);
        connect(this, &OfficeProfilesReader::finished, wake, [wake] { wake->start(0); });
        connect(this, &QObject::destroyed, wake, [wake] { wake->start(0); });
        co_await qCoro(wake, &QTimer::timeout);
        wake->deleteLater();
    }
    // Checked before any member is touched, since the wake may have come from the reader's
    // destruction. The throw reaches the caller, and load treats it like any failed list.
    if (!self) throw std::runtime_error("The people list is no longer read.");
    if (failure_) std::rethrow_exception(failure_);
    co_return OfficeProfiles(result_.value_or(OfficeProfiles{}));
}

QCoro::Task<> OfficeProfilesReader::run() {
    QPointer<OfficeProfilesReader> self(this);
    // Set before the first wait, so calls to read made meanwhile join this request. The old result
    // is dropped as well: nothing is cached from one request to the next.
    running_ = true;
    result_.reset();
    failure_ = nullptr;
    // A local copy lives in the coroutine's frame, so the request does not depend on the reader
    // staying alive.
    API api = api_;
    std::optional<OfficeProfiles> got;
    std::exception_ptr failed;
    try {
        got = co_await api.get<OfficeProfiles>(path, 20);
    } catch (...) {
        failed = std::current_exception();
    }
    // The outcome is held in locals until here because the reader may have been destroyed during
    // the wait.
    if (!self) co_return;
    result_ = std::move(got);
    failure_ = failed;
    // Cleared before the signal, so a read begun by a listener starts a new request instead of
    // waiting for an end that has already passed.
    running_ = false;
    Q_EMIT finished();
}

QCoro::Task<> UserAvatar::load(quint64 generation) {
    QPointer<UserAvatar> self(this);
    // The old picture goes at once, so after a change of address the previous person's face is not
    // shown during the load.
    image_ = QImage();
    update();
    try {
        // Copied before any wait: the whole load works with one address even if setEmail changes
        // the member meanwhile.
        const QString e = email_.trimmed();
        if (e.isEmpty()) {
            Q_EMIT loaded();
            co_return;
        }
        const bool displayName = hasDisplayName(name_);
        API api = needs_.api;
        // Stays null until a source gives a picture that decodes. Each source has its own catch,
        // so a failure there moves on to the next one instead of ending the load.
        QImage found;
        // 1. The service's photo of the person.
        try {
            const QByteArray bytes = co_await api.requestData(
                QStringLiteral("GET"), QStringLiteral("/api/world/office/people/") + API::encodePathSegment(e) + QStringLiteral("/photo"), 20);
            found = decode(bytes);
        } catch (...) {
        }
        // The pointer is tested first, because asking a destroyed widget for its generation would
        // itself be invalid. The same pair of tests follows each later wait here.
        if (!self || !self->current(generation)) co_return;
        // 2. The photo the list of people names.
        if (found.isNull()) {
            std::optional<QUrl> url;
            std::optional<QString> servicePath;
            try {
                QPointer<OfficeProfilesReader> shared = needs_.profiles;
                OfficeProfiles profiles;
                if (shared)
                    profiles = co_await shared->read();
                else
                    profiles = co_await api.get<OfficeProfiles>(OfficeProfilesReader::path, 20);
                for (const OfficeProfiles::Person& person : profiles.people) {
                    if (person.email.compare(e, Qt::CaseInsensitive) != 0) continue;
                    const QString photo = person.photoUrl.value_or(QString());
                    const QString source = person.photoSource.value_or(QString());
                    // With a display name only a photo marked "upload" or "link" is taken; any
                    // other source is passed over and the initials stay. Without a display name,
                    // any non-empty photo will do.
                    if (!photo.isEmpty() && (!displayName || source == QLatin1String("upload") || source == QLatin1String("link"))) {
                        // A path that begins with "/" is the service's own, whatever it begins with next.
                        if (photo.startsWith(QLatin1Char('/'))) servicePath = photo;
                        else url = QUrl(photo);
                    }
                    // The search ends at the matching person even when their photo was not taken.
                    break;
                }
            } catch (...) {
            }
            if (!self || !self->current(generation)) co_return;
            if (servicePath) {
                // Through the service (which refuses a path that leaves it); a failure gives nothing.
                try {
                    found = decode(co_await api.requestData(QStringLiteral("GET"), *servicePath, 20));
                } catch (...) {
                }
                if (!self || !self->current(generation)) co_return;
            } else if (url && url->isValid()) {
                found = co_await self->fetchImage(*url, generation);
                if (!self || !self->current(generation)) co_return;
            }
        }
        // 3. The sign-in's picture: only the signed-in person's own, shown without a display name.
        if (found.isNull() && !displayName && needs_.tokens && e.compare(needs_.sessionEmail.trimmed(), Qt::CaseInsensitive) == 0) {
            std::optional<WorkOSTokens> saved;
            try {
                saved = co_await needs_.tokens->loadSaved();
            } catch (...) {
            }
            if (!self || !self->current(generation)) co_return;
            if (saved && saved->pictureURL) {
                const QUrl picture(*saved->pictureURL);
                if (picture.isValid()) found = co_await self->fetchImage(picture, generation);
                if (!self || !self->current(generation)) co_return;
            }
        }
        // May still be null, which paintEvent shows as initials; loaded is emitted either way.
        image_ = found;
        update();
        Q_EMIT loaded();
    } catch (...) {
        // A load that is still current reports its end even after an unexpected exception; a
        // superseded one stays silent, as the newer load reports for itself.
        if (self && self->current(generation)) Q_EMIT self->loaded();
    }
}

QCoro::Task<QImage> UserAvatar::fetchImage(QUrl url, quint64 generation) {
    QPointer<UserAvatar> self(this);
    // A service path goes to the service alone: only the path is used, so the token never leaves it.
    if (url.path().startsWith(QLatin1String("/api/"))) {
        API api = needs_.api;
        try {
            // The encoded form keeps an escape such as %2F as it is; decoded, it would turn into a
            // path separator.
            const QImage image = decode(co_await api.requestData(QStringLiteral("GET"), url.path(QUrl::FullyEncoded), 20));
            if (!image.isNull()) co_return image;
        } catch (...) {
        }
        if (!self || !self->current(generation)) co_return QImage();
    }
    // A failed service path also arrives here and is tried as an ordinary address. One without a
    // scheme, such as a bare path, yields no picture.
    if (url.scheme() != QLatin1String("https")) co_return QImage();
    co_return co_await self->download(url);
}

QCoro::Task<QImage> UserAvatar::download(QUrl url) {
    QNetworkAccessManager* network = needs_.api.network();
    if (!network) co_return QImage();
    QNetworkRequest request(url);
    request.setRawHeader("Accept", "image/*");
    request.setTransferTimeout(15000);
    // Redirects are followed, but not from https down to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply* reply = network->get(request);
    // A download larger than the limit is cut off as it grows, never held whole.
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64 total) {
        // The total is -1 while the size is unknown, so the received count is tested too. Aborting
        // sets an error on the reply, which the check after the wait turns into a null picture.
        if (received > maxDownloadBytes || total > maxDownloadBytes) reply->abort();
    });
    co_await Network::finished(reply);
    reply->deleteLater();
    // Without an HTTP answer the attribute is empty and reads as 0, which falls outside 200 to
    // 299.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Whatever type the answer names: bytes that decode to a picture are the picture.
    if (reply->error() != QNetworkReply::NoError || status < 200 || status > 299) co_return QImage();
    const QByteArray bytes = reply->readAll();
    if (bytes.size() > maxDownloadBytes) co_return QImage();
    co_return decode(bytes);
}

void UserAvatar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF circle(0, 0, size_, size_);
    QPainterPath clip;
    clip.addEllipse(circle);
    painter.setClipPath(clip);
    if (!image_.isNull()) {
        // Scaled to fill the square, the overflow cut by the circle.
        const QSizeF scaled = QSizeF(image_.size()).scaled(circle.size(), Qt::KeepAspectRatioByExpanding);
        // Centred on the circle: a 200 by 100 picture in a 40 avatar scales to 80 by 40 and starts
        // at x = 20 - 40 = -20, so 20 is cut from each side.
        const QRectF target(circle.center().x() - scaled.width() / 2, circle.center().y() - scaled.height() / 2, scaled.width(),
                            scaled.height());
        painter.drawImage(target, image_);
        return;
    }
    painter.fillRect(circle, palette().color(QPalette::Highlight));
    painter.setPen(Qt::white);
    // The letters scale with the avatar: a size of 40 gives a font size of 15.2.
    painter.setFont(QLFont::system(size_ * 0.38, QFont::DemiBold));
    painter.drawText(circle, Qt::AlignCenter, initials(name_, email_));
}

#include "moc_UserAvatar.cpp"
