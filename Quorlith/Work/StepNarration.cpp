/*
 * Turns step records into the words and symbols shown for them. stepKind sorts a step, and the
 * phrases, symbol, filter and summary all branch on its answer, so a new kind has to be considered
 * in each of them. mcpServerName takes the server out of tool names shaped "mcp__server__tool";
 * mcpUseStep and finishedSteps build names of that shape for finished answers, so those steps pass
 * through the same functions as live ones. The last two functions compare an error with a reply by
 * letters and digits alone.
 */
#include "Quorlith/Work/StepNarration.h"

#include "Quorlith/Wire/ServerText.h"

#include <QSet>

namespace StepNarration {

namespace {

// Matches case exactly, so callers lower-case the text first.
bool startsWithAny(const QString& text, std::initializer_list<const char*> prefixes) {
    for (const char* prefix : prefixes)
        if (text.startsWith(QLatin1String(prefix))) return true;
    return false;
}

bool isLineBreak(QChar c) {
    const char16_t u = c.unicode();
    return u == u'\n' || u == u'\v' || u == u'\f' || u == u'\r' || u == 0x0085 || u == 0x2028 || u == 0x2029;
}

// The last part of a path: "src/app/" gives "app", and a path without a slash comes back whole. A
// lone "/" is kept, because trimming stops at one character.
QString pathTail(const QString& path) {
    QString trimmed = path;
    while (trimmed.size() > 1 && trimmed.endsWith(u'/')) trimmed.chop(1);
    const qsizetype slash = trimmed.lastIndexOf(u'/');
    return slash < 0 || trimmed.size() == 1 ? trimmed : trimmed.mid(slash + 1);
}

QString counted(qint64 count, const char* one, const char* many) {
    return QString::number(count) + u' ' + QLatin1String(count == 1 ? one : many);
}

}  // namespace

QString stepKind(const Step& step) {
    // A sent kind wins even when no function here knows it; such a step then gets the fallback
    // phrase, symbol and summary group.
    if (step.kind) return *step.kind;
    const QString text = step.text.toLower();
    // Plain prefixes, in this order: "ran" also takes "random", "read" also "ready".
    if (text.startsWith(QLatin1String("opened http"))) return QStringLiteral("web");
    // Reached only after the "opened http" test above; the other way round, "opened" would turn
    // opened web pages into "read".
    if (startsWithAny(text, {"read", "opened", "looked at"})) return QStringLiteral("read");
    if (startsWithAny(text, {"edit", "changed", "updated"})) return QStringLiteral("edit");
    if (startsWithAny(text, {"wrote", "created"})) return QStringLiteral("write");
    if (startsWithAny(text, {"ran", "running", "$"})) return QStringLiteral("bash");
    if (startsWithAny(text, {"search", "found", "grep"})) return QStringLiteral("search");
    if (text.startsWith(QLatin1String("fetched"))) return QStringLiteral("web");
    return QStringLiteral("other");
}

bool isChatter(const Step& step) {
    // A step that carries any data is kept, however empty its words are.
    if (step.input || step.output || step.diff) return false;
    QString text = step.text.trimmed().toLower();
    const auto dotLike = [](QChar c) { return c == u'.' || c == QChar(0x2026); };
    while (!text.isEmpty() && dotLike(text.front())) text.remove(0, 1);
    while (!text.isEmpty() && dotLike(text.back())) text.chop(1);
    // Dots are gone from both ends by now, so "Working…" arrives as "working", and a text of dots
    // alone arrives empty.
    if (text.isEmpty() || text == QLatin1String("working") || text == QLatin1String("thinking")) return true;
    if (startsWithAny(text, {"still ", "working with ", "working on it"})) return true;
    // Length separates a bare notice from a real report: "started the build" has 17 characters and
    // is dropped, while a text of 40 or more is kept.
    return text.startsWith(QLatin1String("started")) && text.size() < 40;
}

QList<Step> visibleSteps(const QList<Step>& steps) {
    QList<Step> shown;
    for (const Step& step : steps)
        if (!step.parent && stepKind(step) != QLatin1String("think") && !isChatter(step)) shown.append(step);
    return shown;
}

bool looksLikeCommand(const QString& text) {
    // The pipe counts only with spaces around it, and a double underscore catches raw tool names.
    return text.startsWith(u'$') || text.startsWith(u'/') || text.contains(QLatin1String("&&")) ||
           text.contains(QLatin1String(" | ")) || text.contains(QLatin1String("__")) || text.contains(u'{');
}

// Leading line breaks are skipped: "\n\nBuild done\nmore" gives "Build done". In "\r\n" each
// character counts as a break, and the empty stretch between them is passed over.
QString firstLine(const QString& text) {
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = start;
        while (end < text.size() && !isLineBreak(text.at(end))) ++end;
        if (end > start) return ::trimSpacesAndTabs(text.mid(start, end - start));
        start = end + 1;
    }
    return {};
}

