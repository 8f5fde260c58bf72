/*
 * Builds a fixed-width dialog from a title, a message and a row of answer buttons, and closes it
 * with the answer given. Clicks meet in answer, and so do Return and Escape when there is a
 * default or cancel button for them to click. Add the buttons and name the default before showing
 * it, since showEvent sizes the sheet and hands out the keyboard.
 */
#include "Quorlith/Design/QLConfirmSheet.h"

#include "Quorlith/Design/QLButton.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/Typography.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {
constexpr int sheetWidth = 380;
}

QLConfirmSheet::QLConfirmSheet(const QString& title, const QString& message, QWidget* parent) : QDialog(parent) {
    setWindowTitle(title);
    setAccessibleName(title);
    auto* column = column_ = new QVBoxLayout(this);
    column->setContentsMargins(24, 22, 24, 18);
    column->setSpacing(8);
    title_ = new QLText(title, QLFont::headline(), QLText::Tone::primary, 0, this);
    title_->setObjectName(QStringLiteral("confirm.title"));
    message_ = new QLText(message, QLFont::subheadline(), QLText::Tone::secondary, 0, this);
    message_->setObjectName(QStringLiteral("confirm.message"));
    // Hidden, an empty message takes no room and no spacing in the column.
    message_->setVisible(!message.isEmpty());
    column->addWidget(title_);
    column->addWidget(message_);
    column->addSpacing(10);
    answers_ = new QHBoxLayout;
    answers_->setSpacing(8);
    answers_->addStretch();
    column->addLayout(answers_);
    setFixedWidth(sheetWidth);
}

QLButton* QLConfirmSheet::addButton(const QString& text, Role role) {
    const QLButtonKind kind = role == Role::confirm ? QLButtonKind::primary : role == Role::destructive ? QLButtonKind::destructive
                                                                                                        : QLButtonKind::secondary;
    auto* button = new QLButton(text, QLButtonStyle{kind, QLButtonSize::compact, false}, this);
    button->setDestructiveRole(role == Role::destructive);
    // Index 0 is the stretch that pushes the row right, so the first cancel goes in at 1 and the
    // next at 2, even when another answer was added before them.
    if (role == Role::cancel) answers_->insertWidget(1 + cancels_++, button);
    else answers_->addWidget(button);
    roles_.append({button, role});
    connect(button, &QAbstractButton::clicked, this, [this, button, role] { answer(button, role); });
    return button;
}

// With title, message, space and row the column counts 4, so the first widget lands at 2 and a
// second one at 3, below it.
void QLConfirmSheet::addContent(QWidget* content) {
    content->setParent(this);
    // Before the space and the answers' row.
    column_->insertWidget(column_->count() - 2, content);
}

void QLConfirmSheet::setDefaultButton(QAbstractButton* button) { default_ = button; }

void QLConfirmSheet::setMessage(const QString& message) {
    message_->setText(message);
    message_->setVisible(!message.isEmpty());
}

void QLConfirmSheet::answer(QAbstractButton* button, Role role) {
    // Set before the signal and before done, so listeners to either can already read
    // clickedButton.
    clicked_ = button;
    Q_EMIT buttonClicked(button);
    done(role == Role::cancel ? QDialog::Rejected : QDialog::Accepted);
}

void QLConfirmSheet::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && event->modifiers() == Qt::NoModifier && default_) {
        // Return answers with the button that has the keyboard, else with the default answer.
        auto* focused = qobject_cast<QAbstractButton*>(focusWidget());
        (focused && focused->parent() == this ? focused : default_)->click();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        // The cancel answer added first is clicked; with none, QDialog rejects the sheet and
        // clickedButton stays null.
        for (const auto& [button, role] : roles_)
            if (role == Role::cancel) {
                button->click();
                return;
            }
    }
    QDialog::keyPressEvent(event);
}

void QLConfirmSheet::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // By now the content and answers are in, so the height can fit them; the width stays 380.
    adjustSize();
    // The keyboard goes to the sheet's field when it has one, else to the default answer.
    if (auto* field = findChild<QLineEdit*>(); field && field->isVisibleTo(this)) field->setFocus(Qt::OtherFocusReason);
    else if (default_) default_->setFocus(Qt::OtherFocusReason);
}

#include "moc_QLConfirmSheet.cpp"
