#pragma once

#include <QDialog>
#include <QList>

class QAbstractButton;
class QHBoxLayout;
class QVBoxLayout;
class QLButton;
class QLText;

// A question the person answers before something happens (sign out, discard, delete): the title, an
// optional message under it, and the answers in one row at the bottom, in the kit's buttons. It is a
// sheet like any other, shown through QLSheetCard::present; Escape and closing it answer with its
// cancel button, Return with its default one.
class QLConfirmSheet final : public QDialog {
    Q_OBJECT
public:
    enum class Role { cancel, destructive, confirm };

    QLConfirmSheet(const QString& title, const QString& message, QWidget* parent = nullptr);

    // Adds an answer: a cancel answer rejects the sheet, the others accept it. Cancel answers stand at
    // the row's leading end, the others after them in the order they were added.
    QLButton* addButton(const QString& text, Role role);
    // The answer Return gives (and the one with the keyboard when the sheet opens).
    void setDefaultButton(QAbstractButton* button);
    [[nodiscard]] QAbstractButton* defaultButton() const { return default_; }
    // The answer given, or null while none was.
    [[nodiscard]] QAbstractButton* clickedButton() const { return clicked_; }
    void setMessage(const QString& message);
    // Puts a widget of the caller's under the message, above the answers (a field the answer needs).
    void addContent(QWidget* content);
    [[nodiscard]] QLText* titleText() const { return title_; }
    [[nodiscard]] QLText* messageText() const { return message_; }

Q_SIGNALS:
    // An answer was given, just before the sheet closes.
    void buttonClicked(QAbstractButton* button);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void answer(QAbstractButton* button, Role role);

    QLText* title_;
    QLText* message_;
    QVBoxLayout* column_;
    QHBoxLayout* answers_;
    int cancels_ = 0;
    QAbstractButton* default_ = nullptr;
    QAbstractButton* clicked_ = nullptr;
    QList<std::pair<QAbstractButton*, Role>> roles_;
};
