// The hosted sign-in's two endpoints and the few static files the answers point at (tool logos, the
// person's picture).

#include "Auth.h"
#include "Http.h"
#include "Router.h"

#include <httplib.h>

#include <QRegularExpression>

namespace {

// A small badge: a rounded square (or a circle) in a colour taken from the name, with its initials.
QString badge(const QString& name, const QString& initials, bool round) {
    static const QStringList colours{QStringLiteral("#4F7FD9"), QStringLiteral("#3A9A5B"), QStringLiteral("#D9731A"),
                                     QStringLiteral("#8B63D6"), QStringLiteral("#1F9AA0"), QStringLiteral("#D45A9A")};
    // The hash modulo the six colours gives an index from 0 to 5, so a name keeps its colour from
    // one request to the next.
    const QString colour = colours.at(int(qHash(name) % uint(colours.size())));
    const QString shape = round ? QStringLiteral("<circle cx='32' cy='32' r='32' fill='%1'/>").arg(colour)
                                : QStringLiteral("<rect width='64' height='64' rx='14' fill='%1'/>").arg(colour);
    // Both values go in with a single arg call, so a percent sign in the initials is not taken for
    // a placeholder. The initials are escaped because they become text inside the SVG markup.
    return QStringLiteral("<svg xmlns='http://www.w3.org/2000/svg' width='64' height='64' viewBox='0 0 64 64'>%1"
                          "<text x='32' y='41' font-family='sans-serif' font-size='26' font-weight='600' fill='#FFFFFF' "
                          "text-anchor='middle'>%2</text></svg>")
        .arg(shape, initials.toHtmlEscaped());
}

void sendSvg(httplib::Response& res, const QString& svg) {
    res.status = 200;
    // Clients may reuse the picture for an hour before they ask again.
    res.set_header("Cache-Control", "max-age=3600");
    res.set_content(svg.toStdString(), "image/svg+xml");
}

}

void addSignInRoutes(Router& router, Services& services) {
    // The handlers keep a reference to auth, so the services must outlive the router's use of
    // them.
    Auth& auth = services.auth;
    router.add("GET", QStringLiteral("/user_management/authorize"), Guard::Open,
               [&auth](Call& call) { auth.authorize(call.req, call.res); });
    router.add("POST", QStringLiteral("/user_management/authenticate"), Guard::Open,
               [&auth](Call& call) { auth.authenticate(call.req, call.res); });
}

void addStaticRoutes(Router& router, Services&) {
    router.add("GET", QStringLiteral("/static/logos/:file"), Guard::Open, [](Call& call) {
        // Accepts 1 to 32 lower-case letters, digits or hyphens followed by ".svg". The name is
        // never used as a path: the picture is drawn from it, so each name of this form gets a
        // logo. For example, "mail.svg" becomes a rounded square with an "M".
        static const QRegularExpression file(QStringLiteral("^([a-z0-9-]{1,32})\\.svg$"));
        const auto match = file.match(call.param("file"));
        if (!match.hasMatch()) return Http::sendError(call.res, 404, QStringLiteral("Not found."));
        const QString name = match.captured(1);
        sendSvg(call.res, badge(name, name.left(1).toUpper(), false));
    });
    router.add("GET", QStringLiteral("/static/avatar.svg"), Guard::Open,
               [](Call& call) { sendSvg(call.res, badge(QStringLiteral("avery"), QStringLiteral("AQ"), true)); });
    router.add("GET", QStringLiteral("/"), Guard::Open, [](Call& call) {
        call.res.status = 200;
        call.res.set_content("quorlith stand-in: the local stand-in of the quorlith service for the desktop client.\n"
                             "Point the client at this address with QLAPIBaseURL and QLSignInBaseURL.\n",
                             "text/plain; charset=utf-8");
    });
}
