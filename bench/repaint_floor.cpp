// The yardstick of the idle figures: a minimal Qt Widgets window (a main window of the application's
// size) with one 75-point square that moves by a quarter pixel and repaints RATE times a second, as a
// face in slow motion does, and nothing else. What it costs is what any repaint costs on this display
// before the application draws anything of its own. bench/idle.sh builds and runs it beside the
// application.
#include <QApplication>
#include <QMainWindow>
#include <QPainter>
#include <QTimer>

#include <cstdlib>

class Square final : public QWidget {
public:
    explicit Square(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent); }
    void step() {
        offset_ = offset_ >= 8 ? 0 : offset_ + 0.25;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillRect(rect(), Qt::white);
        painter.setBrush(Qt::darkCyan);
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QRectF(8 + offset_, 8, 56, 56));
    }

private:
    double offset_ = 0;
};

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const int rate = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("repaint floor"));
    auto* central = new QWidget;
    window.setCentralWidget(central);
    auto* square = new Square(central);
    square->setGeometry(400, 20, 75, 75);
    window.resize(1100, 700);
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(1000 / rate);
    QObject::connect(&timer, &QTimer::timeout, square, &Square::step);
    timer.start();
    window.show();
    return app.exec();
}
