#pragma once

class QPlainTextEdit;

// A text field that grows with what is typed: its height follows the lines its text takes, wrapped
// lines included, from `minLines` to `maxLines` (past that it scrolls), plus `padding` pixels (the
// space above and below the text, and the frame).
namespace GrowingField {

void attach(QPlainTextEdit* field, int minLines, int maxLines, int padding);

// The lines the field's text takes now, wrapped lines included (at least 1).
[[nodiscard]] int lines(const QPlainTextEdit* field);

}
