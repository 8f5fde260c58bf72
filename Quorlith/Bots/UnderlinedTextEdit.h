#pragma once

#include <QPlainTextEdit>

// A frameless text field of the bot forms that grows with its text from `minLines` to `maxLines`
// (wrapped lines included; past that it scrolls): the text stands `padding` pixels below its top edge
// and above its bottom edge, and a hairline divider lies along that bottom edge. It has no box of its
// own: the text stands on whatever lies behind it.
class UnderlinedTextEdit final : public QPlainTextEdit {
    Q_OBJECT
public:
    static constexpr int padding = 10;

    UnderlinedTextEdit(int minLines, int maxLines, QWidget* parent = nullptr);

protected:
    bool event(QEvent* event) override;
};
