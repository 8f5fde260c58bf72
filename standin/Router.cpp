/*
 * Sends a request to the first route, in the order they were added, whose method and path both
 * fit, and answers itself when there is none. A guarded route first passes through admit, which
 * checks the caller, takes the store's lock and fills in the call's workspace. The lock lives in
 * run's frame, so the handler works under it and it is released on return. When admit refuses, it
 * has already written the answer, so its callers just return.
 */
#include "Router.h"

#include "Auth.h"
#include "Http.h"
#include "Options.h"
#include "Workspace.h"

#include <httplib.h>

QString Call::query(const char* name) const { return Http::queryValue(req, QLatin1String(name)); }

std::optional<QJsonObject> Call::body() {
    std::optional<QJsonObject> json = Http::jsonBody(req);
    if (!json) Http::sendError(res, 400, QStringLiteral("The body must be a JSON object."));
    return json;
}

Router::Router(Store& store, Auth& auth, const Options& options) : store_(store), auth_(auth), options_(options) {}

void Router::add(const char* method, const QString& pattern, Guard guard, Handler handler) {
    // The empty part before the leading slash is dropped, so "/api/world" is kept as "api" and
    // "world", the form that matches compares.
    routes_.append(Route{QLatin1String(method), pattern.split(QLatin1Char('/'), Qt::SkipEmptyParts), guard,
                         std::move(handler)});
}

namespace {

// A ":name" part takes exactly one segment, whatever it holds: "chats/:id" against "chats/42"
// gives id = 42, while "chats/42/files" fails on length. params is written only on a full match.
bool matches(const QStringList& pattern, const QStringList& segments, QHash<QString, QString>& params) {
    if (pattern.size() != segments.size()) return false;
    QHash<QString, QString> found;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QString& part = pattern.at(i);
        if (part.startsWith(QLatin1Char(':'))) found.insert(part.mid(1), segments.at(i));
        else if (part != segments.at(i)) return false;
    }
    params = std::move(found);
    return true;
}

}

void Router::dispatch(const httplib::Request& req, httplib::Response& res) {
    Call call{req, res, Http::pathSegments(req), {}};
    const QString method = QString::fromStdString(req.method);
    bool pathKnown = false;
    for (const Route& route : routes_) {
        QHash<QString, QString> params;
        if (!matches(route.pattern, call.segments, params)) continue;
        // Remembers that the path exists under some method, so that a request with the wrong one
        // ends in 405 rather than 404.
        pathKnown = true;
        if (route.method != method) continue;
        call.params = std::move(params);
        return run(route, call);
    }
    // Unknown paths under /api answer as the service does for a feature it does not have, after the
    // same token check as every other route there.
    const bool api = !call.segments.isEmpty() && call.segments.first() == QLatin1String("api");
    if (api) {
        // "/api/home-base/..." needs a machine token here; "/api" alone and other paths below it
        // need a signed-in person.
        const bool machine = call.segments.size() > 1 && call.segments.at(1) == QLatin1String("home-base");
        std::unique_lock lock(store_.mutex, std::defer_lock);
        call.lock = &lock;
        if (!admit(machine ? Guard::Machine : Guard::User, call)) return;
    }
    if (pathKnown) return Http::sendError(res, 405, QStringLiteral("That method is not allowed here."));
    if (api)
        return Http::sendError(res, 404, QStringLiteral("This is not available on this server."),
                               {{QStringLiteral("code"), QStringLiteral("not_on_server")}});
    Http::sendError(res, 404, QStringLiteral("Not found."));
}

void Router::run(const Route& route, Call& call) {
    // Open handlers run without the store's lock, and the call's lock, workspace and machine stay
    // null for them.
    if (route.guard == Guard::Open) return route.handler(call);
    // Created unlocked because admit locks it; were it locked here, admit's own lock() would
    // throw.
    std::unique_lock lock(store_.mutex, std::defer_lock);
    call.lock = &lock;
    if (!admit(route.guard, call)) return;
    route.handler(call);
}

// Checks the caller and, when it may pass, locks the store and finds its workspace.
bool Router::admit(Guard guard, Call& call) {
    const QString authorization = Http::header(call.req, "Authorization");
    switch (guard) {
    case Guard::Open:
        return true;
    case Guard::User: {
        if (!auth_.acceptsAccessToken(authorization)) {
            Http::sendError(call.res, 401, QStringLiteral("Your session ended. Sign in again."));
            return false;
        }
        call.lock->lock();
        const QString business = Http::header(call.req, "x-quorlith-business").trimmed();
        call.workspace = store_.workspace(business);
        if (!call.workspace) {
            Http::sendError(call.res, 403, QStringLiteral("This account is not a member of that business."));
            return false;
        }
        return true;
    }
    case Guard::Machine: {
        // The token is looked up in the store itself, so the lock has to come before the check,
        // unlike in the other guards.
        call.lock->lock();
        const auto [workspace, machine] = store_.machineForToken(bearerToken(authorization));
        if (!machine) {
            Http::sendError(call.res, 401, QStringLiteral("This computer is not connected any more."));
            return false;
        }
        call.workspace = workspace;
        call.machine = machine;
        return true;
    }
    case Guard::Admin: {
        // With no key set, the admin routes give the same 404 as an unknown path outside /api.
        if (options_.adminKey.isEmpty()) {
            Http::sendError(call.res, 404, QStringLiteral("Not found."));
            return false;
        }
        if (Http::header(call.req, "x-standin-key") != options_.adminKey) {
            Http::sendError(call.res, 403, QStringLiteral("The admin key is missing or wrong."));
            return false;
        }
        call.lock->lock();
        call.workspace = store_.workspace(call.query("business"));
        if (!call.workspace) {
            Http::sendError(call.res, 404, QStringLiteral("No such business."));
            return false;
        }
        return true;
    }
    }
    return false;
}
