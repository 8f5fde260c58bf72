#include "Quorlith/Cards/A2UIQuietLine.h"

#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/Typography.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QVBoxLayout>

A2UIQuietLine::A2UIQuietLine(std::optional<SymbolName> symbol, const QString& text, const QString& id, QWidget* parent)
    : QWidget(parent) {
    setObjectName(id);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 4, 0, 4);
    row->setSpacing(8);
    if (symbol) {
        // The symbol at the footnote size stands on the first line's baseline, as a letter would.
        const qreal side = QLFont::footnote(QFont::DemiBold).pixelSize();
        const QFontMetricsF text(QLFont::subheadline());
        const qreal baseline = (text.lineSpacing() - text.height()) / 2 + text.ascent();
        glyph_ = new QLGlyph(*symbol, side, false, this);
        glyph_->setColor(Color::secondary());
        auto* column = new QVBoxLayout;
        column->setContentsMargins(0, qMax(0, qRound(baseline - side)), 0, 0);
        column->addWidget(glyph_);
        column->addStretch(1);
        row->addLayout(column);
    }
    text_ = new QLText(text, QLFont::subheadline(), QLText::Tone::secondary, 0, this);
    row->addWidget(text_, 1);
    setAccessibleName(text);
}

QString A2UIQuietLine::text() const { return text_->text(); }

#include "moc_A2UIQuietLine.cpp"
