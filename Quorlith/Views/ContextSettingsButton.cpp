#include "Quorlith/Views/ContextSettingsButton.h"

#include "Quorlith/Design/AppearanceWatch.h"

#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/Glyphs.h"

ContextSettingsButton::ContextSettingsButton(const QString& name, QWidget* parent) : QToolButton(parent) {
    setObjectName(name);
    setAutoRaise(true);
    // Drawn again in the appearance's ink when it changes (black on black otherwise).
    const auto draw = [this] { setIcon(QIcon(Glyphs::pixmap("gearshape", 16, Color::ink(), devicePixelRatioF()))); };
    draw();
    new AppearanceWatch(this, draw);
    setAccessibleName(QStringLiteral("Settings for this screen"));
    setToolTip(accessibleName());
}

#include "moc_ContextSettingsButton.cpp"