std::optional<QString> mcpServerName(const Step& step) {
    if (!step.tool || !step.tool->startsWith(QLatin1String("mcp__"))) return std::nullopt;
    // "mcp__mail__send" splits into "mcp", "mail" and "send", and the second piece is the server.
    // A name with nothing after the prefix gives a present but empty server.
    const QStringList pieces = step.tool->split(QStringLiteral("__"));
    if (pieces.size() < 2) return std::nullopt;
    return pieces.at(1);
}

QString serverDisplayName(const QString& server) {
    QString words = server;
    words.replace(u'_', u' ').replace(u'-', u' ');
    bool wordStart = true;
    for (QChar& c : words) {
        if (c == u' ') {
            wordStart = true;
            continue;
        }
        // The rest of each word is lower-cased, so "google-drive" becomes "Google Drive" and
        // "GitHub" becomes "Github".
        c = wordStart ? c.toUpper() : c.toLower();
        wordStart = false;
    }
    return words;
}

QString liveLine(const Step& step) {
    const QString kind = stepKind(step);
    if (kind == QLatin1String("bash")) return QStringLiteral("Running a command");
    if (kind == QLatin1String("read")) return QStringLiteral("Reading");
    if (kind == QLatin1String("search")) return QStringLiteral("Searching");
    if (kind == QLatin1String("edit") || kind == QLatin1String("write")) return QStringLiteral("Editing");
    if (kind == QLatin1String("web")) return QStringLiteral("Reading a page");
    if (kind == QLatin1String("task")) return QStringLiteral("Messaging a bot");
    if (kind == QLatin1String("computer")) return QStringLiteral("Working on the screen");
    // Kinds without a fixed phrase, "mcp" among them, come here. The step's own words go first
    // unless they read like a command, then the server's name, then the general phrase.
    const QString text = step.text.trimmed();
    if (!text.isEmpty() && !looksLikeCommand(text)) return firstLine(text);
    if (const std::optional<QString> server = mcpServerName(step)) return QStringLiteral("Using ") + serverDisplayName(*server);
    return QStringLiteral("Using a tool");
}

QString doneLine(const Step& step, const QString& botName) {
    const QString kind = stepKind(step);
    if (kind == QLatin1String("bash")) return QStringLiteral("Ran a command");
    if (kind == QLatin1String("read")) {
        // A missing file list counts as 0, so 0 or 1 files give "Read a file" and 3 give "Read 3
        // files".
        const qsizetype files = step.files ? step.files->size() : 0;
        return files >= 2 ? QStringLiteral("Read %1 files").arg(files) : QStringLiteral("Read a file");
    }
    if (kind == QLatin1String("search")) return QStringLiteral("Searched");
    if (kind == QLatin1String("edit")) return QStringLiteral("Edited a file");
    if (kind == QLatin1String("write")) return QStringLiteral("Wrote a file");
    if (kind == QLatin1String("web")) return QStringLiteral("Read a page");
    if (kind == QLatin1String("task")) return QStringLiteral("Messaged a bot");
    if (kind == QLatin1String("computer")) return QStringLiteral("Worked on the screen");
    if (kind == QLatin1String("mcp")) {
        const std::optional<QString> server = mcpServerName(step);
        return server ? QStringLiteral("Used ") + serverDisplayName(*server) : QStringLiteral("Used a tool");
    }
    if (step.tool) {
        const QString tool = tidyServerText(*step.tool, botName);
        // Tidying can leave nothing of the name; the general phrase then stands in for a bare
        // "Used ".
        if (!tool.isEmpty()) return QStringLiteral("Used ") + tool;
    }
    return QStringLiteral("Used a tool");
}

