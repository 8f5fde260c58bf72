#pragma once

#include "Quorlith/Design/SymbolName.h"

#include <functional>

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

// `cancel` runs in place of rejecting the sheet (a sheet that asks before typed text is lost).
FormSheetBar makeFormSheetBar(QDialog& sheet, const QString& action, SymbolName symbol, std::function<void()> cancel = {});
// The bar of a sheet with nothing to save: the close button ("xmark", named "Close"; it rejects the
// sheet) and the sheet's title, on one line. `action` stays null.
FormSheetBar makeCloseSheetBar(QDialog& sheet);
