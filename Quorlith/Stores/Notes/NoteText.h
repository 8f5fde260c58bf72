#pragma once

#include <QString>

// What a person reads of a note: a title made from a name or slug, the readable text of a Markdown
// body (front matter dropped, "[[target|label]]" links turned into words) and the one preview line
// under a title. Free functions of their argument, safe on any thread; every input gives a result.
namespace NoteText {

// "meeting-notes-2024-03-15.md" gives "Meeting notes": a leading kind word ("feedback", "note", ...)
// and trailing date words ("2024", "jan12") are dropped while another word is left.
[[nodiscard]] QString noteDisplayTitle(const QString& name);
// The body without its front matter block, each link replaced by its label or its target's title,
// trimmed of blanks and line breaks at both ends.
[[nodiscard]] QString noteReadableText(const QString& body);
// The first line of the readable text that is not blank and not a heading, without "**" and "`".
[[nodiscard]] QString notePreviewLine(const QString& body);

// Blanks: the space separators (Zs) and the tab. Line breaks: U+000A to U+000D, U+0085, U+2028, U+2029.
[[nodiscard]] bool isBlank(QChar c);
[[nodiscard]] bool isLineBreak(QChar c);
[[nodiscard]] QString trimBlanks(const QString& text);
[[nodiscard]] QString trimBlanksAndLineBreaks(const QString& text);

}
