#include "Quorlith/BotFace/BotBakeCache.h"
#include "Quorlith/BotFace/UiKit.h"
#include "Quorlith/Design/QLStyle.h"
#include "Quorlith/Platform/PamOwnerCheck.h"
#include "Quorlith/Platform/ProcessSignals.h"
#include "Quorlith/Platform/WebAuthSession.h"
#include "Quorlith/Runner/LegacyConnector.h"
#include "Quorlith/Service/LaunchGate.h"
#include "Quorlith/Service/ServiceConfig.h"
#include "Quorlith/Service/TokenStore.h"
#include "Quorlith/Shell/MacMainView.h"
#include "Quorlith/Shell/MacMainWindow.h"
#include "Quorlith/Shell/MacRootView.h"
#include "Quorlith/Shell/MacStatusItem.h"
#include "Quorlith/Shell/OwnerPrompt.h"
#include "Quorlith/Shell/QuorlithMacApp.h"
#include "Quorlith/Shell/ScreenRegistry.h"
#include "Quorlith/Shell/SingleInstance.h"
#include "Quorlith/Shell/StallMonitor.h"
#include "Quorlith/Shell/WindowController.h"
#include "Quorlith/Stores/AppContext.h"
#include "Quorlith/Views/QLTips.h"

#include <QApplication>
#include <QLoggingCategory>
#include <QThreadPool>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <sys/prctl.h>
#include <fontconfig/fontconfig.h>
#include <functional>
#include <memory>
#include <thread>
#include <utility>

Q_LOGGING_CATEGORY(lcMain, "com.kovsolutions.quorlith.app")
// The launch's stages, each as "QLLAUNCH stage <name> <N> ms" on the process's own clock (the one the
// first-content line uses); bench/launch.sh turns them on to show where a launch spends its time.
Q_LOGGING_CATEGORY(lcStages, "com.kovsolutions.quorlith.launch.stages", QtWarningMsg)

