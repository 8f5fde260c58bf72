#include "Quorlith/Views/ContextSettingsButton.h"

#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/Glyphs.h"

ContextSettingsButton::ContextSettingsButton(const QString& name, QWidget* parent) : QToolButton(parent) {
    setObjectName(name);
    setAutoRaise(true);
    setIcon(QIcon(Glyphs::pixmap("gearshape", 16, Color::ink(), devicePixelRatioF())));
    setAccessibleName(QStringLiteral("Settings for this screen"));
    setToolTip(accessibleName());
}

#include "moc_ContextSettingsButton.cpp"
