#include "Quorlith/Design/QLRow.h"

#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/Typography.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

QLRow::QLRow(const QString& title, const std::optional<QString>& meta, int titleLines, QFont::Weight titleWeight,
             QWidget* leading, QWidget* trailing, QWidget* parent)
    : QWidget(parent),
      title_(new QLText(title, QLFont::body(titleWeight), QLText::Tone::primary, titleLines)),
      leadingColumn_(new QWidget),
      trailing_(trailing) {
    title_->setObjectName(QStringLiteral("title"));
    setMinimumHeight(minimumRowHeight);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 12, 0, 12);
    row->setSpacing(12);

    // The leading accessory sits in a 24-wide column, one down from the top.
    leadingColumn_->setFixedWidth(leadingWidth);
    auto* leadingLayout = new QVBoxLayout(leadingColumn_);
    leadingLayout->setContentsMargins(0, 1, 0, 0);
    leadingLayout->setSpacing(0);
    if (leading) leadingLayout->addWidget(leading, 0, Qt::AlignHCenter | Qt::AlignTop);
    leadingLayout->addStretch(1);
    row->addWidget(leadingColumn_, 0, Qt::AlignTop);
    if (!leading) leadingColumn_->setFixedHeight(0);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->setContentsMargins(0, 0, 0, 0);
    texts->addWidget(title_);
    if (meta && !meta->isEmpty()) {
        meta_ = new QLText(*meta, QLFont::footnote(), QLText::Tone::secondary, 2);
        meta_->setObjectName(QStringLiteral("meta"));
        texts->addWidget(meta_);
    }
    texts->addStretch(1);
    row->addLayout(texts, 1);
    if (trailing) row->addWidget(trailing, 0, Qt::AlignTop);
}

QLRowDivider::QLRowDivider(qreal inset, QWidget* parent) : QWidget(parent), inset_(inset) {
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void QLRowDivider::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(QRectF(inset_, 0, qMax<qreal>(0, width() - inset_), 1), Color::separator());
}

QLRowGroup::QLRowGroup(qreal inset, QWidget* parent) : QWidget(parent), inset_(inset) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

void QLRowGroup::setRows(const QList<QWidget*>& rows) {
    auto* box = static_cast<QVBoxLayout*>(layout());
    while (QLayoutItem* item = box->takeAt(0)) {
        if (QWidget* widget = item->widget()) widget->deleteLater();
        delete item;
    }
    rows_ = rows;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        box->addWidget(rows[i]);
        if (i < rows.size() - 1) box->addWidget(new QLRowDivider(inset_, this));
    }
}

QList<QLRowDivider*> QLRowGroup::dividers() const {
    QList<QLRowDivider*> found;
    for (int i = 0; i < layout()->count(); ++i)
        if (auto* divider = qobject_cast<QLRowDivider*>(layout()->itemAt(i)->widget())) found.append(divider);
    return found;
}

QLDot::QLDot(std::function<QColor()> color, qreal box, bool hollow, QWidget* parent)
    : QWidget(parent), color_(std::move(color)), box_(box), hollow_(hollow) {
    const int side = int(std::ceil(box));
    setFixedSize(side, side);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Decoration only: assistive technology skips it.
    setAccessibleName(QString());
    setAccessibleDescription(QString());
}

QLDot::QLDot(const QColor& color, qreal box, bool hollow, QWidget* parent)
    : QLDot([color] { return color; }, box, hollow, parent) {}

QSize QLDot::sizeHint() const {
    const int side = int(std::ceil(box_));
    return {side, side};
}

QRectF QLDot::dotRect() const {
    const QPointF centre(box_ / 2, box_ / 2);
    return QRectF(centre - QPointF(diameter / 2, diameter / 2), QSizeF(diameter, diameter));
}

void QLDot::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF dot = dotRect();
    if (hollow_) {
        // The ring lies inside the dot's circle, so both forms are 8 across.
        painter.setPen(QPen(color_(), ringWidth));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(dot.adjusted(ringWidth / 2, ringWidth / 2, -ringWidth / 2, -ringWidth / 2));
    } else {
        painter.setPen(Qt::NoPen);
        painter.setBrush(color_());
        painter.drawEllipse(dot);
    }
}

#include "moc_QLRow.cpp"
