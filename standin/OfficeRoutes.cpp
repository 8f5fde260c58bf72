// The people of the workspace's office and their photos: the signed-in person's photo set by a
// multipart upload and cleared by PUT {"clear":true}, anyone's photo by GET, and the list of people
// with their photo addresses. The list names one photo on a stand-in path uploaded by the person, one
// a link, and one person without a photo; no address outside the stand-in.

#include "Http.h"
#include "Router.h"
#include "Workspace.h"

#include <httplib.h>

#include <QByteArray>
#include <QJsonArray>
#include <QUrl>

#include <memory>

namespace {

// Photos by business and lower-case e-mail address.
using PhotoBook = QHash<QString, QByteArray>;

// A 2 by 2 PNG in one colour, the demo people's photos (the stand-in links Qt Core only).
QByteArray demoPhoto(bool warm) {
    static const QByteArray warmPng = QByteArray::fromBase64(
        "iVBORw0KGgoAAAANSUhEUgAAAAIAAAACCAIAAAD91JpzAAAAEElEQVR4nGN40BUDRAwQCgAzxgcZ3zdYDwAAAABJRU5ErkJggg==");
    static const QByteArray coolPng = QByteArray::fromBase64(
        "iVBORw0KGgoAAAANSUhEUgAAAAIAAAACCAIAAAD91JpzAAAAEElEQVR4nGPwn78CiBggFAArEgZZ3O6UfwAAAABJRU5ErkJggg==");
    return warm ? warmPng : coolPng;
}

QString key(const Call& call, const QString& email) { return call.workspace->businessId + QLatin1Char('|') + email.trimmed().toLower(); }

}  // namespace

void addOfficeRoutes(Router& router, Services& services) {
    auto photos = std::make_shared<PhotoBook>();
    Store* store = &services.store;

    router.add("GET", QStringLiteral("/api/world/office/profiles"), Guard::User, [store](Call& call) {
        const QString me = store->account.email;
        const QString myPhoto =
            QStringLiteral("/api/world/office/people/") + QString::fromLatin1(QUrl::toPercentEncoding(me)) + QStringLiteral("/photo");
        QJsonArray people;
        people.append(QJsonObject{{QStringLiteral("email"), me},
                                  {QStringLiteral("photoUrl"), myPhoto},
                                  {QStringLiteral("photoSource"), QStringLiteral("upload")}});
        people.append(QJsonObject{{QStringLiteral("email"), QStringLiteral("maya@northwind.test")},
                                  {QStringLiteral("photoUrl"), QStringLiteral("/api/world/office/demo-photos/maya")},
                                  {QStringLiteral("photoSource"), QStringLiteral("link")}});
        people.append(QJsonObject{{QStringLiteral("email"), QStringLiteral("theo@northwind.test")}});
        Http::sendJson(call.res, 200, QJsonObject{{QStringLiteral("people"), people}});
    });

    router.add("GET", QStringLiteral("/api/world/office/demo-photos/:who"), Guard::User, [](Call& call) {
        const QByteArray png = demoPhoto(call.param("who") == QLatin1String("maya"));
        call.res.set_content(png.constData(), size_t(png.size()), "image/png");
    });

    router.add("GET", QStringLiteral("/api/world/office/people/:email/photo"), Guard::User, [photos](Call& call) {
        const auto found = photos->constFind(key(call, call.param("email")));
        if (found == photos->constEnd()) return Http::sendError(call.res, 404, QStringLiteral("No photo."));
        call.res.set_content(found->constData(), size_t(found->size()), "image/jpeg");
    });

    // Only the signed-in person's own photo can be set or cleared.
    const auto ownAddress = [store](Call& call) {
        if (call.param("email").trimmed().compare(store->account.email, Qt::CaseInsensitive) == 0) return true;
        Http::sendError(call.res, 403, QStringLiteral("This account is not allowed to do that."));
        return false;
    };

    router.add("POST", QStringLiteral("/api/world/office/people/:email/photo"), Guard::User, [photos, ownAddress](Call& call) {
        if (!ownAddress(call)) return;
        const std::string type = call.req.get_header_value("Content-Type");
        if (type.rfind("multipart/form-data; boundary=quorlith-", 0) != 0 || !call.req.has_file("file"))
            return Http::sendError(call.res, 400, QStringLiteral("Send the photo as the part \"file\"."));
        const auto file = call.req.get_file_value("file");
        const QByteArray bytes(file.content.data(), qsizetype(file.content.size()));
        // A JPEG starts with its SOI marker; the limit is the one the app compresses to.
        if (file.filename != "photo.jpg" || file.content_type != "image/jpeg" || !bytes.startsWith("\xFF\xD8") || bytes.size() > 240000)
            return Http::sendError(call.res, 400, QStringLiteral("That picture could not be used."));
        photos->insert(key(call, call.param("email")), bytes);
        Http::sendJson(call.res, 200, QJsonObject{{QStringLiteral("ok"), true}});
    });

    router.add("PUT", QStringLiteral("/api/world/office/people/:email/photo"), Guard::User, [photos, ownAddress](Call& call) {
        if (!ownAddress(call)) return;
        const std::optional<QJsonObject> body = call.body();
        if (!body) return;
        if (body->value(QStringLiteral("clear")).toBool()) photos->remove(key(call, call.param("email")));
        Http::sendJson(call.res, 200, QJsonObject{{QStringLiteral("ok"), true}});
    });
}
