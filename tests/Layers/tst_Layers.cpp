#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

#include <functional>

// The layers of the application, read from the sources' own `#include "Quorlith/..."` lines: every
// edge between two areas must be one the table allows. The build already keeps each library to the
// layers it links; this also holds the areas that share one library (the stores' three folders, the
// screen areas and the shell) to their places.

namespace {

// --- The table ---------------------------------------------------------------------------------------
//
//   Platform <- Wire <- Service <- stores (Stores, Runner, Navigation: no widgets)
//   Platform <- Design (with Resources) <- BotFace <- Graph (the orbit graph's engine)   the UI kit
//   Platform, Design, BotFace <- VoiceCore (the voice package: microphone, spectra, orbs)
//   stores, kit <- component views (Views, Cards, Work, Voice: widgets several screens embed)
//   stores, kit, component views <- screen areas (one folder each; never another screen area)
//   everything <- Shell (windows, menus, the route table) <- main
//   (Wire takes only Platform/Failure.h; the stores take of the face only its plain values, BotLook.h
//   and FaceStore.h, a library below the kit; Graph also reads the graph's record and the service's
//   text helpers, two headers of Wire)
//   Media (the module loaded at run time) takes only Platform/MediaKit.h and Platform/PcmFormat.h,
//   and nothing includes it
//
// A screen opens another area's page or sheet by route (Navigation/Route.h) through its navigator;
// only the shell, which holds the route table, includes every screen area. An area may always include
// itself. "main" is Quorlith/main.cpp, the composition root.
const QStringList kit = {QStringLiteral("Design"), QStringLiteral("BotFace"), QStringLiteral("Resources"), QStringLiteral("Graph")};
const QStringList serviceStack = {QStringLiteral("Platform"), QStringLiteral("Wire"), QStringLiteral("Service")};
// The stores' layer, one library without Qt Widgets: the context, the account session and every store
// (Stores), this computer's job runner (Runner) and the routes and navigation state (Navigation).
const QStringList storesLayer = {QStringLiteral("Stores"), QStringLiteral("Runner"), QStringLiteral("Navigation")};
// Widgets that screens of several areas embed (approval cards, Markdown, meters, the answer cards, the
// live work card, the voice ring). They may include each other, never a screen area.
const QStringList componentAreas = {QStringLiteral("Views"), QStringLiteral("Cards"), QStringLiteral("Work"), QStringLiteral("Voice")};
// The screens, one area each.
const QStringList screenAreas = {
    QStringLiteral("ChatScreen"), QStringLiteral("Approvals"), QStringLiteral("Computers"), QStringLiteral("Models"),
    QStringLiteral("Bots"),       QStringLiteral("Mind"),      QStringLiteral("Notes"),     QStringLiteral("FirstRun"),
    QStringLiteral("Business"),   QStringLiteral("Settings"),  QStringLiteral("Inbox"),
    QStringLiteral("Home"),       QStringLiteral("Automations")};

QHash<QString, QStringList> allowedTable() {
    QHash<QString, QStringList> allowed;
    allowed[QStringLiteral("Platform")] = {};
    // The records see Qt Core and, of the platform, only its error base (see allowedHeaders).
    allowed[QStringLiteral("Wire")] = {};
    allowed[QStringLiteral("Service")] = {QStringLiteral("Platform"), QStringLiteral("Wire")};
    allowed[QStringLiteral("Resources")] = {};
    allowed[QStringLiteral("Design")] = {QStringLiteral("Platform"), QStringLiteral("Resources")};
    allowed[QStringLiteral("BotFace")] = {QStringLiteral("Platform"), QStringLiteral("Design"), QStringLiteral("Resources")};
    allowed[QStringLiteral("Graph")] = {QStringLiteral("Platform"), QStringLiteral("Design"), QStringLiteral("BotFace"), QStringLiteral("Resources")};
    allowed[QStringLiteral("VoiceCore")] = {QStringLiteral("Platform"), QStringLiteral("Design"), QStringLiteral("BotFace"), QStringLiteral("Resources")};
    for (const QString& area : storesLayer) allowed[area] = serviceStack + storesLayer;
    const QStringList belowScreens = serviceStack + kit + storesLayer + componentAreas + QStringList{QStringLiteral("VoiceCore")};
    for (const QString& area : componentAreas) allowed[area] = belowScreens;
    for (const QString& area : screenAreas) allowed[area] = belowScreens;
    allowed[QStringLiteral("Shell")] = belowScreens + screenAreas;
    allowed[QStringLiteral("main")] = belowScreens + screenAreas + QStringList{QStringLiteral("Shell")};
    // The media module links none of our libraries: it sees their header-only interfaces (below).
    allowed[QStringLiteral("Media")] = {};
    return allowed;
}

// Single headers an area may include outside its table row. The records' decoding errors derive from
// the application's error base, a header without code: the fuzz target builds them with Qt Core alone.
// The orbit graph's engine draws the graph's own record and reads its dates and names with the
// service's text helpers; both are plain values over Qt Core.
const QSet<QPair<QString, QString>> allowedHeaders = {
    {QStringLiteral("Wire"), QStringLiteral("Quorlith/Platform/Failure.h")},
    {QStringLiteral("Graph"), QStringLiteral("Quorlith/Wire/OrbitGraph.h")},
    {QStringLiteral("Graph"), QStringLiteral("Quorlith/Wire/ServerText.h")},
    {QStringLiteral("Media"), QStringLiteral("Quorlith/Platform/MediaKit.h")},
    {QStringLiteral("Media"), QStringLiteral("Quorlith/Platform/PcmFormat.h")},
    // A bot's look and the faces' codes: plain Qt Gui values in a library below the kit.
    {QStringLiteral("Stores"), QStringLiteral("Quorlith/BotFace/BotLook.h")},
    {QStringLiteral("Stores"), QStringLiteral("Quorlith/BotFace/FaceStore.h")},
    {QStringLiteral("Stores"), QStringLiteral("Quorlith/BotFace/SeededRandom.h")},
    {QStringLiteral("Runner"), QStringLiteral("Quorlith/BotFace/BotLook.h")},
    {QStringLiteral("Navigation"), QStringLiteral("Quorlith/BotFace/BotLook.h")},
};

// --- Reading the sources -------------------------------------------------------------------------------

// The area of a file below Quorlith/ ("Stores/Chat/AskStore.cpp" -> "Stores", "main.cpp" -> "main"); the header
// the build generates at the top ("BuildSettings.h") belongs to Platform. Empty for anything else.
QString areaOfPath(const QString& path) {
    const qsizetype slash = path.indexOf(QLatin1Char('/'));
    if (slash > 0) return path.left(slash);
    if (path == QLatin1String("main.cpp")) return QStringLiteral("main");
    if (path == QLatin1String("BuildSettings.h")) return QStringLiteral("Platform");
    return {};
}

struct Verdict {
    bool allowed = false;
    QString why;
};

Verdict judge(const QHash<QString, QStringList>& table, const QString& from, const QString& header) {
    const QString to = areaOfPath(header.mid(QStringLiteral("Quorlith/").size()));
    if (!table.contains(from)) return {false, QStringLiteral("the area %1 is not in the table").arg(from)};
    if (!table.contains(to)) return {false, QStringLiteral("the area of %1 is not in the table").arg(header)};
    if (to == from || table.value(from).contains(to) || allowedHeaders.contains({from, header})) return {true, {}};
    return {false, QStringLiteral("%1 may not include %2").arg(from, to)};
}

struct Include {
    QString file;  // relative to the source folder
    int line = 0;
    QString header;
};

// Every `#include "Quorlith/..."` (or <Quorlith/...>) of the files below `root`.
QList<Include> includesBelow(const QString& root) {
    // A plain literal: moc misreads a raw string that holds "#".
    static const QRegularExpression includeLine(QStringLiteral("^\\s*#\\s*include\\s*[\"<](Quorlith/[^\">]+)[\">]"));
    QList<Include> found;
    QDirIterator files(root, {QStringLiteral("*.h"), QStringLiteral("*.cpp"), QStringLiteral("*.inc"), QStringLiteral("*.in")},
                       QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) continue;
        int number = 0;
        while (!file.atEnd()) {
            ++number;
            const QString text = QString::fromUtf8(file.readLine());
            const QRegularExpressionMatch match = includeLine.match(text);
            if (match.hasMatch()) found.append({QDir(root).relativeFilePath(path), number, match.captured(1)});
        }
    }
    return found;
}

