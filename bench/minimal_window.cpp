// The yardstick of the launch figures: a minimal Qt Widgets window (a main window with one label)
// that prints how long after its process started it first painted, on the same clock as the
// application's "QLLAUNCH first content" line. bench/launch.sh builds and runs it beside the
// application.
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QTimer>

#include <cstdio>
#include <ctime>
#include <unistd.h>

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

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("minimal"));
    window.setCentralWidget(new FirstPaint(QStringLiteral("Hello")));
    window.resize(900, 600);
    window.show();
    return app.exec();
}
