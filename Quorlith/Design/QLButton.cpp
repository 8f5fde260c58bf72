/*
 * Sizes and paints a capsule button from its style, with the label, symbol, checkmark and focus
 * ring drawn in one pass under the same press scale, opacity and sideways offset. The spinner is a
 * child widget instead, so setOverlay places it by hand and is run again whenever the size or the
 * offset changes. A default button also filters its window's key presses, which showEvent sets up,
 * so that Return clicks it from elsewhere in the window.
 */
#include "Quorlith/Design/QLButton.h"

#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/FocusRing.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/KitAccessibility.h"
#include "Quorlith/Design/PressScale.h"
#include "Quorlith/Design/QLSpinner.h"
#include "Quorlith/Design/Transitions.h"
#include "Quorlith/Design/Typography.h"

#include <algorithm>
#include <QEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {
constexpr qreal symbolSpacing = 6;
}

QFont QLButtonStyle::font() const {
    switch (kind) {
    case QLButtonKind::primary: return QLFont::body(QFont::DemiBold);
    case QLButtonKind::tertiary: return QLFont::subheadline(QFont::DemiBold);
    case QLButtonKind::secondary:
    case QLButtonKind::destructive:
        return size == QLButtonSize::regular ? QLFont::body(QFont::Medium) : QLFont::subheadline(QFont::Medium);
    }
    return QLFont::body();
}

qreal QLButtonStyle::capsuleHeight() const {
    // Tertiary is tested first, so it has no capsule even when the style sets a height. An
    // explicit height then beats the compact 32, and the kind matters only at regular size.
    if (kind == QLButtonKind::tertiary) return 0;
    if (height > 0) return height;
    if (size == QLButtonSize::compact) return 32;
    return kind == QLButtonKind::primary ? 50 : 44;
}

qreal QLButtonStyle::horizontalPadding() const {
    if (kind == QLButtonKind::tertiary) return 0;
    return size == QLButtonSize::regular ? 22 : 14;
}

qreal QLButtonStyle::minimumWidth() const {
    return kind == QLButtonKind::primary && size == QLButtonSize::regular && !fullWidth ? 160 : 0;
}

QColor QLButtonStyle::textColor(bool enabled, bool destructiveRole) const {
    // Only primary changes colour when disabled, from paper to ink; the fading of a disabled
    // button comes from currentOpacity.
    switch (kind) {
    case QLButtonKind::destructive: return Color::red();
    case QLButtonKind::primary: return enabled ? Color::paper() : Color::ink();
    case QLButtonKind::secondary:
    case QLButtonKind::tertiary: return destructiveRole ? Color::red() : Color::ink();
    }
    return Color::ink();
}

QLButton::QLButton(const QString& text, QLButtonStyle style, QWidget* parent)
    : QAbstractButton(parent), style_(style), press_(new PressScale(this, {QLButtonStyle::pressedScale, 0.9, 0.22, 0.7})) {
    setText(text);
    setAccessibleName(text);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    updateSizePolicy();
    KitAccessibility::install();
}

void QLButton::setButtonStyle(QLButtonStyle style) {
    style_ = style;
    updateSizePolicy();
    updateGeometry();
    update();
}

void QLButton::setSymbol(std::optional<SymbolName> symbol) {
    symbol_ = symbol;
    updateGeometry();
    update();
}

void QLButton::setDestructiveRole(bool destructive) {
    destructiveRole_ = destructive;
    update();
}

void QLButton::setDefault(bool isDefault) {
    default_ = isDefault;
    // While hidden there is nothing to do, as the next show event picks up default_. The null
    // event marks this call as a plain refresh, which skips the base class.
    if (isVisible()) showEvent(nullptr);
}

void QLButton::showEvent(QShowEvent* event) {
    if (event) QAbstractButton::showEvent(event);
    // The window is looked up at each show, since the button may have been moved to another one
    // meanwhile. A button that is no longer default gets null here, which takes its filter off the
    // old window.
    QWidget* window = default_ ? this->window() : nullptr;
    if (window == watchedWindow_) return;
    if (watchedWindow_) watchedWindow_->removeEventFilter(this);
    watchedWindow_ = window;
    if (window && window != this) window->installEventFilter(this);
}

bool QLButton::eventFilter(QObject* watched, QEvent* event) {
    // A key reaches the window only when the control that had it let it pass.
    if (default_ && watched == watchedWindow_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Enter on the number pad carries KeypadModifier, so that one is masked out; with any
        // other modifier, such as Shift+Return, the key passes on.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !(key->modifiers() & ~Qt::KeypadModifier) &&
            isVisible() && isEnabled()) {
            click();
            return true;
        }
    }
    return QAbstractButton::eventFilter(watched, event);
}

