#pragma once

#include "Quorlith/Design/SymbolName.h"

#include <QColor>
#include <QDialog>
#include <QFont>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class KeyedRows;
class QLabel;
class QLForm;
class QVBoxLayout;

// One line of a text too long for it, cut in the middle ("/Users/sam/…/Invoices"), so both the start
// and the end of a folder path stay readable; the whole text is its tooltip and what a screen reader
// reads. The colour is read while painting, so it follows the appearance.
class MiddleCutLine final : public QWidget {
    Q_OBJECT
public:
    MiddleCutLine(const QString& text, const QFont& font, std::function<QColor()> color, QWidget* parent = nullptr);

    void setText(const QString& text);
    [[nodiscard]] const QString& text() const { return full_; }
    // The text as it shows at the present width.
    [[nodiscard]] QString shown() const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString full_;
    std::function<QColor()> color_;
};

// What the connect sheets share: the frame (a title, the content, one "Done" button that closes the
// sheet), a label with a symbol, the numbered steps, copying a text, and the made-once form their
// pages show their state in.
namespace ConnectSheetParts {

// Lays out `sheet`: the title on top, then the layout returned (the sheet's content goes there), then
// "Done" (object name "sheet.done") at the trailing end.
QVBoxLayout* frame(QDialog* sheet, const QString& title);
// A symbol and a text side by side; `color` paints both (none: the secondary colour).
QWidget* label(SymbolName symbol, const QString& text, std::optional<QColor> color, const QString& objectName);
// A symbol and a path on one line, cut in the middle when it does not fit, in `font`.
QWidget* pathLabel(SymbolName symbol, const QString& path, const QFont& font, const QString& objectName);
// "1.circle", "2.circle", "3.circle" before each step.
QList<QWidget*> steps(const QStringList& texts);
// The text as plain text on the clipboard, after clearing it.
void copy(const QString& text);
// Brings a label() up to date.
void setLabel(QWidget* label, SymbolName symbol, const QString& text, std::optional<QColor> color);
// "Share": this desktop has no sharing menu, so sharing puts the text on the clipboard, for whatever
// the owner sends it with. `text` is asked at the press (the text shown then).
QWidget* shareButton(std::function<QString()> text, const QString& objectName);
// Selectable monospaced text (an install line, an address).
QLabel* codeText(const QString& text, const QString& objectName);
// Colours a section's footer.
void tintFooter(QWidget* section, const QColor& color);

// The page's form, made once inside `host`. Its sections are made once too, each with every row it
// can show, and a change of state sets texts, enabled states and what shows: the control a person
// holds, what they typed and the scroll stay where they are.
QLForm* form(QVBoxLayout* host);
// A section's footer, made with the section (give addSection words, a space will do): its words, none
// hiding it, and its colour (none: the footnote's own).
void setFooter(QWidget* section, const std::optional<QString>& text, std::optional<QColor> color = std::nullopt);
// Rows kept by a record's key, standing in a form section for that section's rows (see keyedRow()):
// hairlines between them when `divided`, `spacing` apart.
KeyedRows* keyedRows(bool divided, int spacing = 0);
// Gives a row of a keyedRows() the room a form gives its rows (6 above and below, 44 high at least).
void padAsFormRow(QWidget* row);
// After addSection: the keyedRows() placed as a section's one row fills its slot, its rows padded
// on their own.
void keyedRow(KeyedRows* rows);

// Where the keyboard waits while the control that held it cannot take it: a button busy with its own
// request, a field fixed while its line is made. A page applies its state inside a KeyboardHold; the
// control that lost the keyboard to that change gets it back with the first change that lets it take
// it again, unless the person has moved the keyboard since.
struct KeyboardPlace {
    QPointer<QWidget> owner;
    QPointer<QWidget> heir;
};
class KeyboardHold final {
public:
    KeyboardHold(QWidget* page, KeyboardPlace& place);
    ~KeyboardHold();
    KeyboardHold(const KeyboardHold&) = delete;
    KeyboardHold& operator=(const KeyboardHold&) = delete;

private:
    QWidget* page_;
    KeyboardPlace& place_;
    QPointer<QWidget> before_;
};

}
