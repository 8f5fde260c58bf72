#include "Quorlith/ChatScreen/AttachmentThumb.h"

#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/ContinuousShapes.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/QLIconButton.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Platform/ImageDecode.h"

#include <QPainter>
#include <QPainterPath>

namespace {
constexpr int removeTarget = 32;
constexpr qreal corner = 12;
constexpr int chipPadding = 10;
// The chip's symbol at its words' size.
int chipSymbol() { return QLFont::caption().pixelSize(); }
constexpr int chipGap = 4;
}

AttachmentThumb::AttachmentThumb(AskTurnBody::File file, std::function<void()> remove, QWidget* parent)
    : QWidget(parent), file_(std::move(file)), image_(previewImage(file_)) {
    setObjectName(QStringLiteral("composer.attachment"));
    setAccessibleName(file_.name);
    // The remove glyph at 20 points: a disc in the label colour whose cross shows the background colour
    // drawn under it (see paintEvent), centred in its 32-point target.
    remove_ = new QLIconButton("xmark.circle.fill", QString(QStringLiteral("Remove ") + file_.name), QLIconSize::regular, false, QLButtonPhase::idle(),
                               std::nullopt, std::move(remove), this);
    remove_->setObjectName(QStringLiteral("composer.attachment.remove"));
    remove_->setFixedSize(removeTarget, removeTarget);
    setFixedSize(sizeHint());
}

std::optional<QImage> AttachmentThumb::previewImage(const AskTurnBody::File& file) {
    if (!file.type.startsWith(QLatin1String("image"))) return std::nullopt;
    const QByteArray::FromBase64Result decoded =
        QByteArray::fromBase64Encoding(file.data.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return std::nullopt;
    QImage image = ImageDecode::fromBytes(*decoded);
    if (image.isNull()) return std::nullopt;
    return image;
}

QSize AttachmentThumb::sizeHint() const {
    int width = side;
    if (!image_) {
        const QFontMetrics metrics(QLFont::caption());
        width = chipPadding + chipSymbol() + chipGap + metrics.horizontalAdvance(file_.name) + chipPadding;
    }
    return {width + overhang, side + overhang};
}

QRectF AttachmentThumb::previewRect() const { return {0, qreal(overhang), qreal(width() - overhang), qreal(side)}; }

void AttachmentThumb::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const QRectF preview = previewRect();
    remove_->move(qRound(preview.right() - removeTarget + overhang), qRound(preview.top() - overhang));
}

void AttachmentThumb::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF preview = previewRect();
    const QPainterPath shape = continuousRoundedRect(preview, corner);
    // The remove glyph's cross is cut out of its disc: the background colour under it makes the cross
    // that colour, whatever the thumbnail behind, so it stands out of the label-coloured disc in either
    // appearance. Drawn last, over the preview, just inside the disc.
    const auto crossUnderlay = [this](QPainter& p) {
        const QRectF glyph = remove_->glyphFrame().translated(remove_->pos());
        const qreal disc = remove_->symbolPointSize() * 0.8;
        p.save();
        p.setClipping(false);
        p.setPen(Qt::NoPen);
        p.setBrush(Color::paper());
        p.drawEllipse(QRectF(glyph.center() - QPointF(disc / 2, disc / 2), QSizeF(disc, disc)));
        p.restore();
    };
    if (image_) {
        // Aspect fill: the image covers the square, its overflow clipped by the rounded shape.
        const QSizeF covered = QSizeF(image_->size()).scaled(preview.size(), Qt::KeepAspectRatioByExpanding);
        const QRectF target(preview.center() - QPointF(covered.width() / 2, covered.height() / 2), covered);
        painter.setClipPath(shape);
        painter.drawImage(target, *image_);
        crossUnderlay(painter);
        return;
    }
    // The chip: "doc" and the name on one line, outlined by a hairline inside the border.
    painter.setPen(QPen(Color::separator(), 0.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(continuousRoundedRect(preview.adjusted(0.25, 0.25, -0.25, -0.25), corner));
    const QRectF symbol(preview.left() + chipPadding, preview.center().y() - chipSymbol() / 2.0, chipSymbol(), chipSymbol());
    QLGlyph::paint(painter, symbol, "doc", false, Color::primary());
    painter.setPen(Color::primary());
    painter.setFont(QLFont::caption());
    const QRectF text(symbol.right() + chipGap, preview.top(), preview.right() - chipPadding - symbol.right() - chipGap,
                      preview.height());
    painter.drawText(text, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, file_.name);
    crossUnderlay(painter);
}

#include "moc_AttachmentThumb.cpp"
