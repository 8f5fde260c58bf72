#include <QApplication>
#include <QLabel>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("quorlith"));
    app.setOrganizationDomain(QStringLiteral("kovsolutions.com"));
    QLabel window(QStringLiteral("quorlith"));
    window.show();
    return app.exec();
}
