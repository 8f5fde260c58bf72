#pragma once

#include "Quorlith/Stores/Chat/MarkdownMemo.h"

#include <QColor>
#include <QFont>

class QTextDocument;
class QTextCursor;

// A bot's answer drawn: the rendering of a whole answer into one read-only QTextDocument, so a
// selection can run across blocks and tables. The blocks and their inline runs come from the
// account's memo. Everything here runs on the GUI thread.
namespace MarkdownText {

// How blocks are drawn: the surrounding font and colours.
struct Style {
    QFont font;
    QColor text = Qt::black;
    QColor secondary = QColor(0x3C, 0x3C, 0x43, 153);
    QColor separator = QColor(0x3C, 0x3C, 0x43, 74);
    QColor link = QColor(0x0A, 0x84, 0xFF);
};

// Writes the blocks at the cursor: 10 points between blocks, tables as QTextTable whose columns fit
// into `tableWidth` (0: natural widths). Links become anchors with their address as href.
void renderBlocks(MarkdownMemo& memo, QTextCursor& cursor, const Blocks& blocks, const Style& style, qreal tableWidth);
// The blocks an answer is drawn as: those of its shown part (shownLength, after replaceLegacyDomains),
// then the notice when the rest is too long to show.
[[nodiscard]] Blocks shownBlocks(MarkdownMemo& memo, const QString& text);
// Replaces the document's content with the rendered answer (its shownBlocks).
void render(MarkdownMemo& memo, QTextDocument& document, const QString& text, const Style& style, qreal tableWidth);

} // namespace MarkdownText
