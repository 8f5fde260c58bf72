#include "Quorlith/Views/MarkdownView.h"

#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Platform/ExternalLink.h"

#include <QAbstractTextDocumentLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextTable>
#include <QWheelEvent>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <cmath>
#include <memory>

MarkdownView::MarkdownView(MarkdownMemo& memo, QWidget* parent) : QTextBrowser(parent), memo_(memo) {
    setObjectName(QStringLiteral("chat.markdown"));
    setReadOnly(true);
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard | Qt::LinksAccessibleByMouse);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QTextBrowser { background: transparent; }"));
    document()->setDocumentMargin(0);
    connect(this, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) {
        if (!url.scheme().isEmpty()) openExternalLink(url);   // refused unless http, https or mailto
        Q_EMIT linkActivated(url);
    });
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            [this] { updateGeometry(); });
    connect(document(), &QTextDocument::contentsChanged, this, [this] {
        heights_.clear();
        naturalWidth_.reset();
        keepShaped();
    });
}

void MarkdownView::keepShaped() {
    // A text layout lets go of its shaped glyphs after each layout and each paint unless told to keep
    // them, and shapes its lines again at the next paint: a row drawn at every frame of its arrival,
    // and every row in view when the list moves, would shape all its text each time.
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
        if (QTextLayout* layout = block.layout()) layout->setCacheEnabled(true);
}

void MarkdownView::setText(const QString& text) {
    if (text == text_) {
        lastRedrawn_ = 0;
        return;
    }
    text_ = text;
    const MarkdownText::Blocks next = MarkdownText::shownBlocks(memo_, text);
    int firstChanged = 0;
    while (firstChanged < shown_.size() && firstChanged < next.size() && shown_[firstChanged] == next[firstChanged])
        ++firstChanged;
    if (firstChanged == shown_.size() && firstChanged == next.size()) {
        lastRedrawn_ = 0;
        return;
    }
    shown_ = next;
    rebuildFrom(firstChanged);
}

void MarkdownView::rebuildFrom(int firstChanged) {
    MarkdownText::Style style;
    style.font = font();
    style.text = palette().color(QPalette::Text);
    QColor secondary = style.text;
    secondary.setAlphaF(0.6f);
    style.secondary = secondary;
    style.link = palette().color(QPalette::Link);

    // What a person has selected (or where their caret is) lies in the text before the first block that
    // changed as often as not: a streamed answer grows at its end. Writing the blocks again moves the
    // view's cursor, so it is put back where it was when the text up to it stayed the same.
    const int heldAnchor = textCursor().anchor();
    const int heldPosition = textCursor().position();
    const int heldEnd = std::max(heldAnchor, heldPosition);
    const QString before = heldEnd > 0 ? document()->toPlainText().left(heldEnd) : QString();
    if (firstChanged <= 0 || firstChanged > starts_.size()) {
        sideOffsets_.clear();
        document()->clear();
        starts_.clear();
        measuring_.reset();
        unwrapped_.reset();
        firstChanged = 0;
    }
    const int kept = int(starts_.size()) > firstChanged ? starts_[firstChanged] : -1;
    starts_.resize(firstChanged);
    // The shown document, then the copies that measure other widths and the natural one: the same
    // blocks taken away from the same place and written again, each as one edit (laid out once).
    for (QTextDocument* doc : {document(), measuring_.get(), unwrapped_.get()}) {
        if (!doc) continue;
        QTextCursor cursor(doc);
        cursor.beginEditBlock();
        if (kept < 0) {
            cursor.movePosition(QTextCursor::End);
        } else {
            cursor.setPosition(kept);
            cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
            cursor.removeSelectedText();
        }
        const bool shown = doc == document();
        for (int i = firstChanged; i < shown_.size(); ++i) {
            if (shown) starts_.append(cursor.position());
            MarkdownText::renderBlocks(memo_, cursor, {shown_[i]}, style, tableWidth_);
        }
        cursor.endEditBlock();
    }
    lastRedrawn_ = int(shown_.size()) - firstChanged;
    if (heldEnd > 0 && document()->toPlainText().left(heldEnd) == before) {
        QTextCursor again(document());
        again.setPosition(heldAnchor);
        again.setPosition(heldPosition, QTextCursor::KeepAnchor);
        if (again.anchor() != textCursor().anchor() || again.position() != textCursor().position()) setTextCursor(again);
    }
    updateGeometry();
}

