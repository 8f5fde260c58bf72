/*
 * Draws a checkable capsule button and asks the layout for exactly the width its content needs.
 * show() stores the title, symbol and count, puts the selection into the button's checked state,
 * and requests a new layout and a repaint. sizeHint() and paintEvent() then walk the same row from
 * left to right with the same fonts, gap and inset, so a change to one walk has to be made in the
 * other or the text no longer fits the capsule.
 */
#include "Quorlith/Business/ConnectorChip.h"

#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/FocusRing.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/PressScale.h"
#include "Quorlith/Design/Typography.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {
constexpr qreal inset = 12;
constexpr qreal gap = 6;

QFont titleFont(bool selected) { return QLFont::subheadline(selected ? QFont::DemiBold : QFont::Normal); }
QFont countFont() { return QLFont::monospacedDigits(QLFont::caption(QFont::DemiBold)); }
qreal symbolSide() { return QLFont::footnote(QFont::DemiBold).pixelSize(); }
}  // namespace

ConnectorChip::ConnectorChip(QWidget* parent) : QAbstractButton(parent) {
    setCheckable(true);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_Hover);
    QLIconPressStyle::apply(this);
}

void ConnectorChip::show(const QString& title, std::optional<SymbolName> symbol, int count, bool selected) {
    // Worked out before the fields are overwritten, because it compares the new values with the
    // old ones. The symbol counts by presence alone: symbols share one square side, so swapping
    // one for another leaves the width unchanged.
    const bool resized = title != title_ || count != count_ || selected != isChecked() || symbol.has_value() != symbol_.has_value();
    title_ = title;
    symbol_ = symbol;
    count_ = count;
    // setChecked() emits toggled() when the state changes, so the three fields are set first and a
    // slot that reads them finds the new values.
    setChecked(selected);
    setText(title);
    setAccessibleName(title + QStringLiteral(", ") + QString::number(count));
    if (resized) updateGeometry();
    update();
}

qreal ConnectorChip::digitCell() {
    const QFontMetricsF metrics(countFont());
    qreal widest = 0;
    for (char digit = '0'; digit <= '9'; ++digit) widest = std::max(widest, metrics.horizontalAdvance(QLatin1Char(digit)));
    return std::ceil(widest);
}

// Example: with no symbol, a title 80 wide and a count of 12 in cells of 8, the width is 80 + 6 +
// 2 * 8 = 102, and sizeHint() adds two insets of 12 to make 126.
qreal ConnectorChip::contentWidth() const {
    qreal width = 0;
    if (symbol_) width += symbolSide() + gap;
    width += QFontMetricsF(titleFont(isChecked())).horizontalAdvance(title_) + gap;
    width += digitCell() * QString::number(count_).size();
    return std::ceil(width);
}

QSize ConnectorChip::sizeHint() const { return {int(contentWidth() + 2 * inset), int(frameHeight)}; }

QRectF ConnectorChip::capsuleRect() const {
    return QRectF(0, (height() - capsuleHeight) / 2, width(), capsuleHeight).adjusted(0.5, 0.5, -0.5, -0.5);
}

void ConnectorChip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF capsule = capsuleRect();
    const qreal radius = capsule.height() / 2;
    QPainterPath shape;
    shape.addRoundedRect(capsule, radius, radius);
    const bool selected = isChecked();
    if (selected) {
        painter.fillPath(shape, Color::ink());
    } else {
        // Plain glass: a faint ink wash with a hairline rim, a little deeper under the pointer.
        painter.fillPath(shape, Color::withOpacity(Color::ink(), underMouse() ? 0.07 : 0.045));
        painter.setPen(QPen(Color::separator(), 1));
        painter.drawPath(shape);
    }
    const QColor content = selected ? Color::paper() : Color::ink();
    qreal x = inset;
    const qreal middle = capsule.center().y();
    if (symbol_) {
        const qreal side = symbolSide();
        Glyphs::paint(painter, QRectF(x, middle - side / 2, side, side), *symbol_, content);
        x += side + gap;
    }
    const QFont title = titleFont(selected);
    const QFontMetricsF titleMetrics(title);
    painter.setFont(title);
    painter.setPen(content);
    const qreal titleWidth = titleMetrics.horizontalAdvance(title_);
    // The extra unit of width keeps rounding from cutting off the last glyph.
    painter.drawText(QRectF(x, capsule.top(), titleWidth + 1, capsule.height()), Qt::AlignLeft | Qt::AlignVCenter, title_);
    x += titleWidth + gap;
    // The count in the kit's figures of one width.
    painter.setFont(countFont());
    painter.setPen(Color::withOpacity(content, 0.7));
    const QString number = QString::number(count_);
    painter.drawText(QRectF(x, capsule.top(), digitCell() * number.size() + 1, capsule.height()), Qt::AlignLeft | Qt::AlignVCenter, number);
    if (FocusRing::shows(this)) FocusRing::paint(painter, capsule, radius, palette());
}

void ConnectorChip::keyPressEvent(QKeyEvent* event) {
    // Keys that the focus ring helper does not take go on to the base class, which is what makes
    // Space press the button.
    if (!FocusRing::pressOnReturn(this, event)) QAbstractButton::keyPressEvent(event);
}

// The wash of an unchosen chip depends on underMouse(), so the pointer's coming and going must
// lead to a repaint.
void ConnectorChip::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    update();
}

void ConnectorChip::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    update();
}

#include "moc_ConnectorChip.cpp"
