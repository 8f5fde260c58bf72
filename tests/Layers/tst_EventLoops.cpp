#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

// Nothing in the application runs an event loop inside another or blocks the GUI thread waiting: menus
// open with popup() and act in their actions' slots, dialogs open with open() and answer in slots.
// Read from the sources, every one of these is a finding, named by file and line:
// - exec() of a menu or a dialog (QMenu, QDialog and every class derived from them, as the sources
//   declare them): through an object or pointer whose declared type is one, qualified (QMenu::exec), or
//   unqualified inside a class derived from one. The application's own loop (QApplication::exec) and
//   other classes' exec (QSqlQuery, QThread) are not findings;
// - the static dialogs: QFileDialog::get*, QInputDialog::get*, QColorDialog::getColor,
//   QFontDialog::getFont, QMessageBox::information/warning/critical/question/about;
// - waitForFinished, waitForStarted, waitForReadyRead, waitForBytesWritten (QCoro's awaitable of the same
//   name, after co_await or qCoro(), waits on nothing);
// - Qt::BlockingQueuedConnection;
// - a QEventLoop made or run (its flags, such as QEventLoop::AllEvents, are not one).

namespace {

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

// The code alone: comments, string and character literals and #include lines become spaces, lines stay
// where they were.
QString codeOf(const QString& text) {
    QString code = text;
    enum class In { code, line, block, string, character, raw } in = In::code;
    QString rawEnd;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code.at(i);
        const QChar next = i + 1 < code.size() ? code.at(i + 1) : QChar();
        switch (in) {
        case In::code:
            if (c == u'/' && next == u'/') in = In::line;
            else if (c == u'/' && next == u'*') in = In::block;
            else if (c == u'R' && next == u'"' && (i == 0 || !code.at(i - 1).isLetterOrNumber())) {
                const qsizetype open = code.indexOf(u'(', i + 2);
                if (open < 0) break;
                rawEnd = u')' + code.mid(i + 2, open - i - 2) + u'"';
                for (qsizetype k = i + 1; k <= open; ++k) code[k] = u' ';
                i = open;
                in = In::raw;
                continue;
            } else if (c == u'"') in = In::string;
            else if (c == u'\'' && !(i > 0 && code.at(i - 1).isLetterOrNumber())) in = In::character;
            else continue;
            break;
        case In::line:
            if (c == u'\n') {
                in = In::code;
                continue;
            }
            break;
        case In::block:
            if (c == u'*' && next == u'/') {
                code[i] = u' ';
                code[i + 1] = u' ';
                ++i;
                in = In::code;
                continue;
            }
            break;
        case In::string:
        case In::character:
            if (c == u'\\') {
                code[i] = u' ';
                if (i + 1 < code.size() && code.at(i + 1) != u'\n') code[++i] = u' ';
                continue;
            }
            if ((in == In::string && c == u'"') || (in == In::character && c == u'\'')) {
                in = In::code;
                continue;
            }
            break;
        case In::raw:
            if (code.mid(i, rawEnd.size()) == rawEnd) {
                for (qsizetype k = i; k < i + rawEnd.size() - 1; ++k) code[k] = u' ';
                i += rawEnd.size() - 1;
                in = In::code;
                continue;
            }
            break;
        }
        if (c != u'\n') code[i] = u' ';
    }
    static const QRegularExpression include(QStringLiteral("^[ \\t]*#[ \\t]*include[^\\n]*"), QRegularExpression::MultilineOption);
    QRegularExpressionMatchIterator includes = include.globalMatch(code);
    while (includes.hasNext()) {
        const QRegularExpressionMatch match = includes.next();
        for (qsizetype k = match.capturedStart(); k < match.capturedEnd(); ++k) code[k] = u' ';
    }
    return code;
}

int lineAt(const QString& text, qsizetype offset) { return int(text.left(offset).count(u'\n')) + 1; }

QString stem(const QString& path) {
    const QFileInfo info(path);
    return info.path() + u'/' + info.completeBaseName();
}

