/*
 * Implements a symbol-only button whose picture depends on its phase, its symbol name and any
 * symbol replacement in progress. Setters that can change the symbol note what was shown, update
 * the state, then let replaceFrom() decide whether to animate. That animation only stores progress
 * and requests repaints; paintEvent() turns the progress into opacity and scale for the old and
 * new symbols. The spinner is a child widget, so loading toggles its visibility and the button
 * paints no symbol of its own.
 */
#include "Quorlith/Design/QLIconButton.h"

#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/FocusRing.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/KitAccessibility.h"
#include "Quorlith/Design/PressScale.h"
#include "Quorlith/Design/QLSpinner.h"
#include "Quorlith/Design/Transitions.h"

#include <QEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointF>

QLIconButton::QLIconButton(SymbolName systemName, const QString& label, QLIconSize size, bool glass, QLButtonPhase phase,
                           std::optional<QColor> tint, std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent),
      systemName_(systemName),
      size_(size),
      glass_(glass),
      phase_(std::move(phase)),
      tint_(tint),
      action_(std::move(action)),
      press_(new PressScale(this, QLIconPressStyle::feel)),
      spinner_(new QLSpinner(this)) {
    setFixedSize(side, side);
    setToolTip(label);
    setAccessibleName(label);
    // event() compares the accessible name with this text to tell a name taken from the tooltip
    // from one the caller chose.
    namedAfter_ = label;
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    KitAccessibility::install();
    placeSpinner();
    spinner_->setVisible(phase_.is(QLButtonPhase::Case::loading));
    // The lambda reads action_ at click time, so setAction() takes effect without reconnecting,
    // and an empty action is skipped.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (action_) action_();
    });
}

void QLIconButton::placeSpinner() {
    // The spinner never exceeds the button; a 20 x 20 hint in a 44 x 44 button lands at (12, 12).
    const QSize spin = spinner_->sizeHint().boundedTo(size());
    spinner_->setGeometry(QRect(QPoint((width() - spin.width()) / 2, (height() - spin.height()) / 2), spin));
}

void QLIconButton::resizeEvent(QResizeEvent* event) {
    QAbstractButton::resizeEvent(event);
    placeSpinner();
}

void QLIconButton::setSystemName(SymbolName name) {
    // Must be read before systemName_ changes. In success both names are the checkmark, so a new
    // name starts no animation until the phase moves on.
    const SymbolName before = shownName();
    systemName_ = name;
    replaceFrom(before, phase_.is(QLButtonPhase::Case::loading));
    update();
}

void QLIconButton::replaceFrom(SymbolName before, bool wasBusy) {
    // The spinner is no symbol: coming from it or going to it, the symbol simply shows or goes.
    if (before == shownName() || wasBusy || phase_.is(QLButtonPhase::Case::loading)) return;
    // From here until the run reports done, paintEvent() draws two symbols; clearing replaced_
    // returns it to one.
    replaced_ = before;
    replaceProgress_ = 0;
    replaceMoves_ = QLTransition::drive(this, QLTransition::Transition::symbol, bounce_.value_or(QLMotion::animation(QLMotion::Kind::tap)), nullptr, true,
                                        [this](qreal progress, bool done) {
                                            replaceProgress_ = progress;
                                            if (done) replaced_.reset();
                                            update();
                                        });
}

void QLIconButton::setPhase(QLButtonPhase phase) {
    // Both values describe the outgoing phase and have to be taken before phase_ is overwritten,
    // or replaceFrom() would see no change.
    const bool wasBusy = phase_.is(QLButtonPhase::Case::loading);
    const SymbolName before = shownName();
    phase_ = std::move(phase);
    replaceFrom(before, wasBusy);
    // A hidden button hears of its size only once shown: the spinner is placed for the size it has now.
    placeSpinner();
    spinner_->setVisible(phase_.is(QLButtonPhase::Case::loading));
    // Only entering or leaving loading is announced; idle to success, for example, is not.
    if (wasBusy != phase_.is(QLButtonPhase::Case::loading)) announceBusyChange(this);
    update();
}

bool QLIconButton::hitButton(const QPoint& position) const {
    if (!roundHit_) return rect().contains(position);
    // Measures from the pixel's centre. In a 44 x 44 button the radius is 22: pixel (0, 0) is 21.5
    // off on both axes, and 924.5 exceeds 484, so it misses; pixel (22, 0) gives 462.5 and hits.
    const QPointF offset = QPointF(position) + QPointF(0.5, 0.5) - QRectF(rect()).center();
    const qreal radius = qMin(width(), height()) / 2.0;
    return offset.x() * offset.x() + offset.y() * offset.y() <= radius * radius;
}

bool QLIconButton::event(QEvent* event) {
    // A name the caller set stays; one taken from the tooltip follows the tooltip.
    if (event->type() == QEvent::ToolTipChange && toolTip() != namedAfter_) {
        // namedAfter_ still holds the previous tooltip here, so it must be updated after this
        // test.
        if (accessibleName().isEmpty() || accessibleName() == namedAfter_) setAccessibleName(toolTip());
        namedAfter_ = toolTip();
    }
    return QAbstractButton::event(event);
}

