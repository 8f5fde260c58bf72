// quorlith-standin: a local stand-in of the quorlith service for the desktop client's demo and its
// end-to-end tests. It listens on 127.0.0.1 only, serves the hosted sign-in and the service's API on
// one port, and keeps a seeded demo workspace in memory.

#include "Auth.h"
#include "DemoData.h"
#include "Director.h"
#include "Http.h"
#include "ListenQueue.h"
#include "Options.h"
#include "Router.h"
#include "Workspace.h"

#include <httplib.h>

#include <QCommandLineParser>
#include <QCoreApplication>

#include <csignal>
#include <cstdio>
#include <pthread.h>
#include <sys/prctl.h>
#include <thread>

namespace {

// Reads the command line into Options, or prints one line and returns nothing when a value is out
// of range; main then exits with 2. exitWithParent comes back separately because main acts on it
// itself and it is not part of Options.
std::optional<Options> parse(const QStringList& arguments, bool& exitWithParent) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "The local stand-in of the quorlith service: hosted sign-in and API on 127.0.0.1, with a demo workspace.\n"
        "The environment variable QL_STANDIN_ADMIN_KEY, when set, turns on the admin routes under /standin/."));
    parser.addHelpOption();
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("Port to listen on; 0 picks a free one."), QStringLiteral("port"), QStringLiteral("0"));
    // The default comes from a fresh Options, so the help text and the struct cannot drift apart.
    // Any value must start with "client_", which the check at the end enforces.
    const QCommandLineOption clientId(QStringLiteral("client-id"), QStringLiteral("The sign-in client id the application uses."),
                                      QStringLiteral("id"), Options{}.clientId);
    const QCommandLineOption ttl(QStringLiteral("token-ttl"), QStringLiteral("Lifetime of access tokens in seconds."),
                                 QStringLiteral("seconds"), QStringLiteral("120"));
    const QCommandLineOption pace(QStringLiteral("pace"), QStringLiteral("Factor on the scripted answers' delays (0.1 is ten times faster)."),
                                  QStringLiteral("factor"), QStringLiteral("1"));
    const QCommandLineOption site(QStringLiteral("site"),
                                  QStringLiteral("The web address that names the card catalog (default: the stand-in's own)."),
                                  QStringLiteral("url"));
    const QCommandLineOption demoJob(QStringLiteral("demo-job-after"),
                                     QStringLiteral("Queue a demo job this many seconds after a computer first checks in."),
                                     QStringLiteral("seconds"));
    const QCommandLineOption quiet(QStringLiteral("quiet"), QStringLiteral("Do not log requests."));
    const QCommandLineOption graphNodes(QStringLiteral("graph-nodes"), QStringLiteral("Nodes of each workspace's demo memory graph, cut or filled with made-up notes (default: the demo's own)."),
                                        QStringLiteral("count"));
    const QCommandLineOption parent(QStringLiteral("exit-with-parent"), QStringLiteral("End when the process that started it ends."));
    const QCommandLineOption fresh(QStringLiteral("fresh-workspace"),
                                   QStringLiteral("Start the demo person's workspace empty (no bots, not set up), for the first run."));
    const QCommandLineOption demoSize(QStringLiteral("demo-size"),
                                      QStringLiteral("Add this many made-up to-dos, waiting approvals and main-chat messages to the demo "
                                                     "workspace (e.g. 20000,2000,20000), for figures at a measured size."),
                                      QStringLiteral("tasks,approvals,messages"));
    parser.addOptions({port, clientId, ttl, pace, site, demoJob, quiet, parent, graphNodes, fresh, demoSize});
    // Ends the program itself on --help or an unknown option, so the code below only sees options
    // that are declared above.
    parser.process(arguments);

    Options options;
    // port, token-ttl and pace have default texts and are converted on every run, so their flags
    // start false. demo-job-after is converted only when given, so its flag starts true; the same
    // goes for the graph and size flags below.
    bool portOk = false, ttlOk = false, paceOk = false, jobOk = true;
    options.port = parser.value(port).toInt(&portOk);
    options.clientId = parser.value(clientId);
    options.tokenTtlSeconds = parser.value(ttl).toInt(&ttlOk);
    options.pace = parser.value(pace).toDouble(&paceOk);
    options.siteUrl = parser.value(site);
    // When the option is absent, the value Options starts with stays. The check at the end lets -1
    // through and refuses anything lower.
    if (parser.isSet(demoJob)) options.demoJobAfterSeconds = parser.value(demoJob).toInt(&jobOk);
    options.quiet = parser.isSet(quiet);
    options.freshWorkspace = parser.isSet(fresh);
    bool graphOk = true;
    if (parser.isSet(graphNodes)) options.graphNodes = parser.value(graphNodes).toInt(&graphOk);
    bool sizeOk = true;
    if (parser.isSet(demoSize)) {
        const QStringList counts = parser.value(demoSize).split(QLatin1Char(','));
        QList<int> read;
        for (const QString& count : counts) {
            bool ok = false;
            read.append(count.trimmed().toInt(&ok));
            // One bad count spoils the whole option: sizeOk never turns true again. Each count
            // must be a number from 0 to 1,000,000, so "20000,,5" fails on its empty middle part,
            // while blanks around a number are fine.
            sizeOk = sizeOk && ok && read.back() >= 0 && read.back() <= 1000000;
        }
        // Exactly three counts are needed, and this is settled before at(0) to at(2) read them;
        // "20000,2000" stops here.
        sizeOk = sizeOk && read.size() == 3;
        if (sizeOk) options.demoSize = {read.at(0), read.at(1), read.at(2)};
    }
    options.adminKey = qEnvironmentVariable("QL_STANDIN_ADMIN_KEY");
    exitWithParent = parser.isSet(parent);
    // The conversion flags matter as much as the ranges: toInt gives 0 for text that is no number,
    // so "--port abc" would otherwise pass as 0 and pick a free port. A pace of 0 is allowed, a
    // token lifetime of 0 is not.
    if (!portOk || options.port < 0 || options.port > 65535 || !ttlOk || options.tokenTtlSeconds < 1 || !paceOk ||
        options.pace < 0 || !jobOk || options.demoJobAfterSeconds < -1 || !sizeOk || !graphOk || options.graphNodes < -1 || options.graphNodes > 1000000 || !options.clientId.startsWith(QLatin1String("client_"))) {
        std::fprintf(stderr, "quorlith-standin: bad arguments (see --help)\n");
        return std::nullopt;
    }
    return options;
}