// Avoids saying the same thing twice. A "bash" step with the text "Ran a command" and the input
// "ls -la" has words equal to its done phrase, so without another phrase given the line is "ls
// -la".
std::optional<QString> detailLine(const Step& step, const std::optional<QString>& phrase, const QString& botName) {
    const QString shown = phrase ? *phrase : doneLine(step, botName);
    const QString own = firstLine(step.text);
    if (!own.isEmpty() && own != shown) return own;
    if (step.input) {
        const QString input = firstLine(*step.input);
        // Input that starts like a JSON object or array is passed over as unfit for a line of
        // prose.
        if (!input.isEmpty() && !input.startsWith(u'{') && !input.startsWith(u'[')) return input;
    }
    if (step.diff && step.diff->path) return pathTail(*step.diff->path);
    return std::nullopt;
}

SymbolName stepSymbol(const Step& step) {
    const QString kind = stepKind(step);
    if (kind == QLatin1String("read")) return SymbolName("doc.text");
    if (kind == QLatin1String("search")) return SymbolName("magnifyingglass");
    if (kind == QLatin1String("edit") || kind == QLatin1String("write")) return SymbolName("pencil.line");
    if (kind == QLatin1String("web")) return SymbolName("globe");
    if (kind == QLatin1String("mcp")) return SymbolName("puzzlepiece.extension");
    if (kind == QLatin1String("task")) return SymbolName("person.2");
    if (kind == QLatin1String("computer")) return SymbolName("cursorarrow.click.2");
    // Covers "bash" and every kind not named above.
    return SymbolName("terminal");
}

QString stepsSummary(const QList<Step>& steps) {
    if (steps.isEmpty()) return QStringLiteral("0 steps");
    struct Part {
        const char* kind;  // null: every kind the others leave
        const char* first;
        const char* later;
        const char* one;
        const char* many;
        qint64 count = 0;
    };
    // The table's order is the order of the sentence, whatever order the steps came in. Two "mcp"
    // steps, one "read" and one "bash" give "Used 2 tools, read 1 file, ran 1 command".
    Part parts[] = {
        {nullptr, "Used", "used", "tool", "tools"},
        {"read", "Read", "read", "file", "files"},
        {"search", "Searched", "searched", "time", "times"},
        {"edit", "Edited", "edited", "file", "files"},
        {"write", "Wrote", "wrote", "file", "files"},
        {"web", "Read", "read", "page", "pages"},
        {"bash", "Ran", "ran", "command", "commands"},
        {"computer", "Worked on the screen", "worked on the screen", "time", "times"},
    };
    for (const Step& step : steps) {
        const QString kind = stepKind(step);
        // Starts at the catch-all entry, so "mcp", "task", "other" and unknown kinds are counted
        // as tools. Its null kind is skipped in the comparison.
        Part* bucket = &parts[0];
        for (Part& part : parts)
            if (part.kind && kind == QLatin1String(part.kind)) bucket = &part;
        ++bucket->count;
    }
    QStringList said;
    for (const Part& part : parts) {
        if (part.count < 1) continue;
        // Only the first part said takes the capitalised verb, even when earlier table entries
        // were left out for a zero count.
        said.append(QLatin1String(said.isEmpty() ? part.first : part.later) + u' ' + counted(part.count, part.one, part.many));
    }
    return said.join(QStringLiteral(", "));
}

