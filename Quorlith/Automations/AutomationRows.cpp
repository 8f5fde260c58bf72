/*
 * Builds the small widgets the automation screens share: a whole-row button, a label with its
 * value, a form row that can hide, a Ctrl+Return handler and a button's menu. labelled and
 * setLabelled agree on an object name, which is how the value is found again for an update. The
 * key handler is an event filter owned by the field it watches, so callers have nothing to keep or
 * delete.
 */
#include "Quorlith/Automations/AutomationRows.h"

#include "Quorlith/Design/QLMenuButton.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/QLTextButton.h"
#include "Quorlith/Design/Typography.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLayout>
#include <QMenu>
#include <QVBoxLayout>

namespace {

// Qt offers the key as a ShortcutOverride first. Accepting that stops a matching shortcut from
// taking it, so the key arrives as a KeyPress, and only the KeyPress runs the action.
class CtrlReturn final : public QObject {
public:
    CtrlReturn(QWidget* field, std::function<void()> act) : QObject(field), act_(std::move(act)) { field->installEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        // Enter on the keypad carries KeypadModifier, so that bit is masked out; with Shift or Alt
        // held as well the key does not match.
        const bool ctrlReturn = (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
                                (key->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier;
        if (!ctrlReturn) return false;
        event->accept();
        if (event->type() == QEvent::KeyPress && act_) act_();
        return true;
    }

private:
    std::function<void()> act_;
};

}  // namespace

ButtonRow::ButtonRow(QWidget* content, QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    button_ = new QLRowButton(content, this);
    layout->addWidget(button_);
    // Copies the button's policy, so a layout stretches or holds the row as it would the button
    // itself.
    setSizePolicy(button_->sizePolicy());
    setFocusProxy(button_);
}

namespace AutomationRows {

QWidget* labelled(const QString& label, const QString& value) {
    auto* row = new QWidget;
    row->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->addWidget(new QLText(label, QLFont::body(), QLText::Tone::primary, 1));
    line->addStretch(1);
    auto* shown = new QLText(value, QLFont::body(), QLText::Tone::secondary, 1);
    shown->setObjectName(QStringLiteral("labelled.value"));
    shown->setAlignment(Qt::AlignRight | Qt::AlignTop);
    line->addWidget(shown);
    row->setAccessibleName(label + QStringLiteral(": ") + value);
    return row;
}

void setLabelled(QWidget* row, const QString& label, const QString& value) {
    if (auto* shown = row->findChild<QLText*>(QStringLiteral("labelled.value"))) shown->setText(value);
    row->setAccessibleName(label + QStringLiteral(": ") + value);
}

void showFormRow(QWidget* row, bool shown) {
    QWidget* slot = row->parentWidget();
    // A row not yet placed in a section with a layout is left as it is.
    if (!slot || !slot->parentWidget() || !slot->parentWidget()->layout()) return;
    slot->setVisible(shown);
    QLayout* section = slot->parentWidget()->layout();
    // The hairline is taken to be the item right after the slot; after a last slot itemAt gives
    // null and only the slot changes.
    const int at = section->indexOf(slot);
    if (QLayoutItem* below = at >= 0 ? section->itemAt(at + 1) : nullptr)
        if (below->widget()) below->widget()->setVisible(shown);
}

void onCtrlReturn(QWidget* field, std::function<void()> act) { new CtrlReturn(field, std::move(act)); }

void opensMenu(QLMenuButton* button, QMenu* menu) { button->setPopup(menu); }

}  // namespace AutomationRows

#include "moc_AutomationRows.cpp"
