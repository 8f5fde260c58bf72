#include "Quorlith/Stores/Chat/MarkdownMemo.h"

#include "Quorlith/Wire/ServerText.h"

#include <QRegularExpression>
#include <QTextBoundaryFinder>
#include <algorithm>
#include <cmath>

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm-extension_api.h>
#include <cmark-gfm.h>

namespace MarkdownText {
namespace {

QString trimSpacesTabs(QStringView s) {
    qsizetype a = 0, b = s.size();
    while (a < b && (s[a] == u' ' || s[a] == u'\t')) ++a;
    while (b > a && (s[b - 1] == u' ' || s[b - 1] == u'\t')) --b;
    return s.mid(a, b - a).toString();
}

bool isSeparatorRow(const QStringList& cells) {
    for (const QString& cell : cells) {
        if (cell.isEmpty() || !cell.contains(u'-')) return false;
        for (QChar c : cell)
            if (c != u'-' && c != u':' && c != u' ') return false;
    }
    return true;
}

bool allNumeric(QStringView s) {
    if (s.isEmpty()) return false;
    for (qsizetype i = 0; i < s.size(); ++i) {
        char32_t code = s[i].unicode();
        if (QChar::isHighSurrogate(s[i].unicode()) && i + 1 < s.size() && QChar::isLowSurrogate(s[i + 1].unicode())) {
            code = QChar::surrogateToUcs4(s[i], s[i + 1]);
            ++i;
        }
        if (QChar::digitValue(code) < 0 && QChar::category(code) != QChar::Number_Letter
            && QChar::category(code) != QChar::Number_Other && QChar::category(code) != QChar::Number_DecimalDigit)
            return false;
    }
    return true;
}

} // namespace

QStringList tableCells(const QString& line) {
    QString t = trimSpacesTabs(line);
    if (t.startsWith(u'|')) t.remove(0, 1);
    if (t.endsWith(u'|')) t.chop(1);
    QStringList cells = t.split(u'|');
    for (QString& cell : cells) cell = trimSpacesTabs(cell);
    return cells;
}

Blocks parse(const QString& text) {
    Blocks out;
    QStringList paragraph;
    std::optional<QList<QStringList>> table;
    QStringList tableLines;            // the table's lines as written, separators included
    QList<qsizetype> rowLines;         // which of them each row is
    std::optional<QStringList> code;

    auto flushParagraph = [&] {
        if (!paragraph.isEmpty()) {
            out.append(Block::paragraph(paragraph.join(u'\n')));
            paragraph.clear();
        }
    };
    auto closeTable = [&] {
        if (!table) return;
        if (table->size() >= 2) {
            // Within its budget a table is drawn as one; a wider one shows as its lines, and the rows
            // past its cells as their lines under it.
            qsizetype columns = 0;
            for (const QStringList& row : std::as_const(*table)) columns = std::max(columns, row.size());
            const qsizetype rowsDrawn = columns > maxTableColumns ? 0 : std::min(table->size(), maxTableCells / std::max<qsizetype>(columns, 1));
            if (rowsDrawn >= 2) out.append(Block::table(table->mid(0, rowsDrawn)));
            const qsizetype firstLine = rowsDrawn >= 2 ? (rowsDrawn < table->size() ? rowLines[rowsDrawn] : tableLines.size()) : 0;
            if (firstLine < tableLines.size()) out.append(Block::paragraph(tableLines.mid(firstLine).join(u'\n')));
        } else if (table->size() == 1) {
            out.append(Block::paragraph(QStringLiteral("| ") + table->first().join(QStringLiteral(" | ")) + QStringLiteral(" |")));
        } else {
            out.append(Block::paragraph(QString()));
        }
        table.reset();
        tableLines.clear();
        rowLines.clear();
    };

    const QStringList lines = text.split(u'\n');
    for (const QString& line : lines) {
        const QString trimmed = trimSpacesTabs(line);
        if (!code && trimmed.startsWith(u'|') && QStringView(trimmed).mid(1).contains(u'|')) {
            flushParagraph();
            const QStringList cells = tableCells(trimmed);
            if (!table) table.emplace();
            if (!isSeparatorRow(cells)) {
                table->append(cells);
                rowLines.append(tableLines.size());
            }
            tableLines.append(trimmed);
            continue;
        }
        closeTable();
        if (trimmed.startsWith(QStringLiteral("```"))) {
            if (code) {
                out.append(Block::code(code->join(u'\n')));
                code.reset();
            } else {
                flushParagraph();
                code.emplace();
            }
            continue;
        }
        if (code) {
            code->append(line);
            continue;
        }
        if (trimmed.isEmpty()) {
            flushParagraph();
            continue;
        }
        if (trimmed.startsWith(u'#')) {
            flushParagraph();
            qsizetype i = 0;
            while (i < trimmed.size() && trimmed[i] == u'#') ++i;
            out.append(Block::heading(trimSpacesTabs(QStringView(trimmed).mid(i))));
            continue;
        }
        if (trimmed.startsWith(QStringLiteral("- ")) || trimmed.startsWith(QStringLiteral("* "))
            || trimmed.startsWith(QStringLiteral("\u2022 "))) {
            flushParagraph();
            out.append(Block::bullet(trimmed.mid(2)));
            continue;
        }
        if (const qsizetype dot = trimmed.indexOf(u'.'); dot > 0 && dot + 1 < trimmed.size()
            && trimmed[dot + 1] == u' ' && allNumeric(QStringView(trimmed).left(dot))) {
            flushParagraph();
            out.append(Block::numbered(trimmed.left(dot), trimmed.mid(dot + 2)));
            continue;
        }
        paragraph.append(trimmed);
    }
    closeTable();
    if (code) out.append(Block::code(code->join(u'\n')));
    flushParagraph();
    return out;
}

qsizetype fenceCount(QStringView text) {
    // Counted as the parser reads fences: a line that starts with "```" once spaces and tabs are
    // trimmed opens or closes a block, however many backticks it has; backticks inside a line are text.
    qsizetype count = 0;
    for (QStringView line : text.split(u'\n'))
        if (trimSpacesTabs(line).startsWith(QStringLiteral("```"))) ++count;
    return count;
}

std::optional<qsizetype> stableSplit(const QString& text) {
    if (text.toUtf8().size() <= 600) return std::nullopt;
    const qsizetype last = text.lastIndexOf(QStringLiteral("\n\n"));
    if (last < 0) return std::nullopt;
    const qsizetype end = last + 2;
    const QStringView head = QStringView(text).left(end);
    // Fence lines counted as the parser counts them: an odd number leaves one open, and the head would
    // end inside a code block.
    if (fenceCount(head) % 2 == 1) return std::nullopt;
    const QStringView body = head.left(head.size() - 2);
    const auto pieces = body.split(u'\n', Qt::SkipEmptyParts);
    if (!pieces.isEmpty() && trimSpacesTabs(pieces.last()).startsWith(u'|')) return std::nullopt;
    return end;
}

void BlockCache::store(const QString& key, const Blocks& blocks) {
    if (map_.size() > limit_) map_.clear();
    map_.insert(key, blocks);
}

Blocks BlockCache::blocks(const QString& text) {
    if (auto it = map_.constFind(text); it != map_.constEnd()) return *it;
    const auto split = stableSplit(text);
    if (!split) {
        Blocks parsed = parse(text);
        store(text, parsed);
        return parsed;
    }
    const QString head = text.left(*split);
    Blocks result;
    if (auto it = map_.constFind(head); it != map_.constEnd()) {
        result = *it;
    } else {
        result = parse(head);
        store(head, result);
    }
    result.append(parse(text.mid(*split)));
    return result;
}

InlineText InlineCache::runs(const QString& text) {
    if (auto it = map_.constFind(text); it != map_.constEnd()) return *it;
    InlineText parsed = parseInline(text);
    if (map_.size() > limit_) map_.clear();
    map_.insert(text, parsed);
    return parsed;
}


// Inline reading: CommonMark with strikethrough, as cmark-gfm reads it, over one block's text. The
// block parser above has already cut the answer into blocks, so the text is read as inline text only:
// whatever would open a block of its own in CommonMark (a heading's "#", a list's "-" or "1.", a quote,
// a fence, a rule, an HTML block, a link definition, an indent) is escaped first, and blank lines pass
// through as they are. The syntax tree's inline nodes become the runs.
namespace {

// A line, escaped so that it can only continue a paragraph. Leading spaces and tabs become character
// references: they stay in the text, and a line that begins with one begins no block.
QString inlineLine(const QString& line) {
    static const QRegularExpression heading(QStringLiteral(R"(^#{1,6}(?:[ \t]|$))"));
    static const QRegularExpression bullet(QStringLiteral(R"(^[-+*](?:[ \t]|$))"));
    static const QRegularExpression rule(QStringLiteral(R"(^([-*_])[ \t]*(?:\1[ \t]*){2,}$)"));
    static const QRegularExpression underline(QStringLiteral(R"(^(?:=+|-+)[ \t]*$)"));
    static const QRegularExpression ordered(QStringLiteral(R"(^(\d{1,9})[.)](?:[ \t]|$))"));
    static const QRegularExpression backtickFence(QStringLiteral(R"(^`{3,}[^`]*$)"));
    static const QRegularExpression autolink(QStringLiteral(R"(^<[^<>\s]*[:@][^<>\s]*>)"));
    static const QRegularExpression definition(QStringLiteral(R"(^\[(?:[^\]\\]|\\.)+\]:)"));
    qsizetype indent = 0;
    while (indent < line.size() && (line[indent] == u' ' || line[indent] == u'\t')) ++indent;
    QString out;
    for (qsizetype i = 0; i < indent; ++i) out += line[i] == u' ' ? QStringLiteral("&#32;") : QStringLiteral("&#9;");
    QString rest = line.mid(indent);
    if (indent > 0 || rest.isEmpty()) return out + rest;
    // Only these begin anything below; most lines begin with none of them.
    static constexpr QStringView opening = u"#-+*_=`>~[<0123456789";
    if (!opening.contains(rest.front())) return rest;
    if (const QRegularExpressionMatch number = ordered.match(rest); number.hasMatch()) {
        rest.insert(number.capturedEnd(1), u'\\');  // "1\. item"
    } else if (heading.match(rest).hasMatch() || bullet.match(rest).hasMatch() || rule.match(rest).hasMatch() ||
               underline.match(rest).hasMatch() || backtickFence.match(rest).hasMatch() || rest.startsWith(u'>') ||
               rest.startsWith(QStringLiteral("~~~")) || definition.match(rest).hasMatch() ||
               (rest.startsWith(u'<') && !autolink.match(rest).hasMatch())) {
        rest.prepend(u'\\');
    }
    return out + rest;
}

// Walks the tree of one paragraph-only document, keeping the formatting in force.
struct RunWriter {
    InlineText out;
    int bold = 0, italic = 0, strike = 0;
    QStringList links;

