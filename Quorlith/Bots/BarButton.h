#pragma once

#include "Quorlith/Design/SymbolName.h"

#include <QString>

class QLMenuButton;
class QToolButton;
class QWidget;

// A flat tool button of the bots' screens' bars: a 16-point ink symbol, its label read aloud and shown
// as the tip (or `tip` when one is given).
QToolButton* barButton(SymbolName symbol, const QString& label, const QString& objectName, QWidget* parent,
                       const QString& tip = {});
// The same, opening a menu under itself.
QLMenuButton* barMenuButton(SymbolName symbol, const QString& label, const QString& objectName, QWidget* parent);
