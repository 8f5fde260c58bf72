#include "Quorlith/Views/MarkdownView.h"

#include "Quorlith/Platform/ExternalLink.h"

#include <QAbstractTextDocumentLayout>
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
    });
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

#include "moc_MarkdownView.cpp"
