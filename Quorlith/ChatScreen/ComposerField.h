#pragma once

#include <QPlainTextEdit>

class ComposerAttachments;

// The composer's text field: one to eight lines that grow with the text, then scroll. Return sends
// (on key down and on repeat); Shift+Return or Alt+Return adds a line break at the end of the text,
// wherever the caret is. A pasted image becomes an attachment; other pastes are plain text.
class ComposerField final : public QPlainTextEdit {
    Q_OBJECT
public:
    ComposerField(ComposerAttachments& attachments, QWidget* parent = nullptr);

    [[nodiscard]] int shownLines() const { return lines_; }
    // The bot's colour, which tints the selection.
    void setTint(const QColor& tint);
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

    static constexpr int maxLines = 8;
    static constexpr int minHeight = 44;

Q_SIGNALS:
    // Return without Shift or Alt.
    void submitted();
    void focusChanged(bool focused);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    [[nodiscard]] bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    void fit();
    void showPrompt();
    void changeEvent(QEvent* event) override;

    ComposerAttachments& attachments_;
    int lines_ = 1;
    int height_ = minHeight;
    QColor tint_;
};
