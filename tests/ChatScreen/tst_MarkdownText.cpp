// Markdown answers: the block parser's edge cases, the stable split of long texts and its cache, table
// widths, inline runs, plain text, tool-call markup, and the rendered document (one document, tables as
// tables, a streaming answer redrawing only its tail).

#include "Quorlith/Views/MarkdownText.h"
#include "Quorlith/Views/MarkdownView.h"
#include "tests/support/TestMain.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QWheelEvent>
#include <QImage>
#include <QTextTable>
#include <QTest>

#include <cmath>
#include <memory>

using MarkdownText::Block;
using MarkdownText::Blocks;

// Lets a Blocks value travel through a test data column and back out of QFETCH. It has to stand at
// global scope, because the macro specialises a template of the global namespace.
Q_DECLARE_METATYPE(MarkdownText::Blocks)

namespace QTest {
// QCOMPARE calls this to print both sides when two block lists differ. A block is written as its
// kind's number, then number, text and rows, so the rows a,b and 1,2 of a table end as
// "(||[a,b][1,2])". It must be declared before the first comparison of Blocks.
template <> char* toString(const Blocks& blocks) {
    QStringList parts;
    for (const Block& b : blocks) {
        QString rows;
        for (const auto& r : b.rows) rows += QLatin1Char('[') + r.join(u',') + QLatin1Char(']');
        // The last three values go in with one call, which replaces their places in a single pass.
        // Chained calls would also fill a "%4" that happens to stand in the block's own text.
        parts << QStringLiteral("%1(%2|%3|%4)").arg(int(b.kind)).arg(b.number, b.text, rows);
    }
    // Qt Test releases the returned string with delete[], which matches how qstrdup allocates it.
    return qstrdup(parts.join(QStringLiteral("; ")).toUtf8().constData());
}
}

