/*
 * Builds one row of a choice list and keeps its symbol, checked state and spoken description in
 * step. A click, by mouse or key, only runs the callback handed in; the row does not mark itself
 * picked. The mark moves when setSelected is called, which stores the flag that showCheck then
 * reads. The child widgets draw the words and symbol, so paintEvent adds just the press wash and
 * focus ring.
 */
#include "Quorlith/Cards/A2UIOptionRow.h"

#include "Quorlith/Cards/A2UIContext.h"

#include "Quorlith/Design/FocusRing.h"
#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/Transitions.h"
#include "Quorlith/Design/Typography.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>

A2UIOptionRow::A2UIOptionRow(const QString& label, const std::optional<QString>& detail, bool selected, bool enabled,
                             const QString& identifier, std::function<void()> tap, QWidget* parent)
    : QAbstractButton(parent) {
    setObjectName(identifier);
    setFocusPolicy(Qt::StrongFocus);
    // Checkable, so a screen reader hears whether the option is picked.
    setCheckable(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 12, 0, 12);
    row->setSpacing(12);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    label_ = new QLText(label, QLFont::body(), QLText::Tone::primary, 0, this);
    // Mouse events pass through the label, detail and symbol to the row, so a press on the words
    // counts as a press on the button.
    label_->setAttribute(Qt::WA_TransparentForMouseEvents);
    texts->addWidget(label_);
    if (detail && !detail->isEmpty()) {
        detail_ = new QLText(*detail, QLFont::footnote(), QLText::Tone::secondary, 0, this);
        detail_->setAttribute(Qt::WA_TransparentForMouseEvents);
        texts->addWidget(detail_);
    }
    row->addLayout(texts, 1);
    check_ = new QLGlyph("circle", QLFont::title3().pixelSize(), false, this);
    check_->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(check_, 0, Qt::AlignVCenter);
    setAccessibleName(detail_ ? label + QStringLiteral(", ") + *detail : label);
    setEnabled(enabled);
    // Must come after check_ is created, because showCheck uses it without a null test.
    setSelected(selected);
    // An empty callback is allowed; calling an empty std::function would throw.
    connect(this, &QAbstractButton::clicked, this, [tap = std::move(tap)] {
        if (tap) tap();
    });
}

void A2UIOptionRow::showCheck() {
    check_->setName(selected_ ? SymbolName("checkmark.circle.fill") : SymbolName("circle"));
    check_->setColor(selected_ ? Color::ink() : Color::tertiary());
}

void A2UIOptionRow::setSelected(bool selected, bool animated) {
    // Compared before selected_ is overwritten, so an animated call with an unchanged value
    // redraws at once instead of replaying the symbol change.
    const bool changed = selected != selected_;
    selected_ = selected;
    if (animated && changed) QLTransition::replaceSymbol(check_, [this] { showCheck(); }, A2UIContext::pickMotion(), nullptr);
    else showCheck();
    setChecked(selected);
    setAccessibleDescription(selected ? QStringLiteral("selected") : QString());
}

QSize A2UIOptionRow::sizeHint() const {
    QSize hint = layout()->sizeHint();
    // A layout hint of 40 becomes 52, while one of 70 stays 70.
    return {hint.width(), qMax(52, hint.height())};
}

QSize A2UIOptionRow::minimumSizeHint() const { return {layout()->minimumSize().width(), 52}; }

int A2UIOptionRow::heightForWidth(int width) const { return qMax(52, layout()->heightForWidth(width)); }

void A2UIOptionRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (isDown()) painter.fillRect(rect(), Color::withOpacity(Color::ink(), 0.06));
    if (hasFocus()) {
        // The focus ring, in the desktop's highlight colour.
        FocusRing::paint(painter, QRectF(rect()), 9, palette());
    }
}

void A2UIOptionRow::keyPressEvent(QKeyEvent* event) {
    // Return picks the option, as Space does.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !(event->modifiers() & ~Qt::KeypadModifier)) {
        // Keypad Enter carries KeypadModifier, which the test masks out; Ctrl+Return keeps a
        // modifier and goes to the base class.
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

#include "moc_A2UIOptionRow.cpp"
