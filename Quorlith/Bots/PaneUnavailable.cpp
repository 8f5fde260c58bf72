/*
 * Builds the centred placeholder a pane shows in place of its content, stacking a glyph, a title
 * and, when given, a description, and folding the words into one accessible name. The texts live
 * in their labels, and the getters read them back from there.
 */
#include "Quorlith/Bots/PaneUnavailable.h"

#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/AppearanceWatch.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/Typography.h"

#include <QVBoxLayout>

PaneUnavailable::PaneUnavailable(SymbolName symbol, const QString& title, const std::optional<QString>& description,
                                 QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("bot.pane.unavailable"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 24, 16, 24);
    layout->setSpacing(8);
    auto* glyph = new QLGlyph(symbol, 34, false, this);
    // In the secondary colour of the appearance in force, also after a switch.
    glyph->setColor(Color::secondary());
    new AppearanceWatch(glyph, [glyph] { glyph->setColor(Color::secondary()); });
    layout->addWidget(glyph, 0, Qt::AlignHCenter);
    title_ = new QLText(title, QLFont::title2(QFont::Bold), QLText::Tone::primary, 0, this);
    title_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    layout->addWidget(title_);
    // Without a description no label is made and description_ stays null, which the getter turns
    // into an empty string. A present but empty description still gets its label.
    if (description) {
        description_ = new QLText(*description, QLFont::callout(), QLText::Tone::secondary, 0, this);
        description_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        layout->addWidget(description_);
    }
    // Title "No notes" with description "Nothing yet" reads as "No notes. Nothing yet".
    setAccessibleName(description ? title + QStringLiteral(". ") + *description : title);
}

QString PaneUnavailable::title() const { return title_->text(); }
QString PaneUnavailable::description() const { return description_ ? description_->text() : QString(); }
