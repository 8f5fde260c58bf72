/*
 * Builds list rows, the stack that separates them with dividers, and small status dots. A row can
 * be kept and refreshed: its setters compare with what is shown and change the existing widgets
 * only where something differs, making the meta line on first need. The group holds its rows
 * through its layout and replaces the whole set at once. Dividers and dots ignore the mouse and
 * fetch their colours while painting, so a dot's colour function must not be empty.
 */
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
    leadingLayout->addStretch(1);
    row->addWidget(leadingColumn_, 0, Qt::AlignTop);
    setLeading(leading);

    texts_ = new QVBoxLayout;
    texts_->setSpacing(2);
    texts_->setContentsMargins(0, 0, 0, 0);
    texts_->addWidget(title_);
    texts_->addStretch(1);
    // The title, then the meta line, then the trailing part: the order a screen reader reads them in.
    row->addLayout(texts_, 1);
    // Called once the title belongs to the row and before the trailing part does, so the child
    // order matches the reading order.
    setMeta(meta);
    if (trailing) row->addWidget(trailing, 0, Qt::AlignTop);
}

void QLRow::setTitle(const QString& title) {
    if (title_->text() != title) title_->setText(title);
}

void QLRow::setMeta(const std::optional<QString>& meta) {
    const bool shows = meta && !meta->isEmpty();
    // The meta line is made at the first non-empty text; later an empty one only hides it, so a
    // pointer from metaText() stays valid.
    if (!meta_) {
        if (!shows) return;
        meta_ = new QLText(*meta, QLFont::footnote(), QLText::Tone::secondary, 2, this);
        meta_->setObjectName(QStringLiteral("meta"));
        // Under the title, above the stretch; read before the trailing part.
        texts_->insertWidget(1, meta_);
        // A meta line made after construction is the newest child; this moves it before the
        // trailing part, and stackUnder() works only among siblings.
        if (trailing_ && trailing_->parentWidget() == this) meta_->stackUnder(trailing_);
        return;
    }
    if (shows && meta_->text() != *meta) meta_->setText(*meta);
    if (meta_->isHidden() == shows) meta_->setVisible(shows);
}

void QLRow::setLeading(QWidget* leading) {
    // Without this check, passing the current accessory again would schedule it for deletion while
    // it is still in use.
    if (leading == leading_) return;
    auto* column = static_cast<QVBoxLayout*>(leadingColumn_->layout());
    if (leading_) {
        leading_->hide();
        column->removeWidget(leading_);
        // Deletion waits for the event loop, so the call may come from a signal of the old
        // accessory itself.
        leading_->deleteLater();
    }
    leading_ = leading;
    if (leading) {
        column->insertWidget(0, leading, 0, Qt::AlignHCenter | Qt::AlignTop);
        // Lifts the fixed height of 0 that an earlier call without an accessory left.
        leadingColumn_->setMinimumHeight(0);
        leadingColumn_->setMaximumHeight(QWIDGETSIZE_MAX);
        leading->show();
    } else {
        leadingColumn_->setFixedHeight(0);
    }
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

// The rows must be new widgets: those in the layout, old rows and dividers alike, are scheduled
// for deletion first, so a row passed again would vanish too.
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

// Reads the layout and not the children, as dividers replaced by setRows() stay children until
// their deletion runs.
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

// Wraps a copy of the colour, which therefore stays fixed through a change of appearance.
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
        // Half the ring's width on each side leaves a path 6.5 across; the 1.5 stroke brings it
        // back to 8.
        painter.drawEllipse(dot.adjusted(ringWidth / 2, ringWidth / 2, -ringWidth / 2, -ringWidth / 2));
    } else {
        painter.setPen(Qt::NoPen);
        painter.setBrush(color_());
        painter.drawEllipse(dot);
    }
}

#include "moc_QLRow.cpp"