    void emit(const QString& piece, bool code = false) {
        if (piece.isEmpty()) return;
        InlineRun run;
        run.bold = bold > 0;
        run.italic = italic > 0;
        run.strike = strike > 0;
        run.code = code;
        run.link = links.isEmpty() ? QString() : links.last();
        if (!out.isEmpty()) {
            InlineRun& last = out.last();
            if (last.bold == run.bold && last.italic == run.italic && last.strike == run.strike && last.code == run.code &&
                last.link == run.link) {
                last.text += piece;
                return;
            }
        }
        run.text = piece;
        out.append(run);
    }

    void read(cmark_node* document) {
        cmark_iter* iter = cmark_iter_new(document);
        int paragraphs = 0;
        for (cmark_event_type event; (event = cmark_iter_next(iter)) != CMARK_EVENT_DONE;) {
            cmark_node* node = cmark_iter_get_node(iter);
            const bool entering = event == CMARK_EVENT_ENTER;
            const auto literal = [node] { return QString::fromUtf8(cmark_node_get_literal(node)); };
            const cmark_node_type type = cmark_node_get_type(node);
            if (type == CMARK_NODE_PARAGRAPH) {
                if (entering && paragraphs++ > 0) emit(QStringLiteral("\n"));
            } else if (type == CMARK_NODE_TEXT || type == CMARK_NODE_HTML_INLINE || type == CMARK_NODE_HTML_BLOCK ||
                       type == CMARK_NODE_CODE_BLOCK) {
                // Raw HTML shows as the text it is.
                emit(literal());
            } else if (type == CMARK_NODE_CODE) {
                emit(literal(), true);
            } else if (type == CMARK_NODE_SOFTBREAK || type == CMARK_NODE_LINEBREAK) {
                emit(QStringLiteral("\n"));
            } else if (type == CMARK_NODE_STRONG) {
                bold += entering ? 1 : -1;
            } else if (type == CMARK_NODE_EMPH) {
                italic += entering ? 1 : -1;
            } else if (type == CMARK_NODE_LINK) {
                if (entering) links.append(QString::fromUtf8(cmark_node_get_url(node)).trimmed());
                else links.removeLast();
            } else if (qstrcmp(cmark_node_get_type_string(node), "strikethrough") == 0) {
                strike += entering ? 1 : -1;
            }
            // An image shows its description (its children), without its address.
        }
        cmark_iter_free(iter);
    }
};

// Bytes of UTF-8 a UTF-16 unit stands for (a surrogate pair: four).
qsizetype utf8Bytes(QChar c) {
    const char16_t u = c.unicode();
    return u < 0x80 ? 1 : u < 0x800 ? 2 : c.isSurrogate() ? 2 : 3;
}

// Every "<" of a paragraph that would open raw HTML, escaped: raw HTML shows as text anyway, and the
// reader looks for the end of some of it ("<?", "<!--") to the end of the text from every one, the
// square of the text. Autolinks stay, as cmark reads them; so does whatever is inside a code span (a
// backslash there would show), the spans found as cmark finds them: a run of backticks up to the next
// run of the same length, outside a span a backslash escaping the character after it.
// Whether the "<" at `at` follows "](" (spaces and a line break between them allowed).
bool opensDestination(const QString& text, qsizetype at) {
    qsizetype j = at - 1;
    bool lineBreak = false;
    while (j >= 0 && (text[j] == u' ' || text[j] == u'\t' || (text[j] == u'\n' && !lineBreak))) {
        lineBreak = lineBreak || text[j] == u'\n';
        --j;
    }
    return j >= 1 && text[j] == u'(' && text[j - 1] == u']';
}

QString escapeAngles(const QString& text) {
    static const QRegularExpression autolink(QStringLiteral(
        R"(<(?:[A-Za-z][A-Za-z0-9+.\-]{1,31}:[^<>\x00-\x20]*|[A-Za-z0-9.!#$%&'*+/=?^_`{|}~\-]+@[A-Za-z0-9](?:[A-Za-z0-9\-]{0,61}[A-Za-z0-9])?(?:\.[A-Za-z0-9](?:[A-Za-z0-9\-]{0,61}[A-Za-z0-9])?)*)>)"));
    // A link's address in angle brackets, "[a](<b c>)": kept when nothing in it could make the reader
    // look past its ">" should the link not hold (a quote, "<?", "<!").
    static const QRegularExpression destination(QStringLiteral(R"(<(?![?!/])[^<>\n"'\\]*>)"));
    if (!text.contains(u'<')) return text;
    // Where the runs of backticks of each length start, in order.
    QHash<qsizetype, QList<qsizetype>> runs;
    for (qsizetype i = 0; i < text.size();) {
        if (text[i] != u'`') {
            ++i;
            continue;
        }
        qsizetype j = i;
        while (j < text.size() && text[j] == u'`') ++j;
        runs[j - i].append(i);
        i = j;
    }
    QString out;
    out.reserve(text.size() + text.size() / 8);
    for (qsizetype i = 0; i < text.size();) {
        const QChar c = text[i];
        if (c == u'\\') {
            out += QStringView(text).mid(i, 2);
            i += 2;
        } else if (c == u'`') {
            qsizetype j = i;
            while (j < text.size() && text[j] == u'`') ++j;
            const QList<qsizetype>& same = runs[j - i];
            const auto closer = std::lower_bound(same.cbegin(), same.cend(), j);
            const qsizetype end = closer == same.cend() ? j : *closer + (j - i);
            out += QStringView(text).mid(i, end - i);
            i = end;
        } else if (c == u'<') {
            // Matched over the text up to its next "<", ">", space or line break only: a match checks the
            // whole text it is given first, and neither form reaches past those.
            qsizetype end = i + 1;
            while (end < text.size() && text[end] != u'<' && text[end] != u'>' && text[end].unicode() > 0x20) ++end;
            const QStringView near = QStringView(text).mid(i, std::min(end + 1, text.size()) - i);
            QRegularExpressionMatch link = autolink.match(near, 0, QRegularExpression::NormalMatch,
                                                          QRegularExpression::AnchorAtOffsetMatchOption);
            if (!link.hasMatch() && opensDestination(text, i)) {
                // An address in angle brackets may hold spaces.
                while (end < text.size() && text[end] != u'<' && text[end] != u'>' && text[end] != u'\n') ++end;
                link = destination.match(QStringView(text).mid(i, std::min(end + 1, text.size()) - i), 0,
                                         QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
            }
            if (link.hasMatch()) {
                out += link.capturedView();
                i += link.capturedEnd();
            } else {
                out += QStringLiteral("\\<");
                ++i;
            }
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

// One paragraph (lines without a blank one between them) for the reader, in pieces of at most
// maxInlinePieceBytes: cut at the last line break in the second half of a piece, else at the last space
// there (shown between the pieces), else where the piece is full.
void paragraphPieces(const QStringList& lines, QString& before, QList<InlinePiece>& out) {
    QStringList escaped;
    escaped.reserve(lines.size());
    for (const QString& line : lines) escaped.append(inlineLine(line));
    const QString text = escaped.join(u'\n');
    for (qsizetype start = 0; start < text.size();) {
        // An escaped "<" takes two bytes; a piece that begins inside a line may take a backslash more.
        qsizetype end = start, bytes = start > 0 ? 1 : 0;
        while (end < text.size() && bytes + utf8Bytes(text[end]) + (text[end] == u'<' ? 1 : 0) <= maxInlinePieceBytes) {
            bytes += utf8Bytes(text[end]) + (text[end] == u'<' ? 1 : 0);
            ++end;
        }
        QString gap;
        qsizetype next = end;
        if (end < text.size()) {
            // Looked for in the second half only, so the cost stays that of the piece.
            const qsizetype half = start + (end - start) / 2;
            const QStringView tail = QStringView(text).mid(half, end - half);
            if (const qsizetype line = half + tail.lastIndexOf(u'\n'); line > half) {
                end = line;
                next = line + 1;
                gap = QStringLiteral("\n");
            } else if (const qsizetype space = half + tail.lastIndexOf(u' '); space > half) {
                end = space;
                next = space + 1;
                gap = QStringLiteral(" ");
            } else {
                // Never inside a character, an escape or a character reference.
                if (text[end].isLowSurrogate()) --end;
                if (end > start + 1 && text[end - 1] == u'\\') --end;
                const qsizetype near = std::max(start + 1, end - 8);
                if (const qsizetype amp = QStringView(text).mid(near, end - near).lastIndexOf(u'&'); amp >= 0
                    && !QStringView(text).mid(near + amp, end - near - amp).contains(u';'))
                    end = near + amp;
                next = end;
            }
            // Spaces after the cut are shown between the pieces, so the next one begins with a character.
            while (next < text.size() && (text[next] == u' ' || text[next] == u'\t')) gap += text[next++];
        }
        QString piece = text.mid(start, end - start);
        if (start > 0) {
            // Cut inside a line, the piece begins one: escaped as a line is.
            const qsizetype firstBreak = piece.indexOf(u'\n');
            const qsizetype firstEnd = firstBreak < 0 ? piece.size() : firstBreak;
            piece = inlineLine(piece.left(firstEnd)) + QStringView(piece).mid(firstEnd);
        }
        out.append({before, escapeAngles(piece).toUtf8()});
        before = gap;
        start = next;
    }
}

// One source read as a paragraph-only document.
void readSource(const QByteArray& source, RunWriter& writer) {
    static const bool registered = [] {
        cmark_gfm_core_extensions_ensure_registered();
        return true;
    }();
    Q_UNUSED(registered);
    // Strikethrough takes two tildes, so "~5 to ~10" stays as written.
    cmark_parser* parser = cmark_parser_new(CMARK_OPT_STRIKETHROUGH_DOUBLE_TILDE);
    if (cmark_syntax_extension* strike = cmark_find_syntax_extension("strikethrough"))
        cmark_parser_attach_syntax_extension(parser, strike);
    cmark_parser_feed(parser, source.constData(), size_t(source.size()));
    cmark_node* document = cmark_parser_finish(parser);
    writer.read(document);
    cmark_node_free(document);
    cmark_parser_free(parser);
}

// A zero-width space into every run of more than maxUnbrokenRun characters without a place to wrap,
// found over the runs' text as a whole (a run of formatting changes is no place to wrap), never before
// the second half of a surrogate pair or a combining mark.
void breakLongRuns(InlineText& runs) {
    QString joined;
    for (const InlineRun& run : std::as_const(runs)) joined += run.text;
    if (joined.size() <= maxUnbrokenRun) return;
    QList<qsizetype> breaks;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Line, joined);
    qsizetype last = 0;
    for (qsizetype boundary = finder.toNextBoundary(); boundary >= 0; boundary = finder.toNextBoundary()) {
        while (boundary - last > maxUnbrokenRun) {
            qsizetype at = last + maxUnbrokenRun;
            while (at < boundary && (joined[at].isLowSurrogate() || joined[at].isMark())) ++at;
            if (at >= boundary) break;
            breaks.append(at);
            last = at;
        }
        last = boundary;
    }
    if (breaks.isEmpty()) return;
    qsizetype offset = 0, next = 0;
    for (InlineRun& run : runs) {
        const qsizetype size = run.text.size();
        QString broken;
        qsizetype from = 0;
        for (; next < breaks.size() && breaks[next] < offset + size; ++next) {
            const qsizetype at = breaks[next] - offset;
            if (at <= 0) continue;
            broken += QStringView(run.text).mid(from, at - from);
            broken += QChar(0x200B);
            from = at;
        }
        if (from > 0) run.text = broken + QStringView(run.text).mid(from);
        offset += size;
    }
}

} // namespace

QList<InlinePiece> inlinePieces(const QString& text) {
    QList<InlinePiece> out;
    QString before;
    QStringList paragraph;
    const QStringList lines = text.split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString& line = lines.at(i);
        if (trimSpacesTabs(line).isEmpty()) {
            // A blank line is kept as it stands, between what it separates.
            if (!paragraph.isEmpty()) paragraphPieces(paragraph, before, out);
            paragraph.clear();
            before += (i > 0 ? QStringLiteral("\n") : QString()) + line;
            continue;
        }
        if (paragraph.isEmpty() && i > 0) before += QStringLiteral("\n");
        paragraph.append(line);
    }
    if (!paragraph.isEmpty()) paragraphPieces(paragraph, before, out);
    if (!before.isEmpty()) out.append({before, {}});
    return out;
}

InlineText parseInline(const QString& text) {
    RunWriter writer;
    for (const InlinePiece& piece : inlinePieces(text)) {
        writer.emit(piece.before);
        if (!piece.source.isEmpty()) readSource(piece.source, writer);
    }
    breakLongRuns(writer.out);
    return writer.out;
}

qsizetype shownLength(QStringView text) {
    if (text.size() * 3 <= maxShownBytes) return text.size();
    qsizetype end = 0, bytes = 0;
    while (end < text.size() && bytes + utf8Bytes(text[end]) <= maxShownBytes) bytes += utf8Bytes(text[end++]);
    if (end == text.size()) return end;
    const qsizetype window = std::max<qsizetype>(0, end - 4096);
    if (const qsizetype line = text.left(end).lastIndexOf(u'\n'); line > window) return line;
    if (const qsizetype space = text.left(end).lastIndexOf(u' '); space > window) return space;
    return text[end].isLowSurrogate() ? end - 1 : end;
}

QList<qreal> columnWidths(const QList<QStringList>& rows) {
    qsizetype columns = 0;
    for (const QStringList& row : rows) columns = std::max(columns, row.size());
    QList<qreal> widths;
    for (qsizetype c = 0; c < columns; ++c) {
        qsizetype longest = 0;
        for (const QStringList& row : rows)
            if (c < row.size()) longest = std::max(longest, row[c].size());
        widths.append(std::clamp(qreal(longest) * 8.0, 64.0, 220.0));
    }
    return widths;
}

QList<qreal> fitWidths(const QList<qreal>& natural, qreal available) {
    qreal sum = 0;
    for (qreal w : natural) sum += w;
    if (available <= 0 || sum <= available || natural.isEmpty()) return natural;
    QList<qreal> sorted = natural;
    std::sort(sorted.begin(), sorted.end());
    const qsizetype n = sorted.size();
    qreal total = 0;
    qreal cap = available / qreal(n);
    for (qsizetype i = 0; i < n; ++i) {
        const qreal share = (available - total) / qreal(n - i);
        if (sorted[i] <= share) {
            total += sorted[i];
        } else {
            cap = share;
            break;
        }
    }
    QList<qreal> out;
    for (qreal w : natural) out.append(std::max(64.0, std::min(w, cap)));
    return out;
}

QString plainText(const QString& text) {
    // No bracket inside a link's text and no parenthesis inside its address: every try stops at the
    // next one, so a text of brackets costs its length, not its square.
    static const QRegularExpression link(QStringLiteral(R"(\[([^\[\]]+)\]\([^()]+\))"));
    QString s = text;
    s.replace(u'\n', u' ');
    for (const char* marker : {"**", "__", "`", "#", "> ", "* ", "- "}) s.remove(QLatin1String(marker));
    s.replace(link, QStringLiteral("\\1"));
    return trimSpacesTabs(s);
}

QString cutAtToolMarkup(const QString& text) {
    static const QRegularExpression pattern(
        QStringLiteral(R"(<\s*/?\s*(?:[a-z]+:)?(?:invoke|function_calls|function_results|parameter|tool_use|tool_result|tool_call)\b)"),
        QRegularExpression::CaseInsensitiveOption);
    const QStringList lines = text.split(u'\n');
    bool inFence = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString& line = lines[i];
        if (trimSpacesTabs(line).startsWith(QStringLiteral("```"))) {
            inFence = !inFence;
            continue;
        }
        if (inFence) continue;
        const QRegularExpressionMatch match = pattern.match(line);
        if (!match.hasMatch()) continue;
        QStringList kept = lines.mid(0, i);
        kept.append(line.left(match.capturedStart()));
        const QString before = kept.join(u'\n').trimmed();
        return before.isEmpty() ? toolMarkupNotice : before + QStringLiteral("\n\n") + toolMarkupNotice;
    }
    return text;
}

} // namespace MarkdownText

MarkdownText::Blocks MarkdownMemo::blocks(const QString& text) { return blocks_.blocks(text); }

MarkdownText::InlineText MarkdownMemo::inlineRuns(const QString& text) { return runs_.runs(text); }

QString MarkdownMemo::stripToolMarkup(const QString& text) {
    if (!text.contains(u'<')) return text;
    if (!text.contains(QLatin1String("invoke"), Qt::CaseInsensitive)
        && !text.contains(QLatin1String("function_calls"), Qt::CaseInsensitive)
        && !text.contains(QLatin1String("tool_use"), Qt::CaseInsensitive))
        return text;
    if (auto it = cuts_.constFind(text); it != cuts_.constEnd()) return *it;
    // Answers as received: small in practice, bounded here.
    if (cuts_.size() > 500) cuts_.clear();
    const QString cut = MarkdownText::cutAtToolMarkup(text);
    cuts_.insert(text, cut);
    return cut;
}
