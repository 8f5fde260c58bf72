/*
 * Turns a note's name and stored Markdown into words for display. noteReadableText evens out the
 * line ends, drops the front matter and puts words in place of links, asking noteDisplayTitle when
 * a link has no label. notePreviewLine works on that result, so a preview line cannot come from
 * the front matter. Nothing is kept between calls except constant word lists and patterns.
 */
#include "Quorlith/Stores/Notes/NoteText.h"

#include <QRegularExpression>
#include <QStringList>
#include <QTextBoundaryFinder>

namespace NoteText {

bool isBlank(QChar c) { return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space; }

bool isLineBreak(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029;
}

namespace {

template <class Pred>
QString trimBy(const QString& text, Pred drop) {
    // Both loops stop where start meets end, so a text that is dropped whole gives an empty
    // string.
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && drop(text.at(start))) ++start;
    while (end > start && drop(text.at(end - 1))) --end;
    return text.mid(start, end - start);
}

const QStringList& kindWords() {
    static const QStringList words = {
        QStringLiteral("feedback"), QStringLiteral("project"), QStringLiteral("reference"), QStringLiteral("user"),
        QStringLiteral("session"),  QStringLiteral("log"),     QStringLiteral("note"),      QStringLiteral("mem"),
        QStringLiteral("memory"),   QStringLiteral("fact")};
    return words;
}

// The month is optional, the digits are not: "2024", "03" and "Jan12" match, while "march" and
// "12345" do not.
const QRegularExpression& dateToken() {
    // \d is any decimal digit (Unicode Nd), as the platform's pattern engine reads it.
    static const QRegularExpression pattern(QStringLiteral("^(jan|feb|mar|apr|may|jun|jul|aug|sep|oct|nov|dec)?\\d{1,4}$"),
                                            QRegularExpression::CaseInsensitiveOption |
                                                QRegularExpression::UseUnicodePropertiesOption);
    return pattern;
}

// Neither the target nor the label may be empty, so "[[a|]]" is no link and stays in the text as
// it stands.
const QRegularExpression& wikiLink() {
    static const QRegularExpression pattern(QStringLiteral("\\[\\[([^\\]|]+)(?:\\|([^\\]]+))?\\]\\]"));
    return pattern;
}

// Front matter: after leading spaces and line feeds, "---" and a line break opens a block that the
// first later line beginning with "---" closes; the block, its closing line and what leads up to it go.
QString withoutFrontMatter(const QString& text) {
    qsizetype i = 0;
    while (i < text.size() && (text.at(i) == QLatin1Char(' ') || text.at(i) == QLatin1Char('\n'))) ++i;
    if (!(text.mid(i, 4) == QLatin1String("---\n") || text.mid(i, 4) == QLatin1String("---\r"))) return text;
    const qsizetype close = text.indexOf(QLatin1String("\n---"), i + 4);
    // A block that is never closed counts as body text, so a note that merely opens with a line of
    // dashes keeps everything.
    if (close < 0) return text;
    const qsizetype lineEnd = text.indexOf(QLatin1Char('\n'), close + 4);
    // The closing line is the last one, so the note has no body.
    if (lineEnd < 0) return {};
    return text.mid(lineEnd + 1);
}

}  // namespace

QString trimBlanks(const QString& text) { return trimBy(text, isBlank); }

QString trimBlanksAndLineBreaks(const QString& text) {
    return trimBy(text, [](QChar c) { return isBlank(c) || isLineBreak(c); });
}

QString noteDisplayTitle(const QString& name) {
    const QString t = trimBlanksAndLineBreaks(name);
    if (t.contains(QLatin1Char(' '))) return t;
    // Without a separator there is nothing to take apart, and the name keeps its own case.
    if (!t.contains(QLatin1Char('-')) && !t.contains(QLatin1Char('_'))) return t;
    QString rest = t;
    // This has to come before the split: a last word "15.md" would not match dateToken, and the
    // date words before it would stay too.
    rest.remove(QStringLiteral(".md"), Qt::CaseSensitive);
    static const QRegularExpression separators(QStringLiteral("[-_]"));
    QStringList words = rest.split(separators, Qt::SkipEmptyParts);
    while (words.size() >= 2 && kindWords().contains(words.first().toLower())) words.removeFirst();
    while (words.size() >= 2 && dateToken().match(words.last()).hasMatch()) words.removeLast();
    // Reached when the name holds nothing but separators, such as "--".
    if (words.isEmpty()) return t;
    // The first user-perceived character, upper-cased whole (a letter with its combining marks).
    QString& first = words.first();
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, first);
    const qsizetype end = graphemes.toNextBoundary();
    // With no boundary found the whole word is upper-cased instead of its first character.
    const qsizetype cut = end > 0 ? end : first.size();
    first = first.left(cut).toUpper() + first.mid(cut);
    return words.join(QLatin1Char(' '));
}

QString noteReadableText(const QString& body) {
    QString text = body;
    // Comes first because the front matter search looks for line feeds.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text = withoutFrontMatter(text);
    const QRegularExpression& pattern = wikiLink();
    if (pattern.isValid()) {
        QString out;
        out.reserve(text.size());
        qsizetype last = 0;
        auto it = pattern.globalMatch(text);
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            out += QStringView(text).mid(last, m.capturedStart() - last);
            // A group that took no part in the match starts at -1. "[[project-plan|the plan]]"
            // becomes "the plan", and "[[note-tax-2024]]" becomes "Tax".
            const bool labelled = m.capturedStart(2) >= 0;
            out += trimBlanks(labelled ? m.captured(2) : noteDisplayTitle(m.captured(1)));
            last = m.capturedEnd();
        }
        // Copies what follows the last link, or the whole text when there was none.
        out += QStringView(text).mid(last);
        text = out;
    }
    return trimBlanksAndLineBreaks(text);
}

QString notePreviewLine(const QString& body) {
    const QString readable = noteReadableText(body);
    QStringList lines;
    qsizetype start = 0;
    // The loop runs one step past the last character, so a final line without a line break is
    // collected too.
    for (qsizetype i = 0; i <= readable.size(); ++i) {
        if (i == readable.size() || isLineBreak(readable.at(i))) {
            if (i > start) lines.append(readable.mid(start, i - start));
            start = i + 1;
        }
    }
    for (const QString& raw : lines) {
        QString line = trimBlanks(raw);
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
        line.replace(QStringLiteral("**"), QString());
        line.remove(QLatin1Char('`'));
        return line;
    }
    return {};
}

}  // namespace NoteText
