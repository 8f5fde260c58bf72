#include "Quorlith/Stores/Chat/MarkdownMemo.h"
#include "fuzz/FuzzSupport.h"

// A bot's answer in Markdown, as it streams in. The oracles: the memo's blocks, which parse only the
// tail after the stable head again, are the blocks of the whole text; an answer cut at tool markup
// is cut no further when cut again.
namespace {

void fail(const char* what) { FuzzSupport::broken("markdown", what); }

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(FuzzSupport::bytes(data, size));

    const MarkdownText::Blocks whole = MarkdownText::parse(text);
    MarkdownMemo memo;
    // The answer as it streams: first about half of it, then all of it.
    (void)memo.blocks(text.left(text.size() / 2));
    if (memo.blocks(text) != whole) fail("the blocks read through the stable head differ from the whole text's");
    if (const std::optional<qsizetype> split = MarkdownText::stableSplit(text))
        if (*split <= 0 || *split > text.size()) fail("the stable head lies outside the text");

    for (const MarkdownText::Block& block : whole) {
        (void)memo.inlineRuns(block.text);
        for (const QStringList& row : block.rows)
            for (const QString& cell : row) (void)MarkdownText::parseInline(cell);
        if (block.kind == MarkdownText::Block::Kind::Table) {
            const QList<qreal> widths = MarkdownText::columnWidths(block.rows);
            const QList<qreal> fitted = MarkdownText::fitWidths(widths, 480);
            if (fitted.size() != widths.size()) fail("fitted table widths lost a column");
        }
    }
    (void)MarkdownText::parseInline(text);
    (void)MarkdownText::tableCells(text);
    (void)MarkdownText::plainText(text);

    const QString cut = MarkdownText::cutAtToolMarkup(text);
    if (MarkdownText::cutAtToolMarkup(cut) != cut) fail("an answer cut at tool markup is cut again");
    (void)memo.stripToolMarkup(text);
    return 0;
}
