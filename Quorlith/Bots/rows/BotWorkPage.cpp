/*
 * Builds a page for one piece of work, all of it in the constructor: a title, a subtitle and a
 * button. A click runs askAboutIt(), which passes the bot's id and a draft made from the title to
 * the stored BotChatHandOver. The page keeps its own work record and id, so it doesn't depend on
 * the caller's.
 */
#include "Quorlith/Bots/rows/BotWorkPage.h"

#include "Quorlith/Bots/rows/BotRowPageFrame.h"
#include "Quorlith/Design/QLCapsuleButton.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/Typography.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

BotWorkPage::BotWorkPage(BotPageView::Work work, QString botID, BotChatHandOver handOver, QWidget* parent)
    : QWidget(parent), work_(std::move(work)), botID_(std::move(botID)), handOver_(handOver) {
    setWindowTitle(QStringLiteral("My work"));
    auto* frame = new BotRowPageFrame(QStringLiteral("My work"), std::nullopt, std::nullopt, this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(frame);
    // Created without a parent, like the texts and the button: adding those to this widget's
    // layouts makes them its children, which it then deletes.
    auto* stack = new QWidget;
    auto* column = new QVBoxLayout(stack);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto* title = new QLText(work_.title, QLFont::title3(QFont::DemiBold), QLText::Tone::primary, 0);
    title->setObjectName(QStringLiteral("botwork.title"));
    column->addWidget(title);
    auto* subtitle = new QLText(work_.subtitle(), QLFont::subheadline(), QLText::Tone::secondary, 0);
    subtitle->setObjectName(QStringLiteral("botwork.subtitle"));
    column->addWidget(subtitle);
    // Comes on top of the column's spacing of 12, so the button stands 20 below the subtitle.
    column->addSpacing(8);
    auto* ask = new QLInkCapsuleButton(QStringLiteral("Ask me about it"));
    ask->setObjectName(QStringLiteral("botwork.ask"));
    connect(ask, &QAbstractButton::clicked, this, &BotWorkPage::askAboutIt);
    auto* askLine = new QHBoxLayout;
    askLine->addWidget(ask);
    askLine->addStretch(1);
    column->addLayout(askLine);
    frame->content()->addWidget(stack);
}

QString BotWorkPage::draftFor(const QString& title) {
    // The title "Trip plan" gives About "Trip plan": with a space at the end, so typing can go
    // straight on. Quotes inside the title stay as they are.
    return QStringLiteral("About \"") + title + QStringLiteral("\": ");
}

void BotWorkPage::askAboutIt() { handOver_.talk(botID_, draftFor(work_.title)); }