int MarkdownView::heightForWidth(int width) const {
    // At the width the view lays its document out at, that layout answers. After an edit Qt lays out
    // again only the blocks from the edit on, so a streamed answer costs the blocks that changed.
    QTextDocument* shown = document();
    if (width > 0 && qRound(shown->textWidth()) == width) return int(std::ceil(shown->size().height()));
    // Another width (a parent's size hint asks one) is measured on a copy that takes the same edits,
    // laid out at the width last asked: the blocks that changed, unless the width did.
    if (const auto known = heights_.constFind(width); known != heights_.cend()) return *known;
    // A view not shown yet lays nothing out of its own, and the width asked is the one its layout is
    // about to give it: its document is laid out there, with no copy to make and keep.
    if (width > 0 && !isVisible()) {
        shown->setTextWidth(width);
        return int(std::ceil(shown->size().height()));
    }
    if (!measuring_) measuring_.reset(shown->clone());
    if (measuring_->textWidth() != width) measuring_->setTextWidth(width);
    const int h = int(std::ceil(measuring_->size().height()));
    // A handful of widths are asked while a list settles; more than that means a resize in progress.
    if (heights_.size() >= 8) heights_.clear();
    heights_.insert(width, h);
    return h;
}

int MarkdownView::naturalWidth() const {
    if (naturalWidth_) return *naturalWidth_;
    // Asked after every edit while an answer streams in: a copy laid out without wrapping takes the
    // same edits, so each costs the blocks that changed, not the whole answer laid out again.
    if (!unwrapped_) {
        unwrapped_.reset(document()->clone());
        unwrapped_->setTextWidth(-1);
    }
    const int w = int(std::ceil(unwrapped_->idealWidth()));
    naturalWidth_ = w;
    return w;
}

void MarkdownView::changeEvent(QEvent* event) {
    QTextBrowser::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        heights_.clear();
        naturalWidth_.reset();
        measuring_.reset();
        unwrapped_.reset();
    }
}

QSize MarkdownView::sizeHint() const {
    const int w = width() > 0 ? width() : 480;
    return {w, heightForWidth(w)};
}

QSize MarkdownView::minimumSizeHint() const { return {64, heightForWidth(std::max(64, width()))}; }

void MarkdownView::resizeEvent(QResizeEvent* event) {
    QTextBrowser::resizeEvent(event);
    // Tables fit their columns to the width offered, rounded to a whole point so that a fraction of a
    // point never starts a new layout.
    const qreal rounded = std::round(qreal(viewport()->width()));
    if (rounded != tableWidth_) {
        tableWidth_ = rounded;
        bool hasTable = false;
        for (const auto& b : shown_) hasTable = hasTable || b.kind == MarkdownText::Block::Kind::Table;
        if (hasTable) rebuildFrom(0);
    }
    updateGeometry();
}

// ---- Strips that scroll sideways ----------------------------------------------------------------

namespace {

constexpr qreal codeRadius = 12;

// The width a code block's lines want: its widest line, with the block's padding on both sides.
qreal codeNaturalWidth(QTextFrame* frame) {
    qreal widest = 0;
    for (QTextFrame::iterator it = frame->begin(); !it.atEnd(); ++it) {
        const QTextBlock block = it.currentBlock();
        if (block.isValid() && block.layout()) widest = std::max(widest, block.layout()->maximumWidth());
    }
    const QTextFrameFormat format = frame->frameFormat();
    return widest + 2 * format.padding() + 2 * format.border();
}

qreal tableNaturalWidth(QTextTable* table) {
    qreal width = 0;
    for (const QTextLength& column : table->format().columnWidthConstraints()) width += column.rawValue();
    return width;
}

}  // namespace

QList<MarkdownView::Strip> MarkdownView::strips() const {
    QList<Strip> found;
    QAbstractTextDocumentLayout* layout = document()->documentLayout();
    const qreal room = viewport()->width();
    for (QTextFrame* frame : document()->rootFrame()->childFrames()) {
        auto* table = qobject_cast<QTextTable*>(frame);
        const QRectF bounds = layout->frameBoundingRect(frame);
        const qreal natural = table ? tableNaturalWidth(table) : codeNaturalWidth(frame);
        // A code block spans the view; a table is as wide as its columns, up to the view.
        const qreal shown = std::max<qreal>(0, room - bounds.left());
        const qreal width = table ? std::min(natural, shown) : std::min(bounds.width(), shown);
        const qreal offset = std::clamp(sideOffsets_.value(frame->firstPosition()), 0.0, std::max<qreal>(0, natural - width));
        found.append(Strip{QRectF(bounds.left(), bounds.top(), width, bounds.height()), natural, offset, table == nullptr});
    }
    return found;
}

int MarkdownView::stripAt(const QPointF& at) const {
    const QList<Strip> all = strips();
    for (qsizetype i = 0; i < all.size(); ++i)
        if (all.at(i).rect.contains(at)) return int(i);
    return -1;
}

