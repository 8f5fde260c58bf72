#include "Quorlith/Design/QLText.h"

#include "Quorlith/Design/AdaptiveColors.h"

#include <QCoreApplication>
#include <QFocusEvent>
#include <QPainter>
#include <QPointer>
#include <QTextLayout>
#include <QTimer>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace {

struct Laid {
    QStringList lines;
    bool truncated = false;
};

// Wraps text at word boundaries (inside a word only where the word alone is wider than the width) to a
// width, every line break starting a new line, keeping at most maxLines (0: all) and ending a cut text
// with an ellipsis on its last line.
Laid layOut(const QString& text, const QFont& font, qreal width, int maxLines) {
    Laid laid;
    if (text.isEmpty()) return laid;
    const qreal lineWidth = qMax<qreal>(width, 1);
    // The paragraphs are laid out one by one: a line break inside a line would otherwise be drawn as a
    // second line in the first one's box.
    QStringList lines;
    QList<qsizetype> starts;  // where each line starts in the text
    qsizetype offset = 0;
    for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
        if (paragraph.isEmpty()) {
            lines << QString();
            starts << offset;
        } else {
            QTextLayout layout(paragraph, font);
            QTextOption option;
            option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
            layout.setTextOption(option);
            layout.beginLayout();
            while (true) {
                QTextLine line = layout.createLine();
                if (!line.isValid()) break;
                line.setLineWidth(lineWidth);
                lines << paragraph.mid(line.textStart(), line.textLength());
                starts << offset + line.textStart();
            }
            layout.endLayout();
        }
        offset += paragraph.size() + 1;
    }
    const QFontMetricsF metrics(font);
    const int kept = maxLines > 0 ? qMin<int>(maxLines, int(lines.size())) : int(lines.size());
    for (int i = 0; i < kept; ++i) {
        const bool last = i == kept - 1;
        if (last && kept < lines.size()) {
            // The rest of the text goes on the last line and is cut with an ellipsis.
            const QString rest = text.mid(starts[i]).simplified();
            laid.lines << metrics.elidedText(rest, Qt::ElideRight, width);
            laid.truncated = laid.lines.constLast() != rest;
        } else {
            QString line = lines[i];
            if (metrics.horizontalAdvance(line.trimmed()) > width + 0.5) {
                line = metrics.elidedText(line.trimmed(), Qt::ElideRight, width);
                laid.truncated = true;
            }
            laid.lines << line;
        }
    }
    return laid;
}

// A control that the keyboard brings the focus to shows the whole of its cut texts, as the pointer
// does by hovering: someone who works without a mouse reads what the ellipsis hides. One watch for
// the application, made with its first text.
class WholeOnFocus final : public QObject {
public:
    static void install() {
        static QPointer<WholeOnFocus> installed;
        auto* app = QCoreApplication::instance();
        if (installed || !app) return;
        installed = new WholeOnFocus(app);
        app->installEventFilter(installed);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::FocusOut && watched == shownFor_.data()) {
            QToolTip::hideText();
            shownFor_.clear();
        }
        if (event->type() != QEvent::FocusIn || !watched->isWidgetType()) return false;
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::TabFocusReason && reason != Qt::BacktabFocusReason && reason != Qt::ShortcutFocusReason) return false;
        auto* widget = static_cast<QWidget*>(watched);
        QStringList wholes;
        QList<QLText*> texts = widget->findChildren<QLText*>();
        if (auto* itself = qobject_cast<QLText*>(widget)) texts.prepend(itself);
        for (const QLText* text : texts)
            if (text->isVisible() && text->isCut()) wholes.append(text->text());
        if (wholes.isEmpty()) return false;
        // Once the focus has settled: a tip shown while the focus moves is taken down by the move.
        shownFor_ = widget;
        QTimer::singleShot(0, widget, [this, widget, whole = wholes.join(QLatin1Char('\n'))] {
            if (shownFor_ == widget && widget->hasFocus())
                QToolTip::showText(widget->mapToGlobal(QPoint(0, widget->height())), whole, widget);
        });
        return false;
    }

