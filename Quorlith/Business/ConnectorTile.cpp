/*
 * Paints a connector as one pressable tile and measures it with the same text helper it draws
 * with, so the height given to the layout fits the drawing. setConnector() swaps in newer data and
 * asks for a new layout and a repaint. caption() feeds both heightForWidth() and paintEvent(),
 * while connectorStageWords() supplies the title and the stage behind the dot. Press feedback
 * comes from PressScale, whose changes trigger repaints.
 */
#include "Quorlith/Business/ConnectorTile.h"

#include "Quorlith/BotFace/BotShapes.h"
#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/PressScale.h"
#include "Quorlith/Design/Logos.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Wire/ConnectorStage.h"

#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

namespace {
// heightForWidth() and paintEvent() both build on these sizes, so a change here moves the measured
// and the drawn layout together.
constexpr int tilePadding = 14;
constexpr int tileLogoSide = 32;
constexpr qreal tileRadius = 22;

}  // namespace

QColor ConnectorTile::dotColor(ConnectorStage stage) {
    switch (stage) {
    case ConnectorStage::connected: return Color::positive();
    case ConnectorStage::signInAgain: return Color::caution();
    // Half opacity sets a connector awaiting setup apart from the remaining stages, which use the
    // full secondary colour.
    case ConnectorStage::needsSetup: return Color::withOpacity(Color::secondary(), 0.5);
    default: return Color::secondary();
    }
}

namespace {

// The height of a text wrapped at `width`, at most `lines` lines.
int tileTextHeight(const QString& text, const QFont& font, int width, int lines) {
    // boundingRect() may return a box taller than the one it was given, because wrapped text can
    // run past it. The final min() does the limiting: with a line spacing of 18 and 3 lines, a
    // text that needs 72 is reported as 54.
    const QFontMetrics metrics(font);
    const QRect box = metrics.boundingRect(QRect(0, 0, width, metrics.lineSpacing() * lines), Qt::TextWordWrap, text);
    return std::min(box.height(), metrics.lineSpacing() * lines);
}
}  // namespace

ConnectorTile::ConnectorTile(ConnectorStatus connector, bool catchAll, QWidget* parent)
    : QAbstractButton(parent), connector_(std::move(connector)), catchAll_(catchAll) {
    setObjectName(QStringLiteral("connector.") + connector_.id);
    setAccessibleName(connector_.name + QStringLiteral(", ") + connectorStageWords(connector_).title);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Pressed, the tile shrinks and dims as icons do, drawn by the tile itself (a graphics effect
    // would keep the list's transitions off it).
    press_ = new PressScale(this, QLIconPressStyle::feel);
    // update() has several overloads; qOverload<>() picks the one without arguments.
    connect(press_, &PressScale::changed, this, qOverload<>(&QWidget::update));
}

bool ConnectorTile::hitButton(const QPoint& position) const {
    // The corners outside the curve do not count as the button, so a click there does nothing.
    return continuousRoundedRect(QRectF(rect()), tileRadius).contains(QPointF(position));
}

void ConnectorTile::setConnector(ConnectorStatus connector, bool catchAll) {
    // A refresh that brings the same data stops here, without a new layout or repaint.
    if (connector_ == connector && catchAll_ == catchAll) return;
    connector_ = std::move(connector);
    catchAll_ = catchAll;
    setObjectName(QStringLiteral("connector.") + connector_.id);
    setAccessibleName(connector_.name + QStringLiteral(", ") + connectorStageWords(connector_).title);
    updateGeometry();  // the name or the caption may wrap differently
    update();
}

QString ConnectorTile::caption() const {
    if (catchAll_) return connector_.id == QLatin1String("mcp") ? QStringLiteral("Add a server") : QStringLiteral("Add a service");
    return connectorStageWords(connector_).title;
}

// At width 240 the inner width is 212, and the fixed parts add up to 14 + 32 + 10 + 3 + 14 = 73,
// to which the name's and the caption's heights are added. The caption gets 11 less width, for the
// dot of 6 and a gap of 5. The floor of 40 keeps a very narrow width from giving the text no room
// or a negative one.
int ConnectorTile::heightForWidth(int width) const {
    const int inner = std::max(40, width - 2 * tilePadding);
    return tilePadding + tileLogoSide + 10 + tileTextHeight(connector_.name, QLFont::subheadline(QFont::DemiBold), inner, 3) + 3 +
           tileTextHeight(caption(), QLFont::caption(), inner - 11, 2) + tilePadding;
}

QSize ConnectorTile::sizeHint() const { return QSize(240, heightForWidth(240)); }

void ConnectorTile::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = QRectF(rect()).center();
    // Moving the origin to the centre, scaling and moving back makes the tile shrink towards its
    // middle, not its top left corner.
    p.translate(centre);
    p.scale(press_->scale(), press_->scale());
    p.translate(-centre);
    p.setOpacity(press_->opacity());
    // The half pixel inset puts the middle of the 1 pixel rim on pixel centres; on the bare edge,
    // half of the line would be cut off.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QPainterPath shape = continuousRoundedRect(box, tileRadius);
    // The glass: a faint ink wash with a hairline rim, a little deeper while pressed or hovered.
    const qreal wash = isDown() ? 0.10 : underMouse() ? 0.07 : 0.045;
    p.fillPath(shape, Color::withOpacity(Color::ink(), wash));
    p.setPen(QPen(Color::withOpacity(Color::ink(), hasFocus() ? 0.55 : 0.10), hasFocus() ? 2 : 1));
    p.drawPath(shape);

    const int inner = width() - 2 * tilePadding;
    LogoView::paint(p, QRectF(tilePadding, tilePadding, tileLogoSide, tileLogoSide), connector_.id, "puzzlepiece.extension");
    int y = tilePadding + tileLogoSide + 10;
    const QFont nameFont = QLFont::subheadline(QFont::DemiBold);
    p.setFont(nameFont);
    p.setPen(Color::ink());
    // Must use the same font, width and line limit as heightForWidth(), or the caption below would
    // leave the measured area.
    const int nameHeight = tileTextHeight(connector_.name, nameFont, inner, 3);
    p.drawText(QRect(tilePadding, y, inner, nameHeight), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, connector_.name);
    y += nameHeight + 3;

    const QFont captionFont = QLFont::caption(catchAll_ ? QFont::DemiBold : QFont::Normal);
    p.setFont(captionFont);
    if (catchAll_) {
        p.setPen(Color::ink());
        p.drawText(QRect(tilePadding, y, inner, QFontMetrics(captionFont).lineSpacing()), Qt::AlignLeft | Qt::AlignVCenter, caption());
        // A catch-all tile has no stage to show, so it ends here without a dot.
        return;
    }
    const ConnectorStage stage = connectorStageWords(connector_).stage;
    const int captionHeight = tileTextHeight(caption(), captionFont, inner - 11, 2);
    // The dot and the title are centred on each other: a title on two lines has the dot between them.
    p.setPen(Qt::NoPen);
    p.setBrush(dotColor(stage));
    // With a caption height of 30 the dot starts 12 below `y` and ends at 18, its middle at 15
    // like the caption's.
    p.drawEllipse(QRectF(tilePadding, y + (captionHeight - 6) / 2.0, 6, 6));
    // The pen was switched off for the dot, and QPainter draws no text without one.
    p.setPen(Color::secondary());
    p.drawText(QRect(tilePadding + 11, y, inner - 11, captionHeight), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, caption());
}

#include "moc_ConnectorTile.cpp"