// Every class the sources derive, directly or not, from Qt's menus and dialogs.
QSet<QString> loopClasses(const QList<Source>& sources) {
    QSet<QString> loops = {QStringLiteral("QMenu"),       QStringLiteral("QDialog"),         QStringLiteral("QMessageBox"),
                           QStringLiteral("QFileDialog"), QStringLiteral("QInputDialog"),    QStringLiteral("QColorDialog"),
                           QStringLiteral("QFontDialog"), QStringLiteral("QProgressDialog"), QStringLiteral("QErrorMessage"),
                           QStringLiteral("QWizard"),     QStringLiteral("QPrintDialog"),    QStringLiteral("QPageSetupDialog")};
    static const QRegularExpression declared(QStringLiteral(R"(\b(?:class|struct)\s+(\w+)(?:\s+final)?\s*:\s*([^{;]+)\{)"));
    static const QRegularExpression base(QStringLiteral(R"((?:public|protected|private)?\s*(?:virtual\s+)?([\w:]+))"));
    QHash<QString, QStringList> bases;
    for (const Source& source : sources) {
        QRegularExpressionMatchIterator classes = declared.globalMatch(codeOf(source.text));
        while (classes.hasNext()) {
            const QRegularExpressionMatch match = classes.next();
            for (const QString& part : match.captured(2).split(u',')) {
                const QRegularExpressionMatch named = base.match(part.trimmed());
                if (named.hasMatch()) bases[match.captured(1)].append(named.captured(1).section(QStringLiteral("::"), -1));
            }
        }
    }
    for (bool grew = true; grew;) {
        grew = false;
        for (auto it = bases.cbegin(); it != bases.cend(); ++it) {
            if (loops.contains(it.key())) continue;
            for (const QString& parent : it.value())
                if (loops.contains(parent)) {
                    loops.insert(it.key());
                    grew = true;
                    break;
                }
        }
    }
    return loops;
}

// The types `name` is declared with in `code`: a value, pointer or reference of a type, a `new` or
// make_unique it is given, or the type inside a QPointer, unique_ptr or QScopedPointer.
QSet<QString> declaredTypes(const QString& code, const QString& name) {
    const QString n = QRegularExpression::escape(name);
    const QStringList patterns = {
        QStringLiteral(R"(\b(\w+)\s*[*&]?\s*\b%1\s*[({=;,)\[])").arg(n),
        QStringLiteral(R"(\b%1\s*[=(]\s*new\s+(\w+))").arg(n),
        QStringLiteral(R"(\b%1\s*=\s*std::make_unique<\s*(\w+))").arg(n),
        QStringLiteral(R"(\b(?:QPointer|std::unique_ptr|QScopedPointer|std::shared_ptr)<\s*(\w+)\s*>\s*%1\b)").arg(n),
    };
    static const QSet<QString> notTypes = {QStringLiteral("return"), QStringLiteral("auto"),   QStringLiteral("const"),
                                           QStringLiteral("if"),     QStringLiteral("while"),  QStringLiteral("delete"),
                                           QStringLiteral("new"),    QStringLiteral("case"),   QStringLiteral("else"),
                                           QStringLiteral("co_await"), QStringLiteral("co_return"), QStringLiteral("throw")};
    QSet<QString> types;
    for (const QString& pattern : patterns) {
        QRegularExpressionMatchIterator found = QRegularExpression(pattern).globalMatch(code);
        while (found.hasNext()) {
            const QString type = found.next().captured(1);
            if (!notTypes.contains(type)) types.insert(type);
        }
    }
    return types;
}