void MarkdownView::paintEvent(QPaintEvent* event) {
    // The document drawn as the text browser does, but each strip in its own clip, moved by its own
    // offset; code blocks get their rounded hairline, which stays put as the code moves under it.
    QPainter painter(viewport());
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette = palette();
    context.cursorPosition = -1;
    if (textCursor().hasSelection()) {
        QAbstractTextDocumentLayout::Selection selection;
        selection.cursor = textCursor();
        selection.format.setBackground(palette().brush(hasFocus() ? QPalette::Active : QPalette::Inactive, QPalette::Highlight));
        selection.format.setForeground(palette().brush(hasFocus() ? QPalette::Active : QPalette::Inactive, QPalette::HighlightedText));
        context.selections.append(selection);
    }
    const QRectF dirty = event->rect();
    const QList<Strip> all = strips();
    QRegion rest(event->rect());
    for (const Strip& strip : all) rest -= strip.rect.toAlignedRect();
    painter.save();
    painter.setClipRegion(rest);
    context.clip = dirty;
    document()->documentLayout()->draw(&painter, context);
    painter.restore();
    painter.setRenderHint(QPainter::Antialiasing);
    for (const Strip& strip : all) {
        if (!strip.rect.intersects(dirty)) continue;
        painter.save();
        QPainterPath shape;
        if (strip.code) shape.addRoundedRect(strip.rect.adjusted(0.25, 0.25, -0.25, -0.25), codeRadius, codeRadius);
        else shape.addRect(strip.rect);
        painter.setClipPath(shape);
        painter.translate(-strip.offset, 0);
        context.clip = strip.rect.translated(strip.offset, 0);
        document()->documentLayout()->draw(&painter, context);
        painter.restore();
        if (strip.code) {
            painter.setPen(QPen(Color::separator(), 0.5));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(strip.rect.adjusted(0.25, 0.25, -0.25, -0.25), codeRadius, codeRadius);
        }
    }
}

void MarkdownView::wheelEvent(QWheelEvent* event) {
    const int at = stripAt(event->position());
    if (at >= 0) {
        const Strip strip = strips().at(at);
        QPoint delta = event->pixelDelta().isNull() ? event->angleDelta() / 8 * 2 : event->pixelDelta();
        // Shift turns the wheel sideways, as in the desktop's own lists.
        qreal sideways = delta.x();
        if (sideways == 0 && (event->modifiers() & Qt::ShiftModifier)) sideways = delta.y();
        if (sideways != 0 && strip.natural > strip.rect.width()) {
            QTextFrame* frame = document()->rootFrame()->childFrames().at(at);
            const qreal next = std::clamp(strip.offset - sideways, 0.0, strip.natural - strip.rect.width());
            sideOffsets_.insert(frame->firstPosition(), next);
            viewport()->update();
            event->accept();
            return;
        }
    }
    QTextBrowser::wheelEvent(event);
}

void MarkdownView::passMouse(QMouseEvent* event, const std::function<void(QMouseEvent*)>& handler) {
    const int at = event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick
                       ? stripAt(event->position())
                       : pressedStrip_ >= 0 && (event->buttons() & Qt::LeftButton) ? pressedStrip_ : stripAt(event->position());
    if (event->type() == QEvent::MouseButtonPress) pressedStrip_ = at;
    const qreal offset = at >= 0 ? strips().value(at).offset : 0;
    if (offset == 0) {
        handler(event);
        return;
    }
    QMouseEvent moved(event->type(), event->position() + QPointF(offset, 0), event->scenePosition(), event->globalPosition(),
                      event->button(), event->buttons(), event->modifiers(), event->pointingDevice());
    handler(&moved);
    event->setAccepted(moved.isAccepted());
}

void MarkdownView::mousePressEvent(QMouseEvent* event) {
    passMouse(event, [this](QMouseEvent* e) { QTextBrowser::mousePressEvent(e); });
}
void MarkdownView::mouseMoveEvent(QMouseEvent* event) {
    passMouse(event, [this](QMouseEvent* e) { QTextBrowser::mouseMoveEvent(e); });
}
void MarkdownView::mouseDoubleClickEvent(QMouseEvent* event) {
    passMouse(event, [this](QMouseEvent* e) { QTextBrowser::mouseDoubleClickEvent(e); });
}
void MarkdownView::mouseReleaseEvent(QMouseEvent* event) {
    passMouse(event, [this](QMouseEvent* e) { QTextBrowser::mouseReleaseEvent(e); });
    pressedStrip_ = -1;
}

#include "moc_MarkdownView.cpp"
