#include "Quorlith/Bots/BarButton.h"

#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/Glyphs.h"

#include <QIcon>
#include <QToolButton>

QToolButton* barButton(SymbolName symbol, const QString& label, const QString& objectName, QWidget* parent, const QString& tip) {
    auto* button = new QToolButton(parent);
    if (!objectName.isEmpty()) button->setObjectName(objectName);
    button->setAccessibleName(label);
    button->setToolTip(tip.isEmpty() ? label : tip);
    button->setAutoRaise(true);
    button->setIcon(QIcon(Glyphs::pixmap(symbol, 16, Color::ink(), parent->devicePixelRatioF())));
    return button;
}
