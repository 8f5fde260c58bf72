#pragma once

#include "Quorlith/VoiceCore/Thinking/OrbState.h"

#include <QWidget>

class ThinkingOrb;
class UiKit;

// The thinking orb of live work: the caller picks the size and what the bot does; the desktop's
// reduce-motion setting, the power-saving state and its light or dark appearance reach the orb through
// the kit.
class ThinkingOrbs final : public QWidget {
    Q_OBJECT
public:
    ThinkingOrbs(UiKit& kit, OrbState state, qreal size, QWidget* parent = nullptr);

    void setState(OrbState state);
    [[nodiscard]] ThinkingOrb* orb() const { return orb_; }

private:
    ThinkingOrb* orb_;
};
