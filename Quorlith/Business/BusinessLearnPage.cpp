#include "Quorlith/Business/BusinessLearnPage.h"

#include "Quorlith/Business/BusinessLearnSection.h"

#include <QScrollArea>
#include <QVBoxLayout>

BusinessLearnPage::BusinessLearnPage(BusinessNeeds needs, std::function<void()> openReview, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("business.learnPage"));
    setWindowTitle(QStringLiteral("Learn about you"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    auto* column = new QWidget(scroll);
    column->setMaximumWidth(680);
    auto* columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(20, 8, 20, 40);
    columnLayout->addWidget(new BusinessLearnSection(
        needs, QStringLiteral("Share a link, a file or a photo of your business and I will learn from it. A website is not required."), true,
        std::move(openReview), column));
    columnLayout->addStretch(1);
    scroll->setWidget(column);
    layout->addWidget(scroll);
}

#include "moc_BusinessLearnPage.cpp"
