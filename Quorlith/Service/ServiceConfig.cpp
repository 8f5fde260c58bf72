#include "Quorlith/Service/ServiceConfig.h"

#include "Quorlith/Platform/InfoPlist.h"
#include "Quorlith/Wire/A2UISurface.h"

#include <Quorlith/BuildSettings.h>

namespace {

bool isLoopback(const QString& host) {
    return host == QLatin1String("127.0.0.1") || host == QLatin1String("::1") || host == QLatin1String("localhost");
}

QUrl baseFrom(const char* key, const char* builtIn) {
    if (const auto text = InfoPlist::value(key)) {
        const QUrl url(*text, QUrl::StrictMode);
        // QUrl lower-cases the scheme it reads, so the case-sensitive test is made on the text itself:
        // "HTTPS://..." is not taken.
        const bool schemeAsWritten = text->section(QLatin1Char(':'), 0, 0) == url.scheme();
        if (url.isValid() && schemeAsWritten && ServiceConfig::acceptableBase(url)) return url;
    }
    return QUrl(QString::fromUtf8(builtIn));
}

QUrl withPath(QUrl base, const QString& path) {
    base.setPath(path);
    return base;
}

}

namespace ServiceConfig {

bool acceptableBase(const QUrl& url) {
    // The scheme test is a plain comparison (a QUrl holds its scheme in lower case; baseFrom checks the
    // configured text's own spelling).
    if (url.host().isEmpty()) return false;
    const QString scheme = url.toString().section(QLatin1Char(':'), 0, 0);
    if (scheme == QLatin1String("https")) return true;
    // Plain http only for the local stand-in on this machine: nothing leaves the computer unencrypted.
    return scheme == QLatin1String("http") && isLoopback(url.host());
}

const QUrl& serviceBaseURL() {
    static const QUrl url = baseFrom("QLAPIBaseURL", QL::Build::QLAPIBaseURL);
    return url;
}

const QUrl& deskSessionURL() {
    static const QUrl url = baseFrom("QLDeskSessionURL", QL::Build::QLDeskSessionURL);
    return url;
}

const QUrl& signInAuthorizeURL() {
    static const QUrl url =
        withPath(baseFrom("QLSignInBaseURL", QL::Build::QLSignInBaseURL), QStringLiteral("/user_management/authorize"));
    return url;
}

const QUrl& signInAuthenticateURL() {
    static const QUrl url = withPath(baseFrom("QLSignInBaseURL", QL::Build::QLSignInBaseURL),
                                     QStringLiteral("/user_management/authenticate"));
    return url;
}

QString cardCatalogID(const QUrl& serviceBase) {
    QUrl origin = serviceBase;
    if (const auto text = InfoPlist::value("QLCardCatalogOrigin")) {
        const QUrl setting(*text, QUrl::StrictMode);
        if (setting.isValid() && acceptableBase(setting)) origin = setting;
    }
    return A2UISurface::chatCatalogID(
        origin.adjusted(QUrl::RemoveUserInfo | QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment).toString());
}

std::optional<QString> signInClientID() {
    const auto id = InfoPlist::value("QLWorkOSClientID");
    if (id && id->startsWith(QLatin1String("client_"))) return id;
    return std::nullopt;
}

}
