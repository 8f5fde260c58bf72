#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// A bot's answer in light Markdown, read: a small line-based block parser (paragraphs, headings,
// bullets, numbered items, fenced code, pipe tables) and an inline reader (bold, italic,
// strikethrough, inline code, links); drawing them is Views/MarkdownText's. Plain values over Qt Core.
namespace MarkdownText {

// What an answer may cost to draw. A bot writes whatever it writes; past these the answer is drawn in a
// plainer form, never more slowly, and its whole text stays for Copy.
// A table has at most this many columns: a wider one shows as its lines of plain text.
inline constexpr qsizetype maxTableColumns = 16;
// ...and at most this many cells (rows times columns): the rows past them show as their lines of plain
// text under the table.
inline constexpr qsizetype maxTableCells = 2000;
// The inline reader is given a paragraph in pieces of at most this many bytes, cut at a line or a space
// where there is one: its cost grows faster than its input on some markup, so a piece bounds it.
inline constexpr qsizetype maxInlinePieceBytes = 64 * 1024;
// An answer shows its first this many bytes (cut at a line or a space near there), then the notice.
inline constexpr qsizetype maxShownBytes = 256 * 1024;
inline const QString tooLongNotice = QStringLiteral("The rest of this answer is too long to show here.");
// A run of this many characters without a place to wrap gets one (a zero-width space): the layout's
// line breaking costs the square of such a run.
inline constexpr qsizetype maxUnbrokenRun = 200;

struct Block {
    // Note: a line of the application's own under an answer (the answer is too long), not Markdown.
    enum class Kind { Paragraph, Heading, Bullet, Numbered, Code, Table, Note };
    Kind kind = Kind::Paragraph;
    QString text;                  // paragraph, heading, bullet, numbered, code
    QString number;                // numbered only
    QList<QStringList> rows;       // table only

    friend bool operator==(const Block&, const Block&) = default;

    static Block paragraph(QString text) { return {Kind::Paragraph, std::move(text), {}, {}}; }
    static Block heading(QString text) { return {Kind::Heading, std::move(text), {}, {}}; }
    static Block bullet(QString text) { return {Kind::Bullet, std::move(text), {}, {}}; }
    static Block numbered(QString number, QString text) { return {Kind::Numbered, std::move(text), std::move(number), {}}; }
    static Block code(QString text) { return {Kind::Code, std::move(text), {}, {}}; }
    static Block table(QList<QStringList> rows) { return {Kind::Table, {}, {}, std::move(rows)}; }
    static Block note(QString text) { return {Kind::Note, std::move(text), {}, {}}; }
};
using Blocks = QList<Block>;

// One run of inline text with its formatting; `link` is the address of a Markdown link.
struct InlineRun {
    QString text;
    bool bold = false;
    bool italic = false;
    bool strike = false;
    bool code = false;
    QString link;
    friend bool operator==(const InlineRun&, const InlineRun&) = default;
};
using InlineText = QList<InlineRun>;

// The parser itself, without cache.
[[nodiscard]] Blocks parse(const QString& text);
// Where a long text may be cut into a head that will not change any more and a tail (a position in
// UTF-16 units, right after the last blank line), or nothing.
[[nodiscard]] std::optional<qsizetype> stableSplit(const QString& text);
// How many fence lines the text holds, as the parser reads them: lines that start with "```" (after
// spaces and tabs), "````" and longer runs included; backticks inside a line do not count.
[[nodiscard]] qsizetype fenceCount(QStringView text);
[[nodiscard]] QStringList tableCells(const QString& line);
// Inline formatting of one block's text; never fails (unreadable markup stays literal text). A run of
// more than maxUnbrokenRun characters without a place to wrap gets a zero-width space.
[[nodiscard]] InlineText parseInline(const QString& text);
// What parseInline gives the inline reader, in order: each piece's source (at most maxInlinePieceBytes,
// escaped so that it reads as inline text only, every "<" but an autolink's escaped outside code) and
// the text shown before it as it stands (blank lines, the line break between two pieces).
struct InlinePiece {
    QString before;
    QByteArray source;
};
[[nodiscard]] QList<InlinePiece> inlinePieces(const QString& text);
// How much of an answer is shown, in UTF-16 units: all of it up to maxShownBytes of UTF-8, else a head
// cut there (at a line break or a space in the last 4 KiB when there is one, never inside a character).
[[nodiscard]] qsizetype shownLength(QStringView text);

// Table column widths in points: 8 per character of the longest cell, clamped to 64...220.
[[nodiscard]] QList<qreal> columnWidths(const QList<QStringList>& rows);
// Fits natural widths into an available width by water-filling; no column below 64.
[[nodiscard]] QList<qreal> fitWidths(const QList<qreal>& natural, qreal available);

// An answer as plain text, for copying, reading aloud and search snippets.
[[nodiscard]] QString plainText(const QString& text);
// An answer cut where a model wrote tool-call markup out as text, with a notice that nothing ran.
[[nodiscard]] QString cutAtToolMarkup(const QString& text);
inline const QString toolMarkupNotice = QStringLiteral(
    "This answer was written as steps instead of being run on the computer, so nothing ran. Ask again to run it.");

// Block parsing with a memo: whole texts, or the stable head of a long text, so that a streaming answer
// parses only its tail again. Emptied as a whole above `limit` entries.
class BlockCache final {
public:
    explicit BlockCache(int limit = 600) : limit_(limit) {}
    [[nodiscard]] Blocks blocks(const QString& text);
    [[nodiscard]] bool contains(const QString& key) const { return map_.contains(key); }
    [[nodiscard]] int size() const { return int(map_.size()); }

private:
    void store(const QString& key, const Blocks& blocks);
    QHash<QString, Blocks> map_;
    int limit_;
};

// Inline runs with a memo, emptied as a whole above `limit` entries.
class InlineCache final {
public:
    explicit InlineCache(int limit = 2000) : limit_(limit) {}
    [[nodiscard]] InlineText runs(const QString& text);
    [[nodiscard]] int size() const { return int(map_.size()); }

private:
    QHash<QString, InlineText> map_;
    int limit_;
};

} // namespace MarkdownText

// One account's memo of its answers read (GUI thread only): the blocks and inline runs of the texts
// shown and the answers cut at tool markup, kept by text so a streaming answer parses only its tail
// again. It holds that account's words, so it lives and dies with the account's session.
class MarkdownMemo final {
public:
    [[nodiscard]] MarkdownText::Blocks blocks(const QString& text);
    [[nodiscard]] MarkdownText::InlineText inlineRuns(const QString& text);
    // An answer cut where a model wrote tool-call markup out as text (cutAtToolMarkup), remembered.
    [[nodiscard]] QString stripToolMarkup(const QString& text);
    // How many texts it remembers, of every kind.
    [[nodiscard]] int size() const { return blocks_.size() + runs_.size() + int(cuts_.size()); }

private:
    MarkdownText::BlockCache blocks_;
    MarkdownText::InlineCache runs_;
    QHash<QString, QString> cuts_;
};
