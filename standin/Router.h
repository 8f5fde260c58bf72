#pragma once

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <mutex>
#include <optional>

namespace httplib {
struct Request;
struct Response;
}
class Auth;
class Director;
class Store;
struct Machine;
struct Options;
struct Workspace;

// Who may call a route.
enum class Guard {
    Open,     // anyone on this machine (the hosted sign-in, static files)
    User,     // a signed-in person: a valid access token; the workspace follows "x-quorlith-business"
    Machine,  // a connected computer: its machine token
    Admin,    // the demo's own controls: the admin key given at start
};

// One request on its way through a route. For guarded routes the store is locked for the whole call
// (`lock`); long polls wait on the store's condition variable with it.
struct Call {
    const httplib::Request& req;
    httplib::Response& res;
    QStringList segments;
    QHash<QString, QString> params;
    std::unique_lock<std::mutex>* lock = nullptr;
    Workspace* workspace = nullptr;
    Machine* machine = nullptr;

    [[nodiscard]] QString param(const char* name) const { return params.value(QLatin1String(name)); }
    [[nodiscard]] QString query(const char* name) const;
    // The body as a JSON object; answers 400 itself and gives nothing when it is not one.
    std::optional<QJsonObject> body();
};

using Handler = std::function<void(Call&)>;

// Routes by method and path pattern ("/api/world/ask/chats/:id"), matched on the raw path split into
// percent-decoded segments, so an id holding an encoded "/" stays one segment.
class Router final {
public:
    Router(Store& store, Auth& auth, const Options& options);
    void add(const char* method, const QString& pattern, Guard guard, Handler handler);
    void dispatch(const httplib::Request& req, httplib::Response& res);

private:
    struct Route {
        QString method;
        QStringList pattern;
        Guard guard;
        Handler handler;
    };
    void run(const Route& route, Call& call);
    bool admit(Guard guard, Call& call);

    Store& store_;
    Auth& auth_;
    const Options& options_;
    QList<Route> routes_;
};

// What every group of routes works with.
struct Services {
    Store& store;
    Auth& auth;
    Director& director;
    const Options& options;
};

void addSignInRoutes(Router& router, Services& services);
void addStaticRoutes(Router& router, Services& services);
void addWorldRoutes(Router& router, Services& services);
void addChatRoutes(Router& router, Services& services);
void addStreamRoutes(Router& router, Services& services);
void addHomeBaseRoutes(Router& router, Services& services);
void addSessionRoutes(Router& router, Services& services);
void addApprovalRoutes(Router& router, Services& services);
void addGraphRoutes(Router& router, Services& services);
void addMachineRoutes(Router& router, Services& services);
void addLiveScreenRoutes(Router& router, Services& services);
void addAgentThreadRoutes(Router& router, Services& services);
void addCardRoutes(Router& router, Services& services);
void addModelRoutes(Router& router, Services& services);
void addModelKeyRoutes(Router& router, Services& services);
void addChatMediaRoutes(Router& router, Services& services);
void addMindRoutes(Router& router, Services& services);
void addBotThreadRoutes(Router& router, Services& services);
void addBotRoutes(Router& router, Services& services);
void addNoteRoutes(Router& router, Services& services);
void addBotVoiceRoutes(Router& router, Services& services);
void addTaskRoutes(Router& router, Services& services);
void addFirstRunRoutes(Router& router, Services& services);
void addBusinessRoutes(Router& router, Services& services);
void addJobRoutes(Router& router, Services& services);
void addHomeRoutes(Router& router, Services& services);
void addConnectorRoutes(Router& router, Services& services);
void addAccountRoutes(Router& router, Services& services);
void addToolRoutes(Router& router, Services& services);
void addAutomationRoutes(Router& router, Services& services);
void addOfficeRoutes(Router& router, Services& services);