private:
    using QObject::QObject;
    QPointer<QWidget> shownFor_;
};

}

QLText::QLText(const QString& text, const QFont& font, Tone tone, int maxLines, QWidget* parent)
    : QWidget(parent), text_(text), font_(font), tone_(tone), maxLines_(maxLines) {
    WholeOnFocus::install();
    setAccessibleName(text);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

const QLText::Laid& QLText::laidAt(qreal width) const {
    for (const auto& [at, laid] : laid_)
        if (at == width) return laid;
    const ::Laid made = layOut(text_, fittedFont(width), width, maxLines_);
    if (laid_.size() >= 2) laid_.removeFirst();
    laid_.append({width, Laid{made.lines, made.truncated}});
    return laid_.constLast().second;
}

void QLText::forgetLaid() { laid_.clear(); }

void QLText::setText(const QString& text) {
    if (text == text_) return;
    forgetLaid();
    // A one-line text that keeps its size asks for no new layout: a count that ticks every second would
    // otherwise lay out its whole page each time.
    const bool oneLine = maxLines_ == 1 && minimumScale_ >= 1.0 && !text_.isEmpty() && !text.isEmpty();
    const QSize before = oneLine ? sizeHint() : QSize();
    text_ = text;
    setAccessibleName(text);
    if (!oneLine || sizeHint() != before) updateGeometry();
    showWholeWhenCut();
    update();
}

void QLText::setTone(Tone tone) {
    tone_ = tone;
    update();
}

void QLText::setColor(std::optional<QColor> color) {
    color_ = color;
    update();
}

void QLText::setMaxLines(int lines) {
    maxLines_ = lines;
    forgetLaid();
    updateGeometry();
    showWholeWhenCut();
    update();
}

void QLText::setAlignment(Qt::Alignment alignment) {
    alignment_ = alignment;
    update();
}

void QLText::setMinimumScaleFactor(qreal factor) {
    minimumScale_ = factor;
    forgetLaid();
    showWholeWhenCut();
    update();
}

void QLText::setTextFont(const QFont& font) {
    font_ = font;
    forgetLaid();
    updateGeometry();
    showWholeWhenCut();
    update();
}

QColor QLText::toneColor(Tone tone) {
    switch (tone) {
    case Tone::primary: return Color::primary();
    case Tone::secondary: return Color::secondary();
    case Tone::tertiary: return Color::tertiary();
    case Tone::red: return Color::red();
    case Tone::paper: return Color::paper();
    }
    return Color::primary();
}

QColor QLText::color() const { return color_.value_or(toneColor(tone_)); }

void QLText::setStrikeTone(std::optional<Tone> tone) {
    if (tone == strikeTone_) return;
    strikeTone_ = tone;
    update();
}

QFont QLText::fittedFont(qreal width) const {
    if (minimumScale_ >= 1.0 || maxLines_ != 1 || text_.isEmpty()) return font_;
    const qreal natural = QFontMetricsF(font_).horizontalAdvance(text_);
    if (natural <= width) return font_;
    const qreal factor = qMax(minimumScale_, width / natural);
    QFont smaller = font_;
    const int base = font_.pixelSize() > 0 ? font_.pixelSize() : qRound(font_.pointSizeF());
    smaller.setPixelSize(qMax(1, int(std::floor(base * factor))));
    return smaller;
}

QStringList QLText::shownLines(qreal width) const { return laidAt(width).lines; }

bool QLText::isTruncated(qreal width) const { return laidAt(width).truncated; }

namespace {

// The width the words have: the box less its contents margins.
qreal textWidth(const QWidget& text) {
    const QMargins margins = text.contentsMargins();
    return qMax(0, text.width() - margins.left() - margins.right());
}

}  // namespace

QSize QLText::sizeHint() const {
    const QMargins margins = contentsMargins();
    const QFontMetricsF metrics(font_);
    qreal widest = 0;
    int lines = 0;
    for (const QString& line : text_.split(QLatin1Char('\n'))) {
        widest = qMax(widest, metrics.horizontalAdvance(line));
        ++lines;
    }
    if (maxLines_ > 0) lines = qMin(lines, maxLines_);
    // The text's contents margins are room around it, as a layout's are.
    return {int(std::ceil(widest)) + margins.left() + margins.right(),
            int(std::ceil(metrics.lineSpacing() * qMax(lines, text_.isEmpty() ? 0 : 1))) + margins.top() + margins.bottom()};
}

QSize QLText::minimumSizeHint() const {
    const QMargins margins = contentsMargins();
    return {margins.left() + margins.right(),
            (text_.isEmpty() ? 0 : int(std::ceil(QFontMetricsF(font_).lineSpacing()))) + margins.top() + margins.bottom()};
}

int QLText::heightForWidth(int width) const {
    const QMargins margins = contentsMargins();
    const qreal room = qMax(0, width - margins.left() - margins.right());
    const QFont font = fittedFont(room);
    const int lines = int(laidAt(room).lines.size());
    return int(std::ceil(QFontMetricsF(font).lineSpacing() * lines)) + margins.top() + margins.bottom();
}

QStringList QLText::paintedLines() const {
    const qreal room = textWidth(*this);
    const QStringList& lines = laidAt(room).lines;
    const qreal spacing = QFontMetricsF(fittedFont(room)).lineSpacing();
    const QMargins margins = contentsMargins();
    const int tall = height() - margins.top() - margins.bottom();
    // Room for at least one line: a box lower than that still shows the start, clipped.
    const int fit = qMax(1, int(std::floor((tall + 0.5) / spacing)));
    if (fit >= lines.size()) return lines;
    return layOut(text_, fittedFont(room), room, fit).lines;
}

void QLText::showWholeWhenCut() {
    const qreal room = textWidth(*this);
    const bool cut = !text_.isEmpty() && room > 0 && (isTruncated(room) || paintedLines().size() < laidAt(room).lines.size());
    // A tooltip of the caller's own stays as it is.
    if (cut && (toolTip().isEmpty() || toolTip() == shownTip_)) {
        shownTip_ = text_;
        setToolTip(text_);
    } else if (!cut && !shownTip_.isEmpty() && toolTip() == shownTip_) {
        shownTip_.clear();
        setToolTip(QString());
    }
}

void QLText::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    showWholeWhenCut();
}

