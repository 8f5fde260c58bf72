/*
 * Turns an answer's text into formatted content of a text document. render() empties the document,
 * shownBlocks() cuts the text and has the memo split it into blocks, and renderBlocks() writes
 * them one after another through a single cursor. Each kind of block must leave that cursor where
 * the next one may begin, which takes an extra step after code frames and tables. Text with inline
 * styles goes through insertInline(), in table cells too.
 */
#include "Quorlith/Views/MarkdownText.h"

#include "Quorlith/Design/Typography.h"
#include "Quorlith/Wire/ServerText.h"

#include <QFontMetricsF>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <algorithm>
#include <cmath>

namespace MarkdownText {

// ---- Rendering --------------------------------------------------------------------------------

namespace {

QTextCharFormat baseFormat(const Style& style) {
    QTextCharFormat f;
    f.setFont(style.font);
    f.setForeground(style.text);
    return f;
}

// Each run starts from a fresh copy of `base`, so its styles don't leak into the next. The
// settings add up: a run that is both code and link keeps the code background and takes the link
// colour.
void insertInline(MarkdownMemo& memo, QTextCursor& cursor, const QString& text, const QTextCharFormat& base, const Style& style) {
    for (const InlineRun& run : memo.inlineRuns(text)) {
        QTextCharFormat f = base;
        if (run.bold) f.setFontWeight(QFont::Bold);
        if (run.italic) f.setFontItalic(true);
        if (run.strike) f.setFontStrikeOut(true);
        if (run.code) {
            f.setFontFamilies({QStringLiteral("monospace")});
            f.setFontFixedPitch(true);
            f.setBackground(QColor(style.secondary.red(), style.secondary.green(), style.secondary.blue(), 30));
        }
        if (!run.link.isEmpty()) {
            f.setAnchor(true);
            f.setAnchorHref(run.link);
            f.setForeground(style.link);
            f.setFontUnderline(true);
        }
        cursor.insertText(run.text, f);
    }
}

} // namespace

void renderBlocks(MarkdownMemo& memo, QTextCursor& cursor, const Blocks& blocks, const Style& style, qreal tableWidth) {
    const QTextCharFormat base = baseFormat(style);
    QTextCharFormat secondary = base;
    secondary.setForeground(style.secondary);

    for (const Block& block : blocks) {
        // The first block of the document, and the empty block Qt leaves after a code frame or a
        // table, are written into; every other block starts a new one.
        const bool atStart = cursor.document()->isEmpty() || cursor.position() == 0;
        bool reuse = atStart;
        // A length of 1 is the block separator alone, so the block is empty. The frame comparison
        // tells the block left after a code frame or table from an ordinary empty paragraph;
        // without reuse, a blank line would stand above the next block.
        if (!reuse && cursor.block().length() == 1 && cursor.block().previous().isValid()) {
            QTextCursor before(cursor.block().previous());
            reuse = before.currentFrame() != cursor.currentFrame();
        }
        QTextBlockFormat bf;
        bf.setTopMargin(atStart ? 0 : 10);
        if (reuse) cursor.setBlockFormat(bf);
        else cursor.insertBlock(bf, base);
        switch (block.kind) {
        case Block::Kind::Paragraph:
            insertInline(memo, cursor, block.text, base, style);
            break;
        case Block::Kind::Note:
            // Inserted as it is, without inline parsing, so markup characters in a note stay
            // visible.
            cursor.insertText(block.text, secondary);
            break;
        case Block::Kind::Heading: {
            QTextCharFormat h = base;
            h.setFont(QLFont::headline());
            insertInline(memo, cursor, block.text, h, style);
            break;
        }
        case Block::Kind::Bullet:
        case Block::Kind::Numbered: {
            // The marker hangs in the left margin so wrapped lines align with the item's text.
            const qreal hang = block.kind == Block::Kind::Bullet
                                   ? 14
                                   : 8 + QFontMetricsF(QLFont::monospacedDigits(style.font)).horizontalAdvance(block.number + u'.');
            bf.setIndent(0);
            // The negative text indent pulls the first line back to 0, and the tab after the
            // marker carries the text to `hang`. A bullet hangs 14; a number hangs its own width
            // plus 8, so "9." and "10." differ.
            bf.setLeftMargin(hang);
            bf.setTextIndent(-hang);
            bf.setTabPositions({QTextOption::Tab(hang, QTextOption::LeftTab)});
            // The block was given its format before the switch, so the changed one has to be set
            // again.
            cursor.setBlockFormat(bf);
            QTextCharFormat marker = secondary;
            if (block.kind == Block::Kind::Numbered) marker.setFont(QLFont::monospacedDigits(style.font));
            cursor.insertText(block.kind == Block::Kind::Bullet ? QStringLiteral("\u2022\t") : block.number + QStringLiteral(".\t"), marker);
            insertInline(memo, cursor, block.text, base, style);
            break;
        }
        case Block::Kind::Code: {
            // No border of the document's own: the view draws the block's rounded hairline (radius
            // 12) and scrolls a block wider than itself sideways on its own.
            QTextFrameFormat ff;
            ff.setBorder(0);
            ff.setPadding(12);
            ff.setTopMargin(atStart ? 0 : 10);
            QTextFrame* frame = cursor.insertFrame(ff);
            QTextCharFormat mono = base;
            // The callout style, monospaced.
            QFont font = QLFont::callout();
            font.setFamilies({QStringLiteral("monospace")});
            font.setFixedPitch(true);
            mono.setFont(font);
            QTextBlockFormat codeBlock;
            // Keeps long code lines whole. Newlines in the text start new blocks that take over
            // this format.
            codeBlock.setNonBreakableLines(true);
            cursor.setBlockFormat(codeBlock);
            cursor.insertText(block.text, mono);
            // One step past the frame's last position leads out of it; otherwise the next block
            // would be written inside the code.
            cursor = frame->lastCursorPosition();
            cursor.movePosition(QTextCursor::NextCharacter);
            break;
        }
        case Block::Kind::Table: {
            const QList<qreal> natural = columnWidths(block.rows);
            const qsizetype columns = natural.size();
            // The gaps are taken off before the columns are fitted: at a table width of 300, three
            // columns share 300 - 32 = 268. The max() keeps a table without columns from counting
            // -1 gaps.
            const QList<qreal> widths = fitWidths(natural, tableWidth - 16.0 * qreal(std::max<qsizetype>(0, columns - 1)));
            QTextTableFormat tf;
            tf.setBorder(0);
            tf.setCellSpacing(0);
            tf.setCellPadding(0);
            // The grid stands 2 points clear of what is above and below it.
            tf.setTopMargin((atStart ? 0 : 10) + 2);
            tf.setBottomMargin(2);
            tf.setHeaderRowCount(1);
            QList<QTextLength> constraints;
            // Every column but the last carries its 16-point gap within its own width, matching
            // the right padding of its cells below, so the content keeps widths[c].
            for (qsizetype c = 0; c < columns; ++c)
                constraints.append(QTextLength(QTextLength::FixedLength, widths[c] + (c + 1 < columns ? 16 : 0)));
            tf.setColumnWidthConstraints(constraints);
            QTextTable* table = cursor.insertTable(int(block.rows.size()), int(columns), tf);
            // Cells in the subheadline style, the header row semibold; 8 between rows, and 8 each side
            // of the hairline under the header.
            QTextCharFormat cellText = base;
            cellText.setFont(QLFont::subheadline());
            const int lastRow = int(block.rows.size()) - 1;
            for (int r = 0; r < block.rows.size(); ++r) {
                for (int c = 0; c < columns; ++c) {
                    QTextTableCell cell = table->cellAt(r, c);
                    QTextTableCellFormat cf = cell.format().toTableCellFormat();
                    cf.setRightPadding(c + 1 < columns ? 16 : 0);
                    // The header's 8 below and row 1's 8 above lie on either side of the hairline.
                    // Later rows meet with 4 + 4 = 8, and the last body row adds nothing
                    // underneath.
                    cf.setTopPadding(r == 0 ? 0 : r == 1 ? 8 : 4);
                    cf.setBottomPadding(r == 0 ? 8 : r == lastRow ? 0 : 4);
                    if (r == 0) {
                        cf.setBottomBorder(0.5);
                        cf.setBottomBorderBrush(style.separator);
                        cf.setBottomBorderStyle(QTextFrameFormat::BorderStyle_Solid);
                    }
                    cell.setFormat(cf);
                    QTextCursor cc = cell.firstCursorPosition();
                    QTextCharFormat f = cellText;
                    if (r == 0) f.setFontWeight(QFont::DemiBold);
                    // A row may have fewer cells than the table has columns; the remaining ones
                    // stay empty.
                    if (c < block.rows[r].size()) insertInline(memo, cc, block.rows[r][c], f, style);
                }
            }
            // Leaves the table as the code case leaves its frame.
            cursor = table->lastCursorPosition();
            cursor.movePosition(QTextCursor::NextCharacter);
            break;
        }
        }
    }
}

Blocks shownBlocks(MarkdownMemo& memo, const QString& text) {
    // The cut is measured on the text as received, before the domains are replaced, so a
    // replacement that changes the length doesn't affect whether the notice appears.
    const qsizetype shown = shownLength(text);
    Blocks blocks = memo.blocks(replaceLegacyDomains(shown < text.size() ? text.left(shown) : text));
    if (shown < text.size()) blocks.append(Block::note(tooLongNotice));
    return blocks;
}

void render(MarkdownMemo& memo, QTextDocument& document, const QString& text, const Style& style, qreal tableWidth) {
    // An empty document puts the cursor at 0, where renderBlocks() leaves out the first block's
    // top margin.
    document.clear();
    QTextCursor cursor(&document);
    renderBlocks(memo, cursor, shownBlocks(memo, text), style, tableWidth);
}

} // namespace MarkdownText

