#include "Quorlith/Platform/WebAuthSession.h"
#include "Quorlith/Service/ServiceConfig.h"
#include "Quorlith/Service/Session.h"
#include "Quorlith/Shell/SignInWindow.h"

#include <QApplication>
#include <QLoggingCategory>

#include <cstdio>

Q_LOGGING_CATEGORY(lcApp, "com.kovsolutions.quorlith.app")

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("quorlith"));
    QApplication::setOrganizationDomain(QStringLiteral("kovsolutions.com"));
    QApplication::setDesktopFileName(QStringLiteral("quorlith"));

    // A second start carrying the sign-in callback hands it to the running instance and ends.
    if (WebAuthSession::handOffCallback(QApplication::arguments())) return 0;

    const QString startLine = QStringLiteral("quorlith started; service %1").arg(ServiceConfig::serviceBaseURL().toString());
    qCInfo(lcApp).noquote() << startLine;
    std::printf("%s\n", qPrintable(startLine));
    std::fflush(stdout);

    Session& session = Session::shared();
    SignInWindow window(session);
    window.resize(1240, 820);
    window.show();
    [](Session* session) -> QCoro::Task<> { co_await session->restore(); }(&session);
    return app.exec();
}