namespace {

void stage(const char* name) {
    qCDebug(lcStages).noquote() << QStringLiteral("QLLAUNCH stage %1 %2 ms").arg(QLatin1String(name)).arg(LaunchGate::processAgeMs());
}

// Marks the stages the launch reaches after the event loop started: the account session made for the
// saved sign-in, the first content painted.
void markLaterStages(AppContext& context) {
    if (!lcStages().isDebugEnabled()) return;
    QObject::connect(&context, &AppContext::accountChanged, &context, [done = false](AccountSession* account) mutable {
        if (done || !account) return;
        done = true;
        stage("account-session");
    });
    QObject::connect(&context.launchGate(), &LaunchGate::changed, &context, [] { stage("first-content"); });
}

// Runs `work` once, right after the launch has put its first content on screen or has settled on the
// sign-in or first-run screen, and at the latest after five seconds (a slow keychain, a window closed
// at once): what the first screen does not need waits for it instead of competing with it for the
// processor.
void afterFirstScreen(QuorlithMacApp& shell, std::function<void()> work) {
    auto pending = std::make_shared<std::function<void()>>(std::move(work));
    const auto run = [pending] {
        QTimer::singleShot(0, qApp, [pending] {
            if (!*pending) return;
            const std::function<void()> now = std::exchange(*pending, nullptr);
            now();
        });
    };
    QObject::connect(&shell.context().launchGate(), &LaunchGate::changed, qApp, run);
    QObject::connect(&shell.mainWindow().rootView(), &MacRootView::stageChanged, qApp, [run](MacRootView::Stage stage) {
        if (stage == MacRootView::Stage::signIn || stage == MacRootView::Stage::firstRun) run();
    });
    QTimer::singleShot(5000, qApp, run);
}

// Everything of the running instance, made once no earlier instance took the start, and ended in the
// reverse order when the event loop returns.
struct Running {
    std::unique_ptr<SingleInstance> instance;
    std::unique_ptr<AppContext> context;
    std::unique_ptr<UiKit> kit;
    ScreenRegistry screens;
    std::unique_ptr<QuorlithMacApp> shell;
    std::unique_ptr<StallMonitor> stalls;
    bool endingOnSignal = false;
};

void start(Running& running, const QStringList& arguments) {
    const QString startLine = QStringLiteral("quorlith started; service %1").arg(ServiceConfig::serviceBaseURL().toString());
    qCInfo(lcMain).noquote() << startLine;
    std::printf("%s\n", qPrintable(startLine));
    std::fflush(stdout);

    running.instance = std::make_unique<SingleInstance>();
    SingleInstance& instance = *running.instance;
    if (!instance.listen() && instance.answeredElsewhere()) {
        // Another start won the race to the socket: the wish goes to it, and this start ends.
        SingleInstance::handOff(arguments, [](bool) { QCoreApplication::exit(0); });
        return;
    }
    // Everything of the process, passed down from here; the account session follows the sign-in, and
    // the desktop's appearance and motion are followed from here on.
    AppContext::Parts parts = AppContext::applicationParts(arguments);
    parts.owner = std::make_unique<PamOwnerCheck>(makeOwnerPrompt);
    running.context = std::make_unique<AppContext>(std::move(parts));
    AppContext& context = *running.context;
    stage("context");
    markLaterStages(context);
    // The saved sign-in decides the first screen: its read starts now, on the secret store's own
    // thread, and runs while the window is being made; the session's restore joins it.
    [](TokenStore* tokens) -> QCoro::Task<> { co_await tokens->loadSaved(); stage("secret-read"); }(&context.tokens());
    QLTips::configure(context.preferences());
    // The UI kit (appearance, motion, the faces over the context's codes) and the screens of every
    // place: the shell's, handed to each window.
    running.kit = std::make_unique<UiKit>(context.faces(), UiKit::Options{arguments, {}, true});
    UiKit& kit = *running.kit;
    registerScreens(running.screens);
    running.shell = std::make_unique<QuorlithMacApp>(context, ScreenParts{kit, running.screens});
    QuorlithMacApp& shell = *running.shell;
    stage("window");
    // The pauses of the GUI thread, with the place shown, while the stalls category is on.
    if (StallMonitor::wanted()) {
        running.stalls = std::make_unique<StallMonitor>([shell = &shell] {
            const std::optional<MacPlace> place = shell->mainWindow().controller().place();
            return place ? MacPlaces::rawValue(*place) : QString();
        });
    }
    if (lcStages().isDebugEnabled()) {
        QObject::connect(&shell.mainWindow().rootView(), &MacRootView::stageChanged, &shell, [](MacRootView::Stage shown) {
            if (shown == MacRootView::Stage::main) stage("main-view");
        });
    }
    QObject::connect(&instance, &SingleInstance::activateRequested, &shell, &QuorlithMacApp::showMainWindow);
    QObject::connect(&instance, &SingleInstance::quickAskRequested, &shell, &QuorlithMacApp::quickAskRequested);

    // The palette, the menus, the tray, quick ask and the updater. Started at login, the window stays
    // hidden and the tray is all there is; otherwise the tray, the global key and the updater, and
    // the faces' loop bakes (seconds of motion sampled on the thread pool; the faces rest until they
    // land), wait for the window's first screen.
    removeLegacyConnector();
    const bool asLoginItem = QuorlithMacApp::launchedAsLoginItem(arguments);
    if (asLoginItem) {
        installShellChrome(shell);
    } else {
        installWindowChrome(shell);
        kit.bakes().holdLoopBakes(true);
        afterFirstScreen(shell, [shell = &shell, kit = &kit] {
            kit->bakes().holdLoopBakes(false);
            installDesktopChrome(*shell);
        });
        // While the saved sign-in is still being read, the main view's fonts load.
        QTimer::singleShot(0, &shell, [context = &context] {
            if (!context->account()) MacMainView::loadFonts();
        });
    }
    shell.didFinishLaunching(asLoginItem);
    stage("event-loop");
}

// SIGTERM, SIGINT or SIGHUP (a logout, a kill, a closed terminal): the running job ends as a confirmed
// Quit ends it (stopped, reported as not finished, its tree ended), and the application quits after it or
// after the same bounded wait; a second signal quits at once. The loop is ended with `exit`: `quit` asks
// every window to close first, and the main window's close only hides it, which cancels the quit.
void quitOnSignal(Running& running) {
    if (std::exchange(running.endingOnSignal, true) || !running.shell) {
        QCoreApplication::exit(0);
        return;
    }
    const auto& stop = running.shell->desk().jobStopper();
    if (!stop) {
        QCoreApplication::exit(0);
        return;
    }
    auto finished = std::make_shared<bool>(false);
    auto done = [finished] {
        if (std::exchange(*finished, true)) return;
        QCoreApplication::exit(0);
    };
    QTimer::singleShot(QuorlithMacApp::stopWaitMs, qApp, done);
    stop(done);
}

// When the display server goes away, Qt's display connection says so in this warning and ends the
// process with exit(1) from inside the event loop. The application object then never ends, so the
// threads that end with it (the secrets and media threads, ended by its post routines) still run
// while exit() destroys the process's static objects under them. Once the warning is out, the
// process ends here instead: the pool's tasks (a result being saved) are waited for, the output is
// flushed, and nothing is torn down under a running thread.
// Message handlers are the process's own: the one this one hands every message on to (Qt's own,
// unless something came first) is kept for the process's life.
QtMessageHandler& handlerBeforeOurs() {
    static QtMessageHandler before = nullptr;
    return before;
}
void endWhenTheDisplayGoes(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    const QtMessageHandler previous = handlerBeforeOurs();
    if (previous) previous(type, context, message);
    if (type != QtWarningMsg || !message.startsWith(QLatin1String("The X11 connection broke"))) return;
    if (previous) previous(QtWarningMsg, context, QStringLiteral("the display server is gone: quorlith ends now"));
    QThreadPool::globalInstance()->waitForDone(5000);
    std::fflush(nullptr);
    std::_Exit(1);
}

}  // namespace