void QLIconButton::keyPressEvent(QKeyEvent* event) {
    // The base class gets the key only when pressOnReturn() has not handled it.
    if (!FocusRing::pressOnReturn(this, event)) QAbstractButton::keyPressEvent(event);
}

void QLIconButton::setTint(std::optional<QColor> tint) {
    tint_ = tint;
    update();
}

void QLIconButton::setAction(std::function<void()> action) { action_ = std::move(action); }

// Names must match exactly. A regular xmark is drawn at 20 x 0.8 = 16, a small one at 12.8.
qreal QLIconButton::opticalScale(SymbolName name) {
    const std::string_view n = name.view();
    if (n == "magnifyingglass") return 0.894;
    if (n == "gearshape" || n == "gearshape.fill") return 0.94;
    if (n == "xmark") return 0.8;
    if (n == "plus") return 0.86;
    if (n == "ellipsis") return 0.9;
    return 1.0;
}

SymbolName QLIconButton::shownName() const {
    return phase_.is(QLButtonPhase::Case::success) ? SymbolName("checkmark") : systemName_;
}

qreal QLIconButton::symbolPointSize() const { return opticalScale(shownName()) * symbolBase_.value_or(basePointSize(size_)); }

QRectF QLIconButton::glyphFrame() const {
    // Centred in the button as it is sized (a caller may make it smaller than 44), never larger than it.
    const QSizeF frame = frameSize(size_).boundedTo(QSizeF(size()));
    // A regular frame in a 44 x 44 button starts at (8, 8), or (8, 9.5) for magnifyingglass.
    // paintSymbol() repeats this geometry for the name it is given, so change both together.
    QRectF box(QPointF((width() - frame.width()) / 2, (height() - frame.height()) / 2), frame);
    if (shownName().view() == "magnifyingglass") box.translate(0, 1.5);
    return box;
}

QColor QLIconButton::symbolColor() const { return tint_.value_or(Color::ink()); }

// Tests the spinner's own hidden flag, so the answer does not depend on whether the button's
// window is on screen.
bool QLIconButton::spinnerShown() const { return !spinner_->isHidden(); }

void QLIconButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (glass_) {
        // A flat translucent circle stands in for the glass; it follows the whole frame and does not
        // shrink on press.
        const QRectF circle = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setBrush(Color::withOpacity(Color::ink(), 0.06));
        // The pen straddles its path, so the half-pixel inset keeps the 1-wide stroke inside the
        // widget: at 44 the path is 43 across.
        painter.setPen(QPen(Color::separator(), 1));
        painter.drawEllipse(circle);
    }
    // Set before the loading return below, because that is when the spinner needs the colour.
    spinner_->setColor(symbolColor());
    if (FocusRing::shows(this)) {
        QPainterPath ring;
        ring.addEllipse(QRectF(rect()));
        FocusRing::paint(painter, ring, palette());
    }
    // The glass circle and focus ring are already drawn, so they remain while the spinner replaces
    // the symbol.
    if (phase_.is(QLButtonPhase::Case::loading)) return;

    if (replaced_) {
        const QLTransition::SymbolShares shares = bounce_ ? QLTransition::bouncingSymbolShares(replaceProgress_, replaceMoves_)
                                                          : QLTransition::symbolShares(replaceProgress_, replaceMoves_);
        // The outgoing symbol goes first, so the incoming one lies on top where they overlap.
        paintSymbol(painter, *replaced_, shares.oldOpacity, shares.oldScale);
        paintSymbol(painter, shownName(), shares.newOpacity, shares.newScale);
    } else {
        paintSymbol(painter, shownName(), 1, 1);
    }
}

void QLIconButton::paintSymbol(QPainter& painter, SymbolName name, qreal opacity, qreal scale) const {
    if (opacity <= 0) return;
    const QSizeF size = frameSize(size_).boundedTo(QSizeF(this->size()));
    QRectF frame(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size);
    if (name.view() == "magnifyingglass") frame.translate(0, 1.5);
    painter.save();
    painter.setOpacity(press_->opacity() * opacity);
    // Press and replacement scales multiply, so a press during a replacement affects both symbols.
    const qreal shown = press_->scale() * scale;
    // Moving the origin to the frame's centre and back makes the symbol shrink in place instead of
    // towards the button's top left corner.
    painter.translate(frame.center());
    painter.scale(shown, shown);
    painter.translate(-frame.center());
    // The bot mark takes its own size; every other symbol its optically scaled point size.
    const qreal glyph = name.isBotMark() ? botMarkSize(size_) : opticalScale(name) * symbolBase_.value_or(basePointSize(size_));
    // The glyph square is centred on the frame: a size of 16 around (22, 22) starts at (14, 14).
    // symbolBase_ does not affect the bot mark.
    QLGlyph::paint(painter, QRectF(frame.center() - QPointF(glyph / 2, glyph / 2), QSizeF(glyph, glyph)), name, false,
                   symbolColor());
    painter.restore();
}

#include "moc_QLIconButton.cpp"
