// The remote desktop viewer. Reads the viewer page's address as the first line of standard input
// (never from the command line, which every user of the computer can read, and never logged), shows it
// in a web view whose profile keeps nothing on disk, and ends when standard input ends or says "quit".
// "raise" brings the window to the front. It tells its parent "loaded" or "failed" once the first
// load ends, on standard output.
#include <QApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <cstdio>
#include <unistd.h>

namespace {

bool isLoopback(const QString& host) {
    return host == QLatin1String("127.0.0.1") || host == QLatin1String("::1") || host == QLatin1String("localhost");
}

// https, or http on this machine (the local stand-in): the address carries the socket's token.
bool acceptable(const QUrl& url) {
    if (!url.isValid() || url.host().isEmpty()) return false;
    return url.scheme() == QLatin1String("https") || (url.scheme() == QLatin1String("http") && isLoopback(url.host()));
}

void tell(const char* word) {
    std::fputs(word, stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

}

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("quorlith-remote-view"));

    // Byte by byte up to the line's end, so nothing after it is taken from the commands.
    QByteArray line;
    char c = 0;
    while (line.size() < 65536 && ::read(STDIN_FILENO, &c, 1) == 1 && c != '\n') line.append(c);
    const QUrl address = QUrl::fromEncoded(line.trimmed(), QUrl::StrictMode);
    if (!acceptable(address)) {
        tell("refused");
        return 2;
    }

    // Off the record: no cookies, cache or storage outlive the window.
    auto* profile = new QWebEngineProfile(&app);
    QWebEngineView view;
    auto* page = new QWebEnginePage(profile, &view);
    page->setBackgroundColor(Qt::black);
    view.setPage(page);
    view.setWindowTitle(QStringLiteral("Computer"));
    view.resize(1024, 700);
    view.setMinimumSize(560, 560);

    bool told = false;
    QObject::connect(&view, &QWebEngineView::loadFinished, &app, [&told](bool ok) {
        if (told) return;
        told = true;
        tell(ok ? "loaded" : "failed");
    });
    // A page that has not loaded after 60 seconds is left as the web engine shows it.
    QTimer::singleShot(60000, &app, [&told] {
        if (!told) {
            told = true;
            tell("failed");
        }
    });

    QSocketNotifier commands(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&commands, &QSocketNotifier::activated, &app, [&] {
        char buffer[256];
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got <= 0) {
            commands.setEnabled(false);
            app.quit();
            return;
        }
        const QByteArray text(buffer, int(got));
        if (text.contains("quit")) app.quit();
        if (text.contains("raise")) {
            view.showNormal();
            view.raise();
            view.activateWindow();
        }
    });

    view.load(address);
    view.show();
    const int code = app.exec();
    // The page and its socket close before the profile goes.
    view.setPage(nullptr);
    delete page;
    return code;
}
