#include "Quorlith/Stores/Chat/MarkdownMemo.h"

#include "Quorlith/Wire/ServerText.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>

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
    std::optional<QStringList> code;

    auto flushParagraph = [&] {
        if (!paragraph.isEmpty()) {
            out.append(Block::paragraph(paragraph.join(u'\n')));
            paragraph.clear();
        }
    };
    auto closeTable = [&] {
        if (!table) return;
        if (table->size() >= 2) out.append(Block::table(*table));
        else if (table->size() == 1) out.append(Block::paragraph(QStringLiteral("| ") + table->first().join(QStringLiteral(" | ")) + QStringLiteral(" |")));
        else out.append(Block::paragraph(QString()));
        table.reset();
    };

    const QStringList lines = text.split(u'\n');
    for (const QString& line : lines) {
        const QString trimmed = trimSpacesTabs(line);
        if (!code && trimmed.startsWith(u'|') && QStringView(trimmed).mid(1).contains(u'|')) {
            flushParagraph();
            const QStringList cells = tableCells(trimmed);
            if (!table) table.emplace();
            if (!isSeparatorRow(cells)) table->append(cells);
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

std::optional<qsizetype> stableSplit(const QString& text) {
    if (text.toUtf8().size() <= 600) return std::nullopt;
    const qsizetype last = text.lastIndexOf(QStringLiteral("\n\n"));
    if (last < 0) return std::nullopt;
    const qsizetype end = last + 2;
    const QStringView head = QStringView(text).left(end);
    // Pieces when cut at every fence: an even count means an odd number of fences, one still open.
    if (head.count(QStringLiteral("```")) % 2 == 1) return std::nullopt;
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


// Inline reading: a small left-to-right scanner. Markers: ** and __ (bold), * and _ (italic, an
// underscore only at word edges), ~~ (strikethrough), `code` (literal), [text](address), and a
// backslash escaping the next punctuation character. An opener without its closer stays literal.
namespace {

struct Scanner {
    QStringView s;
    InlineText out;
    InlineRun style;

    void emit(const QString& piece) {
        if (piece.isEmpty()) return;
        if (!out.isEmpty()) {
            InlineRun& last = out.last();
            if (last.bold == style.bold && last.italic == style.italic && last.strike == style.strike
                && last.code == style.code && last.link == style.link) {
                last.text += piece;
                return;
            }
        }
        InlineRun run = style;
        run.text = piece;
        out.append(run);
    }

    static bool wordChar(QChar c) { return c.isLetterOrNumber(); }

    void scan(qsizetype from, qsizetype to) {
        QString plain;
        auto flush = [&] { emit(plain); plain.clear(); };
        qsizetype i = from;
        while (i < to) {
            const QChar c = s[i];
            if (c == u'\\' && i + 1 < to && s[i + 1].isPunct()) {
                plain += s[i + 1];
                i += 2;
                continue;
            }
            if (c == u'`') {
                qsizetype ticks = 0;
                while (i + ticks < to && s[i + ticks] == u'`') ++ticks;
                const QString fence(ticks, u'`');
                const qsizetype close = s.left(to).indexOf(fence, i + ticks);
                if (close > 0) {
                    flush();
                    const InlineRun saved = style;
                    style.code = true;
                    emit(s.mid(i + ticks, close - i - ticks).toString());
                    style = saved;
                    i = close + ticks;
                    continue;
                }
                plain += fence;
                i += ticks;
                continue;
            }
            if (c == u'[') {
                const qsizetype closeText = findClosing(i + 1, to, u'[', u']');
                if (closeText > 0 && closeText + 1 < to && s[closeText + 1] == u'(') {
                    const qsizetype closeUrl = s.left(to).indexOf(u')', closeText + 2);
                    if (closeUrl > 0 && closeText > i + 1) {
                        flush();
                        const InlineRun saved = style;
                        style.link = s.mid(closeText + 2, closeUrl - closeText - 2).trimmed().toString();
                        scan(i + 1, closeText);
                        style = saved;
                        i = closeUrl + 1;
                        continue;
                    }
                }
            }
            if (c == u'*' || c == u'_' || c == u'~') {
                const bool dbl = i + 1 < to && s[i + 1] == c;
                if (c == u'~' && !dbl) { plain += c; ++i; continue; }
                const qsizetype len = dbl ? 2 : 1;
                const QString marker(len, c);
                const bool leftOk = i + len < to && !s[i + len].isSpace()
                    && (c != u'_' || i == from || !wordChar(s[i - 1]));
                if (leftOk) {
                    qsizetype close = i + len;
                    while (true) {
                        close = s.left(to).indexOf(marker, close + 1);
                        if (close < 0) break;
                        const bool rightOk = !s[close - 1].isSpace()
                            && (c != u'_' || close + len >= to || !wordChar(s[close + len]))
                            && (dbl || close + 1 >= to || s[close + 1] != c);
                        if (rightOk) break;
                    }
                    if (close > i + len) {
                        flush();
                        const InlineRun saved = style;
                        if (c == u'~') style.strike = true;
                        else if (dbl) style.bold = true;
                        else style.italic = true;
                        scan(i + len, close);
                        style = saved;
                        i = close + len;
                        continue;
                    }
                }
                plain += marker;
                i += len;
                continue;
            }
            plain += c;
            ++i;
        }
        flush();
    }

    qsizetype findClosing(qsizetype from, qsizetype to, QChar open, QChar close) const {
        int depth = 0;
        for (qsizetype j = from; j < to; ++j) {
            if (s[j] == u'\\') { ++j; continue; }
            if (s[j] == open) ++depth;
            else if (s[j] == close) {
                if (depth == 0) return j;
                --depth;
            }
        }
        return -1;
    }
};

} // namespace

InlineText parseInline(const QString& text) {
    Scanner scanner{text, {}, {}};
    scanner.scan(0, text.size());
    return scanner.out;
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
    static const QRegularExpression link(QStringLiteral(R"(\[([^\]]+)\]\([^)]+\))"));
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
