/*
 * Wraps one ThinkingOrb in a widget without margins that keeps to the orb's size and hands state
 * changes on to it.
 */
#include "Quorlith/Work/ThinkingOrbs.h"

#include "Quorlith/BotFace/UiKit.h"
#include "Quorlith/VoiceCore/Thinking/ThinkingOrb.h"

#include <QHBoxLayout>

ThinkingOrbs::ThinkingOrbs(UiKit& kit, OrbState state, qreal size, QWidget* parent) : QWidget(parent) {
    orb_ = new ThinkingOrb(kit, state, size, this);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(orb_, 0, Qt::AlignCenter);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Covers the child orb too, so clicks reach whatever lies beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ThinkingOrbs::setState(OrbState state) { orb_->setState(state); }

#include "moc_ThinkingOrbs.cpp"