void QLButton::setLabelOpacity(qreal opacity) {
    labelOpacity_ = opacity;
    update();
}

void QLButton::setOverlay(Overlay overlay, qreal overlayScale, qreal share) {
    const bool wasBusy = overlay_ == Overlay::spinner;
    overlay_ = overlay;
    // Announced only on going into or out of the spinner, and after overlay_ is set. Repeated
    // calls with the same overlay, as during a fade, stay silent.
    if (wasBusy != (overlay == Overlay::spinner)) announceBusyChange(this);
    overlayScale_ = overlayScale;
    // An animated share may run past its end; it is used as an opacity, so it is held within 0 to
    // 1.
    overlayShare_ = std::clamp(share, 0.0, 1.0);
    if (overlay == Overlay::spinner && !spinner_) spinner_ = new QLSpinner(this);
    if (spinner_) {
        spinner_->setColor(style_.kind == QLButtonKind::primary ? Color::paper() : Color::ink());
        // Read before setVisible, which would clear the hidden state and with it the fade-in.
        const bool arriving = overlay == Overlay::spinner && spinner_->isHidden();
        spinner_->setVisible(overlay == Overlay::spinner);
        // The spinner fades in on its own short spring.
        if (arriving) QLTransition::arrive(spinner_, {}, QLMotion::spring(0.15, 1.0), nullptr);
        // The painter's translation does not move a child widget, so offset_ is added here to keep
        // the spinner with a shifted capsule.
        spinner_->move(QPoint(int(capsuleRect().center().x() - 8 + offset_), int(capsuleRect().center().y() - 8)));
    }
    update();
}

void QLButton::setHorizontalOffset(qreal offset) {
    offset_ = offset;
    if (spinner_) setOverlay(overlay_, overlayScale_, overlayShare_);
    update();
}

void QLButton::updateSizePolicy() {
    // A tertiary button stays fixed in width even when its style asks for full width.
    setSizePolicy(style_.fullWidth && style_.kind != QLButtonKind::tertiary ? QSizePolicy::Expanding : QSizePolicy::Fixed,
                  QSizePolicy::Fixed);
}

qreal QLButton::labelWidth() const {
    const QFontMetricsF metrics(style_.font());
    qreal width = metrics.horizontalAdvance(text());
    // The symbol takes a square as high as the font's line, plus the gap only when a title
    // follows: with a line height of 20 and a title 50 wide the label is 20 + 6 + 50 = 76.
    if (symbol_) width += metrics.height() + (text().isEmpty() ? 0 : symbolSpacing);
    return std::ceil(width);
}

QSize QLButton::sizeHint() const {
    // A regular primary label 100 wide needs 100 + 2 * 22 = 144 and is raised to 160; a regular
    // secondary one stays at 144.
    const qreal width = qMax(labelWidth() + 2 * style_.horizontalPadding(), style_.minimumWidth());
    const qreal height = qMax(QLButtonStyle::minimumFrameHeight, style_.capsuleHeight());
    return {int(std::ceil(width)), int(std::ceil(height))};
}

QSize QLButton::minimumSizeHint() const { return sizeHint(); }

QRectF QLButton::capsuleRect() const {
    const QRectF frame(rect());
    if (style_.kind == QLButtonKind::tertiary) {
        const qreal width = qMin(frame.width(), labelWidth());
        return QRectF(frame.center().x() - width / 2, frame.top(), width, frame.height());
    }
    const qreal height = style_.capsuleHeight();
    // Without full width the capsule keeps its hinted width, centred in a wider frame: a hint of
    // 160 in a frame of 300 spans 70 to 230.
    const qreal width = style_.fullWidth ? frame.width() : qMin(frame.width(), qreal(sizeHint().width()));
    return QRectF(frame.center().x() - width / 2, frame.center().y() - height / 2, width, height);
}

QColor QLButton::textColor() const { return style_.textColor(isEnabled(), destructiveRole_); }

qreal QLButton::currentOpacity() const {
    // Replaces the press opacity instead of multiplying it, so a disabled button is at 0.4
    // whatever the press progress.
    if (!isEnabled()) return 0.4;
    return press_->opacity();
}

bool QLButton::hitButton(const QPoint& position) const {
    // The whole frame takes the click (at least 44 high), not only the 32-high compact capsule.
    return rect().contains(position);
}

void QLButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF capsule = capsuleRect();
    // The shift comes before the scaling about the capsule's centre, so the press scale does not
    // shrink the offset. All later drawing, the focus ring included, inherits both.
    painter.translate(offset_, 0);
    painter.setOpacity(currentOpacity());
    const qreal scale = press_->scale();
    painter.translate(capsule.center());
    painter.scale(scale, scale);
    painter.translate(-capsule.center());

    if (style_.kind != QLButtonKind::tertiary) {
        QPainterPath path;
        const qreal radius = capsule.height() / 2;
        if (style_.prominent(isEnabled())) {
            path.addRoundedRect(capsule, radius, radius);
            painter.fillPath(path, Color::ink());
        } else {
            // A hairline lying wholly inside the capsule's edge.
            const QRectF inset = capsule.adjusted(0.5, 0.5, -0.5, -0.5);
            path.addRoundedRect(inset, inset.height() / 2, inset.height() / 2);
            QPen pen(Color::separator(), 1, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
            pen.setMiterLimit(10);
            painter.strokePath(path, pen);
        }
    }

    const QColor color = textColor();
    // Under an overlay the label fades only as fast as the overlay arrives: with labelOpacity_ 0
    // and a share of 0.3 it still shows at 0.7, and is gone at 1.
    const qreal labelShown = overlay_ != Overlay::none ? std::max(labelOpacity_, 1 - overlayShare_) : labelOpacity_;
    if (labelShown > 0) {
        painter.save();
        // setOpacity replaces the painter's value, so the current one is multiplied in to keep the
        // press or disabled dimming.
        painter.setOpacity(painter.opacity() * labelShown);
        painter.setFont(style_.font());
        painter.setPen(color);
        const QFontMetricsF metrics(style_.font());
        const qreal width = labelWidth();
        qreal x = capsule.center().x() - width / 2;
        if (symbol_) {
            const qreal side = metrics.height();
            Glyphs::paint(painter, QRectF(x, capsule.center().y() - side / 2, side, side), *symbol_, color);
            x += side + (text().isEmpty() ? 0 : symbolSpacing);
        }
        // By now x lies past the symbol, so the room left for the title ends at the capsule's
        // right padding; a longer title is cut with an ellipsis.
        const QString shown = metrics.elidedText(text(), Qt::ElideRight, capsule.right() - style_.horizontalPadding() - x);
        painter.drawText(QRectF(x, capsule.top(), capsule.right() - x, capsule.height()), Qt::AlignLeft | Qt::AlignVCenter, shown);
        painter.restore();
    }
    if (overlay_ == Overlay::checkmark && overlayShare_ > 0) {
        // Sized from the bold body font, not the style's own, and placed by half its side, so it
        // grows from the capsule's centre as overlayScale_ changes.
        const qreal side = QFontMetricsF(QLFont::body(QFont::Bold)).height() * overlayScale_;
        painter.save();
        painter.setOpacity(painter.opacity() * overlayShare_);
        Glyphs::paint(painter, QRectF(capsule.center() - QPointF(side / 2, side / 2), QSizeF(side, side)), "checkmark", color);
        painter.restore();
    }
    if (FocusRing::shows(this)) {
        // A plain text button has no capsule: the ring goes round its label, as wide as the frame lets it.
        if (style_.kind == QLButtonKind::tertiary)
            FocusRing::paint(painter, capsule.adjusted(-4, 6, 4, -6).intersected(QRectF(rect())), 6, palette());
        else FocusRing::paint(painter, capsule, capsule.height() / 2, palette());
    }
}

void QLButton::resizeEvent(QResizeEvent* event) {
    QAbstractButton::resizeEvent(event);
    // The capsule's centre moves with the size, so the same overlay is set again to put the
    // spinner back on it.
    if (spinner_) setOverlay(overlay_, overlayScale_, overlayShare_);
}

void QLButton::keyPressEvent(QKeyEvent* event) {
    // The base class gets the keys the helper does not take, among them Space, which it handles as
    // a press.
    if (!FocusRing::pressOnReturn(this, event)) QAbstractButton::keyPressEvent(event);
}

void QLButton::changeEvent(QEvent* event) {
    QAbstractButton::changeEvent(event);
    // Colours, fill and opacity are worked out while painting, so a repaint is enough to show the
    // new state.
    if (event->type() == QEvent::EnabledChange || event->type() == QEvent::PaletteChange) update();
}

#include "moc_QLButton.cpp"
