/*
 * Draws a column of question bubbles and reply bars in place of chat messages, with a highlight
 * band over them. The geometry is not stored: both the size hint and the painting work it out
 * afresh from the current font and turn count, so the height asked for matches what is drawn. The
 * width only moves the bubbles sideways.
 */
#include "Quorlith/ChatScreen/ChatSkeleton.h"

#include "Quorlith/BotFace/BotLook.h"
#include "Quorlith/Design/ColorHelpers.h"
#include "Quorlith/Design/ContinuousShapes.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>
#include <cmath>

namespace {

const QString evenQuestion = QStringLiteral("A question you asked");
const QString oddQuestion = QStringLiteral("Another short question");
const QString replyFirst = QStringLiteral("The reply is on its way to this chat now");
const QString replySecond = QStringLiteral("with a second line of words");
// How strongly a redacted line is drawn.
constexpr qreal barOpacity = 0.16;

}

// --- ChatSkeleton -----------------------------------------------------------------------------------

ChatSkeleton::ChatSkeleton(int turns, const QString& mainBotHex, bool reduceMotion, QWidget* parent)
    : QWidget(parent), turns_(std::max(0, turns)), fill_(colorFromHex(ColorHelpers::readableFill(mainBotHex).first)), shimmer_(new Shimmer(*this, reduceMotion)) {
    setObjectName(QStringLiteral("chat.skeleton"));
    setAccessibleName(QStringLiteral("Catching up"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ChatSkeleton::setMainBotHex(const QString& hex) {
    const QColor fill = colorFromHex(ColorHelpers::readableFill(hex).first);
    // Compared after the readable fill is worked out, so two colours that end in the same fill
    // cause no repaint.
    if (fill == fill_) return;
    fill_ = fill;
    update();
}

QList<ChatSkeleton::Shape> ChatSkeleton::shapes() const {
    // Each text is a bar as wide as its words; 22 between every child, 6 between the reply lines.
    const QFontMetricsF fm(font());
    const qreal line = fm.height();
    QList<Shape> out;
    qreal y = 0;
    // Nothing is added before the first shape, so the column starts at 0 whether it opens with a
    // question or a reply.
    auto gap = [&] { if (!out.isEmpty()) y += 22; };
    for (int turn = 0; turn < turns_; ++turn) {
        // A single turn shows only its reply; from two turns on, every turn has its question too.
        if (!(turns_ < 2 && turn == 0)) {
            gap();
            const QString words = turn % 2 == 0 ? evenQuestion : oddQuestion;
            // 14 on each side and, below, 10 above and beneath; the painting insets the bubble by
            // the same amounts to place the words, so change them together.
            const qreal w = fm.horizontalAdvance(words) + 28;
            const qreal h = line + 20;
            // Right-aligned, but never starting left of 48: a bubble 190 wide starts at 210 in a
            // width of 400, and at 48 in a width of 200.
            out.append({Shape::Kind::question, QRectF(std::max(48.0, width() - w), y, w, h), words});
            y += h;
        }
        gap();
        out.append({Shape::Kind::replyLine, QRectF(14, y, fm.horizontalAdvance(replyFirst), line), replyFirst});
        y += line + 6;
        out.append({Shape::Kind::replyLine, QRectF(14, y, fm.horizontalAdvance(replySecond), line), replySecond});
        y += line;
    }
    return out;
}

QSize ChatSkeleton::sizeHint() const {
    const QList<Shape> all = shapes();
    // The last shape is also the lowest. With a line height of 16, one turn gives 16 + 6 + 16 =
    // 38; no turns give 0.
    return {480, all.isEmpty() ? 0 : int(std::ceil(all.last().rect.bottom()))};
}

void ChatSkeleton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(shimmer_->opacity());
    // The highlight shows through the drawn shapes as much as they are drawn: fully over the bubbles,
    // as faintly as the bars over the bars.
    QPainterPath bubbles;
    QPainterPath bars;
    QColor bar = palette().color(QPalette::Text);
    bar.setAlphaF(barOpacity);
    for (const Shape& s : shapes()) {
        QPainterPath path;
        if (s.kind == Shape::Kind::question) {
            // The question bubble: radius 20, continuous corners.
            path = continuousRoundedRect(s.rect, 20);
            p.fillPath(path, fill_);
            // The redacted words inside the bubble.
            QPainterPath words;
            words.addRoundedRect(s.rect.adjusted(14, 10, -14, -10), 4, 4);
            QColor onFill(255, 255, 255, 90);
            p.fillPath(words, onFill);
            bubbles.addPath(path);
        } else {
            path.addRoundedRect(s.rect, 4, 4);
            p.fillPath(path, bar);
            bars.addPath(path);
        }
    }
    if (!shimmer_->reduceMotion()) {
        const QLinearGradient band = shimmer_->band(width());
        p.fillPath(bubbles, band);
        // Setting the opacity replaces the earlier value, so the shimmer's own opacity has to be
        // multiplied in again.
        p.setOpacity(shimmer_->opacity() * barOpacity);
        p.fillPath(bars, band);
    }
}

#include "moc_ChatSkeleton.cpp"
