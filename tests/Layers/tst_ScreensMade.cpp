#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

// Every widget class of the application's screens is made by something: a route's maker, a parent
// screen, or another widget. A class that nothing makes is a screen nobody can reach (or dead code),
// read from the sources: `new X(...)`, `std::make_unique<X>`, a subclass, a value of it, or a call of
// one of its static makers (a static member function that returns a pointer) outside its own files.

namespace {

// The folders whose widgets are the application's screens and their parts; the layers below hold no
// screens (the kit's widgets are made by the screens, and tested on their own).
const QStringList belowScreens = {QStringLiteral("Platform"), QStringLiteral("Wire"),      QStringLiteral("Service"),
                                  QStringLiteral("Design"),   QStringLiteral("BotFace"),   QStringLiteral("Resources"),
                                  QStringLiteral("Graph"),    QStringLiteral("VoiceCore"), QStringLiteral("Stores"),    QStringLiteral("Runner"),
                                  QStringLiteral("Navigation"), QStringLiteral("Media")};

// Qt's widget classes that the application derives from.
const QSet<QString> qtWidgets = {
    QStringLiteral("QWidget"),       QStringLiteral("QDialog"),        QStringLiteral("QFrame"),
    QStringLiteral("QAbstractButton"), QStringLiteral("QPushButton"),  QStringLiteral("QToolButton"),
    QStringLiteral("QLabel"),        QStringLiteral("QScrollArea"),    QStringLiteral("QAbstractScrollArea"),
    QStringLiteral("QLineEdit"),     QStringLiteral("QTextEdit"),      QStringLiteral("QPlainTextEdit"),
    QStringLiteral("QListView"),     QStringLiteral("QTreeView"),      QStringLiteral("QTableView"),
    QStringLiteral("QStackedWidget"), QStringLiteral("QOpenGLWidget"), QStringLiteral("QMenu"),
    QStringLiteral("QAbstractItemView"), QStringLiteral("QCheckBox"),  QStringLiteral("QComboBox"),
    QStringLiteral("QSplitter"),     QStringLiteral("QMainWindow"),    QStringLiteral("QTextBrowser"),
    QStringLiteral("QProgressBar"),  QStringLiteral("QSlider"),        QStringLiteral("QSpinBox")};

// Screens whose makers come with areas still to be built, and why; this table empties as they land.
const QHash<QString, QString> madeLater = {
    {QStringLiteral("CameraPicker"), QStringLiteral("the new-automation sheet keeps attachments off until the service takes them")},
    {QStringLiteral("ModelPickerSheet"), QStringLiteral("no control of the design presents it yet")},
    {QStringLiteral("ApprovalsView"), QStringLiteral("the Inbox took its place; kept with its tests until its issue decides")},
    {QStringLiteral("TaskRow"), QStringLiteral("no screen of the design shows it")},
    {QStringLiteral("OpsTaskRow"), QStringLiteral("shown by the automations' run links")},
    {QStringLiteral("HealSection"), QStringLiteral("the list of every open fix, for a screen that lists them; the screens place one fix each")},
};

struct Source {
    QString path;  // relative to Quorlith/
    QString text;
};

QList<Source> sourcesBelow(const QString& root) {
    QList<Source> found;
    QDirIterator files(root, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) continue;
        found.append({QDir(root).relativeFilePath(path), QString::fromUtf8(file.readAll())});
    }
    return found;
}

QString stem(const QString& path) {
    const QFileInfo info(path);
    return info.path() + QLatin1Char('/') + info.completeBaseName();
}

QString area(const QString& path) { return path.section(QLatin1Char('/'), 0, 0); }

}

class TestScreensMade : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void everyScreenClassIsMade() {
        const QList<Source> sources = sourcesBelow(QStringLiteral(QL_SOURCE_DIR "/Quorlith"));
        QVERIFY2(sources.size() > 100, "the scan found too few sources");

        // Every class with its base, and the header that declares it.
        static const QRegularExpression declared(
            QStringLiteral("^\\s*class\\s+(\\w+)\\s+(?:final\\s+)?:\\s*public\\s+(?:\\w+::)?(\\w+)"), QRegularExpression::MultilineOption);
        QHash<QString, QString> baseOf;
        QHash<QString, QString> headerOf;
        for (const Source& source : sources) {
            if (!source.path.endsWith(QLatin1String(".h"))) continue;
            for (auto it = declared.globalMatch(source.text); it.hasNext();) {
                const QRegularExpressionMatch match = it.next();
                baseOf.insert(match.captured(1), match.captured(2));
                headerOf.insert(match.captured(1), source.path);
            }
        }
        const auto isWidget = [&baseOf](QString name) {
            for (int depth = 0; depth < 16 && !name.isEmpty(); ++depth) {
                if (qtWidgets.contains(name)) return true;
                name = baseOf.value(name);
            }
            return false;
        };

        QStringList unmade;
        int screens = 0;
        for (auto it = headerOf.cbegin(); it != headerOf.cend(); ++it) {
            const QString& name = it.key();
            const QString& header = it.value();
            if (belowScreens.contains(area(header)) || !isWidget(name) || madeLater.contains(name)) continue;
            ++screens;
            const QString own = stem(header);
            // Its static makers: static member functions of its header that return a pointer.
            QStringList makers;
            static const QRegularExpression staticMaker(QStringLiteral("static\\s+[\\w:<>]+\\s*\\*\\s*(\\w+)\\s*\\("));
            const QString headerText = [&sources, &header] {
                for (const Source& source : sources)
                    if (source.path == header) return source.text;
                return QString();
            }();
            for (auto m = staticMaker.globalMatch(headerText); m.hasNext();) makers << m.next().captured(1);

            const QRegularExpression anywhere(QStringLiteral("new\\s+(?:\\w+::)*%1\\s*[({;]|make_(unique|shared)<%1>|public\\s+%1\\b")
                                                  .arg(name));
            QString outside = QStringLiteral("\\b%1\\s+\\w+\\s*[({;]").arg(name);
            if (!makers.isEmpty()) outside += QStringLiteral("|\\b%1::(%2)\\s*\\(").arg(name, makers.join(QLatin1Char('|')));
            const QRegularExpression elsewhere(outside);
            bool made = false;
            for (const Source& source : sources) {
                if (anywhere.match(source.text).hasMatch()) made = true;
                else if (stem(source.path) != own && elsewhere.match(source.text).hasMatch()) made = true;
                if (made) break;
            }
            if (!made) unmade << QStringLiteral("%1 (Quorlith/%2)").arg(name, header);
        }
        QVERIFY2(screens > 50, qPrintable(QStringLiteral("only %1 screen classes found").arg(screens)));
        unmade.sort();
        QVERIFY2(unmade.isEmpty(), qPrintable(QStringLiteral("made by nothing:\n") + unmade.join(QLatin1Char('\n'))));
    }
};

QTEST_GUILESS_MAIN(TestScreensMade)
#include "tst_ScreensMade.moc"
