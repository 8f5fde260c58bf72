/*
 * Draws a button as bare words with an optional spinner, symbol and chevron, and turns whole rows
 * into buttons with a highlight behind them. For the text button, sizeHint and paintEvent share
 * leadWidth and trailWidth, so the room asked for matches what is painted. Animations write a
 * member (opacity, turn, highlight level) and ask for a repaint, and painting reads that member. A
 * row button draws nothing itself: its content shows the look, and a sibling widget follows its
 * geometry through an event filter.
 */
#include "Quorlith/Design/QLTextButton.h"

#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/BusyLabel.h"
#include "Quorlith/Design/FocusRing.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/KitAccessibility.h"
#include "Quorlith/Design/Motion.h"
#include "Quorlith/Design/QLSpinner.h"
#include "Quorlith/Design/Transitions.h"

#include <QAccessible>
#include <QEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

QLTextButton::QLTextButton(const QString& text, QLTextButtonStyle style, QWidget* parent)
    : QAbstractButton(parent), style_(std::move(style)) {
    setText(text);
    setAccessibleName(text);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // These only move the opacity; currentOpacity decides whether it is used, so a disabled button
    // stays at 0.4.
    connect(this, &QAbstractButton::pressed, this, [this] { animateTo(0.5); });
    connect(this, &QAbstractButton::released, this, [this] { animateTo(1.0); });
}

QLTextButton::~QLTextButton() = default;

// The old words are copied before setText replaces them, because the roll needs both. The roll
// object is made on first use and kept, and from then on paintEvent draws the words through it.
void QLTextButton::rollText(const QString& text, const QLMotion::Animation& animation, const LowPower* power) {
    if (text == this->text()) return;
    const QString from = this->text();
    setText(text);
    if (!roll_) roll_ = std::make_unique<QLTransition::PaintedRoll>();
    roll_->start(this, from, text, animation, power);
}

void QLTextButton::setDisclosure(std::optional<qreal> side) {
    disclosure_ = side;
    updateGeometry();
    update();
}

void QLTextButton::setDisclosureOpen(bool open, const QLMotion::Animation* animation) {
    if (open == disclosureOpen_) return;
    disclosureOpen_ = open;
    const qreal target = open ? 90 : 0;
    // Two turns running together would both write turn_. Stopping the old one leaves turn_ where
    // it stands, and the new turn starts from there.
    if (turning_) turning_->stop();
    if (!animation || !isVisible()) {
        turn_ = target;
        update();
        return;
    }
    QPointer<QLTextButton> self(this);
    turning_ = QLMotion::run(this, turn_, target, *animation, [self](const QVariant& value) {
        if (!self) return;
        self->turn_ = value.toReal();
        self->update();
    });
}

// Room taken after the words: the disclosure chevron.
qreal QLTextButton::trailWidth() const { return disclosure_ ? *disclosure_ + 3 : 0; }

void QLTextButton::setDestructiveRole(bool destructive) {
    destructiveRole_ = destructive;
    update();
}

void QLTextButton::setSymbol(std::optional<SymbolName> symbol) {
    symbol_ = symbol;
    updateGeometry();
    update();
}

// The spinner passed in is replaced by whatever the call returns, and paintEvent checks it for
// null before placing it.
void QLTextButton::setBusy(bool busy) {
    if (busy == busy_) return;
    busy_ = busy;
    spinner_ = BusyLabel::show(this, spinner_, busy_);
    updateGeometry();
    update();
}

// Room taken before the words: the spinner while busy, then the symbol.
qreal QLTextButton::leadWidth() const {
    // With a line height of 17.2, line is 18: the spinner takes 16 + 8 = 24 and the symbol 18 + 6
    // = 24, so both together take 48. paintEvent steps by the same amounts, so change them
    // together.
    const qreal line = std::ceil(QFontMetricsF(style_.font).height());
    qreal width = 0;
    if (busy_) width += std::min<qreal>(16, line) + 8;
    if (symbol_) width += line + 6;
    return width;
}

QColor QLTextButton::textColor() const {
    if (destructiveRole_) return Color::red();
    return style_.quiet ? Color::secondary() : Color::ink();
}

qreal QLTextButton::currentOpacity() const { return isEnabled() ? pressOpacity_ : 0.4; }

