/*
 * Shows a node's name, a line and an optional status on a glass panel, and turns input into two
 * signals, tapped and swiped. A left press stores its position, moves decide whether it has become
 * a drag, and the release emits at most one signal. The keyboard reaches tapped directly, without
 * touching the press state. Gaining or losing focus only triggers a repaint, which draws or omits
 * the ring.
 */
#include "Quorlith/Graph/OrbitNodeCard.h"

#include "Quorlith/Design/FocusRing.h"
#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Graph/OrbitGlass.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// The trailing chevron: the symbol at the footnote size (semibold), tertiary.
class Chevron final : public QWidget {
public:
    explicit Chevron(QWidget* parent) : QWidget(parent) {
        const int side = QLFont::footnote(QFont::DemiBold).pixelSize();
        setFixedSize(side, side);
        // Lets presses on the chevron fall through to the card, as the texts do, so the whole
        // surface acts as one button.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        Glyphs::paint(painter, rect(), "chevron.right", Color::tertiary());
    }
};

}

OrbitNodeCard::OrbitNodeCard(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("orbit.card"));
    setAttribute(Qt::WA_TranslucentBackground);
    setMaximumWidth(maximumCardWidth);
    setCursor(Qt::PointingHandCursor);
    // Tab reaches the card and Return or Space opens the node; a click leaves the keys with the view.
    setFocusPolicy(Qt::TabFocus);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(12);
    auto* column = new QVBoxLayout();
    column->setSpacing(4);
    name_ = new QLText({}, QLFont::headline(), QLText::Tone::primary, 2, this);
    name_->setObjectName(QStringLiteral("orbit.card.name"));
    line_ = new QLText({}, QLFont::footnote(), QLText::Tone::secondary, 0, this);
    line_->setObjectName(QStringLiteral("orbit.card.line"));
    status_ = new QLText({}, QLFont::footnote(), QLText::Tone::secondary, 0, this);
    status_->setObjectName(QStringLiteral("orbit.card.status"));
    for (QLText* text : {name_, line_, status_}) {
        text->setAttribute(Qt::WA_TransparentForMouseEvents);
        column->addWidget(text);
    }
    row->addLayout(column, 1);
    row->addWidget(new Chevron(this), 0, Qt::AlignTop);
}

// No status hides its label; an empty string still counts as a status and keeps it visible. The
// accessible description skips empty parts, so no stray comma is read out.
void OrbitNodeCard::setTexts(const QString& name, const QString& line, const std::optional<QString>& status) {
    name_->setText(name);
    line_->setText(line);
    status_->setText(status.value_or(QString()));
    status_->setVisible(status.has_value());
    setAccessibleName(name);
    QStringList said{line};
    if (status) said << *status;
    said.removeAll(QString());
    setAccessibleDescription(said.join(QStringLiteral(", ")));
    updateGeometry();
}

QString OrbitNodeCard::name() const { return name_->text(); }
QString OrbitNodeCard::line() const { return line_->text(); }
std::optional<QString> OrbitNodeCard::status() const {
    // Asks whether the label itself is hidden. Its visibility would not do, since that is also
    // false while the card as a whole is not shown.
    return status_->isHidden() ? std::nullopt : std::optional<QString>(status_->text());
}

void OrbitNodeCard::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    // Global coordinates keep the measured distance right even if the card itself moves during the
    // gesture.
    pressedAt_ = event->globalPosition();
    dragging_ = false;
}

void OrbitNodeCard::mouseMoveEvent(QMouseEvent* event) {
    if (!pressedAt_) return;
    const QPointF moved = event->globalPosition() - *pressedAt_;
    // Never set back during the gesture: a pointer that passes swipeStart and returns still ends
    // as a swipe, not a tap.
    if (std::hypot(moved.x(), moved.y()) > swipeStart) dragging_ = true;
}

void OrbitNodeCard::mouseReleaseEvent(QMouseEvent* event) {
    if (!pressedAt_ || event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
    const QPointF moved = event->globalPosition() - *pressedAt_;
    // Cleared before either signal goes out, so a slot finds the gesture finished.
    pressedAt_.reset();
    // The distance is tested again because the release can lie further out than the last move that
    // was reported.
    if (dragging_ || std::hypot(moved.x(), moved.y()) > swipeStart) {
        dragging_ = false;
        Q_EMIT swiped(moved);
    } else if (rect().contains(event->position().toPoint())) {
        Q_EMIT tapped();
    }
}

void OrbitNodeCard::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    // With a modifier held these keys go to the base class, like any other key.
    if (event->modifiers() == Qt::NoModifier && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space)) {
        event->accept();
        Q_EMIT tapped();
        return;
    }
    QWidget::keyPressEvent(event);
}

void OrbitNodeCard::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    // The ring depends on hasFocus, so the card has to be repainted when the focus comes, and
    // again when it goes.
    update();
}

void OrbitNodeCard::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    update();
}

void OrbitNodeCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    OrbitGlass::paint(painter, rect(), 26);
    // While the card has the keys: a ring in the desktop's highlight along its edge.
    if (hasFocus()) {
        // The same radius as the glass above, so that the ring follows its corners; change both
        // together.
        FocusRing::paint(painter, QRectF(rect()), 26, palette());
    }
}

#include "moc_OrbitNodeCard.cpp"
