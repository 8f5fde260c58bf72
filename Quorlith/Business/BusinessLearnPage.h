#pragma once

#include "Quorlith/Business/BusinessNeeds.h"

#include <QWidget>
#include <functional>

// "Learn about you": a page holding only the learn section, in a column at most 680 wide.
class BusinessLearnPage final : public QWidget {
    Q_OBJECT
public:
    BusinessLearnPage(BusinessNeeds needs, std::function<void()> openReview, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
