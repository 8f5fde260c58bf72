#include "Quorlith/Work/ThinkingOrbs.h"

#include "Quorlith/BotFace/UiKit.h"
#include "Quorlith/Design/DesktopSettings.h"
#include "Quorlith/Voice/ThinkingOrb.h"

#include <QHBoxLayout>

ThinkingOrbs::ThinkingOrbs(UiKit& kit, OrbState state, qreal size, QWidget* parent) : QWidget(parent) {
    DesktopSettings& desktop = kit.desktop();
    orb_ = new ThinkingOrb(state, size, desktop.reduceMotion(), desktop.dark(), this);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(orb_, 0, Qt::AlignCenter);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(&desktop, &DesktopSettings::reduceMotionChanged, orb_, &ThinkingOrb::setReduceMotion);
    connect(&desktop, &DesktopSettings::appearanceChanged, orb_, &ThinkingOrb::setDark);
}

void ThinkingOrbs::setState(OrbState state) { orb_->setState(state); }

#include "moc_ThinkingOrbs.cpp"
