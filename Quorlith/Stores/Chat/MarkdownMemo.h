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

struct Block {
    enum class Kind { Paragraph, Heading, Bullet, Numbered, Code, Table };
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
// Inline formatting of one block's text; never fails (unreadable markup stays literal text).
[[nodiscard]] InlineText parseInline(const QString& text);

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
