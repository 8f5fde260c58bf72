// The yardstick of the launch figures: a minimal Qt Widgets window (a main window with one label)
// that prints how long after its process started it first painted, on the same clock as the
// application's "QLLAUNCH first content" line. bench/launch.sh builds and runs it beside the
// application.
//
// Built with QL_FLOOR_KEYRING (and the application's Platform/SecretStore.cpp), it is the floor of a
// signed-in first screen, which cannot be drawn before the saved sign-in is read: given
// `--read-secret SERVICE ACCOUNT` it reads that one item from the desktop's secret service the way
// the application does (its secrets thread, QtKeychain over D-Bus), begun as the process starts, and
// shows the window only once the answer is in.
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QTimer>

#include <cstdio>
#include <ctime>
#include <unistd.h>

#ifdef QL_FLOOR_KEYRING
#include "Quorlith/Platform/SecretStore.h"

#include <QStringList>
#endif

static long long processAgeMs() {
    QFile stat(QStringLiteral("/proc/self/stat"));
    if (!stat.open(QIODevice::ReadOnly)) return 0;
    const QByteArray text = stat.readAll();
    const qsizetype close = text.lastIndexOf(')');
    const QList<QByteArray> fields = text.mid(close + 2).split(' ');
    if (close < 0 || fields.size() < 20) return 0;
    const long long startMs = fields.at(19).toLongLong() * 1000 / sysconf(_SC_CLK_TCK);
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return (long long)now.tv_sec * 1000 + now.tv_nsec / 1000000 - startMs;
}

class FirstPaint final : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent* event) override {
        QLabel::paintEvent(event);
        if (painted_) return;
        painted_ = true;
        std::printf("MINIMAL first paint %lld ms\n", processAgeMs());
        std::fflush(stdout);
    }

private:
    bool painted_ = false;
};

#ifdef QL_FLOOR_KEYRING
static QCoro::Task<> showOnceRead(SecretStore& store, QString service, QString account, QWidget& window) {
    const SecretStore::Read item = co_await store.read(std::move(service), std::move(account));
    // Only whether it was there: never the secret.
    std::printf("MINIMAL secret read %s at %lld ms\n", item.outcome == SecretStore::Outcome::ok ? "ok" : "without the item",
                processAgeMs());
    std::fflush(stdout);
    window.show();
}
#endif

int main(int argc, char** argv) {
    QApplication app(argc, argv);
#ifdef QL_FLOOR_KEYRING
    const QStringList args = app.arguments();
    const qsizetype at = args.indexOf(QStringLiteral("--read-secret"));
    if (at < 0 || at + 2 >= args.size()) {
        std::fprintf(stderr, "usage: %s --read-secret SERVICE ACCOUNT\n", argv[0]);
        return 2;
    }
    DesktopSecretStore store;
    // Asked first, as the application asks for its saved sign-in before it makes its window.
    QMainWindow window;
    QCoro::Task<> shown = showOnceRead(store, args.at(at + 1), args.at(at + 2), window);
#else
    QMainWindow window;
#endif
    window.setWindowTitle(QStringLiteral("minimal"));
    window.setCentralWidget(new FirstPaint(QStringLiteral("Hello")));
    window.resize(900, 600);
#ifndef QL_FLOOR_KEYRING
    window.show();
#endif
    return app.exec();
}
