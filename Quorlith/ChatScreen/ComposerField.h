#pragma once

#include <QPlainTextEdit>

class ComposerAttachments;
class QTimer;

// The composer's text field: one to eight lines that grow with the text, then scroll. Return sends
// (on key down and on repeat); Shift+Return or Alt+Return adds a line break at the end of the text,
// wherever the caret is. A pasted image becomes an attachment; other pastes are plain text. To
// assistive technology it is an editable text that also offers the action "Send" (as Return does).
class ComposerField final : public QPlainTextEdit {
    Q_OBJECT
public:
    ComposerField(ComposerAttachments& attachments, QWidget* parent = nullptr);

    [[nodiscard]] int shownLines() const { return lines_; }
    // The bot's colour, which tints the caret and the selection.
    void setTint(const QColor& tint);
    // Where the caret stands, in the viewport; it is drawn while the field has the focus, blinking.
    [[nodiscard]] QRect caretRect() const;
    [[nodiscard]] bool caretShown() const { return caretOn_ && hasFocus(); }
    static constexpr int caretWidth = 2;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

    static constexpr int maxLines = 8;
    static constexpr int minHeight = 44;
    static inline const QString sendAction = QStringLiteral("Send");
    // The action "Send" of assistive technology: as Return.
    void send() { Q_EMIT submitted(); }

Q_SIGNALS:
    // Return without Shift or Alt.
    void submitted();
    void focusChanged(bool focused);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    [[nodiscard]] bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    void fit();
    [[nodiscard]] int lineHeight() const;
    void showPrompt();
    void changeEvent(QEvent* event) override;
    // The caret shows again (it moved, the text changed, the field took the focus) and blinks on from there.
    void wakeCaret();
    void redrawCaret();

    ComposerAttachments& attachments_;
    int lines_ = 1;
    int height_ = minHeight;
    QColor tint_;
    QTimer* blink_ = nullptr;
    bool caretOn_ = false;
    QRect caretDrawn_;
};
