/*
 * Builds the bar along the top of a dialog, in one form with an action button and one with only a
 * close button. Both read the sheet's window title once, so it must be set before the call. The
 * bar is a child of the sheet and the widgets are children of the bar, so Qt deletes them with it
 * and the returned struct owns nothing.
 */
#include "Quorlith/Design/FormSheetBar.h"

#include "Quorlith/Design/QLButton.h"
#include "Quorlith/Design/QLIconButton.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/Typography.h"

#include <QDialog>
#include <QHBoxLayout>

FormSheetBar makeFormSheetBar(QDialog& sheet, const QString& action, SymbolName symbol, std::function<void()> cancel) {
    FormSheetBar made;
    made.bar = new QWidget(&sheet);
    auto* line = new QHBoxLayout(made.bar);
    line->setContentsMargins(8, 8, 12, 8);
    // The button lives inside the sheet, so the captured dialog pointer stays valid for as long as
    // it can be clicked.
    made.cancel = new QLIconButton("xmark", QStringLiteral("Cancel"), QLIconSize::regular, false, QLButtonPhase::idle(), std::nullopt,
                                   [dialog = &sheet, cancel = std::move(cancel)] {
                                       if (cancel) cancel();
                                       else dialog->reject();
                                   },
                                   made.bar);
    made.cancel->setToolTip(QStringLiteral("Cancel"));
    line->addWidget(made.cancel);
    // The title takes the spare width through its stretch and is centred between the two buttons.
    line->addWidget(new QLText(sheet.windowTitle(), QLFont::headline(), QLText::Tone::primary, 1, made.bar), 1, Qt::AlignCenter);
    made.action = new QLButton(action, QLButtonStyle{QLButtonKind::primary, QLButtonSize::compact, false}, made.bar);
    made.action->setSymbol(symbol);
    line->addWidget(made.action);
    return made;
}

FormSheetBar makeCloseSheetBar(QDialog& sheet) {
    FormSheetBar made;
    made.bar = new QWidget(&sheet);
    auto* line = new QHBoxLayout(made.bar);
    line->setContentsMargins(8, 8, 12, 8);
    made.cancel = new QLIconButton("xmark", QStringLiteral("Close"), QLIconSize::regular, false, QLButtonPhase::idle(), std::nullopt,
                                   [dialog = &sheet] { dialog->reject(); }, made.bar);
    made.cancel->setToolTip(QStringLiteral("Close"));
    line->addWidget(made.cancel);
    auto* title = new QLText(sheet.windowTitle(), QLFont::headline(), QLText::Tone::primary, 1, made.bar);
    title->setAlignment(Qt::AlignCenter);
    // Here the label itself fills the spare width, so its text alignment does the centring.
    line->addWidget(title, 1);
    // As wide as the close button, so the title stands in the middle of the sheet.
    line->addSpacing(made.cancel->sizeHint().width());
    return made;
}
