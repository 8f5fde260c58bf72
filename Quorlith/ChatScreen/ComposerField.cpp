/*
 * Turns a plain text edit into a field that sizes itself to its text, draws its own caret, sorts
 * what is pasted and describes itself to assistive technology. Text and layout changes lead to
 * fit(), which sets the height; caret moves, text changes and a gained focus lead to wakeCaret(),
 * which restarts the blink. Return and the accessible action both end in submitted(), which leaves
 * the text as it is here. The accessible object keeps no text of its own: it reads and edits the
 * field's document, so its edits set off the same signals as typing.
 */
#include "Quorlith/ChatScreen/ComposerField.h"

#include "Quorlith/ChatScreen/ComposerAttachments.h"
#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/ColorHelpers.h"
#include "Quorlith/Design/Typography.h"

#include <QAbstractTextDocumentLayout>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QStyleHints>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimer>
#include <QtMath>

#include <algorithm>

namespace {

// The field as assistive technology sees it: Qt's own description of a text edit cannot take an action
// of its own, so the field describes itself: its text, caret and selection, edits, and "Send".
class FieldAccessible final : public QAccessibleWidget,
                              public QAccessibleTextInterface,
                              public QAccessibleEditableTextInterface {
public:
    explicit FieldAccessible(ComposerField* field) : QAccessibleWidget(field, QAccessible::EditableText) {}

    [[nodiscard]] ComposerField* field() const { return static_cast<ComposerField*>(widget()); }

    // With several base classes each interface sits at its own address in the object. The cast to
    // the exact interface type must come before the conversion to void*, or Qt would call through
    // the wrong table.
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        if (type == QAccessible::EditableTextInterface) return static_cast<QAccessibleEditableTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.editable = !field()->isReadOnly();
        s.multiLine = true;
        s.selectableText = true;
        return s;
    }

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Value) return field()->toPlainText();
        return QAccessibleWidget::text(kind);
    }

    QStringList actionNames() const override {
        QStringList names = QAccessibleWidget::actionNames();
        // "Send" goes before the inherited actions, and a disabled field does not list it;
        // doAction checks again, since the field may have been disabled after the names were read.
        if (field()->isEnabled()) names.prepend(ComposerField::sendAction);
        return names;
    }
    void doAction(const QString& name) override {
        if (name == ComposerField::sendAction) {
            if (field()->isEnabled()) field()->send();
            return;
        }
        QAccessibleWidget::doAction(name);
    }

    // --- Text
    [[nodiscard]] int length() const { return int(field()->toPlainText().size()); }
    // Offsets come from outside and may be stale, so they are pulled into the text: with 5
    // characters, 9 becomes 5 and -1 becomes 0. QTextCursor would refuse a position out of range
    // and stay where it was.
    [[nodiscard]] int bounded(int offset) const { return std::clamp(offset, 0, length()); }

    void selection(int selectionIndex, int* startOffset, int* endOffset) const override {
        *startOffset = *endOffset = 0;
        const QTextCursor cursor = field()->textCursor();
        if (selectionIndex != 0 || !cursor.hasSelection()) return;
        *startOffset = cursor.selectionStart();
        *endOffset = cursor.selectionEnd();
    }
    int selectionCount() const override { return field()->textCursor().hasSelection() ? 1 : 0; }
    void addSelection(int startOffset, int endOffset) override { setSelection(0, startOffset, endOffset); }
    void removeSelection(int selectionIndex) override {
        if (selectionIndex != 0) return;
        QTextCursor cursor = field()->textCursor();
        cursor.clearSelection();
        field()->setTextCursor(cursor);
    }
    void setSelection(int selectionIndex, int startOffset, int endOffset) override {
        if (selectionIndex != 0) return;
        QTextCursor cursor = field()->textCursor();
        // The first call sets anchor and caret together, the second moves the caret alone. A start
        // after the end therefore still selects, with the caret at the lower offset.
        cursor.setPosition(bounded(startOffset));
        cursor.setPosition(bounded(endOffset), QTextCursor::KeepAnchor);
        field()->setTextCursor(cursor);
    }
    int cursorPosition() const override { return field()->textCursor().position(); }
    void setCursorPosition(int position) override {
        QTextCursor cursor = field()->textCursor();
        cursor.setPosition(bounded(position));
        field()->setTextCursor(cursor);
    }
    QString text(int startOffset, int endOffset) const override {
        // The end is exclusive: 1 to 3 of "hello" gives "el". An empty or reversed range gives an
        // empty string.
        const int start = bounded(startOffset), end = bounded(endOffset);
        return end > start ? field()->toPlainText().mid(start, end - start) : QString();
    }
    int characterCount() const override { return length(); }
    // The cursor's rectangle marks a position between characters, so the width is the font's
    // average, at least 1, not that of the character itself. The corner is mapped from the
    // viewport to the screen, as offsetAtPoint maps the other way.
    QRect characterRect(int offset) const override {
        QTextCursor cursor(field()->document());
        cursor.setPosition(bounded(offset));
        const QRect at = field()->cursorRect(cursor);
        const QPoint origin = field()->viewport()->mapToGlobal(at.topLeft());
        return {origin, QSize(std::max(1, field()->fontMetrics().averageCharWidth()), at.height())};
    }
    int offsetAtPoint(const QPoint& point) const override {
        return field()->cursorForPosition(field()->viewport()->mapFromGlobal(point)).position();
    }
    // Scrolling works by moving the field's real caret to the start of the substring, which also
    // ends a selection; the substring's end is not used.
    void scrollToSubstring(int startIndex, int) override {
        QTextCursor cursor(field()->document());
        cursor.setPosition(bounded(startIndex));
        field()->setTextCursor(cursor);
        field()->ensureCursorVisible();
    }
    QString attributes(int offset, int* startOffset, int* endOffset) const override {
        *startOffset = *endOffset = bounded(offset);
        return {};
    }

    // --- Editing
    void deleteText(int startOffset, int endOffset) override { replaceText(startOffset, endOffset, QString()); }
    void insertText(int offset, const QString& text) override { replaceText(offset, offset, text); }
    // Deleting and inserting both come through here, so the read-only check covers them too. A
    // deletion replaces its range with nothing; an insertion at 2 replaces the empty range 2 to 2.
    // The cursor is a separate one, so the user's own is not set to the edited range.
    void replaceText(int startOffset, int endOffset, const QString& text) override {
        if (field()->isReadOnly()) return;
        QTextCursor cursor(field()->document());
        cursor.setPosition(bounded(startOffset));
        cursor.setPosition(bounded(endOffset), QTextCursor::KeepAnchor);
        cursor.insertText(text);
    }
};

