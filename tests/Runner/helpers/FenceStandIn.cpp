// A stand-in for the application around one job: it runs the program given (a stand-in tool) through
// the process runner, in the fence and under a job control as a job runs, and takes SIGTERM, SIGINT and
// SIGHUP as the application does: the job ends as a quit ends it, then the program exits. A test kills
// it with SIGKILL or stops it with SIGTERM mid-job and looks at what is left of the job.
#include "Quorlith/Platform/Fence.h"
#include "Quorlith/Platform/ProcessSignals.h"
#include "Quorlith/Runner/JobControl.h"
#include "Quorlith/Runner/LoginShell.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <memory>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() < 2) return 64;
    ProcessSignals processSignals;
    if (!processSignals.installed()) return 70;
    auto control = std::make_shared<JobControl>(600, 0.3);
    QObject::connect(&processSignals, &ProcessSignals::quitRequested, &app, [] { QCoreApplication::quit(); });
    // As the runner does when the application quits.
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &app, [control] {
        control->endBeforeExit(1.0);
        std::printf("job ended before exit\n");
        std::fflush(stdout);
    });
    // "--unfenced" after the tool: the owner allowed running without the fence where none can be made.
    Fence::Sight sight;
    sight.unfencedAllowed = arguments.size() > 2 && arguments.at(2) == QLatin1String("--unfenced");
    // As the runner does before its first job: the fence is tried once, off the runs.
    if (!Fence::available() && !sight.unfencedAllowed) return 69;
    auto ended = std::make_shared<bool>(false);
    [](QString tool, Fence::Sight seen, std::shared_ptr<JobControl> job, std::shared_ptr<bool> done) -> QCoro::Task<> {
        try {
            co_await LoginShell::run(tool, {}, std::nullopt, std::nullopt, 600, {}, job, nullptr, seen);
        } catch (...) {
        }
        *done = true;
    }(arguments.at(1), sight, control, ended);
    const int code = app.exec();
    // The run reports its end (its tree is gone by now) before the program ends.
    QElapsedTimer waited;
    waited.start();
    while (!*ended && waited.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return *ended ? code : 75;
}
