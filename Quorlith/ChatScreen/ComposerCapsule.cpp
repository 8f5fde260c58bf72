#include "Quorlith/ChatScreen/ComposerCapsule.h"

#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/ContinuousShapes.h"
#include "Quorlith/Design/Transitions.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

namespace {

QLMotion::Animation capsuleMotion() { return QLMotion::spring(ComposerCapsule::response, ComposerCapsule::damping); }

}

ComposerCapsule::ComposerCapsule(const LowPower* power, QWidget* parent)
    : QWidget(parent), power_(power), rows_(new QWidget(this)) {
    setObjectName(QStringLiteral("composer.capsule"));
    // Its height is its rows' (or the one a change of it has reached), never what the column spares.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    rows_->setObjectName(QStringLiteral("composer.rows"));
    column_ = new QVBoxLayout(rows_);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(spacing);
    // The rows' layout tells of their new height here, shown or not.
    rows_->installEventFilter(this);
}

void ComposerCapsule::addRow(QWidget* row) {
    row->setParent(rows_);
    column_->addWidget(row);
    row->installEventFilter(this);
}

int ComposerCapsule::rowsHeight(int width) const {
    const int inner = std::max(0, width - 2 * padding);
    const int forWidth = rows_->hasHeightForWidth() ? rows_->heightForWidth(inner) : -1;
    return forWidth >= 0 ? forWidth : rows_->sizeHint().height();
}

QSize ComposerCapsule::sizeHint() const {
    const QSize rows = rows_->sizeHint();
    return {rows.width() + 2 * padding, rowsHeight(rows.width() + 2 * padding) + 2 * padding};
}

QSize ComposerCapsule::minimumSizeHint() const {
    return rows_->minimumSizeHint().grownBy(QMargins(padding, padding, padding, padding));
}

bool ComposerCapsule::hasHeightForWidth() const { return rows_->hasHeightForWidth(); }

int ComposerCapsule::heightForWidth(int width) const { return rowsHeight(width) + 2 * padding; }

bool ComposerCapsule::eventFilter(QObject* watched, QEvent* event) {
    if (watched == rows_) {
        // The rows' layout has taken the change: their new height is known.
        if (event->type() == QEvent::LayoutRequest) QMetaObject::invokeMethod(this, [this] { refit(); }, Qt::QueuedConnection);
    } else if (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent) {
        rowsChanged_ = true;
        // Off screen no layout tells of it, and nothing is to move: the column reads the new height.
        if (!isVisible()) {
            rowsChanged_ = false;
            updateGeometry();
        }
    }
    return QWidget::eventFilter(watched, event);
}

bool ComposerCapsule::event(QEvent* event) {
    // The rows' own widget has no layout above it to tell: it tells the capsule.
    if (event->type() == QEvent::LayoutRequest) refit();
    return QWidget::event(event);
}

void ComposerCapsule::refit() {
    const int natural = heightForWidth(width());
    const bool changing = QLTransition::running(this);
    if (rowsChanged_ || changing) {
        rowsChanged_ = false;
        // A change under way that already goes there runs on undisturbed.
        if (!(changing && natural == heading_)) {
            heading_ = natural;
            QLTransition::resize(this, {}, capsuleMotion(), power_);
        }
    } else {
        updateGeometry();
    }
    place();
}

void ComposerCapsule::place() {
    // The rows at their own height, on the bottom edge; while the capsule is smaller, their top is cut off.
    const int rows = rowsHeight(width());
    rows_->setGeometry(padding, height() - padding - rows, std::max(0, width() - 2 * padding), rows);
}

void ComposerCapsule::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

void ComposerCapsule::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath shape = continuousRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius);
    painter.fillPath(shape, Color::withOpacity(Color::paper(), 0.92));
    painter.setPen(QPen(Color::withOpacity(Color::ink(), 0.12), 1));
    painter.drawPath(shape);
}

ComposerSlot::ComposerSlot(QWidget* control, qreal farScale, const LowPower* power, QWidget* parent)
    : QWidget(parent), control_(control), farScale_(farScale), power_(power) {
    setObjectName(control->objectName() + QStringLiteral(".place"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    control_->setParent(this);
}

QSize ComposerSlot::controlSize() const {
    return control_->sizeHint().expandedTo(control_->minimumSize()).boundedTo(control_->maximumSize());
}

QSize ComposerSlot::sizeHint() const {
    const QSize control = controlSize();
    return {shown_ ? control.width() : 0, control.height()};
}

QSize ComposerSlot::minimumSizeHint() const { return sizeHint(); }

void ComposerSlot::setShown(bool shown) {
    if (shown == shown_) return;
    const QLTransition::Far far{farScale_, Qt::AlignCenter, {}, std::nullopt};
    QLTransition::resize(this, [this, shown] {
        shown_ = shown;
        if (shown) control_->show();
    }, capsuleMotion(), power_, Qt::Horizontal);
    if (shown) {
        QLTransition::arrive(control_, far, capsuleMotion(), power_);
        return;
    }
    QLTransition::leave(control_, far, capsuleMotion(), power_, [self = QPointer<ComposerSlot>(this)] {
        if (self && !self->shown_) self->control_->hide();
    });
    // Where nothing moves it is gone at once.
    if (const std::optional<QLTransition::Run> went = QLTransition::lastRun(control_); went && went->atOnce) control_->hide();
}

void ComposerSlot::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const QSize control = controlSize();
    control_->setGeometry((width() - control.width()) / 2, height() - control.height(), control.width(), control.height());
}
