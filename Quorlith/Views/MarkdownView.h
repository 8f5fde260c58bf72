#pragma once

#include "Quorlith/Views/MarkdownText.h"

#include <QHash>
#include <QList>
#include <QRectF>
#include <QTextBrowser>
#include <QTextDocument>
#include <functional>
#include <memory>
#include <optional>

// A bot's answer on screen: one read-only, selectable text document holding every block, so a
// selection crosses paragraphs, lists, code and tables. Streaming: setText() redraws only from the
// first block that changed. Links open through the link rules (http, https, mailto); in-app links are
// handed to `linkActivated` listeners first when one is connected.
class MarkdownView final : public QTextBrowser {
    Q_OBJECT
public:
    // The blocks and inline runs come from `memo`, the account's, which outlives the view.
    explicit MarkdownView(MarkdownMemo& memo, QWidget* parent = nullptr);

    // The whole answer; what is drawn stops at MarkdownText::maxShownBytes, with the notice.
    void setText(const QString& text);
    [[nodiscard]] QString text() const { return text_; }
    [[nodiscard]] const MarkdownText::Blocks& shownBlocks() const { return shown_; }
    // How many blocks the last setText() wrote again (the rest were kept).
    [[nodiscard]] int lastRedrawnBlocks() const { return lastRedrawn_; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    // The width the answer takes without wrapping (tables at their natural column widths).
    [[nodiscard]] int naturalWidth() const;

    // A code block or a table wider than the view scrolls sideways on its own (a sideways wheel or
    // Shift with the wheel over it); the rest of the answer stays. Each such strip, in document order.
    struct Strip {
        QRectF rect;     // where it stands in the view, as wide as the view allows
        qreal natural;   // the width its content wants
        qreal offset;    // how far it is scrolled
        bool code;       // a code block (a table otherwise)
    };
    [[nodiscard]] QList<Strip> strips() const;

Q_SIGNALS:
    // Every clicked link; external ones were already handed to the desktop when allowed.
    void linkActivated(const QUrl& url);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    // Every block's layout keeps its shaped glyphs from one paint to the next.
    void keepShaped();
    // The strip under a point of the viewport (index into strips()), or -1.
    [[nodiscard]] int stripAt(const QPointF& at) const;
    // A mouse event over a scrolled strip, moved to where the document has what shows there.
    void passMouse(QMouseEvent* event, const std::function<void(QMouseEvent*)>& handler);
    // Scroll offsets of the strips, by the document position where each begins.
    QHash<int, qreal> sideOffsets_;
    int pressedStrip_ = -1;

    void rebuildFrom(int firstChanged);
    MarkdownMemo& memo_;
    QString text_;
    MarkdownText::Blocks shown_;
    QList<int> starts_;            // document position where each shown block begins
    qreal tableWidth_ = 0;
    int lastRedrawn_ = 0;
    // Heights asked for by a width other than the view's own, and the natural width, until the words
    // or the font change: a list asks for them many times a layout, and each answer lays the whole
    // document out on a copy.
    mutable QHash<int, int> heights_;
    mutable std::optional<int> naturalWidth_;
    // A copy of the document, laid out at the other width last asked of a view on screen, that takes
    // every edit the shown one takes; made again when the whole answer is written anew.
    mutable std::unique_ptr<QTextDocument> measuring_;
    // A copy laid out without wrapping, for the natural width, that takes the same edits.
    mutable std::unique_ptr<QTextDocument> unwrapped_;
};
