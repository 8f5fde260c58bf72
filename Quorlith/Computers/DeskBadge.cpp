#include "Quorlith/Computers/DeskBadge.h"

#include "Quorlith/Design/AppearanceWatch.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/QLText.h"

#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QVariantAnimation>

namespace {

QVariantAnimation* pulseOf(const QWidget* symbol) {
    return symbol->findChild<QVariantAnimation*>(QStringLiteral("symbol.pulse"), Qt::FindDirectChildrenOnly);
}

}  // namespace

void setSymbolPulse(QWidget* symbol, bool on) {
    QVariantAnimation* pulse = pulseOf(symbol);
    if (on == (pulse != nullptr)) return;
    if (!on) {
        delete pulse;
        symbol->setGraphicsEffect(nullptr);
        return;
    }
    auto* fade = new QGraphicsOpacityEffect(symbol);
    symbol->setGraphicsEffect(fade);
    pulse = new QVariantAnimation(symbol);
    pulse->setObjectName(QStringLiteral("symbol.pulse"));
    pulse->setDuration(1400);
    pulse->setStartValue(1.0);
    pulse->setKeyValueAt(0.5, 0.35);
    pulse->setEndValue(1.0);
    pulse->setEasingCurve(QEasingCurve::InOutSine);
    pulse->setLoopCount(-1);
    QObject::connect(pulse, &QVariantAnimation::valueChanged, fade, [fade](const QVariant& value) { fade->setOpacity(value.toDouble()); });
    pulse->start();
}

bool symbolPulses(const QWidget* symbol) {
    const QVariantAnimation* pulse = pulseOf(symbol);
    return pulse && pulse->state() == QAbstractAnimation::Running;
}

DeskBadge::DeskBadge(SymbolName symbol, const QString& text, Tint tint, const QFont& font, QWidget* parent)
    : QWidget(parent), tint_(std::move(tint)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(5);
    // The symbol at the text's cap height and a little more, as a label's icon sits.
    glyph_ = new QLGlyph(symbol, QFontMetricsF(font).height() * 0.95, false, this);
    text_ = new QLText(text, font, QLText::Tone::primary, 1, this);
    text_->setObjectName(QStringLiteral("badgeText"));
    row->addWidget(glyph_, 0, Qt::AlignVCenter);
    row->addWidget(text_, 0, Qt::AlignVCenter);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(text);
    applyTint();
    new AppearanceWatch(this, [this] { applyTint(); });
}

void DeskBadge::set(SymbolName symbol, const QString& text, Tint tint) {
    glyph_->setName(symbol);
    text_->setText(text);
    setAccessibleName(text);
    tint_ = std::move(tint);
    applyTint();
    updateGeometry();
}

void DeskBadge::setPulsing(bool on) { setSymbolPulse(glyph_, on); }

bool DeskBadge::pulsing() const { return symbolPulses(glyph_); }

QString DeskBadge::text() const { return text_->text(); }

SymbolName DeskBadge::symbol() const { return glyph_->name(); }

void DeskBadge::applyTint() {
    const QColor color = tint_();
    glyph_->setColor(color);
    text_->setColor(color);
}

#include "moc_DeskBadge.cpp"