int main(int argc, char** argv) {
    stage("main");
    // No other program of this user reads this process's memory, environment or descriptors (the jobs
    // run as the same user); core dumps go with it.
    ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
    handlerBeforeOurs() = qInstallMessageHandler(endWhenTheDisplayGoes);
    // Fontconfig's configuration (its files and caches, a few milliseconds to read) loads on a
    // thread of its own while the application object is made: the first text the window measures
    // then finds it ready. The thread is joined when main() returns, long after it ended.
    const std::jthread fontConfig([] { FcInit(); });
    QApplication app(argc, argv);
    stage("application");
    // Our debug lines (where controls sit, for the end-to-end runs) stay quiet unless QT_LOGGING_RULES,
    // which takes precedence over these rules, turns them on.
    QLoggingCategory::setFilterRules(QStringLiteral("com.kovsolutions.quorlith.*.debug=false"));
    // The design system's scroll bars over the desktop's standard widgets.
    QApplication::setStyle(new QLStyle);
    QApplication::setApplicationName(QStringLiteral("quorlith"));
    QApplication::setOrganizationDomain(QStringLiteral("kovsolutions.com"));
    QApplication::setDesktopFileName(QStringLiteral("quorlith"));
    // Closing the main window keeps the application (and a running job) alive; quitting is explicit.
    QApplication::setQuitOnLastWindowClosed(false);

    const QStringList arguments = QApplication::arguments();
    // A second start carrying the sign-in callback hands it to the running instance and ends. Any
    // other second start hands its wish (show the window, quick ask) to the running one; the
    // application starts, in the same loop, only when no instance answers. The hand-offs wait on
    // nothing: the loop runs from the start.
    Running running;
    ProcessSignals processSignals;
    QObject::connect(&processSignals, &ProcessSignals::quitRequested, &app, [&running](int) { quitOnSignal(running); });
    if (!WebAuthSession::handOffCallback(arguments, [] { QCoreApplication::exit(0); })) {
        SingleInstance::handOff(arguments, [&running, arguments](bool taken) {
            if (taken) QCoreApplication::exit(0);
            else start(running, arguments);
        });
    }
    return app.exec();
}
