#include "Quorlith/ChatScreen/ComposerField.h"

#include "Quorlith/ChatScreen/ComposerAttachments.h"
#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/ColorHelpers.h"
#include "Quorlith/Design/Typography.h"

#include <QAbstractTextDocumentLayout>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QStyleHints>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimer>
#include <QtMath>

ComposerField::ComposerField(ComposerAttachments& attachments, QWidget* parent)
    : QPlainTextEdit(parent), attachments_(attachments) {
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
    setViewportMargins(4, 11, 4, 11);
    showPrompt();
    connect(this, &QPlainTextEdit::textChanged, this, &ComposerField::fit);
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

QRect ComposerField::caretRect() const {
    const QRect at = cursorRect();
    return {at.left(), at.top(), caretWidth, at.height()};
}

void ComposerField::wakeCaret() {
    if (!hasFocus()) return;
    caretOn_ = true;
    // A flash time of 0 is a caret that does not blink.
    const int flash = QGuiApplication::styleHints()->cursorFlashTime();
    if (flash > 0) blink_->start(flash / 2);
    redrawCaret();
}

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
    lines_ = lines;
    if (height == height_) return;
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

void ComposerField::focusOutEvent(QFocusEvent* event) {
    QPlainTextEdit::focusOutEvent(event);
    blink_->stop();
    caretOn_ = false;
    redrawCaret();
    Q_EMIT focusChanged(false);
}

bool ComposerField::canInsertFromMimeData(const QMimeData* source) const {
    return ComposerAttachments::canPaste(source) || QPlainTextEdit::canInsertFromMimeData(source);
}

void ComposerField::insertFromMimeData(const QMimeData* source) {
    if (source->hasImage() && attachments_.paste(source)) return;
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
        for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
            colours.setColor(group, QPalette::Highlight, Color::withOpacity(tint_, dark ? 0.45 : 0.3));
            colours.setColor(group, QPalette::HighlightedText, Color::ink());
        }
    }
    setPalette(colours);
}

void ComposerField::changeEvent(QEvent* event) {
    QPlainTextEdit::changeEvent(event);
    // The appearance changed (the application's palette): the prompt grey and the selection follow.
    if (event->type() == QEvent::ApplicationPaletteChange) showPrompt();
}

#include "moc_ComposerField.cpp"