QStringList findings(const QList<Source>& sources) {
    const QSet<QString> loops = loopClasses(sources);
    QHash<QString, QString> codeByStem;
    for (const Source& source : sources) codeByStem[stem(source.path)] += codeOf(source.text) + u'\n';

    static const QRegularExpression memberExec(QStringLiteral(R"((\w+)\s*(\(\s*\))?\s*(?:\.|->)\s*exec\s*\()"));
    static const QRegularExpression qualifiedExec(QStringLiteral(R"(\b(\w+)\s*::\s*exec\s*\()"));
    static const QRegularExpression bareExec(QStringLiteral(R"(\bexec\s*\()"));
    static const QRegularExpression staticDialog(QStringLiteral(
        R"(\b(?:QFileDialog::get\w+|QInputDialog::get\w+|QColorDialog::getColor|QFontDialog::getFont|QMessageBox::(?:information|warning|critical|question|about|aboutQt))\s*\()"));
    static const QRegularExpression blockingWait(QStringLiteral(R"(\bwaitFor(?:Finished|Started|ReadyRead|BytesWritten)\s*\()"));
    static const QRegularExpression blockingQueued(QStringLiteral(R"(\bBlockingQueuedConnection\b)"));
    // Qt shows the actions of such a widget with QMenu::exec when it is asked for its menu.
    static const QRegularExpression actionsMenu(QStringLiteral(R"(\bQt::ActionsContextMenu\b)"));
    // A push or tool button shows the menu set on it with QMenu::exec (an action's submenu is shown by
    // its own menu, in that menu's popup).
    static const QRegularExpression buttonMenu(QStringLiteral(R"((\w+)\s*(\(\s*\))?\s*(?:\.|->)\s*setMenu\s*\()"));
    static const QRegularExpression popupMode(QStringLiteral(R"(\bQToolButton::(?:InstantPopup|MenuButtonPopup|DelayedPopup)\b)"));
    static const QRegularExpression eventLoop(QStringLiteral(
        R"(\bQEventLoop\b(?!\s*::\s*(?:AllEvents|ExcludeUserInputEvents|ExcludeSocketNotifiers|WaitForMoreEvents|ProcessEventsFlags?|X11ExcludeTimers|EventLoopExec|DialogExec)))"));
    static const QRegularExpression declaredClass(QStringLiteral(R"(\b(?:class|struct)\s+(\w+)(?:\s+final)?\s*:)"));

    QStringList found;
    for (const Source& source : sources) {
        const QString code = codeOf(source.text);
        const QString& both = codeByStem[stem(source.path)];
        const auto report = [&](qsizetype at, const QString& what) {
            found.append(QStringLiteral("%1:%2: %3").arg(source.path).arg(lineAt(code, at)).arg(what));
        };

        QRegularExpressionMatchIterator it = memberExec.globalMatch(code);
        while (it.hasNext()) {
            const QRegularExpressionMatch match = it.next();
            const QString receiver = match.captured(1);
            // A getter's result (`dialog()->exec()`): the getter's declared return type.
            const QSet<QString> types = declaredTypes(both, receiver);
            if (types.isEmpty()) {
                report(match.capturedStart(), QStringLiteral("exec() of %1, whose type is not found (a menu or a dialog?)").arg(receiver));
                continue;
            }
            for (const QString& type : types)
                if (loops.contains(type)) {
                    report(match.capturedStart(), QStringLiteral("exec() of the %1 %2: open it with popup() or open()").arg(type, receiver));
                    break;
                }
        }
        it = qualifiedExec.globalMatch(code);
        while (it.hasNext()) {
            const QRegularExpressionMatch match = it.next();
            if (loops.contains(match.captured(1)))
                report(match.capturedStart(), QStringLiteral("%1::exec: open it with popup() or open()").arg(match.captured(1)));
        }
        // exec() called on itself inside a menu or dialog class of this file pair.
        bool inLoopClass = false;
        QRegularExpressionMatchIterator classes = declaredClass.globalMatch(both);
        while (classes.hasNext())
            if (loops.contains(classes.next().captured(1))) inLoopClass = true;
        if (inLoopClass) {
            it = bareExec.globalMatch(code);
            while (it.hasNext()) {
                const qsizetype at = it.next().capturedStart();
                // Not `x.exec(`, `x->exec(` or `X::exec(` (those are read above).
                qsizetype before = at - 1;
                while (before >= 0 && code.at(before).isSpace()) --before;
                if (before >= 0 && (code.at(before) == u'.' || code.at(before) == u'>' || code.at(before) == u':')) continue;
                report(at, QStringLiteral("exec() of a dialog on itself: open() it"));
            }
        }

        it = staticDialog.globalMatch(code);
        while (it.hasNext()) {
            const QRegularExpressionMatch match = it.next();
            report(match.capturedStart(), QStringLiteral("%1: a static dialog runs its own loop").arg(match.captured().chopped(1).trimmed()));
        }
        it = blockingWait.globalMatch(code);
        while (it.hasNext()) {
            const QRegularExpressionMatch match = it.next();
            // QCoro's awaitable of the same name suspends the coroutine instead.
            const qsizetype lineStart = code.lastIndexOf(u'\n', match.capturedStart()) + 1;
            const QString before = code.mid(lineStart, match.capturedStart() - lineStart);
            if (before.contains(QLatin1String("co_await")) || before.contains(QLatin1String("qCoro("))) continue;
            report(match.capturedStart(), QStringLiteral("%1: a blocking wait").arg(match.captured().chopped(1).trimmed()));
        }
        it = blockingQueued.globalMatch(code);
        while (it.hasNext()) report(it.next().capturedStart(), QStringLiteral("Qt::BlockingQueuedConnection: a blocking wait"));
        it = actionsMenu.globalMatch(code);
        while (it.hasNext()) report(it.next().capturedStart(), QStringLiteral("Qt::ActionsContextMenu: a menu run in its own loop"));
        it = buttonMenu.globalMatch(code);
        while (it.hasNext()) {
            const QRegularExpressionMatch match = it.next();
            if (declaredTypes(both, match.captured(1)).contains(QStringLiteral("QAction"))) continue;
            report(match.capturedStart(), QStringLiteral("setMenu() of %1: a button's menu runs in its own loop; open it with popup()")
                                              .arg(match.captured(1)));
        }
        it = popupMode.globalMatch(code);
        while (it.hasNext())
            report(it.next().capturedStart(), QStringLiteral("popup mode: a button's menu runs in its own loop"));
        it = eventLoop.globalMatch(code);
        while (it.hasNext()) report(it.next().capturedStart(), QStringLiteral("QEventLoop: a nested event loop"));
    }
    return found;
}

}  // namespace

