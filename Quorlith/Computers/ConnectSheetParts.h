#pragma once

#include "Quorlith/Design/SymbolName.h"

#include <QColor>
#include <QDialog>
#include <QString>
#include <QStringList>
#include <optional>

class QLForm;
class QVBoxLayout;

// What the connect sheets share: the frame (a title, the content, one "Done" button that closes the
// sheet), a label with a symbol, the numbered steps, and copying a text.
namespace ConnectSheetParts {

// Lays out `sheet`: the title on top, then the layout returned (the sheet's content goes there), then
// "Done" (object name "sheet.done") at the trailing end.
QVBoxLayout* frame(QDialog* sheet, const QString& title);
// A symbol and a text side by side; `color` paints both (none: the secondary colour).
QWidget* label(SymbolName symbol, const QString& text, std::optional<QColor> color, const QString& objectName);
// "1.circle", "2.circle", "3.circle" before each step.
QList<QWidget*> steps(const QStringList& texts);
// The text as plain text on the clipboard, after clearing it.
void copy(const QString& text);
// "Share": this desktop has no sharing menu, so sharing puts the text on the clipboard, for whatever
// the owner sends it with.
QWidget* shareButton(const QString& text, const QString& objectName);
// Selectable monospaced text (an install line, an address).
QWidget* codeText(const QString& text, const QString& objectName);
// Replaces the form inside `host` with a fresh one.
QLForm* freshForm(QVBoxLayout* host, QLForm* old);
// Colours a section's footer.
void tintFooter(QWidget* section, const QColor& color);

}
