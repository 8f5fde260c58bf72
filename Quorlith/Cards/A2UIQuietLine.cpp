#include "Quorlith/Cards/A2UIQuietLine.h"

#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/Typography.h"

#include <QHBoxLayout>

A2UIQuietLine::A2UIQuietLine(std::optional<SymbolName> symbol, const QString& text, const QString& id, QWidget* parent)
    : QWidget(parent) {
    setObjectName(id);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 4, 0, 4);
    row->setSpacing(8);
    if (symbol) {
        glyph_ = new QLGlyph(*symbol, 10, false, this);
        glyph_->setColor(Color::secondary());
        row->addWidget(glyph_, 0, Qt::AlignTop);
    }
    text_ = new QLText(text, QLFont::subheadline(), QLText::Tone::secondary, 0, this);
    row->addWidget(text_, 1);
    setAccessibleName(text);
}

QString A2UIQuietLine::text() const { return text_->text(); }

#include "moc_A2UIQuietLine.cpp"