// The server compresses an answer in brotli whenever the request accepts it, at brotli's slowest
// quality: the to-do list of a large workspace (5 MB) took 15 s, longer than the client waits for it.
// Such a request is answered in the other encodings it accepts (gzip: a quarter of a second). The
// server reads the header after the handler; the request is its own, handed over as const only.
void acceptNoBrotli(const httplib::Request& req) {
    auto& headers = const_cast<httplib::Request&>(req).headers;
    const auto found = headers.find("Accept-Encoding");
    // A request that names no encodings is left as it is.
    if (found == headers.end()) return;
    QStringList kept;
    // The part after ";" is cut off only for the comparison, so "gzip;q=0.8, br;q=1.0, deflate"
    // becomes "gzip;q=0.8, deflate": the codings that stay keep their weights and their order.
    for (const QString& coding : QString::fromStdString(found->second).split(QLatin1Char(',')))
        if (coding.section(QLatin1Char(';'), 0, 0).trimmed().compare(QLatin1String("br"), Qt::CaseInsensitive) != 0) kept.append(coding.trimmed());
    found->second = kept.join(QStringLiteral(", ")).toStdString();
}

}

int main(int argc, char** argv) {
    // Has to exist before parse, which takes its arguments from it.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quorlith-standin"));
    bool exitWithParent = false;
    std::optional<Options> parsed = parse(QCoreApplication::arguments(), exitWithParent);
    if (!parsed) return 2;
    Options& options = *parsed;
    // The kernel sends SIGTERM when the parent ends, so this takes the same way out as a stop by
    // hand, through the signal thread below.
    if (exitWithParent) prctl(PR_SET_PDEATHSIG, SIGTERM);

    // Stop signals are taken by one thread with sigwait; block them before any other thread starts.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // Threads inherit this mask. One started with the signals unblocked could take a SIGTERM
    // itself, and its default action would end the process before the streams are woken and the
    // director is shut down.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // Writing to a connection the client has closed then fails with an error in that one answer;
    // by default the signal would end the whole process.
    std::signal(SIGPIPE, SIG_IGN);

    httplib::Server server;
    // Event streams and long polls each hold a thread for as long as they stay open.
    server.new_task_queue = [] { return new httplib::ThreadPool(64); };
    server.set_keep_alive_max_count(1000);
    // An answer goes out as its head and then its body: with Nagle's rule on, the body of every answer
    // but a connection's first waited for the client's delayed acknowledgement, some 40 ms.
    server.set_tcp_nodelay(true);
    server.set_read_timeout(30, 0);
    // Bound this early because port 0 is only turned into a real number here, and the origin below
    // needs that number. Requests are served much later, from listen_after_bind. A failure exits
    // with 1, apart from the 2 for bad arguments.
    const int port = bindWithRoom(server, "127.0.0.1", options.port);
    if (port <= 0) {
        std::fprintf(stderr, "quorlith-standin: cannot listen on 127.0.0.1:%d\n", options.port);
        return 1;
    }
    // Set before the objects below are given the options, so they already find the real address in
    // them.
    options.origin = QStringLiteral("http://127.0.0.1:%1").arg(port);

    // Declared before the objects that refer to it, so it is destroyed after them: locals go in
    // reverse order, and route handlers hold references to the store.
    Store store;
    seedDemo(store, options);
    Auth auth(options, store.account);
    Director director(store, options);
    Router router(store, auth, options);
    Services services{store, auth, director, options};
    // All routes are added before the server starts, so the list is complete before any of the
    // pool's threads looks something up in it.
    addSignInRoutes(router, services);
    addStaticRoutes(router, services);
    addWorldRoutes(router, services);
    addChatRoutes(router, services);
    addStreamRoutes(router, services);
    addHomeBaseRoutes(router, services);
    addSessionRoutes(router, services);
    addApprovalRoutes(router, services);
    addGraphRoutes(router, services);
    addMachineRoutes(router, services);
    addLiveScreenRoutes(router, services);
    addAgentThreadRoutes(router, services);
    addCardRoutes(router, services);
    addModelRoutes(router, services);
    addModelKeyRoutes(router, services);
    addChatMediaRoutes(router, services);
    addMindRoutes(router, services);
    addBotThreadRoutes(router, services);
    addBotRoutes(router, services);
    addNoteRoutes(router, services);
    addBotVoiceRoutes(router, services);
    addTaskRoutes(router, services);
    addFirstRunRoutes(router, services);
    addBusinessRoutes(router, services);
    addJobRoutes(router, services);
    addHomeRoutes(router, services);
    addConnectorRoutes(router, services);
    addAccountRoutes(router, services);
    addToolRoutes(router, services);
    addAutomationRoutes(router, services);
    addOfficeRoutes(router, services);

    // The patterns below match every path, so the router alone decides which handler answers. The
    // header is changed first, because the server picks the encoding from it once the handler is
    // done.
    const auto dispatch = [&router](const httplib::Request& req, httplib::Response& res) {
        acceptNoBrotli(req);
        router.dispatch(req, res);
    };
    server.Get(".*", dispatch);
    server.Post(".*", dispatch);
    server.Put(".*", dispatch);
    server.Patch(".*", dispatch);
    server.Delete(".*", dispatch);
    if (!options.quiet) {
        // Method, path and status only: queries and bodies can carry codes and tokens.
        server.set_logger([](const httplib::Request& req, const httplib::Response& res) {
            // "/api/world/home?parts=state" is logged as "/api/world/home". Without a "?" find
            // gives npos, and substr then keeps the whole target.
            const std::string path = req.target.substr(0, req.target.find('?'));
            std::fprintf(stderr, "%s %s %d\n", req.method.c_str(), path.c_str(), res.status);
        });
    }

    // Sleeps in sigwait until one of the blocked signals arrives. As this is an ordinary thread
    // and not a signal handler, it may take the mutex.
    std::thread signals([&] {
        int signal = 0;
        sigwait(&stopSignals, &signal);
        {
            // stopping is set under the mutex so that a held-open answer cannot check it, miss the
            // notify and then go to sleep. The block ends before server.stop, so the woken answers
            // can take the mutex and finish.
            std::lock_guard lock(store.mutex);
            store.stopping = true;
            store.notify();
        }
        // Makes listen_after_bind return in main. The server waits for its pool's threads on the
        // way out, which is why the held-open answers were woken first.
        server.stop();
    });
    // Not joined, because the server can also end without a signal, and main would then wait for
    // sigwait forever. Destroying a thread that is neither joined nor detached would end the
    // program.
    signals.detach();

    std::printf("quorlith-standin listening on %s\n", qPrintable(options.origin));
    // Output to a pipe is held in a buffer, so without the flush a program that started this one
    // to read the address would wait for it while the server runs.
    std::fflush(stdout);
    if (!options.quiet)
        std::fprintf(stderr,
                     "quorlith-standin: point the client at it with\n"
                     "  QLAPIBaseURL=%s QLSignInBaseURL=%s QLWorkOSClientID=%s\n",
                     qPrintable(options.origin), qPrintable(options.origin), qPrintable(options.clientId));

    // Blocks until the signal thread stops the server. Only then is the director shut down, while
    // the store and the options it was given still exist.
    server.listen_after_bind();
    director.shutdown();
    return 0;
}
