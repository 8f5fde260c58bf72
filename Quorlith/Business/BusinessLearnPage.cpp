/*
 * Puts a single learn section in a scrolling, centred column and paints the page's background
 * itself. The needs and the review callback go straight through to the section, and nothing is
 * kept here.
 */
#include "Quorlith/Business/BusinessLearnPage.h"

#include "Quorlith/Business/BusinessLearnSection.h"
#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/ScrollColumn.h"

#include <QPainter>

#include <QScrollArea>
#include <QVBoxLayout>

BusinessLearnPage::BusinessLearnPage(BusinessNeeds needs, std::function<void()> openReview, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("business.learnPage"));
    setWindowTitle(QStringLiteral("Learn about you"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The viewport and the content are left clear so that the paper colour from paintEvent shows
    // through behind the section.
    const ScrollColumn scrolled =
        makeScrollColumn(this, {.margins = {20, 8, 20, 40},
                                .maximumWidth = 680,
                                .place = ScrollColumnLook::Place::centred,
                                .clearViewport = true,
                                .clearContent = true});
    QWidget* column = scrolled.content;
    QVBoxLayout* columnLayout = scrolled.column;
    columnLayout->addWidget(new BusinessLearnSection(
        needs, QStringLiteral("Share a link, a file or a photo of your business and I will learn from it. A website is not required."), true,
        std::move(openReview), column));
    // The stretch takes the spare height, so a short section stays at the top of the column.
    columnLayout->addStretch(1);
    layout->addWidget(scrolled.area);
}

void BusinessLearnPage::paintEvent(QPaintEvent*) {
    // The page stands on the paper colour of the appearance in force, edge to edge.
    QPainter painter(this);
    painter.fillRect(rect(), Color::paper());
}

#include "moc_BusinessLearnPage.cpp"
