#include "Quorlith/Bots/BotRowPages.h"

#include <QWidget>

namespace BotRowPages {

QWidget* make(Kind kind, BotRowPageNeeds needs, QWidget* parent) {
    Q_UNUSED(needs);
    Q_UNUSED(parent);
    switch (kind) {
    default:
        return nullptr;
    }
}

}  // namespace BotRowPages