QSize QLTextButton::sizeHint() const {
    const QFontMetricsF metrics(style_.font);
    return {int(std::ceil(metrics.horizontalAdvance(text()) + leadWidth() + trailWidth())),
            int(qMax(minimumHeight, std::ceil(metrics.height())))};
}

// It starts from the opacity reached so far, so a release halfway through the press turns back
// without a jump.
void QLTextButton::animateTo(qreal target) {
    // A fixed curve: this control does not follow the reduce-motion rule.
    if (running_) running_->stop();
    running_ = QLMotion::run(this, pressOpacity_, target, QLMotion::easeOut(0.12), [this](const QVariant& value) {
        pressOpacity_ = value.toReal();
        update();
    });
}

void QLTextButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setOpacity(currentOpacity());
    painter.setFont(style_.font);
    painter.setPen(textColor());
    const qreal lead = leadWidth();
    const auto words = [&](const QRectF& box, Qt::Alignment alignment) {
        if (roll_) roll_->paint(painter, box, alignment, text());
        else painter.drawText(box, int(alignment), text());
    };
    const qreal trail = trailWidth();
    if (lead <= 0 && trail <= 0) {
        words(QRectF(rect()), Qt::AlignCenter);
    } else {
        const QFontMetricsF metrics(style_.font);
        const qreal line = std::ceil(metrics.height());
        const QRectF bounds(rect());
        const qreal wordsWidth = metrics.horizontalAdvance(text());
        // Words, lead and trail are centred as one group. In a width of 120 with words 60, lead 24
        // and trail 13, x starts at 60 - 97 / 2 = 11.5 and the group ends at 108.5.
        qreal x = bounds.center().x() - (wordsWidth + lead + trail) / 2;
        // The spinner is not drawn by this painter; it gets its colour and place here, so it keeps
        // to the words at each paint.
        if (busy_ && spinner_) {
            const qreal side = std::min<qreal>(16, line);
            spinner_->setColor(textColor());
            spinner_->setGeometry(QRectF(x, bounds.center().y() - side / 2, side, side).toRect());
            x += side + 8;
        }
        if (symbol_) {
            Glyphs::paint(painter, QRectF(x, bounds.center().y() - line / 2, line, line), *symbol_, textColor());
            x += line + 6;
        }
        words(QRectF(x, bounds.top(), bounds.right() - x, bounds.height()), Qt::AlignLeft | Qt::AlignVCenter);
        if (disclosure_) {
            const qreal side = *disclosure_;
            painter.save();
            // The origin moves to the chevron's centre first, so that it turns in place; restore
            // then keeps the turn off the focus ring.
            painter.translate(x + wordsWidth + 3 + side / 2, bounds.center().y());
            painter.rotate(turn_);
            Glyphs::paint(painter, QRectF(-side / 2, -side / 2, side, side), SymbolName("chevron.right"), textColor());
            painter.restore();
        }
    }
    if (FocusRing::shows(this)) {
        // Round the words, within the 44-high frame.
        const qreal words = std::ceil(QFontMetricsF(style_.font).height());
        // At height 44 with words 18 high the inset is 13 - 6 = 7, which leaves a ring 30 high.
        // The floor of 0 keeps the ring inside a button hardly taller than its words.
        const qreal inset = std::max<qreal>(0, (height() - words) / 2 - 6);
        FocusRing::paint(painter, QRectF(rect()).adjusted(0, inset, 0, -inset), 6, palette());
    }
}

void QLTextButton::keyPressEvent(QKeyEvent* event) {
    if (!FocusRing::pressOnReturn(this, event)) QAbstractButton::keyPressEvent(event);
}

// The opacity depends on isEnabled, so a change of it needs a repaint.
void QLTextButton::changeEvent(QEvent* event) {
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::EnabledChange) update();
}