// The groups of areas that reach each other through includes (the strongly connected components of
// more than one area of the include graph), each sorted, in the order found.
QList<QStringList> cycles(const QHash<QString, QSet<QString>>& edges) {
    QHash<QString, int> index, low;
    QStringList stack;
    QSet<QString> onStack;
    QList<QStringList> found;
    int counter = 0;
    std::function<void(const QString&)> strong = [&](const QString& v) {
        index[v] = low[v] = counter++;
        stack.append(v);
        onStack.insert(v);
        for (const QString& w : edges.value(v)) {
            if (!index.contains(w)) {
                strong(w);
                low[v] = qMin(low[v], low[w]);
            } else if (onStack.contains(w)) {
                low[v] = qMin(low[v], index[w]);
            }
        }
        if (low[v] != index[v]) return;
        QStringList group;
        QString w;
        do {
            w = stack.takeLast();
            onStack.remove(w);
            group.append(w);
        } while (w != v);
        if (group.size() > 1) {
            group.sort();
            found.append(group);
        }
    };
    QStringList nodes = edges.keys();
    nodes.sort();
    for (const QString& v : nodes)
        if (!index.contains(v)) strong(v);
    return found;
}

}

class TestLayers : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The table itself: edges it must refuse and edges the application needs.
    void table_data() {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("header");
        QTest::addColumn<bool>("allowed");
        auto row = [](const char* name, const char* from, const char* header, bool allowed) {
            QTest::newRow(name) << QString::fromLatin1(from) << QString::fromLatin1(header) << allowed;
        };
        row("an area includes itself", "Stores", "Quorlith/Stores/Chat/AskStore.h", true);
        row("service reads records", "Service", "Quorlith/Wire/Json.h", true);
        row("a screen uses the kit", "ChatScreen", "Quorlith/BotFace/BotView.h", true);
        row("a screen shows the voice orb", "Bots", "Quorlith/VoiceCore/VoiceRing.h", true);
        row("the voice orb stays below the stores", "VoiceCore", "Quorlith/Stores/AppModel.h", false);
        row("a screen uses a store", "ChatScreen", "Quorlith/Stores/Chat/AskStore.h", true);
        row("shell sees the runner", "Shell", "Quorlith/Runner/MacRunner.h", true);
        row("main builds the context", "main", "Quorlith/Stores/AppContext.h", true);
        row("main builds the shell", "main", "Quorlith/Shell/QuorlithMacApp.h", true);
        row("the stores see the runner", "Stores", "Quorlith/Runner/MacRunner.h", true);
        row("the stores see the navigation", "Stores", "Quorlith/Navigation/Router.h", true);
        row("the runner sees the service", "Runner", "Quorlith/Service/API.h", true);
        row("the stores keep bot looks", "Stores", "Quorlith/BotFace/BotLook.h", true);
        row("the stores keep the faces' codes", "Stores", "Quorlith/BotFace/FaceStore.h", true);
        row("the stores draw no face", "Stores", "Quorlith/BotFace/BotView.h", false);
        row("the stores hold no kit", "Stores", "Quorlith/BotFace/UiKit.h", false);
        row("the stores draw nothing", "Stores", "Quorlith/Design/Motion.h", false);
        row("the stores open no screen", "Stores", "Quorlith/ChatScreen/AskView.h", false);
        row("the stores do not see the shell", "Stores", "Quorlith/Shell/ScreenRegistry.h", false);
        row("navigation below the screens", "Navigation", "Quorlith/Bots/BotPage.h", false);
        row("navigation below the shell", "Navigation", "Quorlith/Shell/WindowController.h", false);
        row("a screen takes its navigator", "Settings", "Quorlith/Navigation/Navigator.h", true);
        row("a screen embeds a component view", "Bots", "Quorlith/Views/ApprovalCardView.h", true);
        row("a screen never includes another screen area", "Bots", "Quorlith/Mind/MindView.h", false);
        row("a screen never includes the shell", "ChatScreen", "Quorlith/Shell/WindowController.h", false);
        row("a component view opens no screen", "Views", "Quorlith/Bots/BotPage.h", false);
        row("component views embed each other", "Views", "Quorlith/Work/LiveCard.h", true);
        row("the shell makes every screen", "Shell", "Quorlith/Bots/BotPage.h", true);
        row("nothing below the shell includes it", "Views", "Quorlith/Shell/RouteTable.h", false);
        row("generated settings are platform", "Service", "Quorlith/BuildSettings.h", true);
        row("records see the error base", "Wire", "Quorlith/Platform/Failure.h", true);
        row("records see no other platform header", "Wire", "Quorlith/Platform/Preferences.h", false);
        row("records below the client", "Wire", "Quorlith/Service/API.h", false);
        row("platform is the floor", "Platform", "Quorlith/Wire/Json.h", false);
        row("service below the stores", "Service", "Quorlith/Stores/Chat/AskStore.h", false);
        row("kit cannot see the network", "Design", "Quorlith/Service/API.h", false);
        row("kit cannot see the face", "Design", "Quorlith/BotFace/BotView.h", false);
        row("face cannot see the stores", "BotFace", "Quorlith/Stores/Chat/AskStore.h", false);
        row("graph uses the face kit", "Graph", "Quorlith/BotFace/BotLook.h", true);
        row("the voice package uses the kit", "VoiceCore", "Quorlith/BotFace/FrameClock.h", true);
        row("the voice package sees no store", "VoiceCore", "Quorlith/Stores/AppContext.h", false);
        row("a component embeds the voice package", "Voice", "Quorlith/VoiceCore/Input/AudioInput.h", true);
        row("graph reads the graph's record", "Graph", "Quorlith/Wire/OrbitGraph.h", true);
        row("graph reads no other record", "Graph", "Quorlith/Wire/ChatRecords.h", false);
        row("graph cannot see the network", "Graph", "Quorlith/Service/SnapshotCache.h", false);
        row("graph cannot see the stores", "Graph", "Quorlith/Stores/AppModel.h", false);
        row("graph cannot see the screens", "Graph", "Quorlith/Mind/MindView.h", false);
        row("kit below the graph", "BotFace", "Quorlith/Graph/OrbitEngine.h", false);
        row("screens use the graph", "Mind", "Quorlith/Graph/OrbitEngine.h", true);
        row("stores draw no graph", "Stores", "Quorlith/Graph/OrbitCamera.h", false);
        row("runner has no face", "Runner", "Quorlith/BotFace/BotView.h", false);
        row("runner draws nothing", "Runner", "Quorlith/Design/AdaptiveColors.h", false);
        row("runner does not include the shell", "Runner", "Quorlith/Shell/ComputerIndicator.h", false);
        row("the chat folder is gone", "ChatScreen", "Quorlith/Chat/AskStore.h", false);
        row("the media module sees its interface", "Media", "Quorlith/Platform/MediaKit.h", true);
        row("the media module sees no code of ours", "Media", "Quorlith/Platform/Preferences.h", false);
        row("the media module is loaded, not included", "Cards", "Quorlith/Media/ChartMaker.h", false);
        row("an unknown area", "Stores", "Quorlith/Gadgets/Gadget.h", false);
        row("from an unknown area", "Gadgets", "Quorlith/Platform/Notices.h", false);
    }
    void table() {
        QFETCH(QString, from);
        QFETCH(QString, header);
        QFETCH(bool, allowed);
        const Verdict verdict = judge(allowedTable(), from, header);
        QCOMPARE(verdict.allowed, allowed);
        if (!allowed) QVERIFY(!verdict.why.isEmpty());
    }

    // No two areas reach each other through their includes, however long the way round.
    void noCycles() {
        QHash<QString, QSet<QString>> edges;
        edges[QStringLiteral("A")] = {QStringLiteral("B")};
        edges[QStringLiteral("B")] = {QStringLiteral("C")};
        edges[QStringLiteral("C")] = {QStringLiteral("A")};
        edges[QStringLiteral("D")] = {QStringLiteral("A")};
        QCOMPARE(cycles(edges), (QList<QStringList>{{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}}));

        edges.clear();
        for (const Include& include : includesBelow(QStringLiteral(QL_SOURCE_DIR "/Quorlith"))) {
            const QString from = areaOfPath(include.file);
            const QString to = areaOfPath(include.header.mid(QStringLiteral("Quorlith/").size()));
            if (!from.isEmpty() && !to.isEmpty() && from != to) edges[from].insert(to);
        }
        QStringList groups;
        for (const QStringList& group : cycles(edges)) groups << group.join(QLatin1Char(' '));
        QVERIFY2(groups.isEmpty(), qPrintable(QStringLiteral("areas that include each other:\n") + groups.join(QLatin1Char('\n'))));
    }

    // Every include line of the application keeps to the table.
    void sources() {
        const QString root = QStringLiteral(QL_SOURCE_DIR "/Quorlith");
        const QList<Include> includes = includesBelow(root);
        // A tree this size has hundreds of such lines; none read means the scan looked in the wrong place.
        QVERIFY2(includes.size() > 100, qPrintable(QStringLiteral("only %1 include lines under %2").arg(includes.size()).arg(root)));
        const QHash<QString, QStringList> table = allowedTable();
        QStringList broken;
        for (const Include& include : includes) {
            const Verdict verdict = judge(table, areaOfPath(include.file), include.header);
            if (!verdict.allowed)
                broken << QStringLiteral("Quorlith/%1:%2: %3 (%4)").arg(include.file).arg(include.line).arg(include.header, verdict.why);
        }
        QVERIFY2(broken.isEmpty(), qPrintable(QStringLiteral("\n") + broken.join(QLatin1Char('\n'))));
    }
};

QTEST_GUILESS_MAIN(TestLayers)
#include "tst_Layers.moc"