// Qt asks the factory about objects of other classes too; null leaves those to Qt's other
// descriptions. The name must match the class name exactly, and that match is what makes the cast
// valid.
QAccessibleInterface* fieldAccessible(const QString& className, QObject* object) {
    if (className == QLatin1String("ComposerField") && object && object->isWidgetType())
        return new FieldAccessible(static_cast<ComposerField*>(object));
    return nullptr;
}

}

ComposerField::ComposerField(ComposerAttachments& attachments, QWidget* parent)
    : QPlainTextEdit(parent), attachments_(attachments) {
    // A static local runs its initialiser once, so the first field installs the factory for the
    // whole process and later ones skip it.
    static const bool described = [] {
        QAccessible::installFactory(fieldAccessible);
        return true;
    }();
    Q_UNUSED(described)
    setObjectName(QStringLiteral("composer.field"));
    setFrameShape(QFrame::NoFrame);
    setFont(QLFont::body());
    setTabChangesFocus(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; }"));
    // 4 left and right, 11 above and below (the document's own margin counted in).
    document()->setDocumentMargin(0);
    // fit() adds these two 11s as its 22: change both together.
    setViewportMargins(4, 11, 4, 11);
    showPrompt();
    connect(this, &QPlainTextEdit::textChanged, this, &ComposerField::fit);
    // Wrapping can change without the text, as when the field gets narrower, so the layout's size
    // is followed as well as textChanged.
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this, &ComposerField::fit);
    fit();
    // The caret is the field's own, in the bot's colour: the one Qt draws inverts what is under it.
    setCursorWidth(0);
    blink_ = new QTimer(this);
    connect(blink_, &QTimer::timeout, this, [this] {
        caretOn_ = !caretOn_;
        redrawCaret();
    });
    connect(this, &QPlainTextEdit::cursorPositionChanged, this, &ComposerField::wakeCaret);
    connect(this, &QPlainTextEdit::textChanged, this, &ComposerField::wakeCaret);
}

// The width is the field's own, because the edit's cursor width was set to 0.
QRect ComposerField::caretRect() const {
    const QRect at = cursorRect();
    return {at.left(), at.top(), caretWidth, at.height()};
}

void ComposerField::wakeCaret() {
    if (!hasFocus()) return;
    caretOn_ = true;
    // A flash time of 0 is a caret that does not blink.
    const int flash = QGuiApplication::styleHints()->cursorFlashTime();
    // The flash time is a whole on-and-off cycle, so each half gets half of it: 1000 ms toggles
    // every 500. Starting again resets the timer, which keeps the caret lit while typing goes on.
    if (flash > 0) blink_->start(flash / 2);
    redrawCaret();
}

// Two places need painting: where the caret was last, to wipe it, and where it is now. caretDrawn_
// remembers the first, since the cursor has already moved by this call.
void ComposerField::redrawCaret() {
    viewport()->update(caretDrawn_);
    caretDrawn_ = caretRect();
    viewport()->update(caretDrawn_);
}

void ComposerField::paintEvent(QPaintEvent* event) {
    QPlainTextEdit::paintEvent(event);
    if (!caretShown() || isReadOnly()) return;
    QPainter painter(viewport());
    painter.fillRect(caretRect(), tint_.isValid() ? tint_ : Color::ink());
}

