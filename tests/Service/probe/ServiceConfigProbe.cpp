// A small process for the service configuration tests: what the client reads once per process (the
// service addresses, the launch argument that picks the preferences suite) can only be checked in a
// fresh process. It prints what it read, one "name=value" line each, and writes "probe.written" to the
// preferences it was given after reading it.
#include "Quorlith/Platform/Preferences.h"
#include "Quorlith/Service/ServiceConfig.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    out << "base=" << ServiceConfig::serviceBaseURL().toString() << '\n';
    out << "authorize=" << ServiceConfig::signInAuthorizeURL().toString() << '\n';
    out << "authenticate=" << ServiceConfig::signInAuthenticateURL().toString() << '\n';
    // Opened as the application opens them at launch.
    const auto standard = Preferences::openStandard();
    const auto suite = Preferences::openAppSuite(*standard, app.arguments());
    Preferences& preferences = suite ? *suite : *standard;
    out << "preferences=" << preferences.filePath() << '\n';
    out << "seeded=" << preferences.string(QStringLiteral("probe.seeded")).value_or(QStringLiteral("-")) << '\n';
    out << "stale=" << preferences.string(QStringLiteral("probe.stale")).value_or(QStringLiteral("-")) << '\n';
    out << "written=" << preferences.string(QStringLiteral("probe.written")).value_or(QStringLiteral("-")) << '\n';
    preferences.setString(QStringLiteral("probe.written"), QStringLiteral("yes"));
    return 0;
}
