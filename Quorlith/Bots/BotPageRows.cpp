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
#include <QVBoxLayout>

namespace BotPageRows {

namespace {

const char* toolIdsProperty = "botpage.toolIds";

SymbolPicture* symbolImage(SymbolName symbol, qreal side, QColor (*color)(), QWidget* parent) {
    auto* image = new SymbolPicture(symbol, side, color, parent);
    image->setAlignment(Qt::AlignCenter);
    return image;
}

// QLRow makes its meta line only for a meta it is given at the start; a kept row may gain one later,
// so the line is always made and stands hidden while there is nothing to say.
QLRow* itemRow(const QString& title, QWidget* leading, QWidget* parent) {
    auto* row = new QLRow(title, QStringLiteral(" "), 2, QFont::Normal, leading, nullptr, parent);
    row->metaText()->hide();
    return row;
}

void setMeta(QLRow* row, const QString& meta) {
    row->metaText()->setText(meta);
    row->metaText()->setVisible(!meta.isEmpty());
}

}  // namespace

SymbolPicture::SymbolPicture(SymbolName symbol, qreal side, QColor (*color)(), QWidget* parent)
    : QLabel(parent), symbol_(symbol), side_(side), color_(color) {
    redraw();
}

void SymbolPicture::setSymbol(SymbolName symbol) {
    if (symbol == symbol_) return;
    symbol_ = symbol;
    redraw();
}

void SymbolPicture::redraw() {
    const QPixmap picture = Glyphs::pixmap(symbol_, side_, color_(), devicePixelRatioF());
    if (picture.cacheKey() != pixmap().cacheKey()) setPixmap(picture);
}

void redrawSymbols(QWidget* root) {
    for (SymbolPicture* picture : root->findChildren<SymbolPicture*>()) picture->redraw();
}

QLRow* learnedLabel(const BotPageView::Learned& item, QWidget* parent) {
    QLRow* row = itemRow(item.sentence, symbolImage(SymbolName("lightbulb"), 16, &Color::secondary, parent), parent);
    showLearned(row, item);
    return row;
}

void showLearned(QLRow* label, const BotPageView::Learned& item) {
    setMeta(label, item.changedAt ? relativeDateText(item.changedAt) : QString());
}

QLRow* workLabel(const BotPageView::Work& item, QWidget* parent) {
    QLRow* row = itemRow(item.title, new SymbolPicture(workSymbol(item.outcome), 16, &Color::secondary), parent);
    showWork(row, item);
    return row;
}

void showWork(QLRow* label, const BotPageView::Work& item) {
    label->titleText()->setText(item.title);
    setMeta(label, item.subtitle());
    if (auto* image = label->leadingColumn()->findChild<SymbolPicture*>()) image->setSymbol(workSymbol(item.outcome));
}

QWidget* pageRowLabel(SymbolName symbol, const QString& title, const std::optional<QString>& value, QWidget* parent) {
    auto* label = new QWidget(parent);
    label->setMinimumHeight(QLRow::minimumRowHeight);
    auto* row = new QHBoxLayout(label);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(14);
    auto* image = symbolImage(symbol, 18, &Color::secondary, label);
    image->setFixedWidth(24);
    row->addWidget(image, 0, Qt::AlignVCenter);
    // The title and its value as one block, centred in the row's height (the row is at least 52 high).
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addStretch(1);
    auto* titleText = new QLText(title, QLFont::body(), QLText::Tone::primary, 1, label);
    titleText->setObjectName(QStringLiteral("row.title"));
    texts->addWidget(titleText);
    // Always made, hidden while empty: the value of a kept row comes and goes with the page.
    auto* valueText = new QLText(QString(), QLFont::footnote(), QLText::Tone::secondary, 1, label);
    valueText->setObjectName(QStringLiteral("row.value"));
    texts->addWidget(valueText);
    texts->addStretch(1);
    row->addLayout(texts, 1);
    row->addSpacing(6);
    row->addWidget(symbolImage(SymbolName("chevron.right"), chevronSide, &Color::tertiary, label), 0, Qt::AlignVCenter);
    setPageRowValue(label, value);
    return label;
}

void setPageRowValue(QWidget* label, const std::optional<QString>& value) {
    auto* valueText = label->findChild<QLText*>(QStringLiteral("row.value"));
    if (!valueText) return;
    valueText->setText(value.value_or(QString()));
    valueText->setVisible(value && !value->isEmpty());
}

QWidget* toolsRowLabel(const QStringList& toolIds, QWidget* parent) {
    QWidget* label = pageRowLabel(SymbolName("wrench.and.screwdriver"), QStringLiteral("What I can use"), std::nullopt, parent);
    auto* row = static_cast<QHBoxLayout*>(label->layout());
    // Before the chevron (the last item), after the spacer.
    auto* logos = new LogoStack(toolIds, 18, label);
    logos->setObjectName(QStringLiteral("row.logos"));
    row->insertWidget(row->count() - 1, logos, 0, Qt::AlignVCenter);
    label->setProperty(toolIdsProperty, toolIds);
    return label;
}

void setToolsRowTools(QWidget* label, const QStringList& toolIds) {
    if (label->property(toolIdsProperty).toStringList() == toolIds) return;
    auto* old = label->findChild<LogoStack*>(QStringLiteral("row.logos"));
    if (!old) return;
    // The logos take no keyboard and no clicks: a new stack in the old one's place leaves the row as it is.
    auto* logos = new LogoStack(toolIds, 18, label);
    logos->setObjectName(QStringLiteral("row.logos"));
    delete label->layout()->replaceWidget(old, logos);
    delete old;
    logos->show();
    label->setProperty(toolIdsProperty, toolIds);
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
