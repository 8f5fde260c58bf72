#include "Quorlith/Stores/Chat/MarkdownMemo.h"
#include "Quorlith/Views/MarkdownText.h"
#include "fuzz/FuzzSupport.h"

#include <QGuiApplication>
#include <QTextDocument>
#include <algorithm>
#include <ctime>
#include <memory>

// A bot's answer in Markdown, as it streams in and as it is drawn. The oracles: the memo's blocks, which
// parse only the tail after the stable head again, are the blocks of the whole text; an answer cut at
// tool markup is cut no further when cut again; the drawn answer keeps to its budgets (a table of at most
// so many columns and cells, no inline piece over its size); and showing the answer (read afresh, drawn
// and laid out at a chat's width, as the chat does) takes at most a second per 100 KiB of it (half a
// second whatever its size: a table within its budget costs about a fifth), as this thread's processor
// time counts it (sanitizers included; other work on a busy machine does not count).
//
// What costs the square of its size shows only at sizes a fuzzer seldom grows an input to (it keeps an
// input for new coverage, not for its size), so the lines of a smaller input are also read as one
// paragraph repeated to 128 KiB, timed by the same rule.
namespace {

void fail(const char* what) { FuzzSupport::broken("markdown", what); }

double cpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

void withinTime(double started, qsizetype bytes, const char* what) {
    const double allowed = std::max(0.5, double(bytes) / (100.0 * 1024.0));
    const double took = cpuSeconds() - started;
    if (took <= allowed) return;
    std::fprintf(stderr, "markdown fuzz: %lld bytes took %.2f s of processor time (allowed %.2f s)\n",
                 static_cast<long long>(bytes), took, allowed);
    fail(what);
}

// Draws the answer as the chat does, into a document laid out at a chat's width.
void drawAndLayOut(MarkdownMemo& memo, const QString& text) {
    QTextDocument document;
    document.setDocumentMargin(0);
    MarkdownText::Style style;
    style.font = QGuiApplication::font();
    MarkdownText::render(memo, document, text, style, 480);
    document.setTextWidth(480);
    (void)document.size();
}

void readAndCheck(const QString& text) {
    const MarkdownText::Blocks whole = MarkdownText::parse(text);
    MarkdownMemo memo;
    // The answer as it streams: first about half of it, then all of it.
    (void)memo.blocks(text.left(text.size() / 2));
    if (memo.blocks(text) != whole) fail("the blocks read through the stable head differ from the whole text's");
    if (const std::optional<qsizetype> split = MarkdownText::stableSplit(text))
        if (*split <= 0 || *split > text.size()) fail("the stable head lies outside the text");

    for (const MarkdownText::Block& block : whole) {
        (void)memo.inlineRuns(block.text);
        for (const MarkdownText::InlinePiece& piece : MarkdownText::inlinePieces(block.text))
            if (piece.source.size() > MarkdownText::maxInlinePieceBytes) fail("an inline piece is over its size");
        for (const QStringList& row : block.rows)
            for (const QString& cell : row) (void)MarkdownText::parseInline(cell);
        if (block.kind == MarkdownText::Block::Kind::Table) {
            const QList<qreal> widths = MarkdownText::columnWidths(block.rows);
            if (widths.size() > MarkdownText::maxTableColumns) fail("a table wider than its budget is drawn");
            if (widths.size() * block.rows.size() > MarkdownText::maxTableCells) fail("a table past its cells is drawn");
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
}

}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    // Drawing needs the application's fonts; no window is shown.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static std::unique_ptr<QGuiApplication> app(new QGuiApplication(*argc, *argv));
    // The first layout loads the fonts; that is not the answer's cost.
    MarkdownMemo memo;
    drawAndLayOut(memo, QStringLiteral("**warm** | up\n\n| a | b |\n|---|---|\n| 1 | 2 |\n\n```\ncode\n```"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(FuzzSupport::bytes(data, size));
    readAndCheck(text);
    // What showing the answer costs, timed alone: read afresh, drawn and laid out.
    const double start = cpuSeconds();
    MarkdownMemo memo;
    drawAndLayOut(memo, text);
    withinTime(start, qsizetype(size), "an answer took longer to read and draw than its size allows");

    // The inline reader at size: the input's lines without the blank ones, as one paragraph repeated to
    // 128 KiB (two pieces of the reader, so that the square of a piece's size shows plainly).
    constexpr qsizetype repeatedBytes = 128 * 1024;
    if (size > 0 && qsizetype(size) <= repeatedBytes / 8) {
        QStringList lines = text.split(u'\n');
        lines.removeIf([](const QString& line) { return line.trimmed().isEmpty(); });
        const QString paragraph = lines.join(u'\n') + u'\n';
        if (paragraph.size() > 1) {
            const QString repeated = paragraph.repeated(std::max<qsizetype>(1, repeatedBytes / paragraph.toUtf8().size()));
            const double again = cpuSeconds();
            (void)MarkdownText::parseInline(repeated);
            withinTime(again, repeated.toUtf8().size(), "an answer repeated took longer to read than its size allows");
        }
    }
    return 0;
}