void QLText::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect inside = contentsRect();
    painter.translate(inside.topLeft());
    const qreal room = textWidth(*this);
    QFont font = fittedFont(room);
    // A strike of its own tone is drawn below, over letters drawn without one.
    if (strikeTone_) font.setStrikeOut(false);
    painter.setFont(font);
    painter.setPen(color());
    const QFontMetricsF metrics(font);
    const QStringList lines = paintedLines();
    const qreal total = metrics.lineSpacing() * lines.size();
    // A text taller than its box starts at the top, so its first line is the one always seen.
    const qreal spare = qMax<qreal>(0, inside.height() - total);
    qreal y = alignment_ & Qt::AlignVCenter ? spare / 2 : alignment_ & Qt::AlignBottom ? spare : 0;
    const int horizontal = int(alignment_ & Qt::AlignHorizontal_Mask);
    for (const QString& line : lines) {
        const QRectF box(0, y, room, metrics.lineSpacing());
        QRectF drawn;
        painter.drawText(box, horizontal | Qt::AlignVCenter, line, &drawn);
        if (strikeTone_ && !line.isEmpty()) {
            const qreal baseline = drawn.top() + metrics.ascent();
            const qreal at = baseline - metrics.strikeOutPos();
            painter.save();
            painter.setPen(QPen(toneColor(*strikeTone_), std::max<qreal>(1.0, metrics.lineWidth())));
            painter.drawLine(QPointF(drawn.left(), at), QPointF(drawn.right(), at));
            painter.restore();
        }
        y += metrics.lineSpacing();
    }
}

#include "moc_QLText.cpp"