// Qt Test runs the private slots as tests, and a slot ending in _data fills the rows for the slot
// of the same name without that ending. A test that needs a memo, cache or view makes its own.
class TestMarkdownText : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Lines the parser does not recognise as a block stay in the paragraph around them with their
    // line breaks, which is what the "not ..." rows check.
    void parse_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Blocks>("blocks");
        // Only the blank line ends a paragraph. The single line break between a and b stays inside
        // the text.
        QTest::newRow("two paragraphs") << "a\nb\n\nc" << Blocks{Block::paragraph("a\nb"), Block::paragraph("c")};
        // The block carries no level, only the words. The leading hashes go and the trailing ones
        // count as text.
        QTest::newRow("heading keeps trailing hashes") << "## Title ##" << Blocks{Block::heading("Title ##")};
        // No space is needed after the hash here, unlike the list marks below.
        QTest::newRow("hash word") << "#word" << Blocks{Block::heading("word")};
        QTest::newRow("lone hash") << "#" << Blocks{Block::heading("")};
        // A list mark counts only with a space after it, so these three lines remain one
        // paragraph.
        QTest::newRow("not bullets") << "-word\n*word\n*em*" << Blocks{Block::paragraph("-word\n*word\n*em*")};
        // The three marks give the same kind of block, and each line is its own block with no list
        // around them.
        QTest::newRow("bullets") << "- a\n* b\n\u2022 c"
                                 << Blocks{Block::bullet("a"), Block::bullet("b"), Block::bullet("c")};
        // The number is kept as the text written, so a line that opens with a year is shown with
        // that year and not renumbered from 1.
        QTest::newRow("year numbered") << "1999. x" << Blocks{Block::numbered("1999", "x")};
        QTest::newRow("other digits numbered") << "\u0663. x" << Blocks{Block::numbered("\u0663", "x")};
        // A numbered line needs digits, a full stop and a space: "1.5" has no space after the
        // stop, "1)" has the wrong mark and ". x" has no digits.
        QTest::newRow("not numbered") << "1.5\n1) x\n. x" << Blocks{Block::paragraph("1.5\n1) x\n. x")};
        // The separator line is no row of the table, and the alignment its colons ask for does not
        // reach the block.
        QTest::newRow("table with separator") << "| a | b |\n|:--|--:|\n| 1 | 2 |"
                                              << Blocks{Block::table({{"a", "b"}, {"1", "2"}})};
        // A table takes at least two lines. A lone one becomes a paragraph written again from its
        // cells, which is why spaces appear around a and b.
        QTest::newRow("single table line") << "|a|b|" << Blocks{Block::paragraph("| a | b |")};
        // The separator is dropped even with no rows around it, and what remains is a paragraph
        // with empty text, not an empty list.
        QTest::newRow("separator alone") << "|---|---|" << Blocks{Block::paragraph("")};
        // One pipe does not make a table line, so the text stays exactly as typed. The next row
        // shows that two pipes are enough, with one empty cell between them.
        QTest::newRow("one pipe") << "| text" << Blocks{Block::paragraph("| text")};
        QTest::newRow("two pipes") << "||\n||" << Blocks{Block::table({{""}, {""}})};
        // Inside a fence nothing is read as a heading, bullet or table, and the indent stays. The
        // word after the opening fence is not part of the code.
        QTest::newRow("fenced keeps lines") << "```swift\n  # not\n- no\n|a|b|\n```"
                                            << Blocks{Block::code("  # not\n- no\n|a|b|")};
        // A fence that never closes runs to the end of the text, as it does in an answer that is
        // still arriving.
        QTest::newRow("unclosed fence") << "x\n```\ncode" << Blocks{Block::paragraph("x"), Block::code("code")};
        // A table needs no blank lines around it: the first line with pipes ends the paragraph,
        // and the first line without them starts a new one.
        QTest::newRow("table ends paragraph and back")
            << "p\n|a|b|\n|c|d|\nq" << Blocks{Block::paragraph("p"), Block::table({{"a", "b"}, {"c", "d"}}), Block::paragraph("q")};
    }
    void parse() {
        QFETCH(QString, text);
        QFETCH(Blocks, blocks);
        QCOMPARE(MarkdownText::parse(text), blocks);
    }

    void stableSplitAndCache() {
        // Each filler is 300 characters, so the long texts get past the length below which no
        // split is offered, while "a\n\nb" does not.
        const QString filler = QString(300, u'x');
        const QString longProse = filler + "\n\n" + filler + "\n\ntail";
        const QString openFence = "```\n" + filler + "\n\n" + filler + "\n\ntail";
        const QString tableEnd = filler + "\n\n" + filler + "\n|a|b|\n\ntail";
        const QString shortText = "a\n\nb";

        QCOMPARE(MarkdownText::stableSplit(shortText), std::nullopt);
        // The blank lines here lie inside the open fence. A split at one would have the tail read
        // as prose when it is code.
        QCOMPARE(MarkdownText::stableSplit(openFence), std::nullopt);
        // No split is offered when the last blank line comes right after a table, not even at the
        // earlier blank line after 302 characters.
        QCOMPARE(MarkdownText::stableSplit(tableEnd), std::nullopt);
        const auto split = MarkdownText::stableSplit(longProse);
        QVERIFY(split);
        // The split falls after the last blank line: 300 + 2 + 300 + 2 puts it at 604, and only
        // "tail" lies beyond it.
        QCOMPARE(longProse.mid(*split), QStringLiteral("tail"));

        MarkdownText::BlockCache cache;
        // Whatever the cache keeps or joins together, its answer must equal a plain parse of the
        // whole text.
        for (const QString& t : {longProse, openFence, tableEnd, shortText}) QCOMPARE(cache.blocks(t), MarkdownText::parse(t));
        // A text that splits is stored under its head alone, so the whole text is not a key. The
        // three without a split are stored under their full text.
        QVERIFY(cache.contains(longProse.left(*split)));
        QVERIFY(!cache.contains(longProse));
        QVERIFY(cache.contains(openFence));
        QVERIFY(cache.contains(tableEnd));
        QVERIFY(cache.contains(shortText));
        // A streaming answer reuses the cached head.
        QCOMPARE(cache.blocks(longProse + " more"), MarkdownText::parse(longProse + " more"));
        // One head and three whole texts make four. The longer answer added no entry, since "
        // more" changed only the part after the split.
        QCOMPARE(cache.size(), 4);

        // Four different texts go into a cache made for two. One entry over the limit is accepted,
        // but not growth with each new text.
        MarkdownText::BlockCache small(2);
        for (int i = 0; i < 4; ++i) (void)small.blocks(QString::number(i));
        QVERIFY(small.size() <= 3);
    }

    void widths() {
        // The columns want 384 in a space of 300. The 84 too much comes off the widest one, 220 -
        // 84 = 136, and the narrower two keep their widths.
        QCOMPARE(MarkdownText::fitWidths({64, 100, 220}, 332 - 32), (QList<qreal>{64, 100, 136}));
        // With no room known, here -32, the widths come back unchanged instead of being squeezed
        // to nothing.
        QCOMPARE(MarkdownText::fitWidths({64, 100, 220}, 0 - 32), (QList<qreal>{64, 100, 220}));
        // An equal share would be 50 each, but no column goes under 64, so the result of 128 is
        // wider than the 100 asked for.
        QCOMPARE(MarkdownText::fitWidths({200, 200}, 100), (QList<qreal>{64, 64}));
        // A column follows its longest cell between a floor of 64 and a ceiling of 220. The second
        // row has one cell, and the columns it lacks are measured from the first row.
        QCOMPARE(MarkdownText::columnWidths({{"ab", QString(10, u'x'), QString(40, u'y')}, {"a"}}),
                 (QList<qreal>{64, 80, 220}));
    }

    void inlineRuns() {
        using R = MarkdownText::InlineRun;
        // One line holds each kind of mark beside look-alikes that must stay text: stars with
        // spaces around them, underscores within a word and a bold that never closes.
        const auto runs = MarkdownText::parseInline("a **b** *c* `d*e` [f](https://x.y) ~~g~~ 2 * 3 * 4 snake_case_name **open");
        QStringList texts;
        for (const R& r : runs) texts << r.text;
        QCOMPARE(texts.join(QString()), QStringLiteral("a b c d*e f g 2 * 3 * 4 snake_case_name **open"));
        // Finds a run by its exact text. If b were joined with its neighbours, an empty run would
        // come back and the check on its flag would fail.
        auto find = [&](const QString& t) { for (const R& r : runs) if (r.text == t) return r; return R{}; };
        QVERIFY(find("b").bold);
        QVERIFY(find("c").italic);
        QVERIFY(find("d*e").code);
        QCOMPARE(find("f").link, QStringLiteral("https://x.y"));
        QVERIFY(find("g").strike);
    }

    // Inline text read as CommonMark with strikethrough reads it. Runs are written "{flags}text", the
    // flags b (bold), i (italic), s (struck), c (code) and l=address.
    void inlineCommonMark_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("runs");
        // For example, "*a **b** c*" reads as three runs, italic, bold italic and italic again,
        // written "{i}a {bi}b{i} c". The rows with list, quote, heading, fence and indent marks
        // expect them to stay as text: blocks are the block parser's work, and the inline reader
        // must not take them a second time.
        const QList<std::pair<const char*, std::pair<const char*, const char*>>> rows = {
            {"bold and italic at once", {"***both***", "{bi}both"}},
            {"address with parentheses", {"[Wiki](https://en.wikipedia.org/wiki/Coffee_(drink))",
                                          "{l=https://en.wikipedia.org/wiki/Coffee_(drink)}Wiki"}},
            {"link with a title", {"[x](https://e.com \"Title\")", "{l=https://e.com}x"}},
            {"autolink", {"see <https://example.com>", "see {l=https://example.com}https://example.com"}},
            {"email autolink", {"<ada@example.com>", "{l=mailto:ada@example.com}ada@example.com"}},
            {"image shows its description", {"![alt](https://e.com/a.png)", "alt"}},
            {"bold inside italic", {"*a **b** c*", "{i}a {bi}b{i} c"}},
            {"underscores nested", {"_a __b__ c_", "{i}a {bi}b{i} c"}},
            {"italic inside bold", {"**a *b* c**", "{b}a {bi}b{b} c"}},
            {"intraword underscores", {"snake_case_name and _foo_bar", "snake_case_name and _foo_bar"}},
            {"intraword star", {"foo*bar*", "foo{i}bar"}},
            {"spaced stars", {"a * foo bar*", "a * foo bar*"}},
            {"parenthesised emphasis", {"*(*foo*)*", "{i}(foo)"}},
            {"nested strong", {"__foo, __bar__, baz__", "{b}foo, bar, baz"}},
            {"code is literal", {"`a *b* c`", "{c}a *b* c"}},
            {"double backticks", {"`` a`b ``", "{c}a`b"}},
            {"formatted link text", {"[link *foo **bar** `#`*](/uri)", "{l=/uri}link {il=/uri}foo {bil=/uri}bar{il=/uri} {icl=/uri}#"}},
            {"address in brackets", {"[a](<b)c>)", "{l=b)c}a"}},
            {"address in brackets with a space", {"[a]( <b c>) <d", "{l=b c}a{} <d"}},
            {"nested parentheses", {"[link](foo(and(bar)))", "{l=foo(and(bar))}link"}},
            {"no address", {"[not a link]", "[not a link]"}},
            {"strikethrough", {"~~gone~~ stays", "{s}gone{} stays"}},
            {"single tildes stay", {"~5 to ~10 minutes", "~5 to ~10 minutes"}},
            {"escapes", {"a\\*b\\* \\[c\\]", "a*b* [c]"}},
            {"entities", {"fish &amp; chips &copy; &#35;1", "fish & chips © #1"}},
            {"raw HTML stays text", {"<b>raw</b> and x <i>y</i>", "<b>raw</b> and x <i>y</i>"}},
            {"processing instruction and comment stay text", {"a <?x?> <!-- c --> b", "a <?x?> <!-- c --> b"}},
            {"angle in code has no backslash", {"`a<b` and ``<?x``", "{c}a<b{} and {c}<?x"}},
            {"escaped angle", {"\\<b>", "<b>"}},
            {"backslash before a backtick opens no span", {"\\`<b>`", "`<b>`"}},
            {"heading mark stays", {"# not a heading", "# not a heading"}},
            {"hash tag", {"#launch day", "#launch day"}},
            {"list marks stay", {"- one\n+ two\n2. three\n3) four", "- one\n+ two\n2. three\n3) four"}},
            {"quote mark stays", {"> not quoted", "> not quoted"}},
            {"underline stays", {"Title\n===\nnext\n---", "Title\n===\nnext\n---"}},
            {"rule stays", {"* * *", "* * *"}},
            {"fence stays", {"```\ncode", "```\ncode"}},
            {"definition stays", {"[a]: https://x.y\n[a]", "[a]: https://x.y\n[a]"}},
            {"indent stays", {"    four spaces\n\ttab", "    four spaces\n\ttab"}},
            {"blank lines stay", {"a\n\n  \nb", "a\n\n  \nb"}},
            {"emphasis across lines", {"*one\ntwo*", "{i}one\ntwo"}},
            {"hard break", {"one  \ntwo", "one\ntwo"}},
        };
        for (const auto& [name, row] : rows) QTest::newRow(name) << QString::fromUtf8(row.first) << QString::fromUtf8(row.second);
    }
    void inlineCommonMark() {
        QFETCH(QString, text);
        QFETCH(QString, runs);
        QString written;
        for (const MarkdownText::InlineRun& run : MarkdownText::parseInline(text)) {
            QString flags;
            if (run.bold) flags += u'b';
            if (run.italic) flags += u'i';
            if (run.strike) flags += u's';
            if (run.code) flags += u'c';
            // The address goes last among the flags, so that its own letters cannot be taken for
            // flags.
            if (!run.link.isEmpty()) flags += QStringLiteral("l=") + run.link;
            // Plain words at the start get no braces, but a plain run after another run writes
            // "{}", which makes the end of a format visible. Every further run opens new braces,
            // so one needlessly cut in two fails the comparison as well.
            if (!flags.isEmpty() || !written.isEmpty()) written += u'{' + flags + u'}';
            written += run.text;
        }
        QCOMPARE(written, runs);
    }

    // This is a lighter reading than parseInline: bold marks, the spaced dash and the link's
    // address go and the line break becomes a space, but single stars stay.
    void plainText() {
        QCOMPARE(MarkdownText::plainText("**Bold** and - dash\nsee [docs](https://a.b/c) *em*"),
                 QStringLiteral("Bold and dash see docs *em*"));
    }

    // The text from the tag onwards gives way to the notice, and the words before it stay.
    void toolMarkup_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("result");
        const QString notice = MarkdownText::toolMarkupNotice;
        // The white space before the tag is trimmed and a blank line put in its place, so one line
        // break becomes two.
        QTest::newRow("prose then tag") << "Let me check.\n<invoke name=\"x\">" << "Let me check.\n\n" + notice;
        // With no words before the tag the notice stands alone, without blank lines above it.
        QTest::newRow("tag first") << "<function_calls>\n<invoke>" << notice;
        // Capitals are matched too, and the space after "ok" is trimmed before the blank line is
        // added.
        QTest::newRow("namespaced capitals") << "ok <INVOKE name=x>" << "ok\n\n" + notice;
        // Markup shown inside a code fence is part of the answer and stays untouched.
        QTest::newRow("fenced kept") << "```\n<invoke name=\"x\">\n```" << "```\n<invoke name=\"x\">\n```";
        QTest::newRow("no angle") << "invoke it" << "invoke it";
        // The name must match as a whole word after an angle bracket: "<invoked>" goes on too long
        // and "tool_use" has no bracket.
        QTest::newRow("longer word") << "<invoked> tool_use" << "<invoked> tool_use";
    }
    void toolMarkup() {
        QFETCH(QString, text);
        QFETCH(QString, result);
        MarkdownMemo memo;
        QCOMPARE(memo.stripToolMarkup(text), result);
        QCOMPARE(memo.stripToolMarkup(text), result);  // remembered, the same
    }

    // The answers a bot could send that cost the square of their size or more: each drawn within the
    // budgets, counted in table cells drawn and in what the inline reader is given.
    void hostileTablesDrawnWithinBudget_data() {
        QTest::addColumn<QString>("text");
        // Zero here means that no table is drawn at all and the lines are shown as text.
        QTest::addColumn<int>("rowsDrawn");
        QTest::addColumn<int>("columnsDrawn");
        // row(3) gives "|c0|c1|c2|". The return type is spelled out because with Qt's string
        // builder turned on, the last expression would be a builder that still refers to the local
        // line.
        const auto row = [](int cells) -> QString {
            QString line;
            for (int c = 0; c < cells; ++c) line += QStringLiteral("|c%1").arg(c);
            return line + u'|';
        };
        // The header counts as one of the rows, so table(16, 3) is a header, a separator and two
        // lines more. The separator has a single cell whatever the number of columns.
        const auto table = [&](int columns, int rows) -> QString {
            QStringList lines{row(columns), QStringLiteral("|---|")};
            for (int r = 1; r < rows; ++r) lines.append(row(columns));
            return lines.join(u'\n');
        };
        // Short rows filled up to the widest one would make 401 rows of 400, or 160,400 cells,
        // from a text of little more than 3 KB.
        QStringList wide{row(400)};
        for (int r = 0; r < 400; ++r) wide.append(QStringLiteral("|a|"));
        QTest::newRow("one row of 400 cells, then 400 of one") << wide.join(u'\n') << 0 << 0;
        QTest::newRow("17 columns") << table(17, 3) << 0 << 0;
        QTest::newRow("16 columns") << table(16, 3) << 3 << 16;
        QTest::newRow("16 columns, 125 rows: 2,000 cells") << table(16, 125) << 125 << 16;
        // The rows are cut so that the cells stay within 2,000: 2,000 / 16 = 125 rows here, and
        // 2,000 / 2 = 1,000 in the next case.
        QTest::newRow("16 columns, 400 rows") << table(16, 400) << 125 << 16;
        QTest::newRow("2 columns, 1,500 rows") << table(2, 1500) << 1000 << 2;
    }
    void hostileTablesDrawnWithinBudget() {
        QFETCH(QString, text);
        QFETCH(int, rowsDrawn);
        QFETCH(int, columnsDrawn);
        MarkdownMemo memo;
        MarkdownView view(memo);
        view.resize(480, 100);
        view.setText(text);
        QList<QTextTable*> tables;
        // A table is one kind of frame, and the root can hold other kinds, so the cast picks out
        // the tables.
        for (QTextFrame* f : view.document()->rootFrame()->childFrames())
            if (auto* t = qobject_cast<QTextTable*>(f)) tables.append(t);
        QCOMPARE(tables.size(), rowsDrawn > 0 ? 1 : 0);
        if (rowsDrawn > 0) {
            QCOMPARE(tables[0]->rows(), rowsDrawn);
            QCOMPARE(tables[0]->columns(), columnsDrawn);
            QVERIFY(tables[0]->rows() * tables[0]->columns() <= MarkdownText::maxTableCells);
        }
        // Nothing is lost: the rows not drawn in the table are there as their lines of text.
        const qsizetype rows = text.count(u'\n');  // one line is the separator
        const QString lastLine = text.mid(text.lastIndexOf(u'\n') + 1);
        // Zero-width spaces may be put into long unbroken runs, and one inside the last line would
        // hide it from the search.
        const QString shown = view.document()->toPlainText().remove(QChar(0x200B));
        // A drawn row has its cells apart and no pipes, so the line as typed is found only when
        // some rows were left out of the table.
        QCOMPARE(shown.contains(lastLine), rows > rowsDrawn);
    }

    // 100 KB of "a<?": every "<" escaped before the reader (it looks for the end of each to the end of the
    // text), given in pieces no larger than their budget; the text shows as written.
    void inlineHtmlGoesToTheReaderEscapedAndInPieces() {
        // The loop stops at 33,334 repeats, 100,002 characters. With a backslash before each "<"
        // that makes 133,336 bytes, a little over two pieces of 65,536, hence three.
        QString text;
        while (text.size() < 100 * 1000) text += QStringLiteral("a<?");
        const QList<MarkdownText::InlinePiece> pieces = MarkdownText::inlinePieces(text);
        QCOMPARE(pieces.size(), 3);  // each "<" takes two bytes escaped: 133 KB in pieces of 64 KiB
        for (const MarkdownText::InlinePiece& piece : pieces) {
            QVERIFY(piece.source.size() <= MarkdownText::maxInlinePieceBytes);
            // Equal counts mean that each "<" has its backslash, also at the cuts, where the two
            // could have been parted.
            QCOMPARE(piece.source.count("<"), piece.source.count("\\<"));
            // The text has no line break, so the cuts fall inside the line and there is nothing to
            // show between the pieces.
            QVERIFY(piece.before.isEmpty());
        }
        QString read;
        for (const MarkdownText::InlineRun& run : MarkdownText::parseInline(text)) read += run.text;
        QCOMPARE(read.remove(QChar(0x200B)), text);

        // A paragraph of lines is cut at a line break, shown between the pieces.
        QStringList lines;
        // About 43 characters a line with its break gives some 87 KB, more than one piece of 64
        // KiB and less than two.
        for (int i = 0; i < 2000; ++i) lines.append(QStringLiteral("line %1 with *some* words to make it long").arg(i));
        const QString paragraph = lines.join(u'\n');
        const QList<MarkdownText::InlinePiece> cut = MarkdownText::inlinePieces(paragraph);
        QCOMPARE(cut.size(), 2);
        // The break at the cut is carried beside the second piece, not in its source, so it is
        // shown once.
        QCOMPARE(cut[1].before, QStringLiteral("\n"));
        QString joined;
        for (const MarkdownText::InlineRun& run : MarkdownText::parseInline(paragraph)) joined += run.text;
        // Only the stars may be missing. A lost or doubled break at the cut, or an emphasis cut in
        // half, would show up here.
        QCOMPARE(joined, QString(paragraph).remove(u'*'));
    }

    // One unbroken line of 400 KB: what shows stops at its budget with the notice, the whole text stays,
    // and no run of the shown text goes longer than its budget without a place to wrap.
    void aLongUnbrokenAnswerShowsItsHeadWithBreaks() {
        const QString text = QString(400 * 1024, u'x');
        MarkdownMemo memo;
        MarkdownView view(memo);
        view.resize(480, 100);
        view.setText(text);
        QCOMPARE(view.text(), text);
        const MarkdownText::Blocks& blocks = view.shownBlocks();
        // The first block is the part that is shown, and the second is the notice.
        QCOMPARE(blocks.size(), 2);
        QCOMPARE(blocks.last(), MarkdownText::Block::note(MarkdownText::tooLongNotice));
        const QString shown = view.document()->toPlainText();
        QVERIFY(shown.endsWith(MarkdownText::tooLongNotice));
        // One more character is taken off than the notice has: the line break that plain text puts
        // between the two blocks.
        const QStringList runs = shown.left(shown.size() - MarkdownText::tooLongNotice.size() - 1).split(QChar(0x200B));
        // An x is one byte and the text has no line break or space to cut at earlier, so the shown
        // part fills the budget exactly.
        QCOMPARE(QString(runs.join(QString())).size(), MarkdownText::maxShownBytes);
        for (const QString& run : runs) QVERIFY(run.size() <= MarkdownText::maxUnbrokenRun);
        if (const QByteArray dir = qgetenv("QL_SHOT_DIR"); !dir.isEmpty()) {
            // Its end, for review.
            view.resize(480, view.heightForWidth(480));
            QPixmap end(480, 120);
            end.fill(Qt::white);
            // Draws only the lowest 120 pixels of a very tall view, where the text is cut and the
            // notice stands.
            view.render(&end, QPoint(), QRegion(0, view.height() - 120, 480, 120));
            end.save(QString::fromLocal8Bit(dir) + "/markdown-too-long.png");
        }

        // Within the budget, nothing is cut and no notice shows; a run with places to wrap is left alone.
        const QString prose = QStringLiteral("short words that wrap ").repeated(20);
        // These 440 characters have a space every few letters, so no zero-width space is needed.
        view.setText(prose);
        QCOMPARE(view.shownBlocks().size(), 1);
        QVERIFY(!view.document()->toPlainText().contains(QChar(0x200B)));
        // Never inside a character: letters outside the first plane get their breaks between the pairs.
        const QString letters = QStringLiteral("a") + QString::fromUtf8("\xF0\x9D\x90\x80").repeated(300);
        QString drawn;
        for (const MarkdownText::InlineRun& run : MarkdownText::parseInline(letters)) drawn += run.text;
        QCOMPARE(drawn.count(QChar(0x200B)), 2);
        // The character after a break must not be the second half of a pair.
        for (qsizetype i = drawn.indexOf(QChar(0x200B)); i >= 0; i = drawn.indexOf(QChar(0x200B), i + 1))
            QVERIFY(!drawn[i + 1].isLowSurrogate());
        QCOMPARE(drawn.remove(QChar(0x200B)), letters);
    }

    void shownLength_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qsizetype>("length");
        // The budget counts UTF-8 bytes, but the expected length counts the QString's own 16-bit
        // units. The two agree only for plain ASCII.
        const qsizetype budget = MarkdownText::maxShownBytes;
        QTest::newRow("within") << QString(budget, u'a') << budget;
        // The break lies ten characters before the budget, and the shown part ends in front of it,
        // so the break itself is not counted.
        QTest::newRow("cut at a line") << QString(budget - 10, u'a') + u'\n' + QString(100, u'b') << budget - 10;
        QTest::newRow("cut at a space") << QString(budget - 10, u'a') + u' ' + QString(100, u'b') << budget - 10;
        QTest::newRow("no place: at the budget") << QString(budget + 1, u'a') << budget;
        // Three bytes a character: a third of the budget in characters.
        QTest::newRow("counted in bytes") << QString(budget, QChar(0x20AC)) << budget / 3;
        // Four bytes a pair: never between its halves.
        QTest::newRow("not inside a pair") << QStringLiteral("a") + QString::fromUtf8("\xF0\x9F\x98\x80").repeated(budget / 4)
                                           << budget / 4 * 2 - 1;
    }
    // The last row worked through: with a budget of 4k bytes, the "a" and k pairs need 4k + 1, so
    // only k - 1 pairs fit. That is 1 + 2(k - 1) = 2k - 1 units.
    void shownLength() {
        QFETCH(QString, text);
        QFETCH(qsizetype, length);
        QCOMPARE(MarkdownText::shownLength(text), length);
    }

    void renderedDocument() {
        QTextDocument doc;
        MarkdownText::Style style;
        MarkdownMemo memo;
        MarkdownText::render(memo, doc, "# Prices\n\nSee **this**:\n\n| Item | Cost |\n|---|---|\n| Tea | 3 |\n\n```\nx = 1\n```\n\n- [site](https://example.com)", style, 0);
        const QString plain = doc.toPlainText();
        for (const char* piece : {"Prices", "See this:", "Item", "Tea", "x = 1", "site"}) QVERIFY2(plain.contains(QLatin1String(piece)), piece);
        int tables = 0, frames = 0;
        // A table is also a frame, so the cast decides which of the two counts goes up, and a
        // block in a plain frame is not taken for a table.
        for (QTextFrame* f : doc.rootFrame()->childFrames()) (qobject_cast<QTextTable*>(f) ? tables : frames)++;
        QCOMPARE(tables, 1);
        QCOMPARE(frames, 1);
        // Plain text leaves out a link's address, so this is read from the HTML.
        QVERIFY(doc.toHtml().contains(QLatin1String("href=\"https://example.com\"")));
    }

    // The answer as a person sees it: a table fitted to the width, kept for review when QL_SHOT_DIR is set.
    void renderedLook() {
        MarkdownMemo memo;
        MarkdownView view(memo);
        view.resize(520, 10);
        view.setText("## Green coffee prices\n\nHere's where **prices** stand:\n\n| Origin | Northwind | Blue Ridge |\n|---|---|---|\n"
                     "| Huila, Colombia | $7.40/kg | $7.15/kg |\n| Sidamo, Ethiopia | $8.10/kg | $8.35/kg |\n\n"
                     "1. Ask Blue Ridge to hold the price for *three months*.\n2. Keep Sidamo.\n- Lists: [Blue Ridge](https://example.com)\n"
                     "- Sheet: `purchases-q3.xlsx`\n\n```\nsaving = (7.40 - 7.15) * 240\n```");
        // The view gets the height its words need at this width, so that the picture holds the
        // whole answer.
        view.resize(520, view.heightForWidth(520));
        QVERIFY(view.height() > 200);
        const QImage shot = view.grab().toImage();
        QVERIFY(!shot.isNull());
        if (const QByteArray dir = qgetenv("QL_SHOT_DIR"); !dir.isEmpty()) shot.save(QString::fromLocal8Bit(dir) + "/markdown.png");
        QTextTable* table = nullptr;
        for (QTextFrame* f : view.document()->rootFrame()->childFrames())
            if (auto* t = qobject_cast<QTextTable*>(f)) table = t;
        QVERIFY(table);
        QCOMPARE(table->columns(), 3);
        // The header and two origins make three rows, and the separator line is not one of them.
        QCOMPARE(table->rows(), 3);
    }

    // A code block in a rounded hairline and a table wider than the reply each scroll sideways on their
    // own; the words around them stay where they are.
    void wideBlocksScrollOnTheirOwn() {
        MarkdownMemo memo;
        MarkdownView view(memo);
        // A line of 160 letters without a space cannot fit in 300 pixels, so the code block has
        // something to scroll.
        const QString line = QString(160, QLatin1Char('x'));
        QStringList header, cells;
        for (int c = 0; c < 6; ++c) {
            header << QStringLiteral("Column %1").arg(c);
            cells << QStringLiteral("a long cell %1").arg(c);
        }
        view.setText(QStringLiteral("Before\n\n```\n") + line + QStringLiteral("\n```\n\n| ") + header.join(QStringLiteral(" | ")) +
                     QStringLiteral(" |\n|---|---|---|---|---|---|\n| ") + cells.join(QStringLiteral(" | ")) + QStringLiteral(" |\n\nAfter"));
        view.resize(300, view.heightForWidth(300));
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.resize(300, view.heightForWidth(300));
        // This is a copy taken now. Offsets changed by the wheel are seen only by asking the view
        // again, as the checks below do.
        QList<MarkdownView::Strip> strips = view.strips();
        // The strips come in the order of the text, the code first and the table second.
        QCOMPARE(strips.size(), 2);
        QVERIFY(strips.at(0).code && !strips.at(1).code);
        for (const MarkdownView::Strip& strip : strips) {
            QVERIFY(strip.natural > strip.rect.width());
            QVERIFY(strip.rect.right() <= view.viewport()->width() + 0.5);
            QCOMPARE(strip.offset, 0.0);
        }
        // The code's corner is round: nothing is drawn in the very corner, the hairline further along.
        QImage drawn(view.viewport()->size(), QImage::Format_ARGB32);
        // Starting from transparent, a pixel that nothing painted keeps an alpha of zero, which is
        // how the empty corner is told from the hairline.
        drawn.fill(Qt::transparent);
        view.viewport()->render(&drawn);
        const QPoint corner = strips.at(0).rect.topLeft().toPoint();
        QCOMPARE(qAlpha(drawn.pixel(corner + QPoint(1, 1))), 0);
        QVERIFY(qAlpha(drawn.pixel(corner + QPoint(40, 0))) > 0);

        // Sends the event straight to the viewport, so it is handled before the next line runs. A
        // negative x moves the strip on to its right-hand part.
        const auto wheel = [&view](const QPointF& at, QPoint pixels) {
            QWheelEvent event(at, view.viewport()->mapToGlobal(at), pixels, pixels * 2, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(view.viewport(), &event);
        };
        wheel(strips.at(0).rect.center(), QPoint(-50, 0));
        QCOMPARE(view.strips().at(0).offset, 50.0);
        QCOMPARE(view.strips().at(1).offset, 0.0);  // the table stays
        wheel(strips.at(1).rect.center(), QPoint(-5000, 0));
        strips = view.strips();
        // However far the wheel asks, a strip stops where its right end meets the edge: its
        // natural width less the width that shows.
        QCOMPARE(strips.at(1).offset, strips.at(1).natural - strips.at(1).rect.width());
        // From 50, a move of 80 back would give -30. The offset stops at zero.
        wheel(strips.at(0).rect.center(), QPoint(80, 0));
        QCOMPARE(view.strips().at(0).offset, 0.0);
    }

    // The heights a list asks for follow the words, however often they were asked before.
    void heightFollowsTheWordsAndTheFont() {
        MarkdownMemo memo;
        MarkdownView view(memo);
        view.setText(QStringLiteral("One line."));
        const int one = view.heightForWidth(300);
        QCOMPARE(view.heightForWidth(300), one);
        // Not shown yet, the view lays its own document out at the width asked, not a copy.
        QCOMPARE(qRound(view.document()->textWidth()), 300);
        const int natural = view.naturalWidth();
        view.setText(QStringLiteral("One line.\n\nA second paragraph under it, long enough to wrap at this width."));
        const int more = view.heightForWidth(300);
        QVERIFY2(more > one, qPrintable(QStringLiteral("%1 then %2").arg(one).arg(more)));
        QVERIFY(view.naturalWidth() > natural);
        // Going back to the first words must give the first height again, not one remembered from
        // the longer text.
        view.setText(QStringLiteral("One line."));
        QCOMPARE(view.heightForWidth(300), one);
    }

    // A streamed answer is measured at the view's own width from the view's own layout: the height
    // stays what the whole answer laid out afresh measures, at that width and at another, so does the
    // natural width, and a selection in the words already there stays while more arrive.
    void streamedHeightsMatchAWholeLayout() {
        MarkdownMemo memo;
        MarkdownView view(memo);
        view.resize(400, 40);
        view.show();
        QCOMPARE(qRound(view.document()->textWidth()), 400);
        // Measures a copy laid out from the start, so asking for 250 cannot disturb the view's own
        // layout at 400. Rounding up gives whole pixels to compare with the view's answer.
        const auto whole = [&view](int width) {
            std::unique_ptr<QTextDocument> copy(view.document()->clone());
            copy->setTextWidth(width);
            return int(std::ceil(copy->size().height()));
        };
        // A width of -1 turns wrapping off, so the ideal width is that of the longest line.
        const auto natural = [&view] {
            std::unique_ptr<QTextDocument> copy(view.document()->clone());
            copy->setTextWidth(-1);
            return int(std::ceil(copy->idealWidth()));
        };
        QString text = QStringLiteral("Opening words of the answer.\n\n");
        view.setText(text);
        // Selects the seven letters of "Opening", which the pieces added later never touch.
        QTextCursor selected(view.document());
        selected.setPosition(0);
        selected.setPosition(7, QTextCursor::KeepAnchor);
        view.setTextCursor(selected);
        int before = view.heightForWidth(400);
        for (int piece = 0; piece < 60; ++piece) {
            text += QStringLiteral("word%1 and more words ").arg(piece);
            // A table arrives halfway, so the measuring is also tried across a change in the kind
            // of block at the end.
            if (piece == 30) text += QStringLiteral("\n\n| a | b |\n|---|---|\n| 1 | 2 |\n\n");
            view.setText(text);
            const int height = view.heightForWidth(400);
            QCOMPARE(height, whole(400));
            QVERIFY(height >= before);
            before = height;
            // Asking at another width in each round also checks that the next answer at 400 is not
            // spoiled by it.
            QCOMPARE(view.heightForWidth(250), whole(250));
            QCOMPARE(view.naturalWidth(), natural());
        }
        // Makes sure the answer really grew. Heights that stayed small would pass the comparisons
        // above without testing much.
        QVERIFY(before > 100);
        QCOMPARE(view.textCursor().selectedText(), QStringLiteral("Opening"));
        // The widest block taken away again: the natural width shrinks with it.
        const int wide = view.naturalWidth();
        view.setText(QStringLiteral("Opening words of the answer.\n\nEnd."));
        // The opening paragraph is the same in both texts and stays, so only "End." is drawn.
        QCOMPARE(view.lastRedrawnBlocks(), 1);
        QCOMPARE(view.naturalWidth(), natural());
        QVERIFY(view.naturalWidth() < wide);
    }

    // The words keep their shaped glyphs from one paint to the next: a view that drew them, then took
    // more of them as they streamed in and a narrower width, draws what a fresh view of the same words
    // at that width draws.
    void keptShapesFollowEveryChange() {
        MarkdownMemo memo;
        const QString head = QStringLiteral("First paragraph with **bold words** in it.\n\n```\nsaving = 7.40 - 7.15\n```\n\nThe tail ");
        const QString whole = head + QStringLiteral("grew into a longer line that wraps at the narrower width, café au lait.");
        MarkdownView drawn(memo);
        drawn.resize(520, 300);
        // The first picture is taken with the tail at "grew". The whole text begins with these
        // same words, so the next change is one of growth only.
        drawn.setText(head + QStringLiteral("grew"));
        (void)drawn.grab();
        drawn.setText(whole);
        (void)drawn.grab();
        drawn.resize(300, drawn.heightForWidth(300));
        MarkdownView fresh(memo);
        fresh.setText(whole);
        fresh.resize(300, fresh.heightForWidth(300));
        // Sizes are compared first, so that a wrong height shows as such and not merely as two
        // unequal pictures.
        QCOMPARE(drawn.size(), fresh.size());
        QVERIFY(drawn.grab().toImage() == fresh.grab().toImage());
    }

    void streamingRedrawsTail() {
        MarkdownMemo memo;
        MarkdownView view(memo);
        view.resize(400, 200);
        view.setText("First paragraph.\n\n| a | b |\n|---|---|\n| 1 | 2 |\n\nGrow");
        // The first text is drawn in full: paragraph, table and paragraph.
        QCOMPARE(view.lastRedrawnBlocks(), 3);
        view.setText("First paragraph.\n\n| a | b |\n|---|---|\n| 1 | 2 |\n\nGrowing text");
        QCOMPARE(view.lastRedrawnBlocks(), 1);
        QVERIFY(view.document()->toPlainText().endsWith(QLatin1String("Growing text")));
        // The old tail must be taken out and not left in front of the new one. "Grow" is found
        // once, inside "Growing".
        QCOMPARE(view.document()->toPlainText().count(QLatin1String("Grow")), 1);
        // Nothing at the start is shared with the text before, so all of the old document has to
        // go.
        view.setText("Other");
        QCOMPARE(view.document()->toPlainText(), QStringLiteral("Other"));
        // Selecting everything copies across blocks.
        view.setText("One\n\n- two\n\nthree");
        view.selectAll();
        // Qt puts a paragraph separator, not a line break, between blocks in selected text. Three
        // blocks have two.
        QCOMPARE(view.textCursor().selectedText().count(QChar::ParagraphSeparator), 2);
    }
};

QL_TEST(TestMarkdownText)
#include "tst_MarkdownText.moc"
