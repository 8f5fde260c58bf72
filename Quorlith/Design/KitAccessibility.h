#pragma once

#include <QAccessible>
#include <QAccessibleWidget>

#include <functional>

class QAbstractButton;

// What the kit's own controls tell assistive technology (a screen reader over AT-SPI) beyond what Qt
// works out for a plain widget: the heading role of section headers, a row button named by the row
// it shows, the busy state of a spinner and of a button that runs work. One factory serves them all;
// the kit installs it when it is made (UiKit), and each control that depends on it asks again, so a
// control made on its own in a test is described the same way. Qt keeps a factory only once.
namespace KitAccessibility {
void install();
// Has assistive technology announce `widget` as a heading, named by its accessible name (a section's
// title drawn by a plain text widget). Set before the widget is first shown to a screen reader.
void markHeading(QWidget* widget);
// Has assistive technology read `widget` as one piece of text, named by its accessible name: the
// texts and pictures inside it are not told apart (a row that says one thing in several labels).
void markWhole(QWidget* widget);
}

// A kit button as assistive technology sees it: a push button, or a check box when it is checkable,
// that is pressed (or toggled) through its action and reports pressed, checked and busy. The name is
// the accessible name when one is set, else what `fallbackName` finds (the button's text as it stands,
// never with "&" taken for a mnemonic).
class KitButtonAccessible : public QAccessibleWidget {
public:
    explicit KitButtonAccessible(QWidget* button, QAccessible::Role role = QAccessible::Button);

    [[nodiscard]] QAbstractButton* button() const;
    QAccessible::Role role() const override;
    QAccessible::State state() const override;
    QString text(QAccessible::Text kind) const override;
    QStringList actionNames() const override;
    void doAction(const QString& name) override;

protected:
    [[nodiscard]] virtual QString fallbackName() const;
    [[nodiscard]] virtual QString fallbackDescription() const { return {}; }
    [[nodiscard]] virtual bool busy() const { return false; }
};

// Tells assistive technology that `widget` started or stopped being busy.
void announceBusyChange(QWidget* widget);
