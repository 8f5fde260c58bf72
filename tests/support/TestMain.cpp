#include "tests/support/TestMain.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

namespace {

struct Registered {
    const char* name;
    TestFactory factory;
};

std::vector<Registered>& registry() {
    static std::vector<Registered> classes;
    return classes;
}

std::unique_ptr<QTemporaryDir> home;

void useFolder(const char* variable, const QString& path) {
    QDir().mkpath(path);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv(variable, path.toUtf8());
}

}

int registerTestClass(const char* name, TestFactory factory) {
    registry().push_back({name, factory});
    return int(registry().size());
}

void resetTestEnvironment() {
    home = std::make_unique<QTemporaryDir>();
    const QString root = home->path();
    useFolder("HOME", root);
    useFolder("XDG_CONFIG_HOME", root + QStringLiteral("/.config"));
    useFolder("XDG_CACHE_HOME", root + QStringLiteral("/.cache"));
    useFolder("XDG_DATA_HOME", root + QStringLiteral("/.local/share"));
    useFolder("XDG_STATE_HOME", root + QStringLiteral("/.local/state"));
    useFolder("XDG_RUNTIME_DIR", root + QStringLiteral("/runtime"));
}

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The service base of the application's build must never be reached from a test.
    qputenv("QLAPIBaseURL", "https://service.quorlith.invalid");

    // "-class Name" runs one class; every other argument goes to QtTest.
    QStringList selected;
    std::vector<char*> rest{argv[0]};
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "-class") == 0 && i + 1 < argc) selected << QString::fromLocal8Bit(argv[++i]);
        else rest.push_back(argv[i]);
    }
    int restCount = int(rest.size());
    QApplication app(restCount, rest.data());
    app.setApplicationName(QStringLiteral("quorlith-tests"));

    int failures = 0;
    for (const Registered& entry : registry()) {
        if (!selected.isEmpty() && !selected.contains(QString::fromLatin1(entry.name))) continue;
        resetTestEnvironment();
        std::unique_ptr<QObject> test(entry.factory());
        failures += QTest::qExec(test.get(), restCount, rest.data());
        test.reset();
        // What the class left queued (the last resume of a loop its objects cancelled, a deferred
        // delete) runs now, so nothing of it outlives the class or is left suspended at exit.
        for (int pass = 0; pass < 3; ++pass) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
    }
    home.reset();
    return failures == 0 ? 0 : 1;
}