namespace {

// The highlight behind a pressed row, kept 12 wider than the button on each side.
class RowHighlight final : public QWidget {
public:
    // Being the button's sibling, the highlight is not deleted with it, hence the destroyed
    // connection. It ignores the mouse because it reaches past the button and would otherwise take
    // clicks there.
    explicit RowHighlight(QAbstractButton* button) : QWidget(button->parentWidget()), button_(button), watched_(button) {
        setObjectName(QStringLiteral("rowPressHighlight"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        button->installEventFilter(this);
        connect(button, &QObject::destroyed, this, &QObject::deleteLater);
        connect(button, &QAbstractButton::pressed, this, [this] { fade(QLRowPressStyle::pressedOpacity); });
        connect(button, &QAbstractButton::released, this, [this] { fade(0); });
        follow();
    }

    [[nodiscard]] qreal level() const { return level_; }

protected:
    // Only watches: returning false lets the button handle each event as usual.
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Compared as a plain object: while the button is being destroyed its own layout still sends it
        // events, and it is no longer a button then.
        if (watched == watched_ && !button_.isNull()) {
            switch (event->type()) {
            case QEvent::Move:
            case QEvent::Resize:
            case QEvent::Show:
            case QEvent::Hide: follow(); break;
            case QEvent::ParentChange:
                // stackUnder works only between siblings, so the highlight moves to the new parent
                // too. setParent hides a widget, and follow shows it again if the button is
                // visible.
                setParent(button_->parentWidget());
                follow();
                break;
            default: break;
            }
        }
        return false;
    }

    void paintEvent(QPaintEvent*) override {
        if (level_ <= 0) return;
        QPainter painter(this);
        painter.fillRect(rect(), Color::withOpacity(Color::primary(), level_));
    }

private:
    void follow() {
        // A button without a parent has no sibling to draw behind it, so nothing is placed until a
        // ParentChange arrives. A button at x 20 and 300 wide gets a highlight at x 8 and 324
        // wide.
        if (!button_ || !parentWidget()) return;
        setGeometry(button_->geometry().adjusted(-QLRowPressStyle::overhang, 0, QLRowPressStyle::overhang, 0));
        setVisible(button_->isVisible());
        stackUnder(button_);
    }

    void fade(qreal target) {
        if (running_) running_->stop();
        running_ = QLMotion::run(this, level_, target, QLMotion::easeOut(0.15), [this](const QVariant& value) {
            level_ = value.toReal();
            // Mirrored as a dynamic property, so the level can be read without knowing this local
            // class.
            setProperty("level", level_);
            update();
        });
    }

    QPointer<QAbstractButton> button_;
    const QObject* watched_;
    qreal level_ = 0;
    QPointer<QVariantAnimation> running_;
};

}

namespace QLRowPressStyle {

// The caller must not delete the result: it belongs to the button's parent and also goes when the
// button is destroyed.
QWidget* apply(QAbstractButton* button) { return new RowHighlight(button); }

}

QLRowButton::QLRowButton(QWidget* content, QWidget* parent) : QAbstractButton(parent), content_(content) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(content);
    // Mouse events pass through the content to the button beneath, which would otherwise miss
    // presses on it.
    content->setAttribute(Qt::WA_TransparentForMouseEvents);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(content->sizePolicy());
    highlight_ = QLRowPressStyle::apply(this);
    // The content covers the button, so the ring is drawn above it.
    FocusRing::attach(this, [this] {
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 8, 8);
        return shape;
    });
    KitAccessibility::install();
}

// The new value is stored before the event goes out, so a listener that asks back finds it. The
// state in the event marks which flag changed, not its new value.
void QLRowButton::setShownSelected(bool selected) {
    if (selected == selected_) return;
    selected_ = selected;
    QAccessible::State changed;
    changed.selected = true;
    QAccessibleStateChangeEvent event(this, changed);
    QAccessible::updateAccessibility(&event);
}

// The layout has no margins and holds only the content, so these sizes are the content's own.
QSize QLRowButton::sizeHint() const { return layout()->sizeHint(); }
QSize QLRowButton::minimumSizeHint() const { return layout()->minimumSize(); }
bool QLRowButton::hasHeightForWidth() const { return layout()->hasHeightForWidth(); }
int QLRowButton::heightForWidth(int width) const { return layout()->totalHeightForWidth(width); }

// The base class leaves this pure virtual, so it must exist even though the content does the
// drawing.
void QLRowButton::paintEvent(QPaintEvent*) {}

void QLRowButton::keyPressEvent(QKeyEvent* event) {
    if (!FocusRing::pressOnReturn(this, event)) QAbstractButton::keyPressEvent(event);
}

#include "moc_QLTextButton.cpp"
