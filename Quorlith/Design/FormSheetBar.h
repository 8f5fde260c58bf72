#pragma once

#include "Quorlith/Design/SymbolName.h"

class QDialog;
class QLButton;
class QLIconButton;
class QString;
class QWidget;

// The bar along the top of a form sheet: Cancel at the leading edge (it rejects the sheet), the sheet's
// title in the middle, and the sheet's one action at the trailing edge. The caller names the buttons,
// connects the action and places the bar.
struct FormSheetBar {
    QWidget* bar = nullptr;
    QLIconButton* cancel = nullptr;
    QLButton* action = nullptr;
};

FormSheetBar makeFormSheetBar(QDialog& sheet, const QString& action, SymbolName symbol);
