#include "Quorlith/Platform/WebAuthSession.h"
#include "Quorlith/Runner/ControlWatch.h"
#include "Quorlith/Runner/LegacyConnector.h"
#include "Quorlith/Runner/MacRunner.h"
#include "Quorlith/Service/ServiceConfig.h"
#include "Quorlith/Service/Session.h"
#include "Quorlith/Shell/AppModel.h"
#include "Quorlith/Shell/DeskStatus.h"
#include "Quorlith/Shell/QuorlithMacApp.h"
#include "Quorlith/Shell/Router.h"
#include "Quorlith/Shell/SingleInstance.h"
#include "Quorlith/Shell/StatusItem.h"

#include <QApplication>
#include <QLoggingCategory>
#include <QTimer>

#include <cstdio>

Q_LOGGING_CATEGORY(lcMain, "com.kovsolutions.quorlith.app")

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("quorlith"));
    QApplication::setOrganizationDomain(QStringLiteral("kovsolutions.com"));
    QApplication::setDesktopFileName(QStringLiteral("quorlith"));
    // Closing the main window keeps the application (and a running job) alive; quitting is explicit.
    QApplication::setQuitOnLastWindowClosed(false);

    const QStringList arguments = QApplication::arguments();
    // A second start carrying the sign-in callback hands it to the running instance and ends.
    if (WebAuthSession::handOffCallback(arguments)) return 0;
    // Any other second start hands its wish (show the window, quick ask) to the running one.
    if (SingleInstance::handOff(arguments)) return 0;

    const QString startLine = QStringLiteral("quorlith started; service %1").arg(ServiceConfig::serviceBaseURL().toString());
    qCInfo(lcMain).noquote() << startLine;
    std::printf("%s\n", qPrintable(startLine));
    std::fflush(stdout);

    SingleInstance instance;
    instance.listen();

    // The four process-wide models, in this order; every window and panel shares them.
    Session& session = Session::shared();
    AppModel& model = AppModel::shared();
    Router& router = Router::shared();
    DeskStatus& desk = DeskStatus::shared();
    // The runner's phases show in the tray and the sidebar; quitting stops its job through it.
    desk.follow(MacRunner::shared());
    // The on-screen indicator's Stop ends the job it names, only while that job is the one running;
    // the call returns at once.
    ControlWatch::shared().setStopJob([](const QString& job) {
        QTimer::singleShot(0, &MacRunner::shared(), [job] { MacRunner::shared().stopIfCurrent(job); });
    });
    QuorlithMacApp shell(session, model, router, desk);
    QObject::connect(&instance, &SingleInstance::activateRequested, &shell, &QuorlithMacApp::showMainWindow);
    QObject::connect(&instance, &SingleInstance::quickAskRequested, &shell, &QuorlithMacApp::quickAskRequested);

    // The palette, the menus, the tray, quick ask and the updater.
    removeLegacyConnector();
    installShellChrome(shell);
    shell.didFinishLaunching(QuorlithMacApp::launchedAsLoginItem(arguments));
    return app.exec();
}
