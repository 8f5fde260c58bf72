#include "Quorlith/Views/MarkdownView.h"

#include "Quorlith/Platform/ExternalLink.h"
#include "Quorlith/Wire/ServerText.h"

#include <QAbstractTextDocumentLayout>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <cmath>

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
    const MarkdownText::Blocks next = memo_.blocks(replaceLegacyDomains(text));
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

    QTextDocument* doc = document();
    QTextCursor cursor(doc);
    if (firstChanged <= 0 || firstChanged >= starts_.size()) {
        if (firstChanged > 0 && firstChanged == starts_.size()) {
            cursor.movePosition(QTextCursor::End);
        } else {
            doc->clear();
            starts_.clear();
            firstChanged = 0;
        }
    } else {
        cursor.setPosition(starts_[firstChanged]);
        cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        starts_.resize(firstChanged);
    }
    cursor.beginEditBlock();
    for (int i = firstChanged; i < shown_.size(); ++i) {
        starts_.append(cursor.position());
        MarkdownText::renderBlocks(memo_, cursor, {shown_[i]}, style, tableWidth_);
    }
    cursor.endEditBlock();
    lastRedrawn_ = int(shown_.size()) - firstChanged;
    updateGeometry();
}

int MarkdownView::heightForWidth(int width) const {
    if (const auto known = heights_.constFind(width); known != heights_.cend()) return *known;
    QTextDocument* doc = document()->clone();
    doc->setTextWidth(width);
    const int h = int(std::ceil(doc->size().height()));
    delete doc;
    // A handful of widths are asked while a list settles; more than that means a resize in progress.
    if (heights_.size() >= 8) heights_.clear();
    heights_.insert(width, h);
    return h;
}

int MarkdownView::naturalWidth() const {
    if (naturalWidth_) return *naturalWidth_;
    QTextDocument* doc = document()->clone();
    doc->setTextWidth(-1);
    const int w = int(std::ceil(doc->idealWidth()));
    delete doc;
    naturalWidth_ = w;
    return w;
}

void MarkdownView::changeEvent(QEvent* event) {
    QTextBrowser::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        heights_.clear();
        naturalWidth_.reset();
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
