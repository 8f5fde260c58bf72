/*
 * Builds the flat symbol buttons of the bars. Both public functions create their button under the
 * given parent and hand it to one shared template, which names it, labels it and paints its icon,
 * so plain and menu buttons get the same treatment.
 */
#include "Quorlith/Bots/BarButton.h"

#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/AppearanceWatch.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/QLMenuButton.h"

#include <QIcon>
#include <QToolButton>

namespace {

// Templated on the button type so each caller gets its own class back without a cast.
template <typename Button>
Button* styled(Button* button, SymbolName symbol, const QString& label, const QString& objectName, const QString& tip) {
    if (!objectName.isEmpty()) button->setObjectName(objectName);
    button->setAccessibleName(label);
    button->setToolTip(tip.isEmpty() ? label : tip);
    button->setAutoRaise(true);
    // In the ink of the appearance in force, also after a switch.
    const auto paint = [button, symbol] { button->setIcon(QIcon(Glyphs::pixmap(symbol, 16, Color::ink(), button->devicePixelRatioF()))); };
    paint();
    // The icon is a pixmap with the ink colour already drawn in, so it has to be drawn again when
    // the appearance changes.
    new AppearanceWatch(button, paint);
    return button;
}

}  // namespace

QToolButton* barButton(SymbolName symbol, const QString& label, const QString& objectName, QWidget* parent, const QString& tip) {
    return styled(new QToolButton(parent), symbol, label, objectName, tip);
}

QLMenuButton* barMenuButton(SymbolName symbol, const QString& label, const QString& objectName, QWidget* parent) {
    return styled(new QLMenuButton(parent), symbol, label, objectName, {});
}