QSize ComposerField::sizeHint() const { return {200, height_}; }
QSize ComposerField::minimumSizeHint() const { return {40, height_}; }

int ComposerField::lineHeight() const {
    // The height the layout gives a line, which is the font's height rounded up and may pass its
    // line spacing by a pixel: counted in spacings, the field was a line short and scrolled its first away.
    const QTextBlock first = document()->firstBlock();
    // The first block may be wrapped, so its height is shared among its lines: 36 over 2 lines
    // gives 18. Without a laid-out line the font's metrics stand in below.
    const int count = first.layout() ? first.layout()->lineCount() : 0;
    if (count > 0) {
        const qreal block = document()->documentLayout()->blockBoundingRect(first).height();
        if (block > 0) return std::max(fontMetrics().lineSpacing(), qCeil(block / count));
    }
    return std::max(fontMetrics().lineSpacing(), qCeil(QFontMetricsF(font()).height()));
}

void ComposerField::fit() {
    // The document of a plain text edit counts its size in lines (wrapped lines included).
    const int lines = std::clamp(int(document()->documentLayout()->documentSize().height()), 1, maxLines);
    // 11 above and below, and one pixel more than the lines: the edit scrolls a line whose bottom
    // meets its own exactly.
    const int height = std::max(minHeight, lines * lineHeight() + 22 + 1);
    // Stored before the early return, because the line count can change while minHeight still
    // holds the height. With lines of 18, one line needs 41 and gets 44, three get 77, and eight
    // or more get 167 and scroll.
    lines_ = lines;
    if (height == height_) return;
    // Set before the resize, so that a fit() set off by the resize finds the same height and
    // stops.
    height_ = height;
    setFixedHeight(height);
    updateGeometry();
}

void ComposerField::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (event->modifiers() & (Qt::ShiftModifier | Qt::AltModifier)) {
            // The line break goes to the end of the text, wherever the caret is.
            QTextCursor end(document());
            end.movePosition(QTextCursor::End);
            end.insertText(QStringLiteral("\n"));
            // Moves the visible caret to the new last line. Text that was selected is kept, only
            // no longer selected: the break is inserted through another cursor and does not
            // replace it.
            setTextCursor(end);
        } else {
            Q_EMIT submitted();
        }
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void ComposerField::focusInEvent(QFocusEvent* event) {
    QPlainTextEdit::focusInEvent(event);
    wakeCaret();
    Q_EMIT focusChanged(true);
}

// The timer stops here, and wakeCaret() does not start it without focus, so an unfocused field
// does not keep repainting. The last redraw wipes the caret.
void ComposerField::focusOutEvent(QFocusEvent* event) {
    QPlainTextEdit::focusOutEvent(event);
    blink_->stop();
    caretOn_ = false;
    redrawCaret();
    Q_EMIT focusChanged(false);
}

// QPlainTextEdit accepts text alone; without the wider answer an image or file would be turned
// down before insertFromMimeData sees it.
bool ComposerField::canInsertFromMimeData(const QMimeData* source) const {
    return ComposerAttachments::canPaste(source) || QPlainTextEdit::canInsertFromMimeData(source);
}

void ComposerField::insertFromMimeData(const QMimeData* source) {
    // Image data wins even when text comes with it. A true from paste() means that an image was
    // there, attached or not, so a failed one does not fall through to a text paste.
    if (source->hasImage() && attachments_.paste(source)) return;
    // Files are taken when no text accompanies them; a source with both goes in as text.
    if (!source->hasText() && ComposerAttachments::canDrop(source) && attachments_.drop(source)) return;
    QPlainTextEdit::insertFromMimeData(source);
}

void ComposerField::setTint(const QColor& tint) {
    if (tint_ == tint) return;
    tint_ = tint;
    showPrompt();
    redrawCaret();
}

void ComposerField::showPrompt() {
    // The prompt in the prompt grey of the appearance in force; the selection in the bot's colour,
    // light enough that the words on it keep the ink of the text.
    QPalette colours = palette();
    colours.setColor(QPalette::PlaceholderText, ColorHelpers::promptGray(Color::paper().lightness() < 128));
    if (tint_.isValid()) {
        const bool dark = Color::paper().lightness() < 128;
        // Inactive is set as well, so the selection keeps its colour when the window loses
        // activation.
        for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
            colours.setColor(group, QPalette::Highlight, Color::withOpacity(tint_, dark ? 0.45 : 0.3));
            colours.setColor(group, QPalette::HighlightedText, Color::ink());
        }
    }
    setPalette(colours);
}

// Reacts to the application's palette change, not the widget's own: showPrompt() sets the widget's
// palette, and answering that event would lead back into showPrompt().
void ComposerField::changeEvent(QEvent* event) {
    QPlainTextEdit::changeEvent(event);
    // The appearance changed (the application's palette): the prompt grey and the selection follow.
    if (event->type() == QEvent::ApplicationPaletteChange) showPrompt();
}

#include "moc_ComposerField.cpp"
