#include "Quorlith/Bots/BotPageRows.h"
#include "Quorlith/Bots/BotPlaceholderText.h"

#include "Quorlith/Work/LogoStack.h"

#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/QLRow.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Wire/ServerText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace BotPageRows {

namespace {

QLabel* symbolImage(SymbolName symbol, qreal side, const QColor& color, QWidget* parent) {
    auto* image = new QLabel(parent);
    image->setPixmap(Glyphs::pixmap(symbol, side, color, parent ? parent->devicePixelRatioF() : 1.0));
    image->setAlignment(Qt::AlignCenter);
    return image;
}

}  // namespace

QWidget* learnedLabel(const BotPageView::Learned& item, QWidget* parent) {
    std::optional<QString> meta;
    if (item.changedAt) meta = relativeDateText(item.changedAt);
    auto* leading = symbolImage(SymbolName("lightbulb"), 16, Color::secondary(), parent);
    return new QLRow(item.sentence, meta, 2, QFont::Normal, leading, nullptr, parent);
}

QWidget* pageRowLabel(SymbolName symbol, const QString& title, const std::optional<QString>& value, QWidget* parent) {
    auto* label = new QWidget(parent);
    label->setMinimumHeight(QLRow::minimumRowHeight);
    auto* row = new QHBoxLayout(label);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(14);
    auto* image = symbolImage(symbol, 18, Color::secondary(), label);
    image->setFixedWidth(24);
    row->addWidget(image, 0, Qt::AlignVCenter);
    // The title and its value as one block, centred in the row's height (the row is at least 52 high).
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addStretch(1);
    auto* titleText = new QLText(title, QLFont::body(), QLText::Tone::primary, 1, label);
    titleText->setObjectName(QStringLiteral("row.title"));
    texts->addWidget(titleText);
    if (value && !value->isEmpty()) {
        auto* valueText = new QLText(*value, QLFont::footnote(), QLText::Tone::secondary, 1, label);
        valueText->setObjectName(QStringLiteral("row.value"));
        texts->addWidget(valueText);
    }
    texts->addStretch(1);
    row->addLayout(texts, 1);
    row->addSpacing(6);
    row->addWidget(symbolImage(SymbolName("chevron.right"), 12, Color::tertiary(), label), 0, Qt::AlignVCenter);
    return label;
}

QWidget* toolsRowLabel(const QStringList& toolIds, QWidget* parent) {
    QWidget* label = pageRowLabel(SymbolName("wrench.and.screwdriver"), QStringLiteral("What I can use"), std::nullopt, parent);
    auto* row = static_cast<QHBoxLayout*>(label->layout());
    // Before the chevron (the last item), after the spacer.
    auto* logos = new LogoStack(toolIds, 18, label);
    logos->setObjectName(QStringLiteral("row.logos"));
    row->insertWidget(row->count() - 1, logos, 0, Qt::AlignVCenter);
    return label;
}

QWidget* placeholderRow(QWidget* parent) {
    // The geometry of a learned or work row (24-wide symbol column, 12 apart, 12 above and below), with
    // the symbol and the words drawn as bars.
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("botpage.placeholder"));
    row->setMinimumHeight(QLRow::minimumRowHeight);
    row->setAccessibleName(QString());
    row->setEnabled(false);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 12, 0, 12);
    line->setSpacing(12);
    auto* leading = new BotPlaceholderText(QStringLiteral("O"), QLFont::body(), row);
    leading->setFixedWidth(QLRow::leadingWidth);
    line->addWidget(leading, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(new BotPlaceholderText(QStringLiteral("A line about this bot"), QLFont::body(), row), 0, Qt::AlignLeft);
    texts->addWidget(new BotPlaceholderText(QStringLiteral("Loading"), QLFont::footnote(), row), 0, Qt::AlignLeft);
    line->addLayout(texts, 1);
    return row;
}

SymbolName workSymbol(const std::optional<QString>& outcome) {
    if (outcome == QStringLiteral("failed")) return SymbolName("exclamationmark.triangle");
    if (outcome == QStringLiteral("waiting")) return SymbolName("hand.raised");
    if (outcome == QStringLiteral("stopped")) return SymbolName("stop.circle");
    return SymbolName("checkmark.circle");
}

}  // namespace BotPageRows
