#include "Quorlith/Design/QLMenuButton.h"

#include "Quorlith/Design/KitAccessibility.h"

#include <QMenu>

QLMenuButton::QLMenuButton(QWidget* parent) : QToolButton(parent) {
    KitAccessibility::install();
    setFocusPolicy(Qt::StrongFocus);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (popup_) popup_->popup(mapToGlobal(QPoint(0, height())));
    });
}

void QLMenuButton::setPopup(QMenu* menu) {
    popup_ = menu;
    // A screen reader that listens is told the button's children changed as the menu comes and goes.
    const auto told = [this] {
        if (!QAccessible::isActive()) return;
        QAccessibleEvent event(this, QAccessible::ObjectReorder);
        QAccessible::updateAccessibility(&event);
    };
    connect(menu, &QMenu::aboutToShow, this, told);
    connect(menu, &QMenu::aboutToHide, this, told);
    // An item pressed by a screen reader is triggered without a click in the menu: it closes all the same.
    connect(menu, &QMenu::triggered, menu, &QMenu::hide);
}

#include "moc_QLMenuButton.cpp"