Step mcpUseStep(const ToolStep& use, qint64 index) {
    QString server = use.connectorId.value_or(QString());
    // Without a connector id the shown name stands in: "Google Drive" becomes "google-drive",
    // which serverDisplayName turns back into "Google Drive".
    if (server.isEmpty()) server = use.displayName.toLower().replace(u' ', u'-');
    const QString verb = use.verb.trimmed();
    Step step;
    step.n = index;
    step.text = verb.isEmpty() ? QStringLiteral("Used ") + use.displayName : verb;
    step.kind = QStringLiteral("mcp");
    // A double underscore inside the server would split it in two when the name is read back, so
    // "my__mail" is stored as "my_mail".
    step.tool = QStringLiteral("mcp__") + QString(server).replace(QStringLiteral("__"), QStringLiteral("_")) +
                QStringLiteral("__") + use.toolName;
    step.status = QStringLiteral("done");
    return step;
}

QList<Step> finishedSteps(const QStringList& lines, const QList<std::optional<QString>>& logos, const QList<ToolStep>& uses) {
    QList<Step> steps;
    // Recorded lines take precedence: with even one of them, the tool uses are not looked at.
    if (!lines.isEmpty()) {
        for (qsizetype i = 0; i < lines.size(); ++i) {
            Step step;
            step.n = i;
            step.text = lines.at(i);
            step.status = QStringLiteral("done");
            // The list of logos may be shorter than the lines; lines beyond its end simply have
            // none.
            const std::optional<QString> logo = i < logos.size() ? logos.at(i) : std::nullopt;
            // A logo that is a path, an address or already a tool name says nothing of a server.
            if (logo && !logo->isEmpty() && !logo->contains(u'/') && !logo->contains(QLatin1String("__"))) {
                step.kind = QStringLiteral("mcp");
                // The ending "used" only fills the tool's place, so that "mail" becomes
                // "mcp__mail__used" and mcpServerName finds "mail" again.
                step.tool = QStringLiteral("mcp__") + *logo + QStringLiteral("__used");
            }
            steps.append(step);
        }
        return steps;
    }
    QSet<QString> seen;
    for (const ToolStep& use : uses) {
        if (seen.contains(use.displayName)) continue;
        seen.insert(use.displayName);
        // Numbered by the steps kept so far, so a skipped repeat leaves no gap: uses of A, A and B
        // become steps 0 and 1.
        steps.append(mcpUseStep(use, steps.size()));
    }
    return steps;
}

QString letterDigitKey(const QString& text) {
    QString key;
    const QString lower = text.toLower();
    // Goes by whole code points, so a letter stored as a surrogate pair is tested and kept as one.
    // "It's 42%!" gives "its42".
    for (char32_t c : lower.toUcs4())
        if (QChar::isLetterOrNumber(c)) key.append(QString::fromUcs4(&c, 1));
    return key;
}

bool isEchoed(const QString& error, const QString& reply, const QString& botName) {
    const QString said = letterDigitKey(tidyServerText(error, botName));
    const QString replyKey = letterDigitKey(reply);
    // An empty key must stop here, because an empty head would be found in every reply.
    if (said.isEmpty() || replyKey.isEmpty()) return false;
    // The first 30 characters, counted as characters, not as halves of a surrogate pair.
    const QList<uint> points = said.toUcs4();
    const QString head = points.size() <= 30 ? said : QString::fromUcs4(reinterpret_cast<const char32_t*>(points.constData()), 30);
    // Spacing and punctuation no longer matter: the key "diskfull" is found in the reply "Stopped:
    // disk full!", whose key is "stoppeddiskfull", but not in "The disk is full", where "is" comes
    // between.
    return replyKey.contains(head);
}

}  // namespace StepNarration
