#pragma once

#include "Quorlith/Design/SymbolName.h"
#include "Quorlith/Stores/DeskStatus.h"

#include <QColor>
#include <QPalette>
#include <QString>

// The status of this computer as one label: a title and a symbol for the runner's phase. `paired`:
// the computer has been connected (a machine name is stored). The job's title is not part of it.
struct MacStatusLabel {
    QString title;
    SymbolName symbol;
    enum class Tint { secondary, green, accent } tint;
    bool pulses = false;  // repeats for as long as the label shows

    [[nodiscard]] static MacStatusLabel make(DeskStatus::Phase phase, bool paired);
    [[nodiscard]] QColor color(const QPalette& palette) const;
};