class TestEventLoops final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The reader itself, on small sources: what it must find and what it must leave alone.
    void theReaderFindsWhatWaits_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QStringList>("expected");  // "line: the start of the finding"
        const auto row = [](const char* name, const char* code, QStringList expected) {
            QTest::newRow(name) << QString::fromUtf8(code) << expected;
        };
        row("menu on the stack", "void f() {\n  QMenu menu(this);\n  menu.exec(pos);\n}", {"3: exec() of the QMenu menu"});
        row("dialog on the heap", "auto* box = new QMessageBox(this);\nbox->exec();", {"2: exec() of the QMessageBox box"});
        row("held in a unique_ptr", "std::unique_ptr<QFileDialog> picker(make());\npicker->exec();", {"2: exec() of the QFileDialog picker"});
        row("a dialog of our own", "class Sheet final : public QDialog {};\nclass Deeper : public Sheet {};\nvoid g() { Deeper d; d.exec(); }",
            {"3: exec() of the Deeper d"});
        row("exec on itself", "class Sheet : public QDialog {\n  int run() { return exec(); }\n};", {"2: exec() of a dialog on itself"});
        row("static menu", "QMenu::exec(actions, pos, nullptr, this);", {"1: QMenu::exec"});
        row("unknown receiver", "thing()->exec();", {"1: exec() of thing, whose type is not found"});
        row("static dialogs",
            "QFileDialog::getOpenFileNames(this);\nQMessageBox::question(this, a, b);\nQInputDialog::getText(this, a, b);",
            {"1: QFileDialog::getOpenFileNames", "2: QMessageBox::question", "3: QInputDialog::getText"});
        row("blocking waits", "process.waitForFinished(3000);\nsocket.waitForBytesWritten();\ninvoke(o, f, Qt::BlockingQueuedConnection);",
            {"1: waitForFinished", "2: waitForBytesWritten", "3: Qt::BlockingQueuedConnection"});
        row("an event loop", "auto loop = std::make_unique<QEventLoop>();\nloop->exec();", {"1: QEventLoop"});
        row("a widget's own actions menu", "button->setContextMenuPolicy(Qt::ActionsContextMenu);", {"1: Qt::ActionsContextMenu"});
        row("a button's menu",
            "auto* more = new QToolButton(this);\nmore->setPopupMode(QToolButton::InstantPopup);\nmore->setMenu(menu);\n"
            "QAction* sub = menu->addAction(a);\nsub->setMenu(deeper);",
            {"3: setMenu() of more", "2: popup mode"});
        row("left alone",
            "#include <QEventLoop>\n"
            "QApplication app(argc, argv);\nreturn app.exec();\n"
            "QSqlQuery query;\nquery.exec();\n"
            "co_await qCoro(reply).waitForFinished();\n"
            "QMessageBox box(QMessageBox::Warning, a, b);\nbox.open();\n"
            "processEvents(QEventLoop::AllEvents);\n"
            "// menu.exec(pos); QFileDialog::getOpenFileName(this)\n"
            "/* process.waitForFinished(); */ text = \"dialog.exec()\";\n"
            "raw = R\"x(QEventLoop loop; loop.exec();)x\";",
            {});
    }
    void theReaderFindsWhatWaits() {
        QFETCH(QString, code);
        QFETCH(QStringList, expected);
        const QStringList found = findings({{QStringLiteral("Area/Sample.cpp"), code}});
        QCOMPARE(found.size(), expected.size());
        for (qsizetype i = 0; i < found.size(); ++i) {
            const QString head = QStringLiteral("Area/Sample.cpp:") + expected.at(i).section(u':', 0, 0) + u':';
            QVERIFY2(found.at(i).startsWith(head), qPrintable(found.at(i)));
            QVERIFY2(found.at(i).contains(expected.at(i).section(u':', 1, -1).trimmed()), qPrintable(found.at(i)));
        }
    }

    void nothingInTheApplicationWaits() {
        const QList<Source> sources = sourcesBelow(QStringLiteral(QL_SOURCE_DIR "/Quorlith"));
        QVERIFY2(sources.size() > 100, "the scan found too few sources");
        const QStringList found = findings(sources);
        QVERIFY2(found.isEmpty(), qPrintable(QStringLiteral("\n") + found.join(u'\n')));
    }

    // A question goes through the window's sheet handling in the kit's look, and a push button is the
    // kit's: the stock message, input and button boxes and plain push buttons have no place in the
    // application (the kit's own segment tab is a push button of its own).
    void noStockBoxesOrPushButtons() {
        static const QRegularExpression stock(QStringLiteral(R"(\b(?:QMessageBox|QInputDialog|QDialogButtonBox)\b|\bnew\s+QPushButton\b)"));
        QStringList found;
        for (const Source& source : sourcesBelow(QStringLiteral(QL_SOURCE_DIR "/Quorlith"))) {
            const QString code = codeOf(source.text);
            for (QRegularExpressionMatchIterator hits = stock.globalMatch(code); hits.hasNext();) {
                const QRegularExpressionMatch hit = hits.next();
                found << source.path + u':' + QString::number(code.left(hit.capturedStart()).count(u'\n') + 1) + u' ' + hit.captured();
            }
        }
        QVERIFY2(found.isEmpty(), qPrintable(QStringLiteral("\n") + found.join(u'\n')));
    }
};

QTEST_GUILESS_MAIN(TestEventLoops)
#include "tst_EventLoops.moc"
